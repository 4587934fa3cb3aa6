// What the filter driver and a codec share: the per-call FilterState, the message codes and their
// records, and the default answers to the messages that a codec leaves alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/filter_codes.h"
#include "abi/host_bitmap.h"

enum FilterMessage : std::int32_t {
    LoadWorkSize = 1,
    SaveWorkSize = 2,
    ReadHeader = 3,
    SelectSaveFormat = 4,
    WriteHeader = 5,
    ReadStrip = 6,
    WriteStrip = 7,
    GetPalette = 8,
    SaveExtraData = 9,
    ExtraDataFirst = 10,
    EndLoad = 11,
    EndSave = 12,
    BeginLoad = 13,
    BeginSave = 14,
    BeginReadStrips = 15,
    EndReadStrips = 16,
    BeginWriteStrips = 17,
    EndWriteStrips = 18,
};


// One per entry call, on the entry's stack, zero-filled before the first message: the codec
// accumulates the header numbers into width, height and maxValue without clearing them.
struct FilterState {
    std::int32_t order;
    std::int32_t width;
    std::int32_t height;
    std::int32_t colorCount;
    std::int32_t formatCode;
    std::int32_t imageSize;
    std::int32_t extraSaveFlags;
    std::int32_t variant;
    std::int32_t pageNumber;
    std::int32_t pageCount;
    void* workArea;
    std::int32_t headerLength;
    std::int32_t workAreaSize;
    std::int32_t bitsPerPixel;
    std::int32_t maxValue;
    char infoText[infoTextSize];
    std::int32_t rowOrder;
    std::int32_t rowsPerStrip;
    std::int32_t codecRowBytes;
    std::int32_t bytesPerLine;
};

// The record's field order and sizes as the toolkit's driver and codecs share it: ten numbers of 4
// bytes before workArea, four after it up to infoText's 20 bytes, then the last four. On the
// 32-bit product, where a reference is 4 bytes too, that order gives these offsets; a field
// moved, added or resized shows here.
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(FilterState, workArea) == 40, "FilterState layout");
static_assert(offsetof(FilterState, infoText) == 60, "FilterState layout");
static_assert(offsetof(FilterState, rowOrder) == 80, "FilterState layout");
static_assert(offsetof(FilterState, bytesPerLine) == 92, "FilterState layout");
static_assert(sizeof(FilterState) == 96, "FilterState layout");
#endif

constexpr std::int32_t paletteCapacity = 256;

// The record of GetPalette. The driver sets count to 0 and leaves the entries as they are; the
// codec writes what it reports.
struct PaletteRequest {
    FilterState* state;
    PaletteEntry entries[paletteCapacity];
    std::int32_t count;
};

// The strip in the host's row layout and the codec's raw row.
struct BufferPair {
    void* stripBuffer;
    void* rowBuffer;
};

// The record of the strip messages.
struct StripRequest {
    FilterState* state;
    BufferPair* buffers;
    std::int32_t stripEndRow;  // first row of the current strip plus rowsPerStrip
};

struct SaveRequest;

// The record of SelectSaveFormat.
struct SaveSelectRequest {
    FilterState* state;
    SaveRequest* saveRequest;
};

// The record of SaveExtraData: extraData is the host conversion's own value, passed through.
struct ExtraDataRequest {
    FilterState* state;
    std::uintptr_t extraData;
};

// A codec's message function, one per side: request context, code, stream handle (0 before the
// entry works on the file), and the message's record.
using MessageFunction = std::int32_t (*)(void* context, std::int32_t code, std::int32_t handle,
                                         void* record);

// The standard answers, for every message a codec does not handle itself.
std::int32_t defaultMessageHandler(void* context, std::int32_t code, std::int32_t handle,
                                   void* record);
