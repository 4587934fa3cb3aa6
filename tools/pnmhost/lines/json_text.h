#pragma once

#include <string>

// `text` as a JSON string, quotes included. File names are taken to be UTF-8; a byte that is not
// part of a valid UTF-8 sequence is written as the escape of a lone low surrogate, \udc80 to
// \udcff for the bytes 0x80 to 0xff (the "surrogateescape" of Python), so the line still parses
// and the name's bytes can be had back.
std::string jsonString(const std::string& text);
