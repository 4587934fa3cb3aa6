// What pnmhost left on disk, in forms a test can compare exactly: a PNM file's numbers without its
// header comments, and a directory's entries.
#pragma once

#include <string>
#include <vector>

// "P5 2 x 2 max 255: 76 150 29 128": magic, size, maximum (1 for a bitmap) and every sample in
// file order, a bitmap's as the file holds them (1 black). "unreadable" for anything else.
std::string pnmSummary(const std::string& path);
// The names in `directory`, sorted, a directory's with a trailing '/'.
std::vector<std::string> directoryEntries(const std::string& directory);
// Makes `directory` anew, empty.
void freshDirectory(const std::string& directory);
