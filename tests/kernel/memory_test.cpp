#include <gtest/gtest.h>
#include "runtime/kernel.h"
TEST(KernelMemory, ZeroSizeGivesABlock) { void* b = kernelAlloc(0); EXPECT_NE(b, nullptr); kernelFree(b); }
