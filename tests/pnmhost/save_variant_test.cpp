// Which variant a conversion writes: --to, else OUT's extension, else IN's own variant.
#include <gtest/gtest.h>

#include <string>

#include "filter/protocol.h"
#include "tools/pnmhost/engine/save_variant.h"

namespace {

struct ChoiceCase {
    // 0 when no --to was given, so that OUT's name or IN's variant decides.
    std::int32_t to;
    const char* outName;
    bool ascii;
    std::int32_t inFormatCode;
    std::int32_t chosen;
};

// An extension settles only the depth: without ascii it gives the binary form even from a plain
// IN, so out.pgm from AsciiBitmap is BinaryGraymap. Where IN's variant decides, ascii can turn
// binary into plain, but its absence leaves a plain IN plain. Only the last extension of the name
// counts, in either case: dir.pgm/out.PPM is a pixmap, and out.pgm.txt falls back to IN.
const ChoiceCase choiceCases[] = {
    {AsciiGraymap, "out.ppm", false, BinaryPixmap, AsciiGraymap},
    {0, "out.pbm", false, BinaryPixmap, BinaryBitmap},
    {0, "out.pgm", false, AsciiBitmap, BinaryGraymap},
    {0, "out.ppm", false, AsciiGraymap, BinaryPixmap},
    {0, "out.pbm", true, BinaryPixmap, AsciiBitmap},
    {0, "out.pgm", true, BinaryPixmap, AsciiGraymap},
    {0, "dir.pgm/out.PPM", true, BinaryBitmap, AsciiPixmap},
    {0, "out.pnm", false, AsciiGraymap, AsciiGraymap},
    {0, "out", false, BinaryBitmap, BinaryBitmap},
    {0, "out.pnm", true, BinaryBitmap, AsciiBitmap},
    {0, "out.pnm", true, AsciiPixmap, AsciiPixmap},
    {0, "out.pgm.txt", false, BinaryPixmap, BinaryPixmap},
};

TEST(SaveVariant, ToThenExtensionThenInput)
{
    for (const ChoiceCase& c : choiceCases) {
        EXPECT_EQ(chooseFormatCode(c.to, c.outName, c.ascii, c.inFormatCode), c.chosen)
            << c.outName << " ascii " << c.ascii << " from " << c.inFormatCode;
    }
}

TEST(SaveVariant, MagicsNameTheirFormatCodesAndDepths)
{
    const struct {
        const char* magic;
        std::int32_t formatCode;
        std::int32_t bitsPerPixel;
        const char* extension;
    } variants[] = {
        {"P1", AsciiBitmap, 1, ".pbm"},  {"P4", BinaryBitmap, 1, ".pbm"},
        {"P2", AsciiGraymap, 8, ".pgm"}, {"P5", BinaryGraymap, 8, ".pgm"},
        {"P3", AsciiPixmap, 24, ".ppm"}, {"P6", BinaryPixmap, 24, ".ppm"},
    };
    for (const auto& v : variants) {
        EXPECT_EQ(formatCodeForMagic(v.magic), v.formatCode) << v.magic;
        EXPECT_EQ(bitsPerPixelForFormatCode(v.formatCode), v.bitsPerPixel) << v.magic;
        EXPECT_STREQ(extensionForFormatCode(v.formatCode), v.extension) << v.magic;
        // Back from the code to the capital magic, so the two lookups must stay inverse to each
        // other.
        EXPECT_STREQ(magicForFormatCode(v.formatCode), v.magic);
        // Skipping the first character leaves the digit: "P5" becomes "p5", which must give the
        // same code.
        const std::string lowered = std::string("p") + (v.magic + 1);
        EXPECT_EQ(formatCodeForMagic(lowered), v.formatCode) << lowered;
        EXPECT_TRUE(namesPnmFile(std::string("a") + v.extension)) << v.extension;
    }
    // The whole string has to match, so "P55" is not read as P5, and the empty string is looked up
    // like any other.
    for (const char* other : {"P0", "P7", "Q5", "P", "P55", ""}) {
        EXPECT_EQ(formatCodeForMagic(other), 0) << other;
    }
    // A code of no variant is taken for a pixmap's, the deepest.
    for (const std::int32_t code : {0, 101, 108}) {
        // Null here, unlike the two fallbacks below: a caller must check the magic before using it
        // as a string.
        EXPECT_EQ(magicForFormatCode(code), nullptr) << code;
        EXPECT_EQ(bitsPerPixelForFormatCode(code), 24) << code;
        EXPECT_STREQ(extensionForFormatCode(code), ".ppm") << code;
    }
}

TEST(SaveVariant, PnmNamesInEitherCase)
{
    // .pnm counts as a PNM name although it picks no variant in the choice above.
    for (const char* name : {"a.pbm", "a.PGM", "dir/a.Ppm", "a.pnm", "A.PNM"}) EXPECT_TRUE(namesPnmFile(name)) << name;
    // "pgm" has no dot, so it is a bare name and not an extension.
    for (const char* name : {"a.pam", "a.ppm.txt", "pgm", "a.bmp"}) EXPECT_FALSE(namesPnmFile(name)) << name;
}

TEST(SaveVariant, BmpNamesInEitherCase)
{
    EXPECT_TRUE(namesBmpFile("a.bmp"));
    EXPECT_TRUE(namesBmpFile("dir/A.BMP"));
    // The last extension decides, so a .bmp further in does not count.
    EXPECT_FALSE(namesBmpFile("a.bmp.pgm"));
    EXPECT_FALSE(namesBmpFile("bmp"));
}

}  // namespace
