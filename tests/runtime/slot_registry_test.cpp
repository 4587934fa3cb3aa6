/*
 * Checks the slot registry by its answers and by its stored records: unknown keys, the order of
 * new keys, replacing a value, one value per thread, and failed allocations. Some tests read
 * registryHead and the entries directly, so they also fix the list layout. None destroys its keys,
 * so each looks only at keys it made itself.
 */
#include <gtest/gtest.h>

#include "runtime/module_state.h"
#include "runtime/slot_records.h"
#include "runtime/slot_registry.h"
#include "tests/runtime/context_test_support.h"
#include "tests/runtime/other_thread.h"

namespace {

int destructorCalls = 0;
void countingDestructor(std::uintptr_t) { ++destructorCalls; }

TEST(SlotRegistry, NoneAndUnknownKeysStoreAndFindNothing)
{
    const SlotKey key = slotCreate(countingDestructor);
    ASSERT_NE(key, noneKey);
    int notAKey = 0;
    // The address of a live local is a plausible pointer that no key's record can have, so only a
    // search of the registry can turn it down.
    const SlotKey unknownKeys[] = {noneKey, reinterpret_cast<SlotKey>(&notAKey), 0};
    for (SlotKey unknown : unknownKeys) {
        SCOPED_TRACE(unknown);
        // Counted anew for each key, so an entry allocated before the key is rejected would show.
        const std::int32_t blocksBefore = kernelCounters().liveBlocks;
        EXPECT_EQ(slotSetValue(unknown, 5), 0);
        EXPECT_EQ(slotGetValue(unknown), 0u);
        EXPECT_EQ(kernelCounters().liveBlocks, blocksBefore);
    }
    EXPECT_EQ(slotGetValue(key), 0u);
}

TEST(SlotRegistry, NewKeysGoToTheFront)
{
    const SlotKey first = slotCreate(nullptr);
    const SlotKey second = slotCreate(countingDestructor);
    ASSERT_NE(first, noneKey);
    ASSERT_NE(second, noneKey);
    // A key is its record's address, which lets it be compared with the list nodes. Older keys may
    // follow first, so its own next is not checked.
    EXPECT_EQ(reinterpret_cast<SlotKey>(registryHead), second);
    EXPECT_EQ(reinterpret_cast<SlotKey>(registryHead->next), first);
    EXPECT_EQ(registryHead->next->prev, registryHead);
    EXPECT_EQ(registryHead->prev, nullptr);
    EXPECT_EQ(registryHead->destructor, &countingDestructor);
    EXPECT_EQ(registryHead->next->destructor, nullptr);
}

TEST(SlotRegistry, ASecondStoreReplacesTheValueWithoutTheDestructor)
{
    const SlotKey key = slotCreate(countingDestructor);
    destructorCalls = 0;
    EXPECT_EQ(slotSetValue(key, 11), 1);
    // Taken after the first store, which may need an entry; the second must reuse that entry.
    const std::int32_t blocksAfterFirst = kernelCounters().liveBlocks;
    EXPECT_EQ(slotSetValue(key, 22), 1);
    EXPECT_EQ(slotGetValue(key), 22u);
    EXPECT_EQ(destructorCalls, 0);
    EXPECT_EQ(kernelCounters().liveBlocks, blocksAfterFirst);
}

TEST(SlotRegistry, EachThreadSeesItsOwnValue)
{
    const SlotKey key = slotCreate(countingDestructor);
    ASSERT_EQ(slotSetValue(key, 1), 1);
    // 99 is neither expected nor stored, so it would remain if the other thread never read the
    // slot.
    std::uintptr_t seenByOther = 99;
    onOtherThread(
        [&] {
            seenByOther = slotGetValue(key);
            EXPECT_EQ(slotSetValue(key, 2), 1);
            EXPECT_EQ(slotGetValue(key), 2u);
        },
        [&] {
            EXPECT_EQ(seenByOther, 0u);
            EXPECT_EQ(slotGetValue(key), 1u);

            // Two entries, the newest first.
            takeSpinLock(&registryLock);
            // Only plain reads happen under the lock, and the expectations wait for its release.
            const ThreadSlot* slot = reinterpret_cast<const ThreadSlot*>(key);
            const SlotEntry* first = slot->firstEntry;
            const bool twoEntries = first != nullptr && first->next != nullptr && first->next->next == nullptr;
            const std::uintptr_t newest = twoEntries ? first->value : 0;
            const std::uintptr_t oldest = twoEntries ? first->next->value : 0;
            const bool linked = twoEntries && first->next->prev == first;
            const std::uint32_t oldestThread = twoEntries ? first->next->threadId : 0;
            releaseSpinLock(&registryLock);
            EXPECT_TRUE(twoEntries);
            EXPECT_EQ(newest, 2u);
            EXPECT_EQ(oldest, 1u);
            EXPECT_TRUE(linked);
            EXPECT_EQ(oldestThread, GetCurrentThreadId());
        });
}

TEST(SlotRegistry, ExhaustedMemoryGivesNoKeyAndStoresNothing)
{
    // No allocation succeeds first, then one fails: the first creation gets noneKey and the second
    // works without a reset.
    kernelTestFailAllocations(0, 1);
    EXPECT_EQ(slotCreate(countingDestructor), noneKey);
    const SlotKey key = slotCreate(countingDestructor);
    ASSERT_NE(key, noneKey);
    kernelTestFailAllocations(0, 1);
    EXPECT_EQ(slotSetValue(key, 3), 0);
    EXPECT_EQ(slotGetValue(key), 0u);
    EXPECT_EQ(slotSetValue(key, 4), 1);
    EXPECT_EQ(slotGetValue(key), 4u);
}

}  // namespace
