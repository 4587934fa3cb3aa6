/*
 * Checks how a thread gets its runtime context, takes over a host's settings and gives the context
 * up again, and that failed allocations on the way leave nothing behind. The tests go through
 * findThreadContext, createThreadContext, importHostSettings and the stream shims, then look at
 * the slot under contextKey, liveContextCount, the window class and the kernel's counters. Much of
 * that outlives a single test, so the fixture brings it back to a known start, and a test resets
 * the counters again where its own preparation would be counted.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

#include "abi/stream_open.h"
#include "platform/platform.h"
#include "runtime/context.h"
#include "runtime/hot_key_class.h"
#include "runtime/module_state.h"
#include "tests/runtime/context_test_support.h"
#include "tests/runtime/other_thread.h"

namespace {

bool hotKeyClassRegistered()
{
    WNDCLASSA windowClass{};
    return GetClassInfoA(GetModuleHandleA(nullptr), hotKeyClassName, &windowClass) != 0;
}

// Copies the whole record, padding included, so that a snapshot taken before a call can be
// compared byte for byte with one taken after it.
std::vector<std::uint8_t> bytesOf(const RuntimeContext& record)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    return std::vector<std::uint8_t>(bytes, bytes + sizeof record);
}

// Looks the context up without creating one, unlike findThreadContext, so a test can tell whether
// an earlier call made it. Null means no key, or a key whose slot is empty on this thread.
RuntimeContext* ownContext()
{
    const SlotKey key = contextKey.load();
    return key == noneKey ? nullptr : reinterpret_cast<RuntimeContext*>(slotGetValue(key));
}

class ThreadContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Failures go off first, so that an injection left on cannot disturb the release. The
        // counters are reset last, because the release itself may move them.
        kernelTestFailAllocations(0, 0);
        releaseOwnContext();
        ASSERT_EQ(liveContextCount, 0);
        // A key kept by an earlier failed creation would change what the next creation
        // allocates: start every test as the module starts, with no key.
        contextKey.store(noneKey);
        kernelTestResetCounters();
    }
    void TearDown() override
    {
        kernelTestFailAllocations(0, 0);
        releaseOwnContext();
    }
};

TEST_F(ThreadContextTest, FirstStreamCallCreatesAContextWithTheDefaults)
{
    // Set before the counters are reset, so that stateSets 0 further down speaks for the creation
    // alone. The value shows again in own->kernelState, as the creation reads the kernel's current
    // state.
    kernelSetState(0x5A5A);
    kernelTestResetCounters();

    // Served by the kernel's own open: the name does not exist.
    EXPECT_EQ(streamOpen("no such directory/no such file.pnm", loadOpenFlags, loadOpenMode), -1);

    RuntimeContext* own = ownContext();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(findThreadContext(), own);
    EXPECT_EQ(liveContextCount, 1);
    EXPECT_EQ(own->streams.openFunction, &kernelOpen);
    EXPECT_EQ(own->streams.readFunction, &kernelRead);
    EXPECT_EQ(own->streams.writeFunction, &kernelWrite);
    EXPECT_EQ(own->streams.seekFunction, &kernelSeek);
    EXPECT_EQ(own->streams.closeFunction, &kernelClose);
    EXPECT_EQ(own->streams.openUserValue, 0u);
    EXPECT_EQ(own->streams.readUserValue, 0u);
    EXPECT_EQ(own->streams.writeUserValue, 0u);
    EXPECT_EQ(own->streams.seekUserValue, 0u);
    EXPECT_EQ(own->streams.closeUserValue, 0u);
    const std::int32_t settings[9] = {own->setting1, own->setting2, own->setting3,
                                      own->setting4, own->setting5, own->setting6,
                                      own->setting7, own->setting8, own->setting9};
    const std::int32_t expected[9] = {7, 150, 150, 1, 0x7FFFFFFF, 0, 0, -100, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(settings[i], expected[i]) << "setting" << i + 1;

    char tempPath[tempPathSize] = {};
    GetTempPathA(tempPathSize, tempPath);
    EXPECT_STREQ(own->tempPath, tempPath);
    EXPECT_EQ(own->kernelState, 0x5A5Au);
    EXPECT_EQ(own->hotKeyWindow, 0u);
    EXPECT_EQ(own->hotKeyVirtualKey, 0);
    EXPECT_EQ(own->hotKeyModifiers, 0);
    EXPECT_EQ(own->hotKeyCallback, nullptr);
    EXPECT_EQ(own->hotKeyUserValue, 0u);
    for (std::uint8_t byte : own->reserved1) EXPECT_EQ(byte, 0);
    for (std::uint8_t byte : own->reserved2) EXPECT_EQ(byte, 0);

    const KernelCounters counters = kernelCounters();
    EXPECT_EQ(counters.startups, 1);
    EXPECT_EQ(counters.stateGets, 1);
    EXPECT_EQ(counters.stateSets, 0);
    EXPECT_TRUE(hotKeyClassRegistered());
}

// A cycle lasts from the first live context to the release of the last one, on whatever thread.
// The live count goes 1, 2, 1, 0, 1 here, and startups rises only on the two steps from 0 to 1.
TEST_F(ThreadContextTest, KernelStartsUpOncePerCycleOfLiveContexts)
{
    EXPECT_FALSE(hotKeyClassRegistered());
    findThreadContext();
    EXPECT_EQ(kernelCounters().startups, 1);
    EXPECT_TRUE(hotKeyClassRegistered());

    // This thread's release brings the count from 2 to 1, so the window class has to stay for the
    // first thread.
    std::thread second([] {
        findThreadContext();
        EXPECT_EQ(liveContextCount, 2);
        releaseOwnContext();
    });
    second.join();
    EXPECT_EQ(kernelCounters().startups, 1);
    EXPECT_EQ(liveContextCount, 1);
    EXPECT_TRUE(hotKeyClassRegistered());

    releaseOwnContext();
    EXPECT_EQ(liveContextCount, 0);
    EXPECT_EQ(contextKey.load(), noneKey);
    EXPECT_FALSE(hotKeyClassRegistered());

    findThreadContext();
    EXPECT_EQ(kernelCounters().startups, 2);
    EXPECT_TRUE(hotKeyClassRegistered());
    EXPECT_EQ(liveContextCount, 1);
}

TEST_F(ThreadContextTest, FailedCreationsChangeNoCountAndLeakNothing)
{
    // The creation allocates, in order: the key (while there is none), the record, the thread's
    // registry entry. Each step fails in turn, first with no other context alive, then while
    // another thread holds one.
    struct Case {
        const char* failing;
        // How many allocations go through before the failures begin. With 1 and no key, the key is
        // made and the record fails; with 1 and a shared key, the record is made and the registry
        // entry fails.
        std::int32_t succeedingAllocations;
        bool otherThreadHoldsAContext;
    };
    const Case cases[] = {
        {"key", 0, false},
        {"record", 1, false},
        {"registry entry", 2, false},
        {"record, key shared", 0, true},
        {"registry entry, key shared", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        const auto attempt = [&] {
            const std::int32_t liveBefore = liveContextCount;
            const SlotKey keyBefore = contextKey.load();
            const KernelCounters before = kernelCounters();
            // With -1 the failures go on until they are switched off below, which has to happen
            // before the second creation, the one that must succeed.
            kernelTestFailAllocations(c.succeedingAllocations, -1);
            EXPECT_EQ(createThreadContext(), 0);
            kernelTestFailAllocations(0, 0);
            const KernelCounters after = kernelCounters();
            EXPECT_EQ(liveContextCount, liveBefore);
            // A key no context holds goes with the failure; a shared key stays as it was.
            EXPECT_EQ(contextKey.load(), keyBefore);
            EXPECT_EQ(after.liveBlocks, before.liveBlocks);
            // With no live context each attempt starts the kernel up again.
            EXPECT_EQ(after.startups - before.startups, c.otherThreadHoldsAContext ? 0 : 1);
            EXPECT_EQ(after.stateGets, before.stateGets);
            // A later creation works.
            EXPECT_EQ(createThreadContext(), 1);
            EXPECT_EQ(liveContextCount, liveBefore + 1);
            releaseOwnContext();
        };
        // The other thread holds its context until the attempt is over.
        if (c.otherThreadHoldsAContext) {
            // onOtherThread calls attempt only once findThreadContext has returned on the other
            // thread. The release has to run on that thread too, since it acts on the calling
            // thread's context.
            onOtherThread([] { findThreadContext(); }, attempt, [] { releaseOwnContext(); });
        } else {
            attempt();
        }
        EXPECT_EQ(liveContextCount, 0);
    }
}

// Failures stay on across all five calls, as a shim could otherwise create a context and reach the
// kernel's functions. The answers differ by operation: -1 for open, seek and close, 0 for read and
// write.
TEST_F(ThreadContextTest, WithoutAContextTheShimsFailOnTheFallbackAndCallNothing)
{
    kernelTestFailAllocations(0, -1);
    EXPECT_EQ(findThreadContext(), &fallbackContext);
    char buffer[4] = {};
    EXPECT_EQ(streamOpen("file.pnm", loadOpenFlags, loadOpenMode), -1);
    EXPECT_EQ(streamRead(3, buffer, 4), 0);
    EXPECT_EQ(streamWrite(3, buffer, 4), 0);
    EXPECT_EQ(streamSeek(3, 0, 0), -1);
    EXPECT_EQ(streamClose(3), -1);
    kernelTestFailAllocations(0, 0);

    const RuntimeContext zero{};
    EXPECT_EQ(std::memcmp(&fallbackContext, &zero, sizeof zero), 0);
    EXPECT_EQ(liveContextCount, 0);
}

// Null counts as success with nothing to import: the answer is 1, and the zero startups and
// unchanged key show that not even a context is created for it.
TEST_F(ThreadContextTest, ImportWithNullTouchesNothing)
{
    const SlotKey keyBefore = contextKey.load();
    const std::int32_t blocksBefore = kernelCounters().liveBlocks;
    EXPECT_EQ(importHostSettings(nullptr), 1);
    const KernelCounters after = kernelCounters();
    EXPECT_EQ(liveContextCount, 0);
    EXPECT_EQ(contextKey.load(), keyBefore);
    EXPECT_EQ(after.liveBlocks, blocksBefore);
    EXPECT_EQ(after.startups, 0);
    EXPECT_EQ(after.stateGets, 0);
    EXPECT_EQ(after.stateSets, 0);
}

TEST_F(ThreadContextTest, ImportCopiesTheStreamTableAndFirstFourSettingsOnly)
{
    RuntimeContext* own = findThreadContext();
    ASSERT_NE(own, &fallbackContext);
    const std::vector<std::uint8_t> ownBefore = bytesOf(*own);

    RuntimeContext host;
    auto* hostBytes = reinterpret_cast<std::uint8_t*>(&host);
    // Gives neighbouring bytes different values that repeat only after 256: bytes 0, 1 and 2 hold
    // 1, 8 and 15, and byte 37 holds 260 mod 256 = 4. A byte copied from a nearby wrong offset
    // therefore shows.
    for (std::size_t i = 0; i < sizeof host; ++i) hostBytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    kernelTestResetCounters();

    EXPECT_EQ(importHostSettings(&host), 1);

    const std::vector<std::uint8_t> ownAfter = bytesOf(*own);
    // The copied part is one unbroken range, from the start of the stream table to the end of
    // setting4; outside it the thread's record must keep its old bytes.
    const std::size_t copiedFrom = offsetof(RuntimeContext, streams);
    const std::size_t copiedTo = offsetof(RuntimeContext, setting4) + sizeof host.setting4;
    for (std::size_t i = 0; i < sizeof host; ++i) {
        const bool copied = i >= copiedFrom && i < copiedTo;
        EXPECT_EQ(ownAfter[i], copied ? hostBytes[i] : ownBefore[i]) << "byte " << i;
    }
    const KernelCounters counters = kernelCounters();
    EXPECT_EQ(counters.stateSets, 1);
    EXPECT_EQ(counters.lastStateSet, host.kernelState);
    EXPECT_EQ(counters.startups, 0);

    // The table now holds made-up functions: nothing may call them.
    own->streams = StreamTable{};
}

// The creation reads the kernel's state, 0x77, before the import sets it to 0x1234. The record
// keeps the first value, so the order can still be seen in it afterwards.
TEST_F(ThreadContextTest, ImportOnAThreadWithoutAContextCreatesOneFirst)
{
    kernelSetState(0x77);
    kernelTestResetCounters();
    RecordingStreams streams{};
    const RuntimeContext host = recordingHostContext(&streams, 0x1234);

    EXPECT_EQ(importHostSettings(&host), 1);

    RuntimeContext* own = ownContext();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(std::memcmp(&own->streams, &host.streams, sizeof host.streams), 0);
    EXPECT_EQ(own->setting1, 101);
    EXPECT_EQ(own->setting2, 102);
    EXPECT_EQ(own->setting3, 103);
    EXPECT_EQ(own->setting4, 104);
    EXPECT_EQ(own->setting5, 0x7FFFFFFF);
    EXPECT_EQ(own->setting6, 0);
    EXPECT_EQ(own->setting7, 0);
    EXPECT_EQ(own->setting8, -100);
    EXPECT_EQ(own->setting9, 1);
    EXPECT_EQ(own->kernelState, 0x77u);
    const KernelCounters counters = kernelCounters();
    EXPECT_EQ(counters.startups, 1);
    EXPECT_EQ(counters.stateGets, 1);
    EXPECT_EQ(counters.stateSets, 1);
    EXPECT_EQ(counters.lastStateSet, 0x1234u);
}

TEST_F(ThreadContextTest, EachImportIntoAnotherContextSetsTheKernelStateOnce)
{
    RecordingStreams streams{};
    const RuntimeContext host = recordingHostContext(&streams, 0x99);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(importHostSettings(&host), 1);
    EXPECT_EQ(kernelCounters().stateSets, 3);
    EXPECT_EQ(kernelCounters().lastStateSet, 0x99u);
}

// Copying a record onto itself would leave the same bytes, so the comparison alone could not show
// that the import skipped its work; the zero stateSets does.
TEST_F(ThreadContextTest, ImportOfTheThreadsOwnContextChangesNothing)
{
    RuntimeContext* own = findThreadContext();
    const std::vector<std::uint8_t> before = bytesOf(*own);
    kernelTestResetCounters();
    EXPECT_EQ(importHostSettings(own), 1);
    EXPECT_EQ(bytesOf(*own), before);
    EXPECT_EQ(kernelCounters().stateSets, 0);
}

TEST_F(ThreadContextTest, ImportAnswersZeroWhenNoContextCanBeHad)
{
    RecordingStreams streams{};
    const RuntimeContext host = recordingHostContext(&streams, 0x5);
    kernelTestFailAllocations(0, -1);
    EXPECT_EQ(importHostSettings(&host), 0);
    kernelTestFailAllocations(0, 0);
    EXPECT_EQ(kernelCounters().stateSets, 0);
    EXPECT_EQ(liveContextCount, 0);
}

TEST_F(ThreadContextTest, ShimsCallTheHostsFunctionsWithTheirUserValuesLast)
{
    RecordingStreams streams{};
    const RuntimeContext host = recordingHostContext(&streams, 0);
    ASSERT_EQ(importHostSettings(&host), 1);
    char buffer[16] = {};
    const char* name = "picture.pgm";

    // Handles, counts and buffers differ from call to call, so an argument that lands in the wrong
    // place shows in the records.
    EXPECT_EQ(streamOpen(name, saveOpenFlags, saveOpenMode), 42);
    EXPECT_EQ(streamRead(5, buffer, 16), 15);
    EXPECT_EQ(streamWrite(6, buffer + 1, 9), 7);
    EXPECT_EQ(streamSeek(7, 1234, 0), -5);
    EXPECT_EQ(streamClose(8), 99);

    const struct {
        const char* operation;
        // Has to be a reference: the user value is compared with this record's own address, and a
        // copy would have another one.
        const RecordedCall& call;
        std::int32_t handle, first, second;
        const void* buffer;
    } expected[] = {
        {"open", streams.open, 0, saveOpenFlags, saveOpenMode, nullptr},
        {"read", streams.read, 5, 16, 0, buffer},
        {"write", streams.write, 6, 9, 0, buffer + 1},
        {"seek", streams.seek, 7, 1234, 0, nullptr},
        {"close", streams.close, 8, 0, 0, nullptr},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.operation);
        EXPECT_EQ(e.call.calls, 1);
        EXPECT_EQ(e.call.user, reinterpret_cast<std::uintptr_t>(&e.call));
        EXPECT_EQ(e.call.handle, e.handle);
        EXPECT_EQ(e.call.first, e.first);
        EXPECT_EQ(e.call.second, e.second);
        EXPECT_EQ(e.call.buffer, e.buffer);
    }
    // Compares the pointers, not the text: the name must reach the host's function as the caller
    // passed it.
    EXPECT_EQ(streams.open.name, name);
}

}  // namespace
