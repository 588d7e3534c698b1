// The Word route's frame, shared operations, runs and introduction.
#include <gtest/gtest.h>

#include "docgen/genword.h"

namespace docgen {
namespace {}  // namespace
}  // namespace docgen
