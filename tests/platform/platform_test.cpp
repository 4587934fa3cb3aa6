/*
 * Pins down what callers can observe of the platform calls: interlocked counters, thread ids, a
 * per-thread pair of values, the temporary path and window class registration. Tests that change
 * the thread cache, TMPDIR or the class table put it back at their end. The TMPDIR cases are built
 * only off Windows, since they use setenv and expect Unix paths.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace {

TEST(Platform, InterlockedCallsAnswerTheNewValue)
{
    volatile LONG value = 0;
    EXPECT_EQ(InterlockedIncrement(&value), 1);
    EXPECT_EQ(InterlockedIncrement(&value), 2);
    EXPECT_EQ(InterlockedDecrement(&value), 1);
    EXPECT_EQ(InterlockedDecrement(&value), 0);
    EXPECT_EQ(InterlockedDecrement(&value), -1);
}

TEST(Platform, ThreadIdsDifferBetweenThreads)
{
    const DWORD mine = GetCurrentThreadId();
    DWORD other = mine;
    // The immediate join orders the write to other before the reads below.
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(mine, 0u);
    EXPECT_NE(other, mine);
    EXPECT_EQ(GetCurrentThreadId(), mine);
}

TEST(Platform, ThreadCacheHoldsBothValuesForItsOwnThreadOnly)
{
    const PlatformThreadCache saved = platformThreadCacheGet();
    // Non-zero values here would turn up in the new thread's first read if the cache were shared.
    platformThreadCacheSet(PlatformThreadCache{{0x1234, 0x5678}});
    // Starts at 1 so that the zeros expected later can only come from the cache.
    PlatformThreadCache fresh{{1, 1}};
    PlatformThreadCache set{};
    std::thread([&] {
        fresh = platformThreadCacheGet();
        platformThreadCacheSet(PlatformThreadCache{{7, 9}});
        set = platformThreadCacheGet();
    }).join();
    const PlatformThreadCache mine = platformThreadCacheGet();
    platformThreadCacheSet(saved);
    EXPECT_EQ(fresh.values[0], 0u);
    EXPECT_EQ(fresh.values[1], 0u);
    EXPECT_EQ(set.values[0], 7u);
    EXPECT_EQ(set.values[1], 9u);
    EXPECT_EQ(mine.values[0], 0x1234u);
    EXPECT_EQ(mine.values[1], 0x5678u);
}

TEST(Platform, TempPathEndsInASeparator)
{
    char path[260] = {};
    const DWORD length = GetTempPathA(sizeof path, path);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(length, std::strlen(path));
    const char last = path[length - 1];
    EXPECT_TRUE(last == '/' || last == '\\') << path;
}

#if !defined(_WIN32)
TEST(Platform, TempPathComesFromTmpdirElseTmp)
{
    const char* saved = std::getenv("TMPDIR");
    // Copied because changing the environment may invalidate getenv's pointer; afterwards saved
    // only tells set from unset.
    const std::string savedValue = saved != nullptr ? saved : "";
    const struct {
        const char* tmpdir;  // null: unset
        const char* expected;
    } cases[] = {
        {nullptr, "/tmp/"},
        {"", "/tmp/"},
        {"/var/scratch", "/var/scratch/"},
        {"/var/scratch/", "/var/scratch/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpdir != nullptr ? c.tmpdir : "(unset)");
        if (c.tmpdir != nullptr) setenv("TMPDIR", c.tmpdir, 1); else unsetenv("TMPDIR");
        char path[260];
        // With no zero byte left in the buffer, the comparison passes only if the call writes its
        // own terminator.
        std::memset(path, 'x', sizeof path);
        EXPECT_EQ(GetTempPathA(sizeof path, path), std::strlen(c.expected));
        EXPECT_STREQ(path, c.expected);
    }
    // Too small a buffer: the size needed, with the NUL, and nothing copied.
    setenv("TMPDIR", "/var/scratch", 1);
    char small[5] = "keep";
    // "/var/scratch/" has 13 characters, so 14 with the NUL; a call that succeeds answers the
    // length without it.
    EXPECT_EQ(GetTempPathA(sizeof small, small), 14u);
    EXPECT_STREQ(small, "keep");
    if (saved != nullptr) setenv("TMPDIR", savedValue.c_str(), 1); else unsetenv("TMPDIR");
}
#endif

LRESULT CALLBACK quietWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // No window is created in these tests, so this procedure mainly serves as an address to
    // recognise in the class found.
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(Platform, ClassesAreKeyedByNameAndInstance)
{
    const char* name = "PlatformTestWindowClass";
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = quietWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = name;
    ASSERT_NE(windowClass.hInstance, nullptr);

    WNDCLASSA found = {};
    // Shows that the name is free first, so the later find is due to this registration.
    EXPECT_EQ(GetClassInfoA(windowClass.hInstance, name, &found), 0);
    EXPECT_NE(RegisterClassA(&windowClass), 0);
    EXPECT_NE(GetClassInfoA(windowClass.hInstance, name, &found), 0);
    EXPECT_EQ(found.lpfnWndProc, &quietWindowProc);
    // The same name and instance a second time is refused.
    EXPECT_EQ(RegisterClassA(&windowClass), 0);
    EXPECT_NE(UnregisterClassA(name, windowClass.hInstance), 0);
    EXPECT_EQ(GetClassInfoA(windowClass.hInstance, name, &found), 0);
    EXPECT_EQ(UnregisterClassA(name, windowClass.hInstance), 0);
}

}  // namespace
