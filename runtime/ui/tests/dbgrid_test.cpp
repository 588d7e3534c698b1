#include "runtime/ui/testing/harness.h"
