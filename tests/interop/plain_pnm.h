// netpbm's plain (ASCII) PNM text, read strictly: the reference the loader is compared with, so it
// must not guess. Comments run from '#' to the end of their line, wherever a separator may stand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PlainImage {
    int variant = 0;  // 1, 2 or 3: the digit after 'P'
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t maxValue = 0;  // 1 for a bitmap
    // Row by row from the top, left to right, each pixel's channels in file order. For a bitmap the
    // file's own value: 1 is black.
    std::vector<std::uint32_t> samples;

    int channels() const { return variant == 3 ? 3 : 1; }
    std::uint32_t sample(std::int32_t x, std::int32_t y, int channel = 0) const
    {
        return samples[(static_cast<std::size_t>(y) * width + x) * channels() + channel];
    }
};

// False, with the reason and the byte offset in *error, for anything but one complete plain image
// followed by nothing but separators and comments.
bool parsePlainPnm(const std::string& text, PlainImage* image, std::string* error);
