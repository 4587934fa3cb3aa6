// stb_image, the one-header reader, as a peer of the binary graymap and pixmap decode.
#pragma once

// stb_image's loader into the buffer it allocates; the image is freed at once.
bool stbLoad(const char* path);
bool stbInfo(const char* path);
