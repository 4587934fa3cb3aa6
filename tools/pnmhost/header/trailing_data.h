// What a file holds after the image the module read: the module reads one image per file.
#pragma once

#include <cstdint>
#include <string>

// Whether anything but separators stands in the file from `end` on (another image, say).
bool moreDataFollows(const std::string& name, std::int64_t end);
