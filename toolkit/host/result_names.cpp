/*
 * Turns a result code into text by searching one static table. The name and meaning functions both
 * go through findResultName and differ only in their fallback for a value without a row.
 */
#include "toolkit/host/result_names.h"

#include <cstdio>

#include "abi/filter_codes.h"

namespace {

const ResultName resultNames[] = {
    {Success, "Success", "success"},
    {0, "Unhandled", "message not handled by the codec"},
    {Failure, "Failure", "out of memory or the call could not run"},
    {WriteFailed, "WriteFailed", "the file could not be written completely"},
    {ReadFailed, "ReadFailed", "the file ended or could not be read"},
    {NoFileName, "NoFileName", "no file name given"},
    {BadFormat, "BadFormat", "not a PNM file"},
    {OpenFailed, "OpenFailed", "the file could not be opened"},
    {BadHeaderValue, "BadHeaderValue", "header value out of range"},
    {BitsMismatch, "BitsMismatch", "variant does not fit the bit depth"},
};

}  // namespace

const ResultName* findResultName(std::int32_t value)
{
    for (const ResultName& entry : resultNames) {
        if (entry.value == value) return &entry;
    }
    return nullptr;
}

// A known value returns the table's own string and leaves `buffer` untouched; the pointer for
// other values is good only as long as the caller's buffer. The longest number, -2147483648, takes
// 12 of the 24 bytes with its terminator.
const char* resultNameText(std::int32_t value, char (&buffer)[24])
{
    const ResultName* entry = findResultName(value);
    if (entry != nullptr) return entry->name;
    std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(value));
    return buffer;
}

const char* resultMeaning(std::int32_t value)
{
    const ResultName* entry = findResultName(value);
    return entry != nullptr ? entry->meaning : "unknown result";
}
