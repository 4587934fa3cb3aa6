// Which PNM variant a conversion writes, at what depth the host hands the image over, and how a
// variant is named: every fact from the module's variant table.
#pragma once

#include <cstdint>
#include <string>

// "P1" to "P6" for the module's format codes 102 to 107, else null.
const char* magicForFormatCode(std::int32_t formatCode);
// The format code (102 to 107) for "P1" to "P6" (either case), else 0.
std::int32_t formatCodeForMagic(const std::string& magic);
// 1, 8 or 24 for a format code, as the module's variants hold them.
std::int32_t bitsPerPixelForFormatCode(std::int32_t formatCode);
// `to` when given (a format code, or 0); else OUT's extension (.pbm, .pgm, .ppm in either case),
// binary unless `ascii`; else IN's own variant, its plain form with `ascii`.
std::int32_t chooseFormatCode(std::int32_t to, const std::string& outName, bool ascii,
                              std::int32_t inFormatCode);
// The file extension of a variant: ".pbm", ".pgm" or ".ppm".
const char* extensionForFormatCode(std::int32_t formatCode);
// Whether the name ends in ".bmp", in either case.
bool namesBmpFile(const std::string& name);
// Whether the name ends in ".pbm", ".pgm", ".ppm" or ".pnm", in either case.
bool namesPnmFile(const std::string& name);
