// Levels below 255: kept raw by the module's load, which a save shows darker in every variant but
// a graymap's own, said on standard error; with --scale-levels scaled to 0..255 between the load
// and the save, each level v of maximum m as round(v * 255 / m), as netpbm's pamdepth does.
// Each case runs through a single convert (the rows streamed from load to save) and through a
// batch (the whole image loaded first), which must agree.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/pnmhost/run_pnmhost.h"
#include "tests/pnmhost/saved_files.h"

namespace {

const char folder[] = "pnmhost_levels";

struct LevelsCase {
    const char* label;
    const char* in;  // a name in the folder
    std::string bytes;
    const char* options;
    const char* to;  // the variant, and OUT's extension
    const char* summary;
    int noteMaximum;  // the maximum the note names; 0: no note
};

void PrintTo(const LevelsCase& c, std::ostream* os)
{
    *os << c.label;
}

const LevelsCase levelsCases[] = {
    {"PixmapKept", "p15.ppm", "P6\n2 1\n15\n\x00\x07\x0f\x01\x02\x03"_bytes, "", "P6",
     "P6 2 x 1 max 255: 0 7 15 1 2 3", 15},
    {"PixmapScaled", "p15.ppm", "P6\n2 1\n15\n\x00\x07\x0f\x01\x02\x03"_bytes, "--scale-levels", "P6",
     "P6 2 x 1 max 255: 0 119 255 17 34 51", 0},
    // Every level of 7 but 0 and 7 falls between two whole levels of 255.
    {"PlainPixmapScaledRounded", "p7.ppm", "P3\n3 1\n7\n0 1 2 3 4 5 6 7 0\n"_bytes, "--scale-levels", "P3",
     "P3 3 x 1 max 255: 0 36 73 109 146 182 219 255 0", 0},
    // 127 * 255 / 254 is 127.5, which rounds up.
    {"PixmapOf254ScaledHalfUp", "p254.ppm", "P3\n1 1\n254\n1 127 253\n"_bytes, "--scale-levels", "P6",
     "P6 1 x 1 max 255: 1 128 254", 0},
    {"PixmapToGraymapKept", "p15g.ppm", "P6\n1 1\n15\n\x0f\x0f\x0f"_bytes, "", "P5", "P5 1 x 1 max 255: 15", 15},
    {"PixmapToGraymapScaled", "p15g.ppm", "P6\n1 1\n15\n\x0f\x0f\x0f"_bytes, "--scale-levels", "P5",
     "P5 1 x 1 max 255: 255", 0},
    // A graymap of maximum 1 as a bitmap: both levels are below 128, so all black unscaled.
    {"GraymapOfOneToBitmapKept", "g1.pgm", "P2\n4 1\n1\n0 1 1 0\n"_bytes, "", "P1", "P1 4 x 1 max 1: 1 1 1 1", 1},
    {"GraymapOfOneToBitmapScaled", "g1.pgm", "P2\n4 1\n1\n0 1 1 0\n"_bytes, "--scale-levels", "P4",
     "P4 4 x 1 max 1: 1 0 0 1", 0},
    // A graymap saved as a graymap keeps its maximum, and looks as it did: no note.
    {"GraymapToGraymapKept", "g15.pgm", "P5\n3 1\n15\n\x00\x08\x0f"_bytes, "", "P5", "P5 3 x 1 max 15: 0 8 15", 0},
    {"GraymapToGraymapScaled", "g15.pgm", "P5\n3 1\n15\n\x00\x08\x0f"_bytes, "--scale-levels", "P2",
     "P2 3 x 1 max 255: 0 136 255", 0},
    {"GraymapToPixmapKept", "g15.pgm", "P5\n3 1\n15\n\x00\x08\x0f"_bytes, "", "P6",
     "P6 3 x 1 max 255: 0 0 0 8 8 8 15 15 15", 15},
    {"GraymapToPixmapScaled", "g15.pgm", "P5\n3 1\n15\n\x00\x08\x0f"_bytes, "--scale-levels", "P6",
     "P6 3 x 1 max 255: 0 0 0 136 136 136 255 255 255", 0},
    // Nothing to scale: the full byte, samples of two bytes (reduced by the load), a bitmap.
    {"MaximumOf255", "g255.pgm", "P5\n2 1\n255\n\x01\xfe"_bytes, "--scale-levels", "P6",
     "P6 2 x 1 max 255: 1 1 1 254 254 254", 0},
    {"TwoByteSamples", "g1023.pgm", "P5\n1 1\n1023\n\x03\xff"_bytes, "--scale-levels", "P5",
     "P5 1 x 1 max 255: 255", 0},
    {"Bitmap", "b.pbm", "P1\n2 1\n1 0\n"_bytes, "--scale-levels", "P6", "P6 2 x 1 max 255: 0 0 0 255 255 255", 0},
};

std::string extensionOf(const std::string& variant)
{
    return variant == "P1" || variant == "P4" ? ".pbm" : variant == "P2" || variant == "P5" ? ".pgm" : ".ppm";
}

std::string noteFor(const LevelsCase& c)
{
    if (c.noteMaximum == 0) return "";
    return std::string(folder) + "/" + c.in + ": levels 0.." + std::to_string(c.noteMaximum) +
           " kept as they are (the toolkit's convention); --scale-levels scales them to 0..255\n";
}

class RawLevels : public testing::TestWithParam<LevelsCase> {};

TEST_P(RawLevels, AreNamedOrScaledAlikeStreamedAndWhole)
{
    const LevelsCase& c = GetParam();
    freshDirectory(folder);
    freshDirectory(std::string(folder) + "/batch");
    const std::string in = std::string(folder) + "/" + c.in;
    writeFixture(in, c.bytes);

    const std::string out = std::string(folder) + "/out" + extensionOf(c.to);
    const PnmhostRun single = runPnmhost("convert " + in + " " + out + " --to " + c.to + " " + c.options);
    EXPECT_EQ(single.status, 0) << single.errors;
    EXPECT_EQ(single.errors, noteFor(c));
    EXPECT_EQ(pnmSummary(out), c.summary);

    const std::string stem = std::string(c.in).substr(0, std::string(c.in).rfind('.'));
    const PnmhostRun batch = runPnmhost("convert --out-dir " + std::string(folder) + "/batch --to " + c.to +
                                        " " + c.options + " " + in);
    EXPECT_EQ(batch.status, 0) << batch.errors;
    EXPECT_EQ(batch.errors, noteFor(c));
    EXPECT_EQ(pnmSummary(std::string(folder) + "/batch/" + stem + extensionOf(c.to)), c.summary);
}

INSTANTIATE_TEST_SUITE_P(Files, RawLevels, testing::ValuesIn(levelsCases),
                         [](const testing::TestParamInfo<LevelsCase>& info) {
                             return std::string(info.param.label);
                         });

// A BMP file holds 8-bit colours, so raw levels of a graymap show darker there too. Its one
// pixel, blue, green, red, is the file's last row, padded to four bytes.
TEST(RawLevels, BmpOutputIsNamedOrScaled)
{
    freshDirectory(folder);
    const std::string in = std::string(folder) + "/g15.pgm";
    writeFixture(in, "P5\n1 1\n15\n\x07"_bytes);
    const std::string out = std::string(folder) + "/out.bmp";

    PnmhostRun run = runPnmhost("convert " + in + " " + out);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, in + ": levels 0..15 kept as they are (the toolkit's convention); --scale-levels "
                               "scales them to 0..255\n");
    std::string bytes = readFixture(out);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "\x07\x07\x07\x00"_bytes);

    run = runPnmhost("convert " + in + " " + out + " --scale-levels");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    bytes = readFixture(out);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "\x77\x77\x77\x00"_bytes);
}

// The note goes with a saved file only: a refused save has its own line.
TEST(RawLevels, NoNoteBesideAFailedSave)
{
    freshDirectory(folder);
    const std::string in = std::string(folder) + "/p15.ppm";
    writeFixture(in, "P6\n1 1\n15\n\x01\x02"_bytes);
    const PnmhostRun run = runPnmhost("convert " + in + " " + std::string(folder) + "/out.ppm");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, in + ": truncated at row 0 of 1: BadFormat (file ends inside a row)\n");
}

}  // namespace
