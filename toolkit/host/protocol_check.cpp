/*
 * Calls the module's entries and aborts the program with a message when the module breaks a rule
 * of the protocol. Each hostCall function copies the records' bytes, calls the entry and compares
 * the records afterwards. Load and save also put watched functions in place of the host's
 * callbacks: these check every call against a watch on the caller's stack, found through a
 * thread-local pointer, and then pass it on. The host's callbacks go back into the request before
 * the comparison, which would otherwise report them as changed.
 */
#include "toolkit/host/protocol_check.h"

#include <cinttypes>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "abi/filter_codes.h"
#include "abi/runtime_context.h"

namespace {

// Declared apart from the definition because GCC does not take the attribute in this position on a
// definition. It has the compiler check the arguments against the format. As the function never
// returns, callers need no branch after it.
[[noreturn]] void violation(const char* whatFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

void violation(const char* whatFormat, ...)
{
    char what[200];
    va_list arguments;
    va_start(arguments, whatFormat);
    std::vsnprintf(what, sizeof what, whatFormat, arguments);
    va_end(arguments);
    // One write for the whole line, so that lines of two threads never mix.
    char line[256];
    // Longer text is cut to the 199 characters that fit in what. With the 26 of the prefix and the
    // newline that makes 226, so the newline always fits in line.
    std::snprintf(line, sizeof line, "host: protocol violation: %s\n", what);
    std::fputs(line, stderr);
    // abort need not flush streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

// Pointers become integers so that expectSame can compare them like the other handed-out values
// and PRIxPTR can print them.
std::uintptr_t address(const void* pointer)
{
    return reinterpret_cast<std::uintptr_t>(pointer);
}

// A copy of a host record's bytes, to find what the module wrote in it. A null record is none.
template <typename Record>
struct Snapshot {
    // Must be built before the entry is called. It keeps the pointer as well as the bytes, so the
    // record has to stay alive until expectUnchanged has run. For a null record `before` stays
    // unset and is never read.
    explicit Snapshot(const Record* live) : live(live)
    {
        if (live != nullptr) std::memcpy(&before, live, sizeof before);
    }
    // The record as it is now, with the fields the module may write taken from `before` by
    // `allowed`: any byte that still differs was written where the module must not write.
    template <typename Allowed>
    void expectUnchanged(const char* entry, const char* recordName, Allowed allowed) const
    {
        if (live == nullptr) return;
        Record now;
        std::memcpy(&now, live, sizeof now);
        // Works on the copy, so the caller still finds what the module wrote. If fltInfo changed
        // width from 0 to 640, keepDescription puts 0 back in `now` and the bytes match; a change
        // in a field that `allowed` does not restore remains and is reported.
        allowed(&now, before);
        // Every call of every entry asks this; the bytes are walked only to name a difference.
        if (std::memcmp(&now, &before, sizeof now) == 0) return;
        // The index is the byte's offset in the record, which leads to the field. Only the first
        // difference is named, since violation does not return.
        const auto* a = reinterpret_cast<const unsigned char*>(&before);
        const auto* b = reinterpret_cast<const unsigned char*>(&now);
        for (std::size_t i = 0; i < sizeof(Record); ++i) {
            if (a[i] != b[i]) {
                violation("%s wrote byte 0x%x of the %s (0x%02x, was 0x%02x)", entry, static_cast<unsigned>(i),
                          recordName, b[i], a[i]);
            }
        }
    }
    // For records in which the module may write nothing: no field is restored before the
    // comparison.
    void expectUnchanged(const char* entry, const char* recordName) const
    {
        expectUnchanged(entry, recordName, [](Record*, const Record&) {});
    }
    const Record* live;
    Record before;
};

// ---- fltInfo

// fltInfo writes the listed FileInfo fields and PageOptions' pageNumber, and only after it read
// the header.
void keepDescription(FileInfo* now, const FileInfo& before)
{
    now->formatCode = before.formatCode;
    now->width = before.width;
    now->height = before.height;
    now->bitsPerPixel = before.bitsPerPixel;
    now->imageSize = before.imageSize;
    // The whole array is taken back, so bytes after the end of the text may change too.
    std::memcpy(now->infoText, before.infoText, sizeof now->infoText);
    now->rowOrder = before.rowOrder;
    now->order = before.order;
    now->pageNumber = before.pageNumber;
    now->pageCount = before.pageCount;
}

void keepPageNumber(PageOptions* now, const PageOptions& before)
{
    now->pageNumber = before.pageNumber;
}

// ---- fltLoad

// The load in progress on this thread; the strip callback is told nothing else of it.
struct LoadWatch {
    StripCallback callback;  // the host's own
    HostBitmap* bitmap;
    // 0 when the request has no bitmap.
    std::int32_t height;     // the bitmap's, as the host sized it
    // A bitmap of 0 x 0 is not sized yet: it takes the file's size, which the host learns only
    // from the strips, so their count and the last strip's flag cannot be checked against it.
    bool sized;
    // Where the next strip has to start. It begins at 0 and ends as the count of rows delivered,
    // which hostCallLoad compares with the height.
    std::int32_t nextRow;
    bool ended;              // the callback ended the load
    // The watch that was current when this load began, put back when it returns, so a load started
    // from inside another one on the same thread does not lose the first.
    LoadWatch* outer;
};

// Loads on different threads do not see each other's watch. In return, the strip callback has to
// be called on the thread that called fltLoad.
thread_local LoadWatch* currentLoad = nullptr;

// Bits 1 and 2 on every strip, FirstStrip on the one at row 0, LastStrip on the one that
// reaches the last row.
std::int32_t stripFlagsFor(std::int32_t firstRow, std::int32_t rowCount, std::int32_t height)
{
    // For 10 rows in strips of 4, rows 0 to 3 get FirstStrip, rows 4 to 7 neither extra flag and
    // rows 8 to 9 LastStrip. A single strip of 10 rows gets both.
    std::int32_t flags = everyStrip;
    if (firstRow == 0) flags |= FirstStrip;
    // Added in 64 bits because the rowCount for an unsized bitmap has no upper limit, and the sum
    // could pass the 32-bit range.
    if (static_cast<std::int64_t>(firstRow) + rowCount >= height) flags |= LastStrip;
    return flags;
}

// Stands in the request in place of the host's callback. It checks order, size, flags and buffer,
// in that sequence, and only a strip that passes them all reaches the host.
std::int32_t watchedStrip(std::uintptr_t callbackContext, HostBitmap* bitmap, void* stripBuffer,
                          std::int32_t flags, std::int32_t firstRow, std::int32_t rowCount,
                          std::uintptr_t callbackUserData)
{
    LoadWatch* watch = currentLoad;
    // Also reached when the module kept the callback after fltLoad returned, or calls it from
    // another thread.
    if (watch == nullptr) violation("strip callback called outside fltLoad");
    if (watch->ended) violation("strip callback called again after it ended the load");
    if (bitmap != watch->bitmap) {
        violation("strip callback given bitmap 0x%" PRIxPTR ", not the request's 0x%" PRIxPTR, address(bitmap),
                  address(watch->bitmap));
    }
    // Strips must follow each other without gap or overlap: after rows 0 to 3 only row 4 is
    // accepted.
    if (firstRow != watch->nextRow) {
        violation("strip from row %" PRId32 " where row %" PRId32 " was next", firstRow, watch->nextRow);
    }
    // firstRow equals nextRow by now, so the rows left are height - firstRow: from row 8 of 10, at
    // most 2. Subtracting avoids a sum that a large rowCount could overflow.
    if (rowCount < 1 || (watch->sized && rowCount > watch->height - firstRow)) {
        violation("strip of %" PRId32 " rows from row %" PRId32 " in a bitmap of %" PRId32 " rows", rowCount,
                  firstRow, watch->height);
    }
    const std::int32_t due = stripFlagsFor(firstRow, rowCount, watch->height);
    // An unsized bitmap has height 0, so stripFlagsFor counts every strip as the last one. The bit
    // masked here is dropped from both sides of the comparison; the other bits are still checked.
    const std::int32_t unchecked = watch->sized ? 0 : 8;
    if ((flags & ~unchecked) != (due & ~unchecked)) {
        violation("strip flags %" PRId32 " for rows %" PRId32 " to %" PRId32 " of %" PRId32 ", not %" PRId32, flags,
                  firstRow, firstRow + rowCount - 1, watch->height, due);
    }
    if (stripBuffer == nullptr) violation("strip from row %" PRId32 " without a buffer", firstRow);
    watch->nextRow = firstRow + rowCount;
    const std::int32_t answer =
        watch->callback(callbackContext, bitmap, stripBuffer, flags, firstRow, rowCount, callbackUserData);
    // Any answer other than 1 counts as a stop, and a further strip is then a violation. The
    // answer itself goes to the module unchanged.
    if (answer != 1) watch->ended = true;
    return answer;
}

// fltLoad writes the bitmap's order codes; its colorCount is the kernel's, set with the palette.
void keepLoadedCodes(HostBitmap* now, const HostBitmap& before)
{
    now->order = before.order;
    now->rowOrder = before.rowOrder;
    now->colorCount = before.colorCount;
}

// ---- fltSave

// What the conversion functions lent out, and how far the save has come, on this thread.
struct SaveWatch {
    BeginConvertFunction begin;  // the host's own
    ConvertStripFunction strip;
    EndConvertFunction end;
    HostBitmap* bitmap;
    std::int32_t height;
    std::uintptr_t convertParam1;
    std::uintptr_t convertParam2;
    bool begun;
    bool converting;  // begin answered Success
    bool ended;
    // The count given to beginConvert, which every convertStrip call has to repeat.
    std::int32_t rowsPerStrip;
    std::uintptr_t convertContext;  // as begin left them
    std::uint32_t convertFlags;
    void* stripBuffer;
    std::uintptr_t extraData;
    // The save that was current before this one on the same thread, as in LoadWatch.
    SaveWatch* outer;
};

thread_local SaveWatch* currentSave = nullptr;

// The three watched functions get their watch here. The name they pass serves only the message.
SaveWatch& saveInProgress(const char* function)
{
    if (currentSave == nullptr) violation("%s called outside fltSave", function);
    return *currentSave;
}

void expectSaveBitmap(const SaveWatch& watch, const char* function, const HostBitmap* bitmap)
{
    if (bitmap != watch.bitmap) {
        violation("%s given bitmap 0x%" PRIxPTR ", not the request's 0x%" PRIxPTR, function, address(bitmap),
                  address(watch.bitmap));
    }
}

// Shared by the context, buffer, flags and extra data; the 32-bit flags widen to uintptr_t without
// loss.
void expectSame(const char* function, const char* what, std::uintptr_t given, std::uintptr_t handedOut)
{
    if (given != handedOut) {
        violation("%s given %s 0x%" PRIxPTR ", where beginConvert handed out 0x%" PRIxPTR, function, what, given,
                  handedOut);
    }
}

// Unlike the values expectSame checks, these two come from the request itself, so they are known
// before beginConvert and are checked there as well.
void expectParameters(const SaveWatch& watch, const char* function, std::uintptr_t param1, std::uintptr_t param2)
{
    if (param1 != watch.convertParam1 || param2 != watch.convertParam2) {
        violation("%s given convertParam1 0x%" PRIxPTR " and convertParam2 0x%" PRIxPTR
                  ", not the request's 0x%" PRIxPTR " and 0x%" PRIxPTR,
                  function, param1, param2, watch.convertParam1, watch.convertParam2);
    }
}

std::int32_t watchedBegin(HostBitmap* bitmap, std::uintptr_t* convertContext, std::int32_t bitsPerPixel,
                          std::uint32_t* convertFlags, void** stripBuffer, std::int32_t rowsPerStrip,
                          std::uintptr_t convertParam1, std::uintptr_t convertParam2, std::uintptr_t* extraData)
{
    SaveWatch& watch = saveInProgress("beginConvert");
    // begun is set even when the host's function fails, so a save cannot try the set-up again.
    if (watch.begun) violation("beginConvert called a second time");
    expectSaveBitmap(watch, "beginConvert", bitmap);
    expectParameters(watch, "beginConvert", convertParam1, convertParam2);
    if (convertContext == nullptr || convertFlags == nullptr || stripBuffer == nullptr || extraData == nullptr) {
        violation("beginConvert given a null address for what it hands out");
    }
    // fltSave gives them 0 before the set-up, so that endConvert after a failed one sees 0.
    if (*convertContext != 0 || *stripBuffer != nullptr || *extraData != 0) {
        violation("beginConvert given convertContext 0x%" PRIxPTR ", stripBuffer 0x%" PRIxPTR
                  " and extraData 0x%" PRIxPTR ", not 0",
                  *convertContext, address(*stripBuffer), *extraData);
    }
    if (rowsPerStrip < 1) violation("beginConvert given %" PRId32 " rows per strip", rowsPerStrip);
    const std::int32_t answer = watch.begin(bitmap, convertContext, bitsPerPixel, convertFlags, stripBuffer,
                                            rowsPerStrip, convertParam1, convertParam2, extraData);
    // Recorded after the host's function has returned, because it fills in these values. They are
    // kept on failure too: convertStrip is then refused, but endConvert is still due and must
    // bring the same values back.
    watch.begun = true;
    watch.converting = answer == Success;
    watch.rowsPerStrip = rowsPerStrip;
    watch.convertContext = *convertContext;
    watch.convertFlags = *convertFlags;
    watch.stripBuffer = *stripBuffer;
    watch.extraData = *extraData;
    return answer;
}

// Checks that the module returns everything beginConvert handed out before the host's function
// uses it as its own state.
std::int32_t watchedConvert(HostBitmap* bitmap, std::uintptr_t convertContext, void* stripBuffer,
                            std::int32_t firstStoredRow, std::int32_t rowsPerStrip, std::uint32_t convertFlags,
                            std::uintptr_t convertParam1, std::uintptr_t convertParam2, std::uintptr_t extraData)
{
    const char* const function = "convertStrip";
    SaveWatch& watch = saveInProgress(function);
    if (!watch.converting) violation("convertStrip called without a conversion that beginConvert set up");
    if (watch.ended) violation("convertStrip called after endConvert");
    expectSaveBitmap(watch, function, bitmap);
    expectSame(function, "convertContext", convertContext, watch.convertContext);
    expectSame(function, "stripBuffer", address(stripBuffer), address(watch.stripBuffer));
    expectSame(function, "convertFlags", convertFlags, watch.convertFlags);
    expectSame(function, "extraData", extraData, watch.extraData);
    expectParameters(watch, function, convertParam1, convertParam2);
    if (rowsPerStrip != watch.rowsPerStrip) {
        violation("convertStrip asked for %" PRId32 " rows per strip, beginConvert for %" PRId32, rowsPerStrip,
                  watch.rowsPerStrip);
    }
    // Only the first row has to lie in the bitmap. With 10 rows and 4 per strip, row 8 is accepted
    // although only 2 rows are left, and rowsPerStrip goes on as 4. Rows may be asked for in any
    // order and more than once.
    if (firstStoredRow < 0 || firstStoredRow >= watch.height) {
        violation("convertStrip asked for stored row %" PRId32 " of a bitmap of %" PRId32 " rows", firstStoredRow,
                  watch.height);
    }
    return watch.strip(bitmap, convertContext, stripBuffer, firstStoredRow, rowsPerStrip, convertFlags,
                       convertParam1, convertParam2, extraData);
}

std::int32_t watchedEnd(HostBitmap* bitmap, std::uintptr_t* convertContext, std::uint32_t* convertFlags,
                        void** stripBuffer, std::uintptr_t* extraData)
{
    const char* const function = "endConvert";
    SaveWatch& watch = saveInProgress(function);
    if (!watch.begun) violation("endConvert called without beginConvert");
    if (watch.ended) violation("endConvert called a second time");
    expectSaveBitmap(watch, function, bitmap);
    if (convertContext == nullptr || convertFlags == nullptr || stripBuffer == nullptr || extraData == nullptr) {
        violation("endConvert given a null address for what beginConvert handed out");
    }
    // Compared before the host's function runs, since it gets the addresses and may change the
    // values behind them.
    expectSame(function, "convertContext", *convertContext, watch.convertContext);
    expectSame(function, "stripBuffer", address(*stripBuffer), address(watch.stripBuffer));
    expectSame(function, "convertFlags", *convertFlags, watch.convertFlags);
    expectSame(function, "extraData", *extraData, watch.extraData);
    // begun stays set as well, so one save has at most one conversion.
    watch.ended = true;
    return watch.end(bitmap, convertContext, convertFlags, stripBuffer, extraData);
}

// fltSave writes saveFlags, and nothing else of its request.
void keepSaveFlags(SaveRequest* now, const SaveRequest& before)
{
    now->saveFlags = before.saveFlags;
}

}  // namespace

// The request must not be null, as its fields are read here. The records it points to may be:
// their snapshots then check nothing.
std::int32_t hostCallInfo(InfoEntryFunction entry, InfoRequest* request)
{
    const Snapshot<InfoRequest> requestBytes(request);
    const Snapshot<FileInfo> fileInfo(request->fileInfo);
    const Snapshot<PageOptions> pageOptions(request->pageOptions);
    const Snapshot<RuntimeContext> hostContext(request->hostContext);
    const std::int32_t result = entry(request);
    requestBytes.expectUnchanged("fltInfo", "InfoRequest");
    // Only a successful call may write the description and page number. After a failure both
    // records must be byte for byte as the host passed them.
    if (result == Success) {
        fileInfo.expectUnchanged("fltInfo", "FileInfo", keepDescription);
        pageOptions.expectUnchanged("fltInfo", "PageOptions", keepPageNumber);
    } else {
        fileInfo.expectUnchanged("fltInfo, which failed,", "FileInfo");
        pageOptions.expectUnchanged("fltInfo, which failed,", "PageOptions");
    }
    hostContext.expectUnchanged("fltInfo", "host's RuntimeContext");
    return result;
}

std::int32_t hostCallLoad(LoadEntryFunction entry, LoadRequest* request)
{
    // Taken before the callback is replaced, so the bytes hold the host's own pointer.
    const Snapshot<LoadRequest> requestBytes(request);
    const Snapshot<HostBitmap> bitmap(request->bitmap);
    const Snapshot<PageOptions> pageOptions(request->pageOptions);
    const Snapshot<RuntimeContext> hostContext(request->hostContext);
    // Only 0 x 0 counts as unsized. A bitmap of width 5 and height 0 is sized, and any strip for
    // it is a violation.
    const bool sized = request->bitmap != nullptr && (request->bitmap->width != 0 || request->bitmap->height != 0);
    LoadWatch watch{request->stripCallback, request->bitmap, request->bitmap != nullptr ? request->bitmap->height : 0,
                    sized, 0, false, currentLoad};
    // A request without a callback keeps it null: the entry's answer to that is its own.
    if (request->stripCallback != nullptr) request->stripCallback = watchedStrip;
    currentLoad = &watch;
    const std::int32_t result = entry(request);
    // The watch lives on this stack frame, so the pointer to it must be gone before the function
    // returns.
    currentLoad = watch.outer;
    request->stripCallback = watch.callback;

    requestBytes.expectUnchanged("fltLoad", "LoadRequest");
    bitmap.expectUnchanged("fltLoad", "HostBitmap", keepLoadedCodes);
    pageOptions.expectUnchanged("fltLoad", "PageOptions");
    hostContext.expectUnchanged("fltLoad", "host's RuntimeContext");
    // Success means the whole image: a sized bitmap has had every one of its rows.
    if (result == Success && watch.callback != nullptr && watch.sized && watch.nextRow != watch.height) {
        violation("fltLoad answered Success after %" PRId32 " of %" PRId32 " rows", watch.nextRow, watch.height);
    }
    return result;
}

std::int32_t hostCallSave(SaveEntryFunction entry, SaveRequest* request)
{
    // As in hostCallLoad, copied before the three functions are replaced.
    const Snapshot<SaveRequest> requestBytes(request);
    const Snapshot<HostBitmap> bitmap(request->bitmap);
    const Snapshot<RuntimeContext> hostContext(request->hostContext);
    // Zeroed, so begun, converting and ended start false and the watched functions can tell how
    // far the save has come.
    SaveWatch watch{};
    watch.begin = request->beginConvert;
    watch.strip = request->convertStrip;
    watch.end = request->endConvert;
    watch.bitmap = request->bitmap;
    watch.height = request->bitmap != nullptr ? request->bitmap->height : 0;
    watch.convertParam1 = request->convertParam1;
    watch.convertParam2 = request->convertParam2;
    watch.outer = currentSave;
    // Missing functions stay missing: the entry's answer to that is its own.
    if (watch.begin != nullptr) request->beginConvert = watchedBegin;
    if (watch.strip != nullptr) request->convertStrip = watchedConvert;
    if (watch.end != nullptr) request->endConvert = watchedEnd;
    currentSave = &watch;
    const std::int32_t result = entry(request);
    currentSave = watch.outer;
    // Restored before requestBytes is compared, and so that the caller gets its request back with
    // its own functions.
    request->beginConvert = watch.begin;
    request->convertStrip = watch.strip;
    request->endConvert = watch.end;

    // Holds for every result: a save that fails, or whose beginConvert failed, still owes the host
    // its endConvert.
    if (watch.begun && !watch.ended) violation("fltSave returned without endConvert after beginConvert");
    // keepSaveFlags excuses any change to this field below, so its value is checked here. Without
    // a beginConvert there are no flags to compare it with.
    if (watch.begun && request->saveFlags != watch.convertFlags) {
        violation("fltSave left saveFlags 0x%" PRIx32 ", where beginConvert left 0x%" PRIx32, request->saveFlags,
                  watch.convertFlags);
    }
    requestBytes.expectUnchanged("fltSave", "SaveRequest", keepSaveFlags);
    // A save may not touch the bitmap at all, whereas a load may set its order codes.
    bitmap.expectUnchanged("fltSave", "HostBitmap");
    hostContext.expectUnchanged("fltSave", "host's RuntimeContext");
    return result;
}
