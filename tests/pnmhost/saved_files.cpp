/*
 * Turns what a conversion left on disk into strings and lists that a test can compare with one
 * equality check. pnmSummary loads the whole file, reads the header through a Reader that moves
 * one position forward over the bytes, then lists the samples in the way the variant stores them.
 * Damaged files are reported inside the returned text, so the comparison fails with the details in
 * view. The directory functions pass an error_code, so a folder that cannot be opened gives an
 * empty list.
 */
#include "tests/pnmhost/saved_files.h"

#include <algorithm>
#include <filesystem>

#include "tests/pnmhost/run_pnmhost.h"

namespace {

bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Holds a reference, so the string must outlive the Reader.
struct Reader {
    const std::string& bytes;
    std::size_t at;

    void skipSeparatorsAndComments()
    {
        while (at < bytes.size()) {
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n') ++at;
            } else if (isSeparator(bytes[at])) {
                ++at;
            } else {
                return;
            }
        }
    }

    // -1 when no number stands here.
    long number()
    {
        skipSeparatorsAndComments();
        // Starting at -1 tells "no digits" from a real 0: "12" goes -1, 1, 12. The position stays
        // on the first character after the digits.
        long value = -1;
        while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
            value = (value < 0 ? 0 : value * 10) + (bytes[at] - '0');
            ++at;
        }
        return value;
    }
};

}  // namespace

std::string pnmSummary(const std::string& path)
{
    const std::string bytes = readFixture(path);
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '6') return "unreadable";
    const int variant = bytes[1] - '0';
    Reader reader{bytes, 2};
    const long width = reader.number();
    const long height = reader.number();
    const bool bitmap = variant == 1 || variant == 4;
    // A bitmap's header has no maximum; reading one would eat into the samples.
    const long maximum = bitmap ? 1 : reader.number();
    if (width < 0 || height < 0 || maximum < 0) return "unreadable";
    const long samples = width * height * (variant == 3 || variant == 6 ? 3 : 1);

    std::string summary = "P" + std::to_string(variant) + " " + std::to_string(width) + " x " +
                          std::to_string(height) + " max " + std::to_string(maximum) + ":";
    if (variant == 1) {
        // Plain bitmap samples may stand without separators, so "101" is three samples and
        // number() would take it as one.
        for (long i = 0; i < samples; ++i) {
            reader.skipSeparatorsAndComments();
            if (reader.at >= bytes.size()) return summary + " (ends early)";
            summary += ' ';
            summary += bytes[reader.at++];
        }
    } else if (variant <= 3) {
        // A sample that is missing shows as -1 here, not as "(ends early)".
        for (long i = 0; i < samples; ++i) summary += " " + std::to_string(reader.number());
    } else {
        // One separator ends the header of a binary variant.
        std::size_t at = reader.at + 1;
        // Bitmap rows are padded to whole bytes, highest bit first. With width 9 a row takes 2
        // bytes, so sample 10 is row 1, column 1: byte 2, shifted right by 6.
        const long rowBytes = variant == 4 ? (width + 7) / 8 : 0;
        for (long i = 0; i < samples; ++i) {
            int value = 0;
            if (variant == 4) {
                const std::size_t byte = at + static_cast<std::size_t>(i / width * rowBytes + i % width / 8);
                if (byte >= bytes.size()) return summary + " (ends early)";
                value = (static_cast<unsigned char>(bytes[byte]) >> (7 - i % width % 8)) & 1;
            } else {
                const std::size_t byte = at + static_cast<std::size_t>(i);
                if (byte >= bytes.size()) return summary + " (ends early)";
                value = static_cast<unsigned char>(bytes[byte]);
            }
            summary += " " + std::to_string(value);
        }
    }
    return summary;
}

std::vector<std::string> directoryEntries(const std::string& directory)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        // is_directory follows links, so a link to a directory gets the '/' too.
        names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void freshDirectory(const std::string& directory)
{
    std::error_code error;
    std::filesystem::remove_all(directory, error);
    std::filesystem::create_directories(directory, error);
}
