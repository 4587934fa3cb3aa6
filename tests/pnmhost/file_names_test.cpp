// Names in other scripts, run as a process: on Windows the command line is UTF-16 and the
// module, the kernel and pnmhost's own looks at a file all get the name whole; on every system
// the name is printed as given.
#include <gtest/gtest.h>

#include <string>

#include "tests/pnmhost/run_pnmhost.h"
#include "tools/pnmhost/system/file_name.h"

namespace {

// "日本" and "写真", in UTF-8.
const std::string japanIn = "pnmhost_\xe6\x97\xa5\xe6\x9c\xac.pgm";
const std::string photoOut = "pnmhost_\xe5\x86\x99\xe7\x9c\x9f.ppm";

TEST(FileNames, ANameInAnotherScriptIsDescribedCheckedAndConverted)
{
    writeFixture(japanIn, "P5\n2 1\n255\n\x05\x06");
    writeFixture(photoOut, "");

    PnmhostRun run = runPnmhost("info " + japanIn);
    EXPECT_EQ(run.output, japanIn + ": P5 raw graymap, 2 x 1, maximum 255, 8 bits per pixel, image size 4\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);

    run = runPnmhost("check " + japanIn);
    EXPECT_EQ(run.output, japanIn + ": fine: P5, 2 x 1, 1 rows decoded\n");
    EXPECT_EQ(run.status, 0);

    run = runPnmhost("convert " + japanIn + " " + photoOut);
    EXPECT_EQ(run.output, japanIn + ": saved as " + photoOut + " (P6, 2 x 1, 24 bits per pixel)\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
    const std::string saved = readFixture(photoOut);
    EXPECT_EQ(saved.substr(0, 20), "P6\n# KORV Labs.\n2 1\n");
    EXPECT_EQ(saved.substr(saved.size() - 6), "\x05\x05\x05\x06\x06\x06");
}

// pnmhost's own look at the header, which tells 16-bit samples apart, opens the file by name too.
TEST(FileNames, AMaximumBeyondTwoBytesIsNamedForANameInAnotherScript)
{
    const std::string wide = "pnmhost_\xe6\xb7\xb1.pgm";  // "深"
    writeFixture(wide, "P5\n1 1\n65536\n\x01\x02");
    const PnmhostRun run = runPnmhost("info " + wide);
    EXPECT_EQ(run.errors, wide + ": refused: BadHeaderValue (maximum sample value above 65535)\n");
    EXPECT_EQ(run.status, 1);
}

// What --out-dir makes of each input's name: its folders and its last extension go, hostile
// names included, so that nothing of IN's folders reaches OUT's.
TEST(FileNames, NameInFolderKeepsTheStemOnly)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"photo.ppm", "out/photo.pgm"},
        {"scans/a.b.ppm", "out/a.b.pgm"},
        {"../../etc/passwd", "out/passwd.pgm"},
        {"a/../b", "out/b.pgm"},
        {"..", "out/..pgm"},
        {".", "out/..pgm"},
        {".hidden", "out/.hidden.pgm"},
        {"dir/", "out/.pgm"},
        {"/", "out/.pgm"},
        {"", "out/.pgm"},
        {"-", "out/-.pgm"},
        {"a\nb.ppm", "out/a\nb.pgm"},
#if defined(_WIN32)
        {"C:photo.ppm", "out/photo.pgm"},
        {"C:\\scans\\a.ppm", "out/a.pgm"},
#else
        {"C:photo.ppm", "out/C:photo.pgm"},
        {"scans\\a.ppm", "out/scans\\a.pgm"},
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(nameInFolder("out", c.in, ".pgm"), c.out) << c.in;
}

}  // namespace
