/*
 * Calls the hot key window procedure directly, without a real window, and checks its answers, what
 * it forwards and the context it leaves on the thread.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "runtime/hot_key_class.h"
#include "runtime/hot_key_window.h"
#include "runtime/module_state.h"
#include "tests/runtime/context_test_support.h"
#if !defined(_WIN32)
#include "platform/platform_testing.h"
#endif

namespace {

TEST(HotKeyWindowProc, AnswersCreateAndHotKeyItselfAndPassesTheRestOn)
{
    const struct {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool passedOn;
    } cases[] = {
        {WM_CREATE, 0, 0, false},
        {WM_HOTKEY, 7, 0x410000, false},
        {0x0400 + 5, 0x1234, -77, true},
        {0x0010, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const LRESULT answer = hotKeyWindowProc(nullptr, c.message, c.wParam, c.lParam);
#if defined(_WIN32)
        EXPECT_EQ(answer, c.passedOn ? DefWindowProcA(nullptr, c.message, c.wParam, c.lParam) : 0);
#else
        // The answer is 0 for forwarded messages too, so only the recorded default call tells the
        // two kinds apart.
        EXPECT_EQ(answer, 0);
        const DefaultWindowCall call = takeLastDefaultWindowCall();
        EXPECT_EQ(call.made, c.passedOn ? 1 : 0);
        if (c.passedOn) {
            EXPECT_EQ(call.window, nullptr);
            EXPECT_EQ(call.message, c.message);
            EXPECT_EQ(call.wParam, c.wParam);
            EXPECT_EQ(call.lParam, c.lParam);
        }
#endif
    }
    // Handling a message can leave this thread with a context, which would otherwise carry over
    // into later tests.
    releaseOwnContext();
}

TEST(HotKeyWindowProc, GivesAThreadWithoutAContextOne)
{
    // Released before counting: a context left from earlier would already be in liveBefore, and
    // the expected rise of one would not come.
    releaseOwnContext();
    const std::int32_t liveBefore = liveContextCount;
    hotKeyWindowProc(nullptr, WM_HOTKEY, 1, 0);
    EXPECT_EQ(liveContextCount, liveBefore + 1);
    EXPECT_NE(slotGetValue(contextKey.load()), 0u);
    releaseOwnContext();
}

}  // namespace
