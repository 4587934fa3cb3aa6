/*
 * Parses the text in one forward pass: the magic, the width and height, a maximum unless the image
 * is a bitmap, the samples, and last a check that no other bytes follow. The reading steps share
 * one cursor, so they must be called in the file's order. A step that fails writes its message and
 * returns false, and the parser stops there. The image is built in a local and moved out only
 * after the last check, so a refused text leaves the caller's image as it was.
 */
#include "tests/interop/plain_pnm.h"

#include <cstddef>
#include <utility>

namespace {

// netpbm also takes vertical tab and form feed, but never writes them: refusing them keeps the
// reference to what the generating script produced.
bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Holds a reference and a pointer, so the text and the error string must outlive it. The error is
// written on failure only; a success does not clear it.
class Reader {
public:
    Reader(const std::string& text, std::string* error) : text_(text), error_(error) {}

    // Separators and comments; true when there was at least one.
    bool skipSeparators()
    {
        const std::size_t start = at_;
        // A comment stops at its line feed, which the next turn takes as a separator. A comment
        // may also end with the text.
        while (at_ < text_.size()) {
            if (isSeparator(text_[at_])) {
                ++at_;
            } else if (text_[at_] == '#') {
                while (at_ < text_.size() && text_[at_] != '\n') ++at_;
            } else {
                break;
            }
        }
        return at_ != start;
    }

    // A decimal number of at most `largest`, after at least one separator.
    bool number(const char* what, std::uint32_t largest, std::uint32_t* value)
    {
        // The separator is required here so that "P21 1" is refused: after "P2" the cursor stands
        // on a digit.
        if (!skipSeparators()) return fail(std::string("no separator before the ") + what);
        if (at_ >= text_.size() || !isDigit(text_[at_])) return fail(std::string("no ") + what);
        std::uint64_t accumulated = 0;
        while (at_ < text_.size() && isDigit(text_[at_])) {
            accumulated = accumulated * 10 + static_cast<std::uint64_t>(text_[at_] - '0');
            // Tested after every digit, so the 64-bit sum cannot overflow however long the number
            // is. With a largest of 15, "16" goes 1, then 16, and fails.
            if (accumulated > largest) return fail(std::string("the ") + what + " is too large");
            ++at_;
        }
        // The character after the number is only looked at, since the next number must still find
        // it as its own separator.
        if (at_ < text_.size() && !isSeparator(text_[at_]) && text_[at_] != '#') {
            return fail(std::string("the ") + what + " runs into a non-separator");
        }
        *value = static_cast<std::uint32_t>(accumulated);
        return true;
    }

    // One bitmap bit: a single '0' or '1', with or without separators around it.
    bool bit(std::uint32_t* value)
    {
        // The result is ignored because "010" is three samples without separators.
        skipSeparators();
        if (at_ >= text_.size()) return fail("the raster ends early");
        if (text_[at_] != '0' && text_[at_] != '1') return fail("a bitmap sample is not 0 or 1");
        *value = static_cast<std::uint32_t>(text_[at_] - '0');
        ++at_;
        return true;
    }

    bool magic(int* variant)
    {
        if (text_.size() < 2 || text_[0] != 'P' || text_[1] < '1' || text_[1] > '3') {
            return fail("not a plain PNM magic");
        }
        *variant = text_[1] - '0';
        at_ = 2;
        return true;
    }

    bool end()
    {
        skipSeparators();
        if (at_ != text_.size()) return fail("bytes after the raster");
        return true;
    }

    // Returns false in every case so that a caller can report and leave in one statement. The
    // offset is the cursor's, counted from 0.
    bool fail(const std::string& reason)
    {
        *error_ = reason + " (at byte " + std::to_string(at_) + ")";
        return false;
    }

private:
    const std::string& text_;
    std::string* error_;
    std::size_t at_ = 0;
};

}  // namespace

bool parsePlainPnm(const std::string& text, PlainImage* image, std::string* error)
{
    Reader reader(text, error);
    PlainImage parsed;
    if (!reader.magic(&parsed.variant)) return false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // A bitmap has no maximum in its header, so this value stands for it.
    std::uint32_t maxValue = 1;
    // Bounds that keep width * height * 3 samples well inside memory for a test image.
    if (!reader.number("width", 1u << 14, &width)) return false;
    if (!reader.number("height", 1u << 14, &height)) return false;
    if (width == 0 || height == 0) return reader.fail("an empty image");
    if (parsed.variant != 1) {
        if (!reader.number("maximum", 65535, &maxValue)) return false;
        if (maxValue == 0) return reader.fail("a maximum of 0");
    }
    parsed.width = static_cast<std::int32_t>(width);
    parsed.height = static_cast<std::int32_t>(height);
    parsed.maxValue = static_cast<std::int32_t>(maxValue);

    // The cast comes first so that the product is formed in size_t. The largest is 16384 * 16384 *
    // 3 = 805306368.
    const std::size_t count = static_cast<std::size_t>(width) * height * parsed.channels();
    parsed.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const bool read = parsed.variant == 1 ? reader.bit(&parsed.samples[i])
                                              : reader.number("sample", maxValue, &parsed.samples[i]);
        if (!read) return false;
    }
    if (!reader.end()) return false;
    *image = std::move(parsed);
    return true;
}
