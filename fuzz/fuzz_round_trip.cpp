// A file that loads is saved in every variant, at each variant's depth through the host's
// conversion, and loaded again: the pixels must be the ones the conversion handed over.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "abi/filter_codes.h"
#include "fuzz/fuzz_host.h"
#include "toolkit/host/host_save.h"

namespace {

struct Variant {
    std::int32_t formatCode;
    std::int32_t bitsPerPixel;
};

const Variant variants[] = {
    {AsciiBitmap, 1}, {BinaryBitmap, 1}, {AsciiGraymap, 8}, {BinaryGraymap, 8}, {AsciiPixmap, 24}, {BinaryPixmap, 24},
};

// A bitmap's bits past the width are the file's padding, complemented by the loader: only its
// pixel bits and the whole bytes after them count. Other rows, byte for byte.
bool sameRow(const std::vector<std::uint8_t>& expected, const std::uint8_t* actual, std::int32_t width,
             std::int32_t bitsPerPixel)
{
    if (bitsPerPixel != 1) {
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (expected[i] != actual[i]) return false;
        }
        return true;
    }
    for (std::int32_t x = 0; x < width; ++x) {
        const int shift = 7 - x % 8;
        if ((expected[static_cast<std::size_t>(x / 8)] >> shift & 1) != (actual[x / 8] >> shift & 1)) return false;
    }
    for (std::size_t i = static_cast<std::size_t>(width + 7) / 8; i < expected.size(); ++i) {
        if (actual[i] != 0) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzHost& host = fuzzHost();
    resetWithFile(host, "input.pnm", data, size);
    FileInfo fileInfo{};
    const std::int32_t described = describeFile(host, "input.pnm", &fileInfo);
    HostImage image{};
    // Small images only: each is saved and loaded six times.
    if (loadDescribed(host, "input.pnm", described, fileInfo, &image, 1024, 256).complete == false) {
        checkNoBlockLeft(host);
        return 0;
    }

    for (const Variant& variant : variants) {
        const std::string what = "format " + std::to_string(variant.formatCode) + ": ";
        const std::vector<std::vector<std::uint8_t>> expected = convertedRows(&image, variant.bitsPerPixel);
        host.streams.calls.clear();
        const std::int32_t blocks = kernelCounts().liveBlocks;
        const std::int32_t saved = hostSaveImage(host.entries, "saved.pnm", variant.formatCode,
                                                 variant.bitsPerPixel, &host.context, &image);
        fuzzCheck(saved == Success, what + "fltSave answered " + std::to_string(saved));
        fuzzCheck(kernelCounts().liveBlocks == blocks, what + "fltSave left kernel blocks");
        checkHandlesClosed(host.streams, 0, "fltSave");

        host.streams.calls.clear();
        FileInfo savedInfo{};
        const std::int32_t again = describeFile(host, "saved.pnm", &savedInfo);
        fuzzCheck(again == Success, what + "the saved file is not described");
        fuzzCheck(savedInfo.formatCode == variant.formatCode && savedInfo.width == fileInfo.width &&
                      savedInfo.height == fileInfo.height,
                  what + "the saved file describes another image");
        HostImage loaded{};
        const LoadOutcome outcome = loadDescribed(host, "saved.pnm", again, savedInfo, &loaded, 1 << 20, 1 << 20);
        fuzzCheck(outcome.result == Success, what + "the saved file does not load");
        for (std::int32_t y = 0; y < fileInfo.height; ++y) {
            fuzzCheck(sameRow(expected[static_cast<std::size_t>(y)], hostImageRow(loaded, y), fileInfo.width,
                              variant.bitsPerPixel),
                      what + "row " + std::to_string(y) + " differs from the conversion's");
        }
    }
    checkNoBlockLeft(host);
    return 0;
}
