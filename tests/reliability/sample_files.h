// One small valid file of each PNM variant, with what the loader must make of it and where its
// raster begins: a file that ends before that byte has no header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "filter/protocol.h"

namespace reliability {

using Bytes = std::vector<std::uint8_t>;

struct SampleFile {
    const char* name;
    std::int32_t formatCode;
    std::int32_t bitsPerPixel;
    std::int32_t width;
    std::int32_t height;
    std::string bytes;
    std::size_t headerLength;   // offset of the first raster byte
    std::size_t completeAt;     // the shortest prefix that still loads completely
    // The rows the loader delivers, from the top, padding included. A binary bitmap's bits past
    // the width are the complement of the file's padding bits.
    std::vector<Bytes> rows;
};

inline const std::vector<SampleFile>& sampleFiles()
{
    using std::string;
    static const std::vector<SampleFile> files = {
        // An ASCII bitmap needs no separator after its last digit.
        {"P1", AsciiBitmap, 1, 9, 2, "P1\n# c\n9 2\n0 1 0 1 1 0 0 1 0\n1 1 1 0 0 0 1 0 1\n", 11, 46,
         {{0xA6, 0x80, 0, 0}, {0x1D, 0x00, 0, 0}}},
        {"P2", AsciiGraymap, 8, 3, 2, "P2\n3 2\n# c\n200\n0 100 200\n7 8 9\n", 15, 31,
         {{0, 100, 200, 0}, {7, 8, 9, 0}}},
        {"P3", AsciiPixmap, 24, 2, 2, "P3\n2 2\n255\n1 2 3 4 5 6\n7 8 9 10 11 12\n", 11, 38,
         {{1, 2, 3, 4, 5, 6, 0, 0}, {7, 8, 9, 10, 11, 12, 0, 0}}},
        {"P4", BinaryBitmap, 1, 9, 2, string("P4\n9 2\n\x55\x80\xAA\x00", 11), 7, 11,
         {{0xAA, 0x7F, 0, 0}, {0x55, 0xFF, 0, 0}}},
        {"P5", BinaryGraymap, 8, 3, 2, string("P5\n3 2\n255\n\x01\x02\x03\x04\x05\x06", 17), 11, 17,
         {{1, 2, 3, 0}, {4, 5, 6, 0}}},
        {"P6", BinaryPixmap, 24, 2, 2,
         string("P6\n2 2\n255\n\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C", 23), 11, 23,
         {{1, 2, 3, 4, 5, 6, 0, 0}, {7, 8, 9, 10, 11, 12, 0, 0}}},
    };
    return files;
}

// One small valid file of each graymap and pixmap variant whose maximum is above 255: binary
// samples of two bytes, most significant first, and every sample reduced to 8 bits.
inline const std::vector<SampleFile>& wideSampleFiles()
{
    using std::string;
    static const std::vector<SampleFile> files = {
        {"P2_16bit", AsciiGraymap, 8, 3, 1, "P2\n3 1\n65535\n0 32896 65535\n", 13, 27, {{0, 128, 255, 0}}},
        {"P3_10bit", AsciiPixmap, 24, 1, 2, "P3\n1 2\n# ten bits\n1023\n1023 512 0\n1 2 1023\n", 23, 43,
         {{255, 128, 0, 0}, {0, 0, 255, 0}}},
        {"P5_16bit", BinaryGraymap, 8, 3, 2,
         string("P5\n3 2\n65535\n\x00\x00\x80\x80\xff\xff\x01\x01\x7f\xff\xff\xfe", 25), 13, 25,
         {{0, 128, 255, 0}, {1, 127, 255, 0}}},
        {"P6_max_256", BinaryPixmap, 24, 1, 2,
         string("P6\n1 2\n256\n\x01\x00\x00\x80\x00\x01\x00\x00\x01\x00\x02\x00", 23), 11, 23,
         {{255, 128, 1, 0}, {0, 255, 255, 0}}},
    };
    return files;
}

}  // namespace reliability
