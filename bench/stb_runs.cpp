#include "bench/stb_runs.h"

// Compiled here from the header, with the benchmark's own compiler and flags, so that the Linux
// and the Windows builds run the same reader. PNM only: the other formats' code stays out.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNM
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>

bool stbLoad(const char* path)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load(path, &width, &height, &channels, 0);
    if (pixels == nullptr) return false;
    stbi_image_free(pixels);
    return true;
}

bool stbInfo(const char* path)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    return stbi_info(path, &width, &height, &channels) == 1;
}
