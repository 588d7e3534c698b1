#include <gtest/gtest.h>
TEST(Dbtool, Placeholder) {}
