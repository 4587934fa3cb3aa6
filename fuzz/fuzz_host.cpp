/*
 * Keeps one host for the whole process and runs the module's entries against input bytes held as a
 * file in memory. An input is first described through fltInfo, and that answer sizes the bitmap
 * and decides which results the following fltLoad may give. Kernel block counts and recorded
 * stream calls, noted before an entry and examined after it, show whether the entry gave back what
 * it took. A check that does not hold ends the process through fuzzFailure. A new input replaces
 * the files, streams and calls of the one before, while the host and its thread context stay.
 */
#include "fuzz/fuzz_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "abi/entries.h"
#include "abi/filter_codes.h"
#include "runtime/context.h"
#include "toolkit/host/host_describe.h"
#include "toolkit/host/protocol_check.h"

namespace {

// Not zero, so that a padding byte the loader leaves unwritten in a fresh kernel block cannot pass
// for the 0 that the padding check expects.
constexpr std::int32_t fillByte = 0xAB;
// The most a loaded image keeps; a taller one is stopped by the host's callback.
constexpr std::int64_t maxImageBytes = 8 << 20;

// The ASCII and binary forms of a kind share one depth. An unknown code gives 0, which
// describeFile treats as a failed check.
std::int32_t bitsOfFormat(std::int32_t formatCode)
{
    switch (formatCode) {
    case AsciiBitmap:
    case BinaryBitmap: return 1;
    case AsciiGraymap:
    case BinaryGraymap: return 8;
    case AsciiPixmap:
    case BinaryPixmap: return 24;
    default: return 0;
    }
}

// The raw raster bytes of a row in a binary variant; 0 for the ASCII ones.
std::int64_t binaryRowBytes(std::int32_t formatCode, std::int64_t width)
{
    // A bitmap row is rounded up to whole bytes: a width of 10 gives (10 + 7) / 8 = 2. The 64-bit
    // width keeps 3 * width from overflowing for a large pixmap.
    switch (formatCode) {
    case BinaryBitmap: return (width + 7) / 8;
    case BinaryGraymap: return width;
    case BinaryPixmap: return 3 * width;
    default: return 0;
    }
}

// The reads after the last seek, which is the one to the raster: the bytes asked for by each.
std::vector<std::int32_t> rasterReads(const HostStreams& streams)
{
    // Each seek empties the list, so header reads drop out: Read 512, Seek, Read 30, Read 30
    // leaves 30 and 30.
    std::vector<std::int32_t> reads;
    for (const StreamCall& call : streams.calls) {
        if (call.operation == StreamOperation::Seek) reads.clear();
        if (call.operation == StreamOperation::Read) {
            fuzzCheck(call.result == call.argument, "a raster read of a complete load came back short");
            reads.push_back(call.argument);
        }
    }
    return reads;
}

const char* const inputName = "input.pnm";

// Forgets every file, stream and recorded call, and puts `bytes` in memory as `name`.
void resetWithFile(FuzzHost& host, const std::string& name, const std::uint8_t* bytes, std::size_t size)
{
    // The calls go too, so a call index noted before a reset means nothing after it.
    host.streams.files.clear();
    host.streams.streams.clear();
    host.streams.calls.clear();
    putMemoryFile(&host.streams, name, std::vector<std::uint8_t>(bytes, bytes + size));
}

}  // namespace

FuzzHost& fuzzHost()
{
    // Built once, on the first call, and never deleted. It must stay in place, because
    // installHostStreams is given the addresses of its streams and context.
    static FuzzHost* const host = [] {
        auto* made = new FuzzHost{};
        initHostStreams(&made->streams);
        installHostStreams(&made->streams, &made->context);
        made->entries = FilterEntries{fltInfo, fltLoad, fltSave};
        // Makes the thread's context, which then stays, as the first entry call would.
        fuzzCheck(importHostSettings(&made->context) == 1, "no context for the fuzzing thread");
        // Counted last: taken before importHostSettings, the balance would miss what the thread's
        // context holds and blame it on the input.
        made->liveBlocks = kernelTestLiveBlocks();
        return made;
    }();
    return *host;
}

void checkNoBlockLeft(const FuzzHost& host)
{
    // Equality catches both directions; the difference in the message is negative when more blocks
    // were released than taken.
    const std::int32_t live = kernelTestLiveBlocks();
    fuzzCheck(live == host.liveBlocks, std::to_string(live - host.liveBlocks) + " kernel blocks left by the input");
}

void fuzzFailure(const std::string& what)
{
    std::fprintf(stderr, "\n*** fuzz check failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

KernelCounters kernelCounts()
{
    KernelCounters counters{};
    kernelTestCounters(&counters);
    return counters;
}

void checkHandlesClosed(const HostStreams& streams, std::size_t firstCall, const char* entry)
{
    // Closes are counted per handle number, which relies on a number not being reused between
    // `firstCall` and the end of the record.
    std::map<std::int32_t, int> closes;
    for (std::size_t i = firstCall; i < streams.calls.size(); ++i) {
        const StreamCall& call = streams.calls[i];
        // Adding 0 makes the entry without counting a close, so a handle that is never closed
        // reaches the last loop with 0 and fails there. A failed open, -1, owes no close.
        if (call.operation == StreamOperation::Open && call.handle != -1) closes[call.handle] += 0;
        if (call.operation == StreamOperation::Close) {
            fuzzCheck(closes.count(call.handle) == 1, std::string(entry) + " closed a handle it never opened");
            closes[call.handle] += 1;
        }
    }
    for (const auto& [handle, count] : closes) {
        fuzzCheck(count == 1, std::string(entry) + " closed handle " + std::to_string(handle) + " " +
                                  std::to_string(count) + " times");
    }
}

std::int32_t describeFile(FuzzHost& host, const std::string& name, FileInfo* fileInfo)
{
    const std::int32_t blocks = kernelCounts().liveBlocks;
    const std::int32_t handle = openMemoryFileDirectly(&host.streams, name);
    fuzzCheck(handle != -1, "the host cannot open its own file");
    const std::int32_t result = hostDescribeOpenFile(host.entries, handle, &host.context, fileInfo);
    host.context.streams.closeFunction(handle, host.context.streams.closeUserValue);

    // Arbitrary bytes may well be refused, so three refusals are accepted beside Success; fileInfo
    // is examined only after Success.
    fuzzCheck(result == Success || result == ReadFailed || result == BadFormat || result == BadHeaderValue,
              "fltInfo answered " + std::to_string(result));
    fuzzCheck(kernelCounts().liveBlocks == blocks, "fltInfo left kernel blocks");
    if (result == Success) {
        const std::int32_t bits = bitsOfFormat(fileInfo->formatCode);
        fuzzCheck(bits != 0, "fltInfo described format " + std::to_string(fileInfo->formatCode));
        fuzzCheck(fileInfo->bitsPerPixel == bits, "bits per pixel do not match the format");
        fuzzCheck(fileInfo->width >= 0 && fileInfo->height >= 0, "negative dimensions");
        // Worked out again from stride and height, so that the module's imageSize is held against
        // a value it did not supply.
        const std::int64_t size = hostRowStride(fileInfo->width, bits) * fileInfo->height;
        fuzzCheck(size <= largestHostSize, "a described image larger than 2^31 - 1 bytes");
        fuzzCheck(fileInfo->imageSize == size, "image size " + std::to_string(fileInfo->imageSize) +
                                                   " for " + std::to_string(size));
        fuzzCheck(fileInfo->pageCount == 1 && fileInfo->pageNumber == 1, "pages");
    }
    return result;
}

LoadOutcome loadDescribed(FuzzHost& host, const std::string& name, std::int32_t described,
                          const FileInfo& fileInfo, HostImage* image, std::int64_t maxRowBytes,
                          std::int32_t maxRows)
{
    // A refused file is still loaded, with an empty 8-bit bitmap in place of the description, to
    // see that fltLoad refuses it as well.
    const bool describedOk = described == Success;
    const std::int32_t width = describedOk ? fileInfo.width : 0;
    const std::int32_t height = describedOk ? fileInfo.height : 0;
    const std::int32_t bits = describedOk ? fileInfo.bitsPerPixel : 8;
    const std::int64_t stride = hostRowStride(width, bits);
    const bool hugeRows = stride > maxRowBytes;
    std::int64_t rowsKept = hugeRows ? 0 : std::min<std::int64_t>(height, maxRows);
    // With a stride of 4096, 8388608 / 4096 keeps at most 2048 rows. The test for a positive
    // stride avoids a division by zero.
    if (stride > 0) rowsKept = std::min<std::int64_t>(rowsKept, maxImageBytes / stride);
    const bool stopped = !hugeRows && height > rowsKept;
    fuzzCheck(allocateHostImage(image, width, static_cast<std::int32_t>(rowsKept), bits),
              "the host cannot hold the image");
    // The bitmap has the described size, as the module requires; only the rows kept have storage,
    // and the callback stops the load before any other arrives.
    image->record.bitmap.height = height;
    // A number of rows serves as a number of deliveries because a load hands over one row at a
    // time, which the check on a complete load demands.
    image->stopAtDelivery = stopped ? static_cast<std::int32_t>(rowsKept) : 0;
    image->stopAnswer = 0;

    PageOptions pageOptions{};
    pageOptions.pageNumber = 1;
    // The request only borrows the name, image, page options and context; all of them outlive the
    // call.
    LoadRequest request{};
    request.fileName = name.c_str();
    request.bitmap = &image->record.bitmap;
    request.stripCallback = hostStripCallback;
    request.callbackContext = reinterpret_cast<std::uintptr_t>(image);
    request.hostContext = &host.context;
    request.pageOptions = &pageOptions;

    // Noted after the description, so the checks on fltLoad leave out the calls fltInfo made.
    const std::size_t callsBefore = host.streams.calls.size();
    const std::int32_t blocks = kernelCounts().liveBlocks;
    // The fill and the refusal of allocations cover this one entry call and are undone straight
    // after it, so that later kernel calls run normally.
    kernelTestFillAllocations(fillByte);
    if (hugeRows) kernelTestFailAllocations(0, -1);
    const std::int32_t result = hostCallLoad(host.entries.loadEntry, &request);
    kernelTestFailAllocations(0, 0);
    kernelTestFillAllocations(-1);

    fuzzCheck(kernelCounts().liveBlocks == blocks, "fltLoad left kernel blocks");
    checkHandlesClosed(host.streams, callsBefore, "fltLoad");
    const std::string answered = "fltLoad answered " + std::to_string(result);
    if (!describedOk) {
        // fltInfo may have refused with ReadFailed or BadHeaderValue, but fltLoad has to answer
        // BadFormat for each of them.
        fuzzCheck(result == BadFormat, answered + " on a file fltInfo refused");
        return LoadOutcome{result, false};
    }
    if (hugeRows) {
        fuzzCheck(result == Failure, answered + " without memory");
        return LoadOutcome{result, false};
    }
    if (stopped) {
        // Either the callback's 0 comes back as the result, or the file proves bad before the stop
        // is reached.
        fuzzCheck(result == 0 || result == BadFormat, answered + " on a load the host stopped");
        return LoadOutcome{result, false};
    }
    fuzzCheck(result == Success || result == BadFormat, answered);
    if (result != Success) return LoadOutcome{result, false};

    // A complete load: every row arrived once, in order, and nothing the loader did not write.
    fuzzCheck(static_cast<std::int32_t>(image->deliveries.size()) == height, "rows delivered");
    // Each delivery has to begin where the one before it ended, which rules out gaps, repeats and
    // reordering.
    std::int32_t nextRow = 0;
    for (const StripDelivery& delivery : image->deliveries) {
        fuzzCheck(delivery.firstRow == nextRow && delivery.rowCount >= 1, "rows out of order");
        nextRow += delivery.rowCount;
    }
    // A binary raster is read a row at a time, each row at once: samples of one byte, or of two
    // for a graymap or pixmap whose maximum is above 255.
    const std::int64_t rasterRow = binaryRowBytes(fileInfo.formatCode, width);
    // Skipped for ASCII variants and for a width of 0, where binaryRowBytes gives 0.
    if (rasterRow > 0) {
        // Works on a copy cut down to this load's calls, leaving the host's own record whole.
        HostStreams loadCalls = host.streams;
        loadCalls.calls.erase(loadCalls.calls.begin(), loadCalls.calls.begin() + static_cast<std::ptrdiff_t>(callsBefore));
        const std::vector<std::int32_t> reads = rasterReads(loadCalls);
        const bool twoBytesAllowed = fileInfo.formatCode != BinaryBitmap;
        fuzzCheck(static_cast<std::int64_t>(reads.size()) == height, "a binary raster not read a row a read");
        for (const std::int32_t read : reads) {
            // A pixmap 10 pixels wide may be read as 30 bytes a row or as 60, but not as a
            // mixture. With no reads the loop does not run, so front() always has an element.
            fuzzCheck(read == reads.front(), "binary rows read in different sizes");
            fuzzCheck(read == rasterRow || (twoBytesAllowed && read == 2 * rasterRow),
                      "a binary raster read short or long");
        }
    }
    const std::int32_t colorCount = image->record.bitmap.colorCount;
    // The bytes that hold pixels, rounded up: 10 pixels take 2 bytes at 1 bit and 247 / 8 = 30 at
    // 24 bits. Whatever follows, up to the stride, is padding.
    const std::int64_t pixelBytes = (std::int64_t{width} * bits + 7) / 8;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = hostImageRow(*image, y);
        for (std::int64_t x = pixelBytes; x < stride; ++x) fuzzCheck(row[x] == 0, "a padding byte not cleared");
        // At 8 bits a sample is an index into the palette, so 16 colours allow 0 to 15.
        if (bits == 8) {
            for (std::int32_t x = 0; x < width; ++x) {
                fuzzCheck(row[x] < colorCount, "a sample of " + std::to_string(row[x]) + " beyond a palette of " +
                                                   std::to_string(colorCount));
            }
        }
    }
    return LoadOutcome{result, true};
}

std::int32_t describeInput(FuzzHost& host, const std::uint8_t* data, std::size_t size, FileInfo* fileInfo)
{
    resetWithFile(host, inputName, data, size);
    return describeFile(host, inputName, fileInfo);
}

LoadOutcome loadInput(FuzzHost& host, const std::uint8_t* data, std::size_t size, FileInfo* fileInfo,
                      HostImage* image, std::int64_t maxRowBytes, std::int32_t maxRows)
{
    // The description has to come first: it stores the bytes under inputName and fills fileInfo,
    // from which the load is sized.
    const std::int32_t described = describeInput(host, data, size, fileInfo);
    return loadDescribed(host, inputName, described, *fileInfo, image, maxRowBytes, maxRows);
}
