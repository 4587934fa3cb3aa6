// The host's request records, as far as the module uses them. The layout is the
// host's: the listed fields sit at their 32-bit offsets, the bytes between them are the host's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/host_bitmap.h"
#include "abi/filter_codes.h"

struct RuntimeContext;

struct PageOptions {
    std::uint8_t reserved0[0x14];
    std::int32_t pageNumber;  // 0x14
};

struct FileInfo {
    std::uint8_t reserved0[0x04];
    std::int32_t formatCode;     // 0x04
    std::uint8_t reserved1[0x18 - 0x08];
    std::int32_t width;          // 0x18
    std::int32_t height;         // 0x1C
    std::int32_t bitsPerPixel;   // 0x20
    std::uint8_t reserved2[0x28 - 0x24];
    std::int32_t imageSize;      // 0x28
    char infoText[infoTextSize]; // 0x2C
    std::int32_t rowOrder;       // 0x40
    std::int32_t order;          // 0x44
    std::int32_t pageNumber;     // 0x48
    std::int32_t pageCount;      // 0x4C
};

struct InfoRequest {
    std::uint8_t reserved0[0x04];
    std::int32_t fileHandle;        // 0x04: opened by the host, neither opened nor closed here
    FileInfo* fileInfo;             // 0x08
    std::uint8_t reserved1[0x3C - 0x0C];
    RuntimeContext* hostContext;    // 0x3C
    std::uint8_t reserved2[0x27C - 0x40];
    PageOptions* pageOptions;       // 0x27C
};

// Called once per strip; 1 means go on, any other value ends the load and becomes its result.
// The strip buffer belongs to the module: the host reads it during the call and keeps nothing.
using StripCallback = std::int32_t (*)(std::uintptr_t callbackContext, HostBitmap* bitmap,
                                       void* stripBuffer, std::int32_t flags,
                                       std::int32_t firstRow, std::int32_t rowCount,
                                       std::uintptr_t callbackUserData);

// The strip callback's flags: bits 1 and 2 on every strip, FirstStrip on the strip of row 0,
// LastStrip on the strip that reaches the last row.
constexpr std::int32_t everyStrip = 3;
constexpr std::int32_t FirstStrip = 4;
constexpr std::int32_t LastStrip = 8;

struct LoadRequest {
    const char* fileName;              // 0x000
    HostBitmap* bitmap;                // 0x004
    std::uint8_t reserved0[0x0C - 0x08];
    StripCallback stripCallback;       // 0x00C
    std::uintptr_t callbackUserData;   // 0x010
    std::uint8_t reserved1[0x58 - 0x14];
    std::uintptr_t callbackContext;    // 0x058
    std::uint8_t reserved2[0x6D4 - 0x5C];
    RuntimeContext* hostContext;       // 0x6D4
    std::uint8_t reserved3[0x71C - 0x6D8];
    PageOptions* pageOptions;          // 0x71C: read only
};

// The host's conversion of its bitmap into the bit depth the codec selected, strip by strip.
// beginConvert sets up (and gives the strip buffer), convertStrip fills the strip buffer with the
// rows from a stored row on, endConvert tears down; each called on the saving thread.
using BeginConvertFunction = std::int32_t (*)(HostBitmap* bitmap, std::uintptr_t* convertContext,
                                              std::int32_t bitsPerPixel, std::uint32_t* convertFlags,
                                              void** stripBuffer, std::int32_t rowsPerStrip,
                                              std::uintptr_t convertParam1, std::uintptr_t convertParam2,
                                              std::uintptr_t* extraData);
using ConvertStripFunction = std::int32_t (*)(HostBitmap* bitmap, std::uintptr_t convertContext,
                                              void* stripBuffer, std::int32_t firstStoredRow,
                                              std::int32_t rowsPerStrip, std::uint32_t convertFlags,
                                              std::uintptr_t convertParam1, std::uintptr_t convertParam2,
                                              std::uintptr_t extraData);
using EndConvertFunction = std::int32_t (*)(HostBitmap* bitmap, std::uintptr_t* convertContext,
                                            std::uint32_t* convertFlags, void** stripBuffer,
                                            std::uintptr_t* extraData);

// Byte-packed, as the host lays it out: the functions and hostContext sit at odd offsets.
#pragma pack(push, 1)
struct SaveRequest {
    const char* fileName;                 // 0x000
    HostBitmap* bitmap;                   // 0x004
    std::int32_t bitsPerPixel;            // 0x008: the depth the file is to have
    std::int32_t formatCode;              // 0x00C
    std::uint32_t saveFlags;              // 0x010
    std::uintptr_t convertParam1;         // 0x014
    std::uintptr_t convertParam2;         // 0x018
    std::uint8_t reserved0[0x69E - 0x01C];
    BeginConvertFunction beginConvert;    // 0x69E
    EndConvertFunction endConvert;        // 0x6A2
    ConvertStripFunction convertStrip;    // 0x6A6
    std::uint8_t reserved1[0x77E - 0x6AA];
    RuntimeContext* hostContext;          // 0x77E
};
#pragma pack(pop)

static_assert(offsetof(PageOptions, pageNumber) == 0x14, "PageOptions layout");
static_assert(offsetof(FileInfo, formatCode) == 0x04, "FileInfo layout");
static_assert(offsetof(FileInfo, width) == 0x18, "FileInfo layout");
static_assert(offsetof(FileInfo, imageSize) == 0x28, "FileInfo layout");
static_assert(offsetof(FileInfo, infoText) == 0x2C, "FileInfo layout");
static_assert(offsetof(FileInfo, rowOrder) == 0x40, "FileInfo layout");
static_assert(offsetof(FileInfo, pageCount) == 0x4C, "FileInfo layout");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(InfoRequest, fileHandle) == 0x04, "InfoRequest layout");
static_assert(offsetof(InfoRequest, fileInfo) == 0x08, "InfoRequest layout");
static_assert(offsetof(InfoRequest, hostContext) == 0x3C, "InfoRequest layout");
static_assert(offsetof(InfoRequest, pageOptions) == 0x27C, "InfoRequest layout");
static_assert(offsetof(LoadRequest, bitmap) == 0x004, "LoadRequest layout");
static_assert(offsetof(LoadRequest, stripCallback) == 0x00C, "LoadRequest layout");
static_assert(offsetof(LoadRequest, callbackUserData) == 0x010, "LoadRequest layout");
static_assert(offsetof(LoadRequest, callbackContext) == 0x058, "LoadRequest layout");
static_assert(offsetof(LoadRequest, hostContext) == 0x6D4, "LoadRequest layout");
static_assert(offsetof(LoadRequest, pageOptions) == 0x71C, "LoadRequest layout");
static_assert(offsetof(SaveRequest, bitsPerPixel) == 0x008, "SaveRequest layout");
static_assert(offsetof(SaveRequest, saveFlags) == 0x010, "SaveRequest layout");
static_assert(offsetof(SaveRequest, convertParam2) == 0x018, "SaveRequest layout");
static_assert(offsetof(SaveRequest, beginConvert) == 0x69E, "SaveRequest layout");
static_assert(offsetof(SaveRequest, endConvert) == 0x6A2, "SaveRequest layout");
static_assert(offsetof(SaveRequest, convertStrip) == 0x6A6, "SaveRequest layout");
static_assert(offsetof(SaveRequest, hostContext) == 0x77E, "SaveRequest layout");
static_assert(sizeof(SaveRequest) == 0x782, "SaveRequest ends after hostContext");
#endif
