#include "tools/pnmhost/format_magic.h"

#include "abi/filter_codes.h"

const char* magicForFormatCode(std::int32_t formatCode)
{
    switch (formatCode) {
    case AsciiBitmap: return "P1";
    case BinaryBitmap: return "P4";
    case AsciiGraymap: return "P2";
    case BinaryGraymap: return "P5";
    case AsciiPixmap: return "P3";
    case BinaryPixmap: return "P6";
    default: return nullptr;
    }
}
