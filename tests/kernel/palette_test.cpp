/*
 * Exercises the kernel's palette setter and getter against the 256 entries that KernelBitmap holds
 * beside its bitmap. Tests start from a zero-filled KernelBitmap, pass its inner bitmap to the
 * calls and use entries whose bytes vary with their position. Results are checked through
 * kernelGetPalette, into a buffer prefilled with a sentinel so that an overrun shows, or directly
 * in the palette member, which does not depend on the getter. Calls expected to be refused run
 * while a ContractChecksOff lives, since they would otherwise stop the process.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/kernel/contract_checks_off.h"
#include "toolkit/kernel/imgkernel.h"

namespace {

// Distinct in every byte, the reserved one included, so a shifted or truncated copy shows.
std::vector<PaletteEntry> distinctEntries(std::size_t count)
{
    std::vector<PaletteEntry> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The casts keep the low eight bits. Entry 2 is 2, 253, 15 with 0x58 as its last byte;
        // from 256 on the entries repeat, so entry 256 equals entry 0.
        entries[i] = PaletteEntry{{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                   static_cast<std::uint8_t>(i * 7 + 1)},
                                  static_cast<std::uint8_t>(i ^ 0x5A)};
    }
    return entries;
}

bool sameEntry(const PaletteEntry& a, const PaletteEntry& b)
{
    // Compares raw bytes, so a difference in the fourth byte alone counts as well.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// As the host allocates it: zero-filled.
std::unique_ptr<KernelBitmap> newBitmap()
{
    return std::make_unique<KernelBitmap>(KernelBitmap{});
}

// Equals no entry of distinctEntries: a first byte of 0xEE means index 238 there, whose second
// byte is 17. It differs from a zero entry too.
const PaletteEntry sentinel{{0xEE, 0xEE, 0xEE}, 0xEE};

TEST(KernelPalette, SetThenGetRoundTripsAndSetsColorCount)
{
    for (std::int32_t count : {1, 2, 17, 255, 256}) {
        SCOPED_TRACE(count);
        auto kb = newBitmap();
        const auto entries = distinctEntries(static_cast<std::size_t>(count));
        ASSERT_EQ(kernelSetPalette(&kb->bitmap, entries.data(), count), 1);
        EXPECT_EQ(kb->bitmap.colorCount, count);
        // One slot more than asked for, so a write past the count lands on a sentinel and not
        // outside the vector.
        std::vector<PaletteEntry> got(static_cast<std::size_t>(count) + 1, sentinel);
        ASSERT_EQ(kernelGetPalette(&kb->bitmap, 0, count, got.data()), 1);
        for (std::int32_t i = 0; i < count; ++i) EXPECT_TRUE(sameEntry(got[i], entries[i])) << i;
        EXPECT_TRUE(sameEntry(got[count], sentinel)) << "wrote past the count";
    }
}

TEST(KernelPalette, CountZeroStoresNothingAndSetsColorCountZero)
{
    auto kb = newBitmap();
    const auto entries = distinctEntries(4);
    ASSERT_EQ(kernelSetPalette(&kb->bitmap, entries.data(), 4), 1);
    // Null entries are accepted because the count is zero; with a count of 3 the same null is
    // refused in the next test.
    EXPECT_EQ(kernelSetPalette(&kb->bitmap, nullptr, 0), 1);
    EXPECT_EQ(kb->bitmap.colorCount, 0);
    // Only colorCount was reset: the entries stored earlier stay in place.
    EXPECT_TRUE(sameEntry(kb->palette[0], entries[0]));
}

TEST(KernelPalette, RefusedSetChangesNothing)
{
    struct Case {
        const char* name;
        bool nullEntries;
        std::int32_t count;
    };
    const std::vector<Case> cases = {
        {"257 entries", false, 257},
        {"negative count", false, -1},
        {"most negative count", false, INT_MIN},
        {"null entries", true, 3},
    };
    const auto previous = distinctEntries(5);
    const auto replacement = distinctEntries(300);
    const ContractChecksOff outsideTheContract;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto kb = newBitmap();
        ASSERT_EQ(kernelSetPalette(&kb->bitmap, previous.data(), 5), 1);
        // The shift by one makes replacement entries differ from the previous ones at the same
        // index. Without it the first five would be equal, and a partial store before the refusal
        // would go unseen. 299 entries remain after the shift, enough for the count of 257.
        EXPECT_EQ(kernelSetPalette(&kb->bitmap, c.nullEntries ? nullptr : replacement.data() + 1, c.count), 0);
        EXPECT_EQ(kb->bitmap.colorCount, 5);
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(sameEntry(kb->palette[i], previous[i])) << i;
        EXPECT_TRUE(sameEntry(kb->palette[5], PaletteEntry{})) << "stored beyond the old entries";
    }
    EXPECT_EQ(kernelSetPalette(nullptr, previous.data(), 5), 0);
}

TEST(KernelPalette, GetAcceptsExactlyTheRangesWithinThePalette)
{
    struct Case {
        std::int32_t first;
        std::int32_t count;
        std::int32_t expected;
    };
    // A range passes when first and count are not negative and their sum is at most 256: 250 + 6
    // passes, 250 + 7 does not. An empty range may start at 256 but not at 257. With INT_MAX the
    // sum overflows 32 bits, so a bound check that simply adds the two would go wrong.
    const std::vector<Case> cases = {
        {0, 256, 1},  {250, 6, 1},  {255, 1, 1},      {256, 0, 1},       {0, 0, 1},
        {250, 7, 0},  {256, 1, 0},  {257, 0, 0},      {-1, 1, 0},        {-1, 0, 0},
        {0, -1, 0},   {0, 257, 0},  {1, INT_MAX, 0},  {INT_MAX, 1, 0},   {INT_MIN, 0, 0},
    };
    auto kb = newBitmap();
    const auto entries = distinctEntries(256);
    ASSERT_EQ(kernelSetPalette(&kb->bitmap, entries.data(), 256), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first " << c.first << " count " << c.count);
        // The refused ranges are outside the contract.
        const ContractChecksOff outsideTheContract;
        std::vector<PaletteEntry> got(257, sentinel);
        EXPECT_EQ(kernelGetPalette(&kb->bitmap, c.first, c.count, got.data()), c.expected);
        // A refused call must deliver nothing, so the sentinel loop then covers the whole buffer.
        // For first 250 and count 6, slots 0 to 5 hold entries 250 to 255 and the sentinels start
        // at slot 6.
        const std::int32_t delivered = c.expected == 1 ? c.count : 0;
        for (std::int32_t i = 0; i < delivered; ++i) EXPECT_TRUE(sameEntry(got[i], entries[c.first + i])) << i;
        for (std::int32_t i = delivered; i < 257; ++i) ASSERT_TRUE(sameEntry(got[i], sentinel)) << i;
    }
}

TEST(KernelPalette, GetRefusesNullArguments)
{
    auto kb = newBitmap();
    PaletteEntry entry = sentinel;
    const ContractChecksOff outsideTheContract;
    EXPECT_EQ(kernelGetPalette(nullptr, 0, 1, &entry), 0);
    EXPECT_EQ(kernelGetPalette(&kb->bitmap, 0, 1, nullptr), 0);
    // With nothing to deliver, a null buffer is accepted.
    EXPECT_EQ(kernelGetPalette(&kb->bitmap, 0, 0, nullptr), 1);
    EXPECT_TRUE(sameEntry(entry, sentinel));
}

TEST(KernelPalette, EntriesNeverSetReadAsZeros)
{
    auto kb = newBitmap();
    const auto entries = distinctEntries(3);
    ASSERT_EQ(kernelSetPalette(&kb->bitmap, entries.data(), 3), 1);
    std::vector<PaletteEntry> got(10, sentinel);
    // The palette has a colorCount of 3, yet ten entries can be read: the range is held against
    // the 256 slots, not against colorCount.
    ASSERT_EQ(kernelGetPalette(&kb->bitmap, 0, 10, got.data()), 1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(sameEntry(got[i], entries[i])) << i;
    for (int i = 3; i < 10; ++i) EXPECT_TRUE(sameEntry(got[i], PaletteEntry{})) << i;

    // Nothing set at all: colorCount is 0, the whole palette still reads.
    auto fresh = newBitmap();
    std::vector<PaletteEntry> all(256, sentinel);
    ASSERT_EQ(kernelGetPalette(&fresh->bitmap, 0, 256, all.data()), 1);
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(sameEntry(all[i], PaletteEntry{})) << i;
}

}  // namespace
