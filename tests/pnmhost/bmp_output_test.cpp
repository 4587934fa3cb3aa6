// pnmhost convert to a .bmp name: pnmhost's own uncompressed BMP of what the module decoded. The
// bytes are checked here; the same files are read back by ImageMagick in check_bmp_files.sh,
// natively even on the Windows build, from the manifest written here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/pnmhost/run_pnmhost.h"
#include "tests/pnmhost/saved_files.h"

namespace {

TEST(BmpOutput, HeaderAndBottomUpRowsOfBlueGreenRed)
{
    writeFixture("pnmhost_bmp_colours.ppm",
                 "P6\n2 2\n255\n\xff\x00\x00\x00\xff\x00\x00\x00\xff\x80\x80\x80"_bytes);
    std::remove("pnmhost_bmp_colours.bmp");
    const PnmhostRun run = runPnmhost("convert pnmhost_bmp_colours.ppm pnmhost_bmp_colours.bmp");
    EXPECT_EQ(run.output,
              "pnmhost_bmp_colours.ppm: saved as pnmhost_bmp_colours.bmp (BMP, 2 x 2, 24 bits per pixel)\n");
    EXPECT_EQ(run.status, 0);
    const std::string expected =
        // File header: "BM", 70 bytes, reserved, pixels at 54.
        "BM\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00"_bytes +
        // Info header: 40 bytes, 2 x 2, one plane, 24 bits, no compression, 16 raster bytes,
        // 2835 pixels per metre both ways, no palette.
        "\x28\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00"_bytes +
        "\x10\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"_bytes +
        // Bottom row first: blue, gray, two bytes of padding; then red, green.
        "\xff\x00\x00\x80\x80\x80\x00\x00"_bytes + "\x00\x00\xff\x00\xff\x00\x00\x00"_bytes;
    EXPECT_EQ(readFixture("pnmhost_bmp_colours.bmp"), expected);
}

struct BmpCase {
    const char* in;
    std::string bytes;
};

// A graymap taller than the conversion's ring holds (4 MiB of rows): its rows reach the BMP writer
// while the load still runs, each written at its place from the bottom of the file up.
std::string tallGraymap()
{
    constexpr int width = 1100;
    constexpr int height = 4000;
    std::string bytes = "P5\n1100 4000\n255\n";
    bytes.reserve(bytes.size() + std::size_t{width} * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) bytes.push_back(static_cast<char>((x * 3 + y * 7) & 0xFF));
    }
    return bytes;
}

// Every variant, three pixels wide so that every row is padded; maxima of 255, which ImageMagick
// leaves unscaled.
const BmpCase bmpCases[] = {
    {"plain.pbm", "P1\n3 2\n1 0 1\n0 1 0\n"_bytes},
    {"raw.pbm", "P4\n3 2\n\xa0\x40"_bytes},
    {"plain.pgm", "P2\n3 2\n255\n0 100 255\n30 60 90\n"_bytes},
    {"raw.pgm", "P5\n3 2\n255\n\x00\x64\xff\x1e\x3c\x5a"_bytes},
    {"plain.ppm", "P3\n3 1\n255\n255 0 0 10 20 30 0 0 255\n"_bytes},
    {"raw.ppm", "P6\n3 2\n255\n\x01\x02\x03\x40\x50\x60\xfe\xfd\xfc\x00\x00\x00\x80\x81\x82\xff\xff\xff"_bytes},
    {"tall.pgm", tallGraymap()},
};

// Beside the program's folder, which is gone when check_bmp_files.sh runs.
const std::string bmpFolder = "../bmp_check";

// The files and the manifest that check_bmp_files.sh reads: "BMP INPUT" per line.
TEST(BmpOutput, EveryVariantForImageMagick)
{
    freshDirectory(bmpFolder);
    std::string manifest;
    for (const BmpCase& c : bmpCases) {
        const std::string in = bmpFolder + "/" + c.in;
        const std::string out = in + ".bmp";
        writeFixture(in, c.bytes);
        const PnmhostRun run = runPnmhost("convert " + in + " " + out);
        EXPECT_EQ(run.status, 0) << c.in << ": " << run.errors;
        EXPECT_EQ(readFixture(out).substr(0, 2), "BM") << c.in;
        manifest += std::string(c.in) + ".bmp " + c.in + "\n";
    }
    writeFixture(bmpFolder + "/manifest.txt", manifest);
}

// A load that fails after some of its rows: the BMP writer has written those already, into the
// save's own file, which goes with the failure; OUT is never made.
struct CutCase {
    const char* label;
    std::string bytes;
    std::string line;  // after "IN: "
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.label;
}

const CutCase cutCases[] = {
    {"PlainGraymap", "P2\n3 3\n255\n0 100 255\n30 60 90\n1 2", "truncated at row 2 of 3: BadFormat (file ends inside a row)"},
    {"PlainPixmap", "P3\n2 3\n255\n1 2 3 4 5 6\n7 8 9 10 11 12\n13 14 15 16", "truncated at row 2 of 3: BadFormat (file ends inside a row)"},
    {"PlainGraymapBadSample", "P2\n2 3\n255\n1 2\n3 4\n5 x", "bad sample at row 2 of 3: BadFormat (a row holds something other than decimal samples)"},
};

class BmpOfFailedLoad : public testing::TestWithParam<CutCase> {};

TEST_P(BmpOfFailedLoad, LeavesNothing)
{
    const CutCase& c = GetParam();
    const std::string folder = "pnmhost_bmp_cut";
    freshDirectory(folder);
    writeFixture(folder + "/in.pnm", c.bytes);
    const PnmhostRun run = runPnmhost("convert " + folder + "/in.pnm " + folder + "/out.bmp");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, folder + "/in.pnm: " + c.line + "\n");
    EXPECT_EQ(directoryEntries(folder), std::vector<std::string>{"in.pnm"});
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Cuts, BmpOfFailedLoad, testing::ValuesIn(cutCases),
                         [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.label); });

}  // namespace
