#include "runtime/kernel.h"

std::int32_t kernelSetPalette(HostBitmap*, const PaletteEntry*, std::int32_t) { return 0; }
std::int32_t kernelGetPalette(HostBitmap*, std::int32_t, std::int32_t, PaletteEntry*) { return 0; }
