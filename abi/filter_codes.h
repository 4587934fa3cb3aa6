// The codes the module and the host exchange: every entry's result, the host's identifiers of the
// six PNM variants, and the size of the description text in FileInfo.
#pragma once

#include <cstddef>
#include <cstdint>

// A signed 32-bit status. Exactly Success is success: every caller compares with 1, so any other
// value, 0 and positive ones included, is a failure.
enum FilterResult : std::int32_t {
    Success = 1,
    Failure = -1,
    WriteFailed = -5,
    ReadFailed = -7,
    NoFileName = -8,
    BadFormat = -9,
    OpenFailed = -10,
    BadHeaderValue = -12,
    BitsMismatch = -27,
};

// The host's identifiers of the six PNM variants: bitmap, graymap, pixmap, the ASCII form first.
enum FormatCode : std::int32_t {
    AsciiBitmap = 102,
    BinaryBitmap = 103,
    AsciiGraymap = 104,
    BinaryGraymap = 105,
    AsciiPixmap = 106,
    BinaryPixmap = 107,
};

constexpr std::size_t infoTextSize = 20;
