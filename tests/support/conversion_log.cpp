/*
 * Wraps the host's three conversion functions so that each call is recorded with what it was given
 * and what it answered, and lets a log replace some answers. The log's address arrives in begin
 * and strip as convertParam2, and the host functions get 0 in its place. A successful begin files
 * the log under its convert context; end, which has no such parameter, takes it out again, or uses
 * the thread's endLog when the context is 0. Logs are not owned here and must outlive the
 * conversions that use them.
 */
#include "tests/support/conversion_log.h"

#include <map>
#include <mutex>
#include <new>

#include "toolkit/host/host_convert.h"
#include "toolkit/host/host_save.h"
#include "toolkit/host/protocol_check.h"

namespace {

// Kept per thread, so that saves running at the same time do not record into each other's log.
thread_local ConversionLog* endLog = nullptr;

// The log each conversion begun with one records into, by its convert context, until its end.
std::mutex logsLock;
// logsLock guards this map only, not the logs it points to, so a log should serve one thread at a
// time.
std::map<std::uintptr_t, ConversionLog*> logsByContext;

ConversionLog* logOf(std::uintptr_t convertParam2)
{
    return reinterpret_cast<ConversionLog*>(convertParam2);
}

// A log that cannot grow must not turn into an exception unwinding through the module.
void keep(ConversionLog* log, const ConvertCallRecord& record)
{
    if (log == nullptr) return;
    try {
        log->calls.push_back(record);
    } catch (const std::bad_alloc&) {
    }
}

// Lets a call with null pointers be recorded like any other: a null pointer reads as 0, or as null
// for a pointer type.
template <typename T>
T valueAt(const T* pointer)
{
    return pointer != nullptr ? *pointer : T{};
}

}  // namespace

std::int32_t loggedBeginConvert(HostBitmap* bitmap, std::uintptr_t* convertContext,
                                std::int32_t bitsPerPixel, std::uint32_t* convertFlags,
                                void** stripBuffer, std::int32_t rowsPerStrip,
                                std::uintptr_t convertParam1, std::uintptr_t convertParam2,
                                std::uintptr_t* extraData)
{
    ConversionLog* log = logOf(convertParam2);
    // Filled before the host runs, because the host writes through these same pointers. The answer
    // and the values left behind are added afterwards.
    ConvertCallRecord record{ConvertCall::Begin, 0, bitmap, bitsPerPixel, rowsPerStrip, 0,
                             valueAt(convertFlags), valueAt(convertContext), valueAt(stripBuffer),
                             valueAt(extraData), 0, 0, nullptr, 0, 0};
    // A forced answer leaves the context unwritten and files no log. If the context was 0, the end
    // that follows finds its log through endLog.
    if (log != nullptr && log->beginAnswer != Success) {
        record.answer = log->beginAnswer;
    } else {
        record.answer = hostBeginConvert(bitmap, convertContext, bitsPerPixel, convertFlags, stripBuffer,
                                         rowsPerStrip, convertParam1, 0, extraData);
    }
    if (record.answer == Success) {
        const auto* image = reinterpret_cast<const HostImage*>(convertParam1);
        // The size is the stride at the requested depth times the rows of a strip; a stride of 300
        // bytes and 16 rows give 4800.
        record.stripBytes =
            static_cast<std::int32_t>(hostRowStride(image->record.bitmap.width, bitsPerPixel) * rowsPerStrip);
        // Added before the flags are read back, so convertFlagsAfter includes them while
        // convertFlags keeps the value on arrival.
        if (convertFlags != nullptr && log != nullptr) *convertFlags |= log->flagsToSet;
        if (log != nullptr) {
            const std::lock_guard<std::mutex> hold(logsLock);
            logsByContext[*convertContext] = log;
        }
    }
    record.convertFlagsAfter = valueAt(convertFlags);
    record.convertContextAfter = valueAt(convertContext);
    record.stripBufferAfter = valueAt(stripBuffer);
    record.extraDataAfter = valueAt(extraData);
    keep(log, record);
    return record.answer;
}

std::int32_t loggedConvertStrip(HostBitmap* bitmap, std::uintptr_t convertContext, void* stripBuffer,
                                std::int32_t firstStoredRow, std::int32_t rowsPerStrip,
                                std::uint32_t convertFlags, std::uintptr_t convertParam1,
                                std::uintptr_t convertParam2, std::uintptr_t extraData)
{
    ConversionLog* log = logOf(convertParam2);
    // The host converts first in every case, so the strip buffer is filled even when the answer is
    // then replaced.
    std::int32_t answer = hostConvertStrip(bitmap, convertContext, stripBuffer, firstStoredRow,
                                           rowsPerStrip, convertFlags, convertParam1, 0, extraData);
    if (log != nullptr && answer == Success && log->answerAtStrip != 0) {
        // Starts at 1 because the current call is not in the log yet: with two strips recorded
        // this is number 3. The count runs over the whole log, so a log reused for another
        // conversion continues from the earlier strips.
        std::int32_t strips = 1;
        for (const ConvertCallRecord& call : log->calls) {
            if (call.call == ConvertCall::Strip) ++strips;
        }
        if (strips == log->answerAtStrip) answer = log->stripAnswer;
    }
    // A strip gets its values by copy, so the ones after the call are the ones before it.
    keep(log, ConvertCallRecord{ConvertCall::Strip, answer, bitmap, 0, rowsPerStrip, firstStoredRow,
                                convertFlags, convertContext, stripBuffer, extraData, convertFlags,
                                convertContext, stripBuffer, extraData, 0});
    return answer;
}

std::int32_t loggedEndConvert(HostBitmap* bitmap, std::uintptr_t* convertContext,
                              std::uint32_t* convertFlags, void** stripBuffer,
                              std::uintptr_t* extraData)
{
    // Read before the host's end is called, which gets the pointer and may change the value.
    const std::uintptr_t context = valueAt(convertContext);
    ConversionLog* log = endLog;
    if (context != 0) {
        const std::lock_guard<std::mutex> hold(logsLock);
        const auto found = logsByContext.find(context);
        // A context without an entry was begun without a log, so the call goes unrecorded instead
        // of landing in endLog.
        log = nullptr;
        if (found != logsByContext.end()) {
            log = found->second;
            // Removed so that a later conversion given the same context value does not find this
            // log.
            logsByContext.erase(found);
        }
    }
    ConvertCallRecord record{ConvertCall::End, Success, bitmap, 0, 0, 0, valueAt(convertFlags),
                             context, valueAt(stripBuffer), valueAt(extraData), 0, 0, nullptr, 0, 0};
    record.answer = hostEndConvert(bitmap, convertContext, convertFlags, stripBuffer, extraData);
    record.convertFlagsAfter = valueAt(convertFlags);
    record.extraDataAfter = valueAt(extraData);
    keep(log, record);
    return record.answer;
}

void setEndConvertLog(ConversionLog* log)
{
    endLog = log;
}

void logConversions(SaveRequest* request, ConversionLog* log)
{
    request->convertParam2 = reinterpret_cast<std::uintptr_t>(log);
    request->beginConvert = loggedBeginConvert;
    request->convertStrip = loggedConvertStrip;
    request->endConvert = loggedEndConvert;
}

std::int32_t hostSaveLogged(const FilterEntries& entries, const char* fileName,
                            std::int32_t formatCode, std::int32_t bitsPerPixel,
                            RuntimeContext* hostContext, HostImage* image, ConversionLog* log)
{
    SaveRequest request = hostSaveRequest(fileName, formatCode, bitsPerPixel, hostContext, image);
    logConversions(&request, log);
    setEndConvertLog(log);
    const std::int32_t result = hostCallSave(entries.saveEntry, &request);
    // Set to null rather than to its earlier value, so a caller that had set an end log must set
    // it again.
    setEndConvertLog(nullptr);
    return result;
}
