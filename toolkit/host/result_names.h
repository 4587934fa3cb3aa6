// Every FilterResult by name, with what it means in plain words, for messages to people.
#pragma once

#include <cstdint>

struct ResultName {
    std::int32_t value;
    const char* name;
    const char* meaning;
};

// The entry for a value the module produces, else null.
const ResultName* findResultName(std::int32_t value);
// "BadFormat" for a known value, else the number in decimal; the text lives in `buffer`.
const char* resultNameText(std::int32_t value, char (&buffer)[24]);
// The plain-language meaning, or "unknown result" for a value the module does not produce.
const char* resultMeaning(std::int32_t value);
