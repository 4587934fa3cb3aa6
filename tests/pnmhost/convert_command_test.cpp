// pnmhost convert, run as a process: the variant written, the samples the host's conversion gave
// the module, the messages, and the files left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "toolkit/host/gray_level.h"

#include "tests/pnmhost/run_pnmhost.h"
#include "tests/pnmhost/saved_files.h"
#include "tests/support/full_storage.h"

namespace {

// Red, green, blue, gray 128: grays 76, 150, 29 and 128 by the host's weights; as a bitmap,
// white (0 in the file) from gray 128 on.
const std::string colourFixture = std::string("P6\n2 2\n255\n") +
                                  std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\x80\x80\x80", 12);

struct VariantCase {
    const char* to;
    const char* depth;
    const char* summary;
};

const VariantCase variantCases[] = {
    {"P1", "1 bit per pixel", "P1 2 x 2 max 1: 1 0 1 0"},
    {"P2", "8 bits per pixel", "P2 2 x 2 max 255: 76 150 29 128"},
    {"P3", "24 bits per pixel", "P3 2 x 2 max 255: 255 0 0 0 255 0 0 0 255 128 128 128"},
    {"P4", "1 bit per pixel", "P4 2 x 2 max 1: 1 0 1 0"},
    {"P5", "8 bits per pixel", "P5 2 x 2 max 255: 76 150 29 128"},
    {"P6", "24 bits per pixel", "P6 2 x 2 max 255: 255 0 0 0 255 0 0 0 255 128 128 128"},
};

class ConvertTo : public testing::TestWithParam<VariantCase> {};

TEST_P(ConvertTo, WritesTheVariantAtItsDepth)
{
    const VariantCase& c = GetParam();
    writeFixture("pnmhost_colours.ppm", colourFixture);
    const std::string out = std::string("pnmhost_to_") + c.to + ".pnm";
    std::remove(out.c_str());
    const PnmhostRun run = runPnmhost("convert pnmhost_colours.ppm " + out + " --to " + c.to);
    EXPECT_EQ(run.output, "pnmhost_colours.ppm: saved as " + out + " (" + c.to + ", 2 x 2, " + c.depth + ")\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(pnmSummary(out), c.summary);
}

INSTANTIATE_TEST_SUITE_P(Variants, ConvertTo, testing::ValuesIn(variantCases),
                         [](const testing::TestParamInfo<VariantCase>& info) {
                             return std::string(info.param.to);
                         });

struct ChoiceCase {
    const char* label;
    const char* in;
    std::string inBytes;
    const char* out;
    const char* options;  // before IN and after OUT, as a user may put them
    const char* magic;
};

const ChoiceCase choiceCases[] = {
    {"GraymapName", "pnmhost_choice.ppm", colourFixture, "pnmhost_choice_a.pgm", "", "P5"},
    {"GraymapNameAscii", "pnmhost_choice.ppm", colourFixture, "pnmhost_choice_b.pgm", "--ascii", "P2"},
    {"BitmapNameUpperCase", "pnmhost_choice.ppm", colourFixture, "pnmhost_choice_c.PBM", "", "P4"},
    {"PixmapNameFromBitmap", "pnmhost_choice.pbm", "P1\n2 1\n1 0\n", "pnmhost_choice_d.ppm", "", "P6"},
    {"OtherNameKeepsInput", "pnmhost_choice_plain.pgm", "P2\n2 1\n255\n7 9\n", "pnmhost_choice_e.pnm", "", "P2"},
    {"OtherNameAsciiOfInput", "pnmhost_choice.ppm", colourFixture, "pnmhost_choice_f.pnm", "--ascii", "P3"},
    {"ToOverridesName", "pnmhost_choice.ppm", colourFixture, "pnmhost_choice_g.ppm", "--to P2", "P2"},
    {"ToJoinedOverridesName", "pnmhost_choice.ppm", colourFixture, "pnmhost_choice_h.pgm", "--to=P3", "P3"},
    {"ToNamesAnyFile", "pnmhost_choice.ppm", colourFixture, "pnmhost_choice_i.png", "--to P5", "P5"},
    {"ToNamesFileWithoutExtension", "pnmhost_choice.ppm", colourFixture, "pnmhost_choice_j", "--to P1", "P1"},
    {"PnmNameUpperCase", "pnmhost_choice.ppm", colourFixture, "pnmhost_choice_k.PNM", "", "P6"},
};

void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << c.label;
}

class VariantChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(VariantChoice, FollowsToThenOutNameThenInput)
{
    const ChoiceCase& c = GetParam();
    writeFixture(c.in, c.inBytes);
    const std::string options = c.options;
    for (const std::string& arguments : {options + " " + c.in + " " + c.out, std::string(c.in) + " " + c.out + " " + options}) {
        std::remove(c.out);
        const PnmhostRun run = runPnmhost("convert " + arguments);
        EXPECT_EQ(run.status, 0) << arguments << ": " << run.errors;
        EXPECT_EQ(readFixture(c.out).substr(0, 2), c.magic) << arguments;
    }
}

INSTANTIATE_TEST_SUITE_P(Names, VariantChoice, testing::ValuesIn(choiceCases),
                         [](const testing::TestParamInfo<ChoiceCase>& info) {
                             return std::string(info.param.label);
                         });

// A graymap of maximum 15 keeps its levels: the module's palette holds them unscaled, a graymap
// is written with the palette's largest level as its maximum, and a pixmap with the same levels
// under the maximum 255 of every pixmap the module writes.
TEST(ConvertCommand, GraymapLevelsSurviveEveryVariantInTurn)
{
    writeFixture("pnmhost_chain_0.pgm", "P2\n3 1\n15\n0 7 15\n");
    const char* steps[][2] = {{"pnmhost_chain_1.pnm", "P5"}, {"pnmhost_chain_2.pnm", "P3"},
                              {"pnmhost_chain_3.pnm", "P6"}, {"pnmhost_chain_4.pnm", "P2"}};
    std::string in = "pnmhost_chain_0.pgm";
    for (const auto& step : steps) {
        const PnmhostRun run = runPnmhost("convert " + in + " " + step[0] + " --to " + step[1]);
        EXPECT_EQ(run.status, 0) << step[1] << ": " << run.errors;
        in = step[0];
    }
    EXPECT_EQ(pnmSummary("pnmhost_chain_1.pnm"), "P5 3 x 1 max 15: 0 7 15");
    EXPECT_EQ(pnmSummary("pnmhost_chain_2.pnm"), "P3 3 x 1 max 255: 0 0 0 7 7 7 15 15 15");
    EXPECT_EQ(pnmSummary("pnmhost_chain_3.pnm"), "P6 3 x 1 max 255: 0 0 0 7 7 7 15 15 15");
    EXPECT_EQ(pnmSummary("pnmhost_chain_4.pnm"), "P2 3 x 1 max 255: 0 7 15");
}

// A pixmap saved at a smaller depth has its rows converted as they are loaded, before they go
// to the save: each pixel is still its gray level (a bit: black below gray 128) in all four
// variants, for a width that is no whole number of the conversion's steps or of bytes.
TEST(ConvertCommand, PixmapToSmallerDepthsIsEachPixelsGrayLevel)
{
    constexpr int width = 53;
    constexpr int height = 41;
    std::string pixels;
    std::uint32_t noise = 12345;
    for (int i = 0; i < width * height * 3; ++i) {
        noise = noise * 1103515245u + 12345u;
        pixels += static_cast<char>(noise >> 24);
    }
    writeFixture("pnmhost_noise.ppm", "P6\n53 41\n255\n" + pixels);
    std::string grays;
    std::string bits;
    for (int i = 0; i < width * height; ++i) {
        const auto at = [&](int k) { return static_cast<std::uint8_t>(pixels[static_cast<std::size_t>(3 * i + k)]); };
        const std::uint8_t level = hostGrayLevel(at(0), at(1), at(2));
        grays += " " + std::to_string(level);
        bits += level < 128 ? " 1" : " 0";
    }
    const char* const variants[][2] = {{"P5", "max 255:"}, {"P2", "max 255:"}, {"P4", "max 1:"}, {"P1", "max 1:"}};
    for (const auto& variant : variants) {
        const std::string out = std::string("pnmhost_noise_") + variant[0] + ".pnm";
        const PnmhostRun run = runPnmhost("convert pnmhost_noise.ppm " + out + " --to " + variant[0]);
        EXPECT_EQ(run.status, 0) << variant[0] << ": " << run.errors;
        const bool bitmap = variant[0][1] == '1' || variant[0][1] == '4';
        EXPECT_EQ(pnmSummary(out), std::string(variant[0]) + " 53 x 41 " + variant[1] + (bitmap ? bits : grays))
            << variant[0];
    }
}

// Levels scaled and then converted to gray as they are loaded give what the scaled pixmap gives
// when it is converted afterwards.
TEST(ConvertCommand, ScaledPixmapToGrayIsTheGrayOfTheScaledPixmap)
{
    std::string pixels;
    for (int i = 0; i < 7 * 5 * 3; ++i) pixels += static_cast<char>(i * 37 % 101);
    writeFixture("pnmhost_levels.ppm", "P6\n7 5\n100\n" + pixels);
    ASSERT_EQ(runPnmhost("convert pnmhost_levels.ppm pnmhost_levels_scaled.ppm --scale-levels").status, 0);
    ASSERT_EQ(runPnmhost("convert pnmhost_levels_scaled.ppm pnmhost_levels_after.pgm --to P5").status, 0);
    const PnmhostRun run = runPnmhost("convert pnmhost_levels.ppm pnmhost_levels_at_once.pgm --to P5 --scale-levels");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(pnmSummary("pnmhost_levels_at_once.pgm"), pnmSummary("pnmhost_levels_after.pgm"));
    EXPECT_NE(pnmSummary("pnmhost_levels_at_once.pgm").find("max 255:"), std::string::npos);
}

// No rows, or rows of no pixels: the save still runs to the end and writes a complete header.
TEST(ConvertCommand, ImagesWithoutRowsOrColumnsAreSaved)
{
    writeFixture("pnmhost_no_rows.ppm", "P6\n5 0\n255\n");
    writeFixture("pnmhost_no_columns.pgm", "P5\n0 3\n255\n");
    const PnmhostRun rows = runPnmhost("convert pnmhost_no_rows.ppm pnmhost_no_rows_out.pgm");
    EXPECT_EQ(rows.status, 0) << rows.errors;
    EXPECT_EQ(pnmSummary("pnmhost_no_rows_out.pgm"), "P5 5 x 0 max 255:");
    const PnmhostRun columns = runPnmhost("convert pnmhost_no_columns.pgm pnmhost_no_columns_out.ppm --to P3");
    EXPECT_EQ(columns.status, 0) << columns.errors;
    EXPECT_EQ(pnmSummary("pnmhost_no_columns_out.ppm"), "P3 0 x 3 max 255:");
}

// Two-byte samples are saved as the 8-bit levels they load as.
TEST(ConvertCommand, SixteenBitSamplesAreSavedAsTheirEightBitLevels)
{
    writeFixture("pnmhost_deep.ppm", "P6\n2 1\n65535\n\xff\xff\x00\x00\x80\x80\x01\x01\x03\xe8\xff\xfe"_bytes);
    const PnmhostRun colour = runPnmhost("convert pnmhost_deep.ppm pnmhost_deep_out.ppm --ascii");
    EXPECT_EQ(colour.status, 0) << colour.errors;
    EXPECT_EQ(pnmSummary("pnmhost_deep_out.ppm"), "P3 2 x 1 max 255: 255 0 128 1 4 255");
    writeFixture("pnmhost_deep.pgm", "P2\n3 1\n1023\n1023 512 2000\n");
    const PnmhostRun gray = runPnmhost("convert pnmhost_deep.pgm pnmhost_deep_out.pgm");
    EXPECT_EQ(gray.status, 0) << gray.errors;
    EXPECT_EQ(pnmSummary("pnmhost_deep_out.pgm"), "P5 3 x 1 max 255: 255 128 255");
}

TEST(ConvertCommand, InputThatFailsToLoadIsReportedAndNothingIsWritten)
{
    freshDirectory("pnmhost_load_fails");
    writeFixture("pnmhost_load_fails/in.pgm", "P5\n4 3\n255\n\x01\x02\x03\x04\x05");
    const PnmhostRun run = runPnmhost("convert pnmhost_load_fails/in.pgm pnmhost_load_fails/out.pgm");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors,
              "pnmhost_load_fails/in.pgm: truncated at row 1 of 3: BadFormat (file ends inside a row)\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(directoryEntries("pnmhost_load_fails"), std::vector<std::string>{"in.pgm"});
}

// A header that the file ends inside describes no image, so OUT is not replaced by an empty one.
TEST(ConvertCommand, InputThatEndsInsideItsHeaderLeavesOutAsItWas)
{
    freshDirectory("pnmhost_cut_header");
    writeFixture("pnmhost_cut_header/in.pgm", "P5\n640");
    const std::string before = "P5\n1 1\n255\n\x2a"_bytes;
    writeFixture("pnmhost_cut_header/out.pgm", before);
    const PnmhostRun run = runPnmhost("convert pnmhost_cut_header/in.pgm pnmhost_cut_header/out.pgm");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "pnmhost_cut_header/in.pgm: refused: ReadFailed (the file ended or could not be read)\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readFixture("pnmhost_cut_header/out.pgm"), before);
    EXPECT_EQ(directoryEntries("pnmhost_cut_header"), (std::vector<std::string>{"in.pgm", "out.pgm"}));
}

TEST(ConvertCommand, MissingInputCannotBeOpened)
{
    freshDirectory("pnmhost_no_input");
    const PnmhostRun run = runPnmhost("convert pnmhost_no_input/in.pgm pnmhost_no_input/out.pgm");
    EXPECT_EQ(run.errors,
              "pnmhost_no_input/in.pgm: cannot open: OpenFailed (No such file or directory)\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(directoryEntries("pnmhost_no_input"), std::vector<std::string>{});
}

// A successful save replaces a longer OUT whole and leaves nothing beside it.
TEST(SaveThroughTemporaryFile, SuccessReplacesOutAndLeavesNoTemporaryFile)
{
    freshDirectory("pnmhost_replace");
    writeFixture("pnmhost_replace/in.pgm", "P5\n2 1\n255\n\x07\x09");
    writeFixture("pnmhost_replace/out.pgm", "P5\n4 4\n255\n" + std::string(16, '\x55'));
    const PnmhostRun run = runPnmhost("convert pnmhost_replace/in.pgm pnmhost_replace/out.pgm");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(pnmSummary("pnmhost_replace/out.pgm"), "P5 2 x 1 max 255: 7 9");
    EXPECT_EQ(directoryEntries("pnmhost_replace"), (std::vector<std::string>{"in.pgm", "out.pgm"}));
}

// A file system with room for a few KiB: the kernel's streams hold the saved bytes until the
// close, which finds no room for them. The save fails, alone or in a batch, every existing OUT
// keeps its bytes and nothing new stands beside them.
TEST(SaveThroughTemporaryFile, AFullFileSystemLeavesExistingOutByteForByte)
{
    if (!haveSmallFileSystem()) GTEST_SKIP() << missingStorage("tmpfs at " + smallFileSystem);
    freshDirectory("pnmhost_full_in");
    const std::string large = "P5\n400 400\n255\n" + std::string(160000, '\x5a');
    for (const char* name : {"a.pgm", "b.pgm"}) writeFixture(std::string("pnmhost_full_in/") + name, large);
    const std::string out = smallFileSystem + "/pnmhost_full";
    freshDirectory(out);
    const std::string before = "P5\n1 1\n255\n\x2a and an old tail";
    writeFixture(out + "/a.pgm", before);
    const std::string refusal = ": not saved: WriteFailed (No space left on device)\n";

    const PnmhostRun one = runPnmhost("convert pnmhost_full_in/a.pgm " + out + "/a.pgm");
    EXPECT_EQ(one.output, "");
    EXPECT_EQ(one.errors, out + "/a.pgm" + refusal);
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(readFixture(out + "/a.pgm"), before);
    EXPECT_EQ(directoryEntries(out), std::vector<std::string>{"a.pgm"});

    const PnmhostRun batch =
        runPnmhost("convert --jobs 2 --out-dir " + out + " --to P5 pnmhost_full_in/a.pgm pnmhost_full_in/b.pgm");
    EXPECT_EQ(batch.output, "");
    EXPECT_EQ(batch.errors, out + "/a.pgm" + refusal + out + "/b.pgm" + refusal);
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(readFixture(out + "/a.pgm"), before);
    EXPECT_EQ(directoryEntries(out), std::vector<std::string>{"a.pgm"});
}

// Rows of 2,125,000 bytes: the ring between the load and the save holds two of them, so each
// side waits for the other at every row or two. The conversion carries every row whole, and a
// load or a save that fails halfway ends the other side instead of leaving it waiting.
const std::int32_t wideWidth = 17000000;
const std::int32_t wideHeight = 5;
const std::size_t wideRowBytes = 2125000;

// A conversion whose sides wait for each other for ever is killed rather than waited for (on
// Linux: a Windows test's shell is the command interpreter, which has no such bound).
PnmhostRun runWithDeadline(const std::string& arguments)
{
#if defined(_WIN32)
    return runPnmhost(arguments);
#else
    return runPnmhostAfter("timeout -s KILL 60 env", arguments);
#endif
}

std::string wideRaster()
{
    std::string raster(wideRowBytes * wideHeight, '\0');
    for (std::size_t i = 0; i < raster.size(); ++i) raster[i] = static_cast<char>(i * 7 + i / wideRowBytes * 13);
    return raster;
}

TEST(RingOfTwoRows, CarriesEveryRowWhole)
{
    freshDirectory("pnmhost_wide");
    const std::string raster = wideRaster();
    writeFixture("pnmhost_wide/in.pbm", "P4\n" + std::to_string(wideWidth) + " 5\n" + raster);
    const PnmhostRun run = runWithDeadline("convert pnmhost_wide/in.pbm pnmhost_wide/out.pbm");
    EXPECT_EQ(run.output, "pnmhost_wide/in.pbm: saved as pnmhost_wide/out.pbm (P4, 17000000 x 5, 1 bit per pixel)\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
    const std::string out = readFixture("pnmhost_wide/out.pbm");
    EXPECT_EQ(out, "P4\n# KORV Labs.\n17000000 5\n" + raster);
}

TEST(RingOfTwoRows, ALoadThatFailsHalfwayEndsTheSave)
{
    freshDirectory("pnmhost_wide_cut");
    // The file ends inside row 3.
    const std::string raster = wideRaster().substr(0, wideRowBytes * 3 + 1000);
    writeFixture("pnmhost_wide_cut/in.pbm", "P4\n" + std::to_string(wideWidth) + " 5\n" + raster);
    const PnmhostRun run = runWithDeadline("convert pnmhost_wide_cut/in.pbm pnmhost_wide_cut/out.pbm");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "pnmhost_wide_cut/in.pbm: truncated at row 3 of 5: BadFormat (file ends inside a row)\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(directoryEntries("pnmhost_wide_cut"), std::vector<std::string>{"in.pbm"});
}

TEST(RingOfTwoRows, ASaveThatFailsHalfwayEndsTheLoad)
{
    if (!haveSmallFileSystem()) GTEST_SKIP() << missingStorage("tmpfs at " + smallFileSystem);
    freshDirectory("pnmhost_wide_full");
    writeFixture("pnmhost_wide_full/in.pbm", "P4\n" + std::to_string(wideWidth) + " 5\n" + wideRaster());
    const std::string out = smallFileSystem + "/pnmhost_wide_full";
    freshDirectory(out);
    const PnmhostRun run = runWithDeadline("convert pnmhost_wide_full/in.pbm " + out + "/out.pbm");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, out + "/out.pbm: not saved: WriteFailed (No space left on device)\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(directoryEntries(out), std::vector<std::string>{});
}

// An OUT that is a folder is no file to replace: refused before anything is written, and
// nothing is left beside it.
TEST(SaveThroughTemporaryFile, OutThatIsAFolderIsRefused)
{
    freshDirectory("pnmhost_rename_fails");
    freshDirectory("pnmhost_rename_fails/out.pgm");
    writeFixture("pnmhost_rename_fails/in.ppm", colourFixture);
    const PnmhostRun run = runPnmhost("convert pnmhost_rename_fails/in.ppm pnmhost_rename_fails/out.pgm");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "pnmhost_rename_fails/out.pgm: not saved: pnmhost_rename_fails/out.pgm is a folder\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(directoryEntries("pnmhost_rename_fails"), (std::vector<std::string>{"in.ppm", "out.pgm/"}));
}

}  // namespace
