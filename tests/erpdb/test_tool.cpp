#include <gtest/gtest.h>
TEST(ErpdbTool, Placeholder) {}
