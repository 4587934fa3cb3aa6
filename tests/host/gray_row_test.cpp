#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "abi/host_bitmap.h"
#include "convert_fixture.h"
#include "toolkit/host/gray_level.h"
#include "toolkit/host/gray_row.h"

namespace {

// A colour that walks the cube without a pattern a lane could line up with.
void putColour(std::uint8_t* at, std::uint32_t n)
{
    const std::uint32_t rgb = (n * 2654435761u) >> 8;
    at[0] = static_cast<std::uint8_t>(rgb >> 16);
    at[1] = static_cast<std::uint8_t>(rgb >> 8);
    at[2] = static_cast<std::uint8_t>(rgb);
}

#if defined(PROCESSOR_SSE2_CODE)
// A block path, whether this processor can run it, and the colours of its widest step.
struct GrayBlockPath {
    const char* name;
    void (*levels)(const std::uint8_t*, std::size_t, std::uint8_t*);
    bool (*available)();
    std::size_t step;
};

const GrayBlockPath grayBlockPaths[] = {
    {"SSE2", grayLevelsSse2, processorHasSse2, grayBlockColors},
#if defined(PROCESSOR_AVX2_CODE)
    {"AVX2", grayLevelsAvx2, processorHasAvx2, 2 * grayBlockColors},
#endif
};

void PrintTo(const GrayBlockPath& path, std::ostream* out)
{
    *out << path.name;
}

class HostGrayBlocks : public testing::TestWithParam<GrayBlockPath> {
protected:
    void SetUp() override
    {
        if (!GetParam().available()) GTEST_SKIP() << "no " << GetParam().name << " on this processor";
    }
};

// The first byte of `bytes` on a 32-byte boundary.
std::uint8_t* onBoundary(std::vector<std::uint8_t>& bytes)
{
    const auto address = reinterpret_cast<std::uintptr_t>(bytes.data());
    return bytes.data() + (32 - address % 32) % 32;
}

// Every one of the 2^24 colours in every lane of a step: each red's plane of 2^16 green-blue
// colours follows `shift` others, 0 to one less than the step, in a run that starts shift bytes
// past a 32-byte boundary, into an output that does too, and whose last shift colours are the
// tail.
TEST_P(HostGrayBlocks, EqualOneAtATimeForEveryColourInEveryLane)
{
    const GrayBlockPath& path = GetParam();
    constexpr std::size_t plane = 1u << 16;
    std::vector<std::uint8_t> planeColours(3 * plane);
    std::vector<std::uint8_t> expected(plane);
    // Room for the boundary, the shift others, the shift bytes the run starts late and the plane.
    std::vector<std::uint8_t> sourceBytes(32 + 4 * path.step + 3 * plane);
    std::vector<std::uint8_t> outBytes(32 + 2 * path.step + plane);
    std::uint8_t* const source = onBoundary(sourceBytes);
    std::uint8_t* const out = onBoundary(outBytes);
    std::uint32_t wrong = 0;
    std::uint32_t firstWrong = 0;
    std::size_t firstShift = 0;
    for (std::uint32_t r = 0; r < 256; ++r) {
        for (std::uint32_t gb = 0; gb < plane; ++gb) {
            planeColours[3 * gb] = static_cast<std::uint8_t>(r);
            planeColours[3 * gb + 1] = static_cast<std::uint8_t>(gb >> 8);
            planeColours[3 * gb + 2] = static_cast<std::uint8_t>(gb);
        }
        grayLevelsOneAtATime(planeColours.data(), plane, expected.data());
        for (std::size_t shift = 0; shift < path.step; ++shift) {
            std::uint8_t* run = source + shift;
            for (std::size_t i = 0; i < shift; ++i) putColour(run + 3 * i, static_cast<std::uint32_t>(i + r));
            std::memcpy(run + 3 * shift, planeColours.data(), planeColours.size());
            path.levels(run, shift + plane, out + shift);
            const std::uint8_t* got = out + 2 * shift;
            if (std::memcmp(got, expected.data(), plane) == 0) continue;
            for (std::uint32_t gb = 0; gb < plane; ++gb) {
                if (got[gb] != expected[gb] && wrong++ == 0) {
                    firstWrong = (r << 16) | gb;
                    firstShift = shift;
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0u) << "first wrong colour 0x" << std::hex << firstWrong << std::dec << " after "
                         << firstShift << " others";
}

// Runs of every length up to four steps less one, so every tail length after zero to three
// steps, from a source at every alignment that ends where its allocation does (a read past the
// last colour is out of bounds under the address sanitizer), into an output whose next byte
// must stay as it was.
TEST_P(HostGrayBlocks, StopAtTheRunsLastColourForEveryLengthAndAlignment)
{
    const GrayBlockPath& path = GetParam();
    for (std::size_t offset = 0; offset < 32; ++offset) {
        for (std::size_t count = 0; count < 4 * path.step; ++count) {
            std::vector<std::uint8_t> bytes(offset + 3 * count);
            for (std::size_t i = 0; i < count; ++i) {
                putColour(bytes.data() + offset + 3 * i, static_cast<std::uint32_t>(i + 97 * count + offset));
            }
            std::vector<std::uint8_t> expected(count + 1, 0xA5);
            std::vector<std::uint8_t> got(count + 1, 0xA5);
            grayLevelsOneAtATime(bytes.data() + offset, count, expected.data());
            path.levels(bytes.data() + offset, count, got.data());
            EXPECT_EQ(got, expected) << count << " colours at offset " << offset;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachPath, HostGrayBlocks, testing::ValuesIn(grayBlockPaths),
                         [](const testing::TestParamInfo<GrayBlockPath>& info) { return info.param.name; });
#endif


// The host's pixmap rows to gray and to bits go through the run: a row of several pieces and a
// tail, each pixel as hostGrayLevel gives it, the bits packed from the first pixel in the top bit.
TEST(HostGrayRow, PixmapRowsToGrayAndToBitsAreEachPixelsGrayLevel)
{
    constexpr std::int32_t width = 2 * 256 + 16 * 5 + 7;
    Bytes stored(static_cast<std::size_t>(hostRowStride(width, 24)), 0);
    Bytes grays(static_cast<std::size_t>(hostRowStride(width, 8)), 0);
    Bytes bits(static_cast<std::size_t>(hostRowStride(width, 1)), 0);
    for (std::int32_t x = 0; x < width; ++x) {
        std::uint8_t* p = stored.data() + 3 * x;
        putColour(p, static_cast<std::uint32_t>(x));
        grays[x] = hostGrayLevel(p[0], p[1], p[2]);
        if (grays[x] >= 128) bits[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    auto image = makeImage(width, 1, 24, {}, stored);
    EXPECT_EQ(convertStrip(image.get(), 8, 1, 0), grays);
    EXPECT_EQ(convertStrip(image.get(), 1, 1, 0), bits);
}

}  // namespace
