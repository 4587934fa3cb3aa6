/*
 * Checks when values reach their destructors and when keys leave the registry: at a thread's
 * detach, at slotDestroy, at the last process detach and around a failed context creation. Keys
 * made here carry recordRelease, so comparing the released vector fixes both which values went and
 * in what order. The fixture empties that vector before each test, and some tests clear it midway
 * to see the next stage alone. Detaches are played by calling DllMain on the thread concerned.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runtime/dll_main.h"
#include "runtime/module_state.h"
#include "runtime/slot_records.h"
#include "runtime/slot_registry.h"
#include "tests/runtime/context_test_support.h"
#include "tests/runtime/other_thread.h"

namespace {

// Every value a destructor was called for, in order.
std::vector<std::uintptr_t> released;
void recordRelease(std::uintptr_t value) { released.push_back(value); }

// Keeps only whether a record was found, not the pointer, because the record may be removed as
// soon as the lock is let go.
bool inRegistry(SlotKey key)
{
    takeSpinLock(&registryLock);
    const bool found = slotContains(key) != nullptr;
    releaseSpinLock(&registryLock);
    return found;
}

class SlotRelease : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Released before the vector is cleared, so whatever this sets off stays out of the new
        // test's record.
        releaseOwnContext();
        released.clear();
    }
};

TEST_F(SlotRelease, ThreadDetachReleasesTheThreadsValuesAndEveryEmptyKey)
{
    const SlotKey shared = slotCreate(recordRelease);
    const SlotKey mineOnly = slotCreate(recordRelease);
    const SlotKey empty = slotCreate(recordRelease);
    ASSERT_EQ(slotSetValue(shared, 10), 1);
    ASSERT_EQ(slotSetValue(mineOnly, 11), 1);
    onOtherThread([&] { EXPECT_EQ(slotSetValue(shared, 20), 1); },
                  [&] {
                      DllMain(nullptr, DLL_THREAD_DETACH, nullptr);
                      // New keys go to the front, so the walk meets empty, mineOnly, shared: 11
                      // comes before 10 although it was stored later.
                      EXPECT_EQ(released, (std::vector<std::uintptr_t>{11, 10}));
                      // The other thread's value stays, and so does its key.
                      EXPECT_TRUE(inRegistry(shared));
                      EXPECT_FALSE(inRegistry(mineOnly));
                      EXPECT_FALSE(inRegistry(empty));
                      EXPECT_EQ(slotGetValue(shared), 0u);
                      released.clear();
                  });
#if !defined(_WIN32)
    // The other thread's own end released its value, and with it the last key.
    EXPECT_EQ(released, std::vector<std::uintptr_t>{20});
    EXPECT_FALSE(inRegistry(shared));
#else
    // Linked into a program, the registry hears of no thread's end here; the loaded module does.
    EXPECT_EQ(slotDestroy(shared), 1);
    EXPECT_EQ(released, std::vector<std::uintptr_t>{20});
#endif
}

TEST_F(SlotRelease, ThreadDetachOnAThreadWithNoValuesOnlyRemovesEmptyKeys)
{
    const SlotKey held = slotCreate(recordRelease);
    const SlotKey empty = slotCreate(recordRelease);
    ASSERT_EQ(slotSetValue(held, 5), 1);
    // The detach looks for keys without entries in the whole registry, not just among the thread's
    // own. The 5 stored by the test thread is what keeps held.
    onOtherThread([] { DllMain(nullptr, DLL_THREAD_DETACH, nullptr); }, [] {});
    EXPECT_TRUE(released.empty());
    EXPECT_TRUE(inRegistry(held));
    EXPECT_FALSE(inRegistry(empty));
    EXPECT_EQ(slotGetValue(held), 5u);
    releaseOwnContext();
}

TEST_F(SlotRelease, SlotDestroyReleasesEveryValueOfTheKeyOnly)
{
    const SlotKey kept = slotCreate(recordRelease);
    const SlotKey destroyed = slotCreate(recordRelease);
    ASSERT_EQ(slotSetValue(kept, 1), 1);
    ASSERT_EQ(slotSetValue(destroyed, 2), 1);
    onOtherThread([&] { EXPECT_EQ(slotSetValue(destroyed, 3), 1); },
                  [&] {
                      EXPECT_EQ(slotDestroy(destroyed), 1);
                      // Both threads' values go through the destructor on the calling thread,
                      // newest entry first: 3 was stored after 2.
                      EXPECT_EQ(released, (std::vector<std::uintptr_t>{3, 2}));
                      // Once destroyed, the key counts as unknown: the answer is 0 and no value is
                      // released twice.
                      EXPECT_EQ(slotDestroy(destroyed), 0);
                      EXPECT_EQ(slotDestroy(noneKey), 0);
                      EXPECT_EQ(slotGetValue(kept), 1u);
                      released.clear();
                  });
    releaseOwnContext();
    // Releasing the context releases the thread's other slot values too, so the 1 under kept
    // appears now.
    EXPECT_EQ(released, std::vector<std::uintptr_t>{1});
}

TEST_F(SlotRelease, OnlyTheLastProcessDetachOfAnUnloadReleasesEverythingNewestFirst)
{
    // The count may start above zero, so the test works relative to it and restores it at the end.
    // Starting from 1, it goes 2, 1, 0, 1, 0 and back to 1.
    const std::int32_t attachedAtStart = attachCount;
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
    const SlotKey older = slotCreate(recordRelease);
    const SlotKey newer = slotCreate(recordRelease);
    ASSERT_EQ(slotSetValue(older, 1), 1);
    ASSERT_EQ(slotSetValue(newer, 2), 1);
    onOtherThread([&] {
                      EXPECT_EQ(slotSetValue(older, 3), 1);
                      EXPECT_EQ(slotSetValue(newer, 4), 1);
                  },
                  [&] {
                      // Another attach is still counted: nothing goes.
                      for (std::int32_t i = 0; i < attachedAtStart; ++i) {
                          DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
                      }
                      EXPECT_EQ(attachCount, 1);
                      EXPECT_TRUE(released.empty());
                      // The process's exit releases nothing either.
                      int exiting = 1;
                      // A non-null last argument to a process detach means that the process is
                      // ending, a null one that the module is being unloaded.
                      DllMain(nullptr, DLL_PROCESS_DETACH, &exiting);
                      EXPECT_EQ(attachCount, 0);
                      EXPECT_TRUE(released.empty());
                      // The unload's detach releases every value, newest key and entry first.
                      DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
                      DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
                      // The key newer comes first with 4 before 2, then older with 3 before 1, as
                      // the other thread stored last under both.
                      EXPECT_EQ(released, (std::vector<std::uintptr_t>{4, 2, 3, 1}));
                      EXPECT_EQ(registryHead, nullptr);
                  });
    for (std::int32_t i = 0; i < attachedAtStart; ++i) DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
    EXPECT_EQ(attachCount, attachedAtStart);
}

TEST_F(SlotRelease, DllMainAnswersOneForEveryReason)
{
    const std::int32_t attachedAtStart = attachCount;
    EXPECT_EQ(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr), 1);
    EXPECT_EQ(DllMain(nullptr, DLL_THREAD_ATTACH, nullptr), 1);
    EXPECT_EQ(DllMain(nullptr, DLL_THREAD_DETACH, nullptr), 1);
    // 77 is none of the four reasons DllMain is called with, and must neither fail nor move the
    // count.
    EXPECT_EQ(DllMain(nullptr, 77, nullptr), 1);
    EXPECT_EQ(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr), 1);
    EXPECT_EQ(attachCount, attachedAtStart);
}

TEST_F(SlotRelease, AFailedCreationNeverLeavesTheContextKeyOnAReleasedKey)
{
    // The record cannot be had right after the key was made: the key goes with the failure, so
    // no other thread's detach can release it under contextKey.
    kernelTestFailAllocations(1, 1);
    EXPECT_EQ(createThreadContext(), 0);
    kernelTestFailAllocations(0, 0);
    // Either result is allowed, no key or a registered one. A contextKey naming a removed record
    // would make the next creation store under an unknown key.
    const SlotKey key = contextKey.load();
    EXPECT_TRUE(key == noneKey || inRegistry(key));
    // This detach removes every key without values, so a context key left empty by the failure
    // would be put to the test now.
    onOtherThread([] { DllMain(nullptr, DLL_THREAD_DETACH, nullptr); }, [] {});
    EXPECT_EQ(createThreadContext(), 1);
    EXPECT_TRUE(inRegistry(contextKey.load()));
    releaseOwnContext();
}

}  // namespace
