#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/kernel/contract_checks_off.h"
#include "toolkit/kernel/imgkernel.h"

namespace {

std::int32_t liveBlocks()
{
    KernelCounters counters{};
    kernelTestCounters(&counters);
    // One count: the counters and the live-block export read the same registry.
    EXPECT_EQ(counters.liveBlocks, kernelTestLiveBlocks());
    return counters.liveBlocks;
}

TEST(KernelMemory, ZeroSizeGivesDistinctUsableBlocks)
{
    void* first = kernelAlloc(0);
    void* second = kernelAllocZeroed(0, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    *static_cast<unsigned char*>(first) = 0x5A;  // at least one byte
    EXPECT_EQ(*static_cast<unsigned char*>(second), 0);
    kernelFree(first);
    kernelFree(second);
}

TEST(KernelMemory, NegativeSizeGivesNullAndCountsNothing)
{
    const std::int32_t before = liveBlocks();
    const ContractChecksOff outsideTheContract;
    for (std::int32_t size : {-1, -4096, INT32_MIN}) {
        EXPECT_EQ(kernelAlloc(size), nullptr) << size;
        EXPECT_EQ(kernelAllocZeroed(size, 0), nullptr) << size;
    }
    EXPECT_EQ(liveBlocks(), before);
}

// Three blocks of nearly 2 GiB cannot all fit in a 32-bit address space, so exhaustion must show
// as null rather than a crash. A 64-bit process could be given them all.
TEST(KernelMemory, ExhaustedMemoryGivesNull)
{
    if (sizeof(void*) != 4) GTEST_SKIP() << "only a 32-bit process is sure to run out";
    const std::int32_t before = liveBlocks();
    std::vector<void*> blocks;
    bool sawNull = false;
    for (int i = 0; i < 3; ++i) {
        void* block = kernelAlloc(0x7FFFFFF0);
        if (block == nullptr) {
            sawNull = true;
        } else {
            blocks.push_back(block);
        }
    }
    EXPECT_TRUE(sawNull);
    EXPECT_EQ(liveBlocks(), before + static_cast<std::int32_t>(blocks.size()));
    for (void* block : blocks) kernelFree(block);
    EXPECT_EQ(liveBlocks(), before);
}

TEST(KernelMemory, ZeroedBlockIsZeroEvenWhereTheHeapHadData)
{
    constexpr std::int32_t size = 4096;
    // Dirty a block of the same size first, so a reused block would show stale bytes.
    void* dirty = kernelAlloc(size);
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xAB, size);
    kernelFree(dirty);

    auto* block = static_cast<unsigned char*>(kernelAllocZeroed(size, 0));
    ASSERT_NE(block, nullptr);
    const std::vector<unsigned char> zeros(size, 0);
    EXPECT_EQ(std::memcmp(block, zeros.data(), size), 0);
    kernelFree(block);
}

TEST(KernelMemory, LiveBlocksFollowAllocationsAndFrees)
{
    const std::int32_t before = liveBlocks();
    void* a = kernelAlloc(16);
    void* b = kernelAllocZeroed(32, 0);
    void* c = kernelAlloc(0);
    EXPECT_EQ(liveBlocks(), before + 3);
    kernelFree(b);
    EXPECT_EQ(liveBlocks(), before + 2);
    kernelFree(a);
    kernelFree(c);
    EXPECT_EQ(liveBlocks(), before);
}

struct FailureCase {
    std::int32_t skip;
    std::int32_t count;
    const char* outcomes;  // per allocation, alternating the two allocators: 's' block, 'f' null
};

TEST(KernelMemory, InjectedFailuresFollowSkipAndCount)
{
    const std::vector<FailureCase> cases = {
        {0, 0, "ssssss"},   // off
        {0, 1, "fsssss"},
        {2, 1, "ssfsss"},
        {1, 3, "sfffss"},
        {0, -1, "ffffff"},  // every later one
        {3, -1, "sssfff"},
        {-5, 1, "fsssss"},  // a negative skip is no skip
    };
    const std::int32_t before = liveBlocks();
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "skip " << c.skip << " count " << c.count);
        kernelTestFailAllocations(c.skip, c.count);
        std::string outcomes;
        std::vector<void*> blocks;
        for (std::size_t i = 0; c.outcomes[i] != '\0'; ++i) {
            void* block = i % 2 == 0 ? kernelAlloc(8) : kernelAllocZeroed(8, 0);
            outcomes += block ? 's' : 'f';
            if (block) blocks.push_back(block);
        }
        kernelTestFailAllocations(0, 0);
        EXPECT_EQ(outcomes, c.outcomes);
        for (void* block : blocks) kernelFree(block);
    }
    EXPECT_EQ(liveBlocks(), before);
}

TEST(KernelMemory, NegativeSizeDoesNotUseUpAnInjectedFailure)
{
    kernelTestFailAllocations(0, 1);
    {
        const ContractChecksOff outsideTheContract;
        EXPECT_EQ(kernelAlloc(-1), nullptr);
    }
    EXPECT_EQ(kernelAlloc(8), nullptr);  // the failure was still to come
    void* block = kernelAlloc(8);
    kernelTestFailAllocations(0, 0);
    EXPECT_NE(block, nullptr);
    kernelFree(block);
}

TEST(KernelMemory, CountZeroTurnsUnlimitedFailuresOff)
{
    kernelTestFailAllocations(0, -1);
    EXPECT_EQ(kernelAlloc(8), nullptr);
    kernelTestFailAllocations(0, 0);
    void* block = kernelAlloc(8);
    EXPECT_NE(block, nullptr);
    kernelFree(block);
}

// With the checks off, a free of anything but a live block releases nothing: the live blocks
// keep their count, and a live block at another address is still freed once.
TEST(KernelMemory, FreesOfNoLiveBlockReleaseNothing)
{
    const std::int32_t before = liveBlocks();
    void* kept = kernelAlloc(16);
    void* released = kernelAllocZeroed(16, 0);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(released, nullptr);
    kernelFree(released);
    int onTheStack = 0;
    {
        const ContractChecksOff outsideTheContract;
        kernelFree(nullptr);
        kernelFree(released);
        kernelFree(&onTheStack);
        kernelFree(static_cast<unsigned char*>(kept) + 1);
    }
    EXPECT_EQ(liveBlocks(), before + 1);
    kernelFree(kept);
    EXPECT_EQ(liveBlocks(), before);
}

// The host's question before it copies from a block the module hands it: the size asked for,
// exactly (not what the heap rounded it to), from either allocator, while the block lives.
TEST(KernelMemory, BlockSizeIsTheSizeAskedForWhileTheBlockLives)
{
    for (const std::int32_t size : {0, 1, 7, 4097, (64 << 20) + 3}) {
        SCOPED_TRACE(size);
        void* plain = kernelAlloc(size);
        void* zeroed = kernelAllocZeroed(size, 0);
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(zeroed, nullptr);
        EXPECT_EQ(kernelBlockSize(plain), size);
        EXPECT_EQ(kernelBlockSize(zeroed), size);
        kernelFree(plain);
        EXPECT_EQ(kernelBlockSize(plain), -1);
        EXPECT_EQ(kernelBlockSize(zeroed), size);
        kernelFree(zeroed);
        EXPECT_EQ(kernelBlockSize(zeroed), -1);
    }
}

// Anything but a live block answers -1, with the checks on: asking is no contract violation, so
// a host may ask of any pointer a module hands it. Nothing is freed or counted by asking.
TEST(KernelMemory, BlockSizeOfNoLiveBlockIsMinusOne)
{
    const std::int32_t before = liveBlocks();
    auto* block = static_cast<unsigned char*>(kernelAlloc(32));
    ASSERT_NE(block, nullptr);
    void* heapBlock = std::malloc(32);  // the heap's own, not the kernel's
    ASSERT_NE(heapBlock, nullptr);
    int onTheStack = 0;
    static const char inTheImage[] = "strip";
    EXPECT_EQ(kernelBlockSize(nullptr), -1);
    EXPECT_EQ(kernelBlockSize(&onTheStack), -1);
    EXPECT_EQ(kernelBlockSize(inTheImage), -1);
    EXPECT_EQ(kernelBlockSize(heapBlock), -1);
    EXPECT_EQ(kernelBlockSize(block + 1), -1);
    EXPECT_EQ(kernelBlockSize(block + 32), -1);
    EXPECT_EQ(kernelBlockSize(block), 32);
    EXPECT_EQ(liveBlocks(), before + 1);
    std::free(heapBlock);
    kernelFree(block);
    EXPECT_EQ(liveBlocks(), before);
}

TEST(KernelMemory, ManyBlocksAreTrackedOneByOne)
{
    const std::int32_t before = liveBlocks();
    std::vector<void*> blocks;
    for (int i = 0; i < 5000; ++i) blocks.push_back(i % 2 == 0 ? kernelAlloc(i % 64) : kernelAllocZeroed(i % 64, 0));
    EXPECT_EQ(liveBlocks(), before + 5000);
    // Freed in another order than allocated.
    for (std::size_t i = 0; i < blocks.size(); i += 2) kernelFree(blocks[i]);
    EXPECT_EQ(liveBlocks(), before + 2500);
    // Each block keeps its own size, whichever shard holds it and whatever its neighbours did.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_EQ(kernelBlockSize(blocks[i]), i % 2 == 0 ? -1 : static_cast<std::int32_t>(i % 64)) << i;
    }
    for (std::size_t i = 1; i < blocks.size(); i += 2) kernelFree(blocks[i]);
    EXPECT_EQ(liveBlocks(), before);
}

}  // namespace
