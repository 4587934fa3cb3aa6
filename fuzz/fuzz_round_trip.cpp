// A file that loads is saved in every variant, at each variant's depth through the host's
// conversion, and loaded again: the pixels must be the ones the conversion handed over.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "abi/filter_codes.h"
#include "fuzz/fuzz_host.h"
#include "tests/support/round_trip_rows.h"
#include "toolkit/host/host_save.h"

namespace {

// A format code with the one depth it is saved at; the same depth drives the conversion and the
// save, so both describe the same rows.
struct Variant {
    std::int32_t formatCode;
    std::int32_t bitsPerPixel;
};

const Variant variants[] = {
    {AsciiBitmap, 1}, {BinaryBitmap, 1}, {AsciiGraymap, 8}, {BinaryGraymap, 8}, {AsciiPixmap, 24}, {BinaryPixmap, 24},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzHost& host = fuzzHost();
    FileInfo fileInfo{};
    HostImage image{};
    // Small images only: each is saved and loaded six times.
    if (loadInput(host, data, size, &fileInfo, &image, 1024, 256).complete == false) {
        // An input that does not load completely has no full image to compare, but it must still
        // leave no kernel block behind.
        checkNoBlockLeft(host);
        return 0;
    }

    for (const Variant& variant : variants) {
        const std::string what = "format " + std::to_string(variant.formatCode) + ": ";
        // The reference is the converted rows, not the loaded image: going down to 1 bit loses
        // detail, which the file cannot give back.
        const ConvertedRows converted = convertedRows(&image, variant.bitsPerPixel);
        // The message is built even when the check passes, so a null failed is replaced by ""
        // before it joins the string.
        fuzzCheck(converted.failed == nullptr, what + "the host's conversion failed in " +
                                                   (converted.failed == nullptr ? "" : converted.failed));
        // With the earlier calls forgotten, checkHandlesClosed can start at call 0 and cover this
        // save alone.
        host.streams.calls.clear();
        // Counted before the save, so that blocks already live are not blamed on fltSave.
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
        // The limits are wider than for the first load because rows can grow: 1024 bytes at 1 bit
        // hold 8192 pixels, which take 24576 bytes at 24 bits.
        const LoadOutcome outcome = loadDescribed(host, "saved.pnm", again, savedInfo, &loaded, 1 << 20, 1 << 20);
        fuzzCheck(outcome.result == Success, what + "the saved file does not load");
        // The saved height was checked against fileInfo above, so y stays within both images.
        for (std::int32_t y = 0; y < fileInfo.height; ++y) {
            const std::string difference = firstDifference(converted.rows[static_cast<std::size_t>(y)],
                                                           hostImageRow(loaded, y), fileInfo.width,
                                                           variant.bitsPerPixel);
            fuzzCheck(difference.empty(),
                      what + "row " + std::to_string(y) + " differs from the conversion's: " + difference);
        }
    }
    checkNoBlockLeft(host);
    return 0;
}
