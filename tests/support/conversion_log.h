// A record of the conversion calls a module makes, for tests: the host's three conversion functions
// wrapped, each call kept as it arrived and as it left, with answers a test can put in place of the
// real ones. The log travels as the request's convertParam2. An end is given no convertParam2: it
// records into the log its begin was given, or, without a conversion (after a failed begin), into
// the end log of the calling thread.
#pragma once

#include <cstdint>
#include <vector>

#include "abi/filter_codes.h"
#include "abi/host_records.h"
#include "abi/runtime_context.h"
#include "toolkit/host/filter_entries.h"
#include "toolkit/host/host_image.h"

enum class ConvertCall : std::int32_t { Begin, Strip, End };

// One call as it arrived. The four values convertFlags to extraData are the ones the call was
// given: passed by value to a strip, held by the pointers on entry to begin and end (0 for a null
// pointer). The ...After values are what begin and end left in them; for a strip, as given.
struct ConvertCallRecord {
    ConvertCall call;
    std::int32_t answer;
    HostBitmap* bitmap;
    std::int32_t bitsPerPixel;    // begin
    std::int32_t rowsPerStrip;    // begin and strip
    std::int32_t firstStoredRow;  // strip
    std::uint32_t convertFlags;
    std::uintptr_t convertContext;
    void* stripBuffer;
    std::uintptr_t extraData;
    std::uint32_t convertFlagsAfter;
    std::uintptr_t convertContextAfter;
    void* stripBufferAfter;
    std::uintptr_t extraDataAfter;
    std::int32_t stripBytes;      // begin: the size of the strip buffer it allocated, else 0
};

// Every call, in order, and the answers a test wants instead of the real ones.
struct ConversionLog {
    std::vector<ConvertCallRecord> calls;
    // Any other value: begin answers it at once, without reaching the host, which allocates and
    // writes nothing.
    std::int32_t beginAnswer = Success;
    // The strip call with this number (from 1, counted in this log; 0: none) answers stripAnswer,
    // after the host filled the strip as usual.
    std::int32_t answerAtStrip = 0;
    std::int32_t stripAnswer = Success;
    // ORed into *convertFlags after a successful begin.
    std::uint32_t flagsToSet = 0;
};

// hostBeginConvert, hostConvertStrip and hostEndConvert, recording into the log that
// convertParam2 points at (0: none) as described above.
std::int32_t loggedBeginConvert(HostBitmap* bitmap, std::uintptr_t* convertContext,
                                std::int32_t bitsPerPixel, std::uint32_t* convertFlags,
                                void** stripBuffer, std::int32_t rowsPerStrip,
                                std::uintptr_t convertParam1, std::uintptr_t convertParam2,
                                std::uintptr_t* extraData);
std::int32_t loggedConvertStrip(HostBitmap* bitmap, std::uintptr_t convertContext, void* stripBuffer,
                                std::int32_t firstStoredRow, std::int32_t rowsPerStrip,
                                std::uint32_t convertFlags, std::uintptr_t convertParam1,
                                std::uintptr_t convertParam2, std::uintptr_t extraData);
std::int32_t loggedEndConvert(HostBitmap* bitmap, std::uintptr_t* convertContext,
                              std::uint32_t* convertFlags, void** stripBuffer,
                              std::uintptr_t* extraData);

// The log that an end without a conversion records into, on the calling thread; null: none.
void setEndConvertLog(ConversionLog* log);

// Puts the three logged functions into the request, and the log as its convertParam2.
void logConversions(SaveRequest* request, ConversionLog* log);

// hostSaveImage with the conversions logged: the log is also the thread's end log for the time
// of the save.
std::int32_t hostSaveLogged(const FilterEntries& entries, const char* fileName,
                            std::int32_t formatCode, std::int32_t bitsPerPixel,
                            RuntimeContext* hostContext, HostImage* image, ConversionLog* log);
