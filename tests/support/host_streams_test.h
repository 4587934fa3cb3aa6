// A test whose calling thread reads and writes through an in-memory host stream table for the
// test's length, and gets the kernel's default streams back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runtime/context.h"
#include "tests/support/host_streams.h"

class HostStreamsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        initHostStreams(&streams);
        installHostStreams(&streams, &host);
        ASSERT_EQ(importHostSettings(&host), 1);
    }
    void TearDown() override
    {
        RuntimeContext defaults{};
        initContextDefaults(&defaults);
        importHostSettings(&defaults);
    }
    // Puts the bytes in memory under a name of their own and opens them as the host does.
    std::int32_t openFixture(const std::string& bytes)
    {
        const std::string name = "fixture" + std::to_string(streams.files.size());
        putMemoryFile(&streams, name, bytes);
        return openMemoryFileDirectly(&streams, name);
    }

public:
    HostStreams streams;
    RuntimeContext host{};
};
