// What the save tests paint a host image with: sample values that do not repeat along a row or
// down a column, so that a swapped or shifted row shows, and the graymaps' palettes.
#pragma once

#include <cstdint>

#include "abi/filter_codes.h"
#include "abi/host_records.h"
#include "toolkit/host/host_image.h"
#include "toolkit/kernel/imgkernel.h"

// A value from 0 to modulus - 1 for each pixel and channel.
inline std::uint8_t noiseSample(std::int32_t x, std::int32_t y, int channel, int modulus)
{
    std::uint32_t state = 2654435761u * static_cast<std::uint32_t>(x + 1) ^
                          40503u * static_cast<std::uint32_t>(y + 7) ^
                          97u * static_cast<std::uint32_t>(channel + 3);
    state ^= state >> 13;
    state *= 2246822519u;
    state ^= state >> 16;
    return static_cast<std::uint8_t>(state % static_cast<std::uint32_t>(modulus));
}

// No palette; black and white; the gray levels 0 to 255 or 0 to 15, each index mapped to the
// level of the same value; 256 entries, all black, that make every sample 0 whatever the index.
enum class Palette { None, BlackWhite, Gray256, Gray16, AllBlack };

// Stores the palette in the image's bitmap; false when the kernel refuses it.
inline bool setPalette(HostImage* image, Palette palette)
{
    PaletteEntry entries[256] = {};
    std::int32_t count = 0;
    switch (palette) {
    case Palette::None: return true;
    case Palette::BlackWhite:
        count = 2;
        entries[1] = PaletteEntry{{255, 255, 255}, 0};
        break;
    case Palette::Gray256:
    case Palette::Gray16:
        count = palette == Palette::Gray256 ? 256 : 16;
        for (std::int32_t i = 0; i < count; ++i) {
            const auto level = static_cast<std::uint8_t>(i);
            entries[i] = PaletteEntry{{level, level, level}, 0};
        }
        break;
    case Palette::AllBlack: count = 256; break;
    }
    return kernelSetPalette(&image->record.bitmap, entries, count) == Success;
}
