// An entry whose context is created while the Linux platform layer has no room: a class table
// that is full, a temp path longer than the context holds. The layer answers as the system does
// and throws nothing, so the entry answers as it would on Windows, and leaves no lock taken and
// no block behind.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "abi/entries.h"
#include "abi/filter_codes.h"
#include "abi/host_records.h"
#include "platform/platform.h"
#include "platform/platform_testing.h"
#include "runtime/context.h"
#include "runtime/hot_key_class.h"
#include "runtime/module_state.h"
#include "tests/runtime/context_test_support.h"
#include "tests/support/host_streams_test.h"
#include "tests/support/within_deadline.h"
#include "toolkit/host/protocol_check.h"

namespace {

bool hotKeyClassRegistered()
{
    WNDCLASSA windowClass{};
    return GetClassInfoA(GetModuleHandleA(nullptr), hotKeyClassName, &windowClass) != 0;
}

LRESULT CALLBACK quietWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

class PlatformRoom : public HostStreamsTest {
protected:
    void SetUp() override
    {
        HostStreamsTest::SetUp();
        releaseOwnContext();
        ASSERT_EQ(liveContextCount, 0);
        ASSERT_FALSE(hotKeyClassRegistered());
    }
    void TearDown() override
    {
        kernelTestFailAllocations(0, 0);
        for (const std::string& name : fillers) UnregisterClassA(name.c_str(), GetModuleHandleA(nullptr));
        fillers.clear();
        HostStreamsTest::TearDown();
    }

    // Registers classes of other names until the table refuses one.
    void fillClassTable()
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = quietWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        for (int i = 0; i <= platformClassTableSize; ++i) {
            const std::string name = "PlatformRoomFiller" + std::to_string(i);
            windowClass.lpszClassName = name.c_str();
            if (RegisterClassA(&windowClass) == 0) return;
            fillers.push_back(name);
        }
        FAIL() << "the class table took " << fillers.size() << " classes and more";
    }

    // fltInfo of a small graymap on a thread whose context the entry itself creates.
    std::int32_t callInfo()
    {
        FileInfo fileInfo{};
        PageOptions pageOptions{};
        InfoRequest request{};
        request.fileHandle = openFixture("P5 2 2 255 abcd");
        request.fileInfo = &fileInfo;
        request.pageOptions = &pageOptions;
        request.hostContext = &host;
        return hostCallInfo(fltInfo, &request);
    }

    std::vector<std::string> fillers;
};

// The table full: the module goes on without its hot-key class, as it does when the system
// refuses the class; with the kernel refusing the context's block as well, the entry answers
// Failure. Either way the class table and the context lock are free afterwards (another thread
// registers a class and runs an entry), and every block the creation took is given back.
TEST_F(PlatformRoom, AFullClassTableDuringContextCreation)
{
    const struct {
        const char* what;
        std::int32_t refusedBlocks;  // kernel blocks refused from the entry's first on
        std::int32_t answer;
    } cases[] = {
        {"class table full", 0, Success},
        {"class table full, the context's first block refused", 1, Failure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // On a thread of its own, as a lock left taken would stop the creating thread itself.
        withinDeadline(c.what, [&] {
            fillClassTable();
            if (HasFatalFailure()) return;
            const std::int32_t blocksBefore = kernelCounters().liveBlocks;
            kernelTestFailAllocations(0, c.refusedBlocks);
            EXPECT_EQ(callInfo(), c.answer);
            kernelTestFailAllocations(0, 0);
            EXPECT_FALSE(hotKeyClassRegistered());
            EXPECT_EQ(liveContextCount, c.answer == Success ? 1 : 0);

            withinDeadline("another thread's class registration", [] {
                WNDCLASSA windowClass{};
                windowClass.lpfnWndProc = quietWindowProc;
                windowClass.hInstance = GetModuleHandleA(nullptr);
                windowClass.lpszClassName = "PlatformRoomOther";
                EXPECT_EQ(RegisterClassA(&windowClass), 0);  // the table is still full
                EXPECT_EQ(GetClassInfoA(windowClass.hInstance, "PlatformRoomFiller0", &windowClass), 1);
            });
            withinDeadline("another thread's entry", [this] {
                EXPECT_EQ(callInfo(), Success);
                releaseOwnContext();
            });

            releaseOwnContext();
            EXPECT_EQ(liveContextCount, 0);
            EXPECT_EQ(kernelCounters().liveBlocks, blocksBefore);
            for (const std::string& name : fillers) {
                EXPECT_EQ(UnregisterClassA(name.c_str(), GetModuleHandleA(nullptr)), 1) << name;
            }
            fillers.clear();
            // With room again, the next creation registers the class.
            EXPECT_EQ(callInfo(), Success);
            EXPECT_TRUE(hotKeyClassRegistered());
            releaseOwnContext();
            EXPECT_FALSE(hotKeyClassRegistered());
        });
    }
}

// A temp path longer than the context holds is not copied, and the context keeps an empty one;
// a path that fits is copied whole.
TEST_F(PlatformRoom, ATempPathLongerThanTheContextHolds)
{
    const char* saved = std::getenv("TMPDIR");
    const std::string savedValue = saved != nullptr ? saved : "";
    const std::string fits = "/" + std::string(tempPathSize - 3, 'f');        // with '/' and NUL: tempPathSize
    const std::string tooLong = "/" + std::string(tempPathSize - 2, 'l');     // one byte too many
    const struct {
        const char* what;
        std::string tmpdir;
        std::string expected;
    } cases[] = {{"fits exactly", fits, fits + "/"}, {"one byte too long", tooLong, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("TMPDIR", c.tmpdir.c_str(), 1);
        const std::int32_t blocksBefore = kernelCounters().liveBlocks;
        EXPECT_EQ(callInfo(), Success);
        const RuntimeContext* own = findThreadContext();
        ASSERT_NE(own, &fallbackContext);
        EXPECT_EQ(std::string(own->tempPath), c.expected);
        releaseOwnContext();
        EXPECT_EQ(kernelCounters().liveBlocks, blocksBefore);
    }
    if (saved != nullptr) setenv("TMPDIR", savedValue.c_str(), 1); else unsetenv("TMPDIR");
}

}  // namespace

#endif
