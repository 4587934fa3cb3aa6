#pragma once

#include <string>

// `text` as a JSON string, quotes included. Bytes from 0x80 on pass as they are: file names are
// taken to be UTF-8.
std::string jsonString(const std::string& text);
