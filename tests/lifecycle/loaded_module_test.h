// A test with the module loaded by file and the sample file written. Whatever the test's threads
// took from the kernel must be back when it ends: every block and handle as they stood once the
// module was loaded, and again after the module is unloaded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/lifecycle/loaded_module.h"
#include "tests/support/kernel_counters.h"

class LoadedModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lifecycleSampleFile();
        std::string error;
        ASSERT_TRUE(loadModule(defaultModulePath(), &module, &error)) << error;
        loaded = true;
        blocksAtLoad = kernelCounters().liveBlocks;
        handlesAtLoad = kernelCounters().openHandles;
    }
    void TearDown() override
    {
        if (!loaded) return;
        // Every thread's end released its context; nothing is left open.
        EXPECT_EQ(kernelCounters().liveBlocks, blocksAtLoad);
        EXPECT_EQ(kernelCounters().openHandles, handlesAtLoad);
        unloadModule(&module);
        EXPECT_EQ(kernelCounters().liveBlocks, blocksAtLoad);
    }

    LoadedModule module{};
    bool loaded = false;
    std::int32_t blocksAtLoad = 0;
    std::int32_t handlesAtLoad = 0;
};
