// The bytes that separate fields in a PNM header and samples in a plain raster, as the module
// reads them: vertical tab and form feed are not among them, the byte 255 is.
#pragma once

inline bool isPnmSeparator(int byte)
{
    return byte == 9 || byte == 10 || byte == 13 || byte == 32 || byte == 255;
}
