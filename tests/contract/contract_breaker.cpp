// Breaks the kernel's contract, or plays a module that breaks the host's protocol, in the one
// way its first argument names, so that a test can see the check stop it. The second argument
// is a folder for the files a stream case needs. Before the call that breaks the contract it
// prints, on standard output, the number the message will name (a block's address, a handle).
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "abi/host_records.h"
#include "filter/protocol.h"
#include "abi/kernel.h"
#include "abi/stream_open.h"
#include "toolkit/host/host_convert.h"
#include "toolkit/host/host_image.h"
#include "toolkit/host/host_save.h"
#include "toolkit/host/protocol_check.h"
#include "toolkit/kernel/imgkernel.h"

namespace {

// Set by main before any case runs; the stream cases put their files in it, so it has to exist by
// then.
std::string folder;

// One number to a line, in decimal. Where a case tells two, the reader can only tell them apart by
// their order.
void tell(std::uintptr_t value)
{
    std::printf("%" PRIuPTR "\n", value);
    // The next call is expected to stop the process, and a number still in stdio's buffer could be
    // lost with it.
    std::fflush(stdout);
}

// The number is told only after the close, so the caller's next stream call is the first wrong
// one, on a handle that was good a moment ago.
std::int32_t openedThenClosed()
{
    const std::string name = folder + "/closed.bin";
    const std::int32_t handle = kernelOpen(name.c_str(), saveOpenFlags, saveOpenMode, 0);
    kernelClose(handle, 0);
    tell(static_cast<std::uintptr_t>(handle));
    return handle;
}

// The handle stays open, so that the count or the buffer is the only thing wrong with the caller's
// read or write.
std::int32_t opened()
{
    const std::string name = folder + "/open.bin";
    return kernelOpen(name.c_str(), saveOpenFlags, saveOpenMode, 0);
}

// ---- a module that breaks the load protocol

HostImage loadImage;      // 2 x 2 at 8 bits
// One row: 2 pixels of 8 bits are 2 bytes, rounded up to a stride of 4.
std::uint8_t strip[4];
// breakingLoad is handed nothing but the request, so runLoad leaves the chosen case here for it.
std::int32_t loadBreak = 0;

// The values start at 1, so the initial 0 of loadBreak names no case.
enum LoadBreak { otherBitmap = 1, rowsOutOfOrder, tooManyRows, wrongFlags, afterTheEnd, nullStrip,
                 writesRequest, writesBitmap, writesPageOptions, rowsMissing };

// Plays the module's load entry. The flags tell a strip's place in the image: 7 for the first, 3
// for one between, 11 for the last, 15 for one that is the whole image. For the two rows here the
// right sequence is therefore 7 for row 0, then 11 for row 1, and each strip case departs from it
// at one point.
std::int32_t breakingLoad(LoadRequest* request)
{
    HostBitmap* bitmap = request->bitmap;
    // Context and user data go back just as the request gave them, which leaves only the arguments
    // named here to be wrong.
    const auto call = [&](HostBitmap* given, void* buffer, std::int32_t flags, std::int32_t first,
                          std::int32_t count) {
        return request->stripCallback(request->callbackContext, given, buffer, flags, first, count,
                                      request->callbackUserData);
    };
    switch (loadBreak) {
    case otherBitmap: {
        // A real, zeroed record, so that the bitmap is wrong only by not being the host's.
        static KernelBitmap other{};
        // The bitmap given is told first, the host's own second.
        tell(reinterpret_cast<std::uintptr_t>(&other.bitmap));
        tell(reinterpret_cast<std::uintptr_t>(bitmap));
        call(&other.bitmap, strip, 7, 0, 1);
        break;
    }
    // Row 1 comes although row 0 was never delivered.
    case rowsOutOfOrder: call(bitmap, strip, 3, 1, 1); break;
    // The flags claim the whole image in one strip, but 3 rows are more than its 2.
    case tooManyRows: call(bitmap, strip, 15, 0, 3); break;
    case wrongFlags:
        call(bitmap, strip, 7, 0, 1);
        call(bitmap, strip, 3, 1, 1);  // the last row wants 11
        break;
    case afterTheEnd:
        // The host's callback is made to stop the load at the first strip by answering 0. The
        // second call has the right row and flags, so its only offence is that it comes after the
        // stop.
        loadImage.stopAtDelivery = 1;
        loadImage.stopAnswer = 0;
        call(bitmap, strip, 7, 0, 1);
        call(bitmap, strip, 11, 1, 1);
        break;
    case nullStrip: call(bitmap, nullptr, 7, 0, 1); break;
    // Here and in the two cases below, a field that belongs to the host is changed. A changed
    // field shows only by its new value, so the width goes from 2 to 3 and the page from 1 to 2.
    case writesRequest: request->callbackUserData = 0x55; break;
    case writesBitmap: bitmap->width = 3; break;
    case writesPageOptions: request->pageOptions->pageNumber = 2; break;
    case rowsMissing: call(bitmap, strip, 7, 0, 1); break;  // and Success without row 1
    default: break;
    }
    // Every case claims success, so that the host cannot take a broken call for an ordinary
    // refusal.
    return Success;
}

// Comes back only if the broken load was let through. The image is at namespace scope because
// afterTheEnd changes its stop settings from inside the entry, and the file name is never opened,
// since breakingLoad does not look at it.
int runLoad(std::int32_t which)
{
    loadBreak = which;
    allocateHostImage(&loadImage, 2, 2, 8);
    PageOptions pageOptions{};
    pageOptions.pageNumber = 1;
    LoadRequest request{};
    request.fileName = "image.pgm";
    request.bitmap = &loadImage.record.bitmap;
    request.stripCallback = hostStripCallback;
    request.callbackContext = reinterpret_cast<std::uintptr_t>(&loadImage);
    request.pageOptions = &pageOptions;
    hostCallLoad(breakingLoad, &request);
    return 0;
}

// ---- a module that breaks the save protocol

std::int32_t saveBreak = 0;

// From 1 again, which leaves 0 for no case.
enum SaveBreak { otherStripBuffer = 1, otherFlags, rowPastTheEnd, negativeRow, stripBeforeBegin,
                 otherContext, noEnd, endTwice, dirtyBeforeBegin, writesSaveBitmap, writesFormatCode };

// Plays the module's save entry. Context, flags, buffer and extra are the module's own variables:
// begin fills them through pointers, convert hands them back by value, and end takes the pointers
// again. A case spoils one of them, or the order of the three calls.
std::int32_t breakingSave(SaveRequest* request)
{
    std::uintptr_t context = 0;
    std::uint32_t flags = request->saveFlags;
    void* buffer = nullptr;
    std::uintptr_t extra = 0;
    HostBitmap* bitmap = request->bitmap;
    const auto begin = [&] {
        return request->beginConvert(bitmap, &context, 8, &flags, &buffer, 1, request->convertParam1,
                                     request->convertParam2, &extra);
    };
    const auto convert = [&](void* given, std::int32_t row, std::uint32_t givenFlags) {
        return request->convertStrip(bitmap, context, given, row, 1, givenFlags, request->convertParam1,
                                     request->convertParam2, extra);
    };
    const auto end = [&] { return request->endConvert(bitmap, &context, &flags, &buffer, &extra); };
    // Memory that begin did not hand out, though large enough for a 2-pixel row.
    static std::uint8_t elsewhere[8];
    switch (saveBreak) {
    case otherStripBuffer:
        begin();
        // The buffer that begin gave is told first, the wrong one second: the reverse of the order
        // in otherBitmap.
        tell(reinterpret_cast<std::uintptr_t>(buffer));
        tell(reinterpret_cast<std::uintptr_t>(elsewhere));
        convert(elsewhere, 0, flags);
        break;
    // Differs from the right flags only as long as begin leaves bit 0x40 clear.
    case otherFlags: begin(); convert(buffer, 0, flags | 0x40); break;
    // The image has rows 0 and 1, so 2 is the first row past the end, and -1 below is the nearest
    // one before the start.
    case rowPastTheEnd: begin(); convert(buffer, 2, flags); break;
    case negativeRow: begin(); convert(buffer, -1, flags); break;
    case stripBeforeBegin: convert(elsewhere, 0, flags); break;
    case otherContext:
        begin();
        // Told before and after the change, so the right context comes first.
        tell(context);
        context += 4;
        tell(context);
        end();
        break;
    case noEnd:
        begin();
        // Hands the flags back as the other cases do, so that the missing end is the only
        // difference.
        request->saveFlags = flags;
        return Success;
    case endTwice: begin(); end(); end(); break;
    // In the other cases begin finds extra at 0.
    case dirtyBeforeBegin: extra = 0x99; begin(); break;
    case writesSaveBitmap: bitmap->rowOrder = bottomRowFirst; begin(); end(); break;
    case writesFormatCode: begin(); end(); request->formatCode = 103; break;
    default: break;
    }
    request->saveFlags = flags;
    return Success;
}

// The image can be local, unlike loadImage, because breakingSave reaches it only through the
// request.
int runSave(std::int32_t which)
{
    saveBreak = which;
    HostImage image{};
    allocateHostImage(&image, 2, 2, 8);
    SaveRequest request = hostSaveRequest("saved.pgm", BinaryGraymap, 8, nullptr, &image);
    hostCallSave(breakingSave, &request);
    return 0;
}

// ---- a module that breaks the information protocol

std::int32_t describesOnFailure(InfoRequest* request)
{
    // Written before the refusal, so the caller's record is changed although the answer is a
    // failure.
    request->fileInfo->width = 5;
    return BadFormat;
}

int runInfo()
{
    FileInfo fileInfo{};
    PageOptions pageOptions{};
    InfoRequest request{};
    request.fileInfo = &fileInfo;
    request.pageOptions = &pageOptions;
    hostCallInfo(describesOnFailure, &request);
    return 0;
}

// The cases capture nothing, so a plain function pointer can hold them. Main ignores what run
// returns.
struct Case {
    const char* name;
    int (*run)();
};

// Valid arguments for the palette cases, which then have just one thing wrong each.
KernelBitmap paletteBitmap{};
PaletteEntry entries[256];
std::uint8_t byte = 0;
int notABlock = 0;

// The names are what a test passes on the command line. The palette ranges sit at the edge of 256
// entries: 7 from 250 reach entry 256, one too many, while 0 from 257 ask for nothing but start
// beyond the end.
const Case cases[] = {
    {"free-null", [] { kernelFree(nullptr); return 0; }},
    // The switch of the kernel's own tests holds for the thread that turned it, and no other.
    {"free-null-checks-off-elsewhere", [] {
         kernelTestContractChecks(0);
         std::thread([] { kernelFree(nullptr); }).join();
         return 0;
     }},
    {"free-twice", [] {
         void* block = kernelAlloc(8);
         kernelFree(block);
         tell(reinterpret_cast<std::uintptr_t>(block));
         kernelFree(block);
         return 0;
     }},
    {"free-stray", [] {
         tell(reinterpret_cast<std::uintptr_t>(&notABlock));
         kernelFree(&notABlock);
         return 0;
     }},
    {"alloc-negative", [] { kernelAlloc(-1); return 0; }},
    {"alloc-zeroed-negative", [] { kernelAllocZeroed(-8, 1); return 0; }},
    {"set-palette-null-bitmap", [] { kernelSetPalette(nullptr, entries, 2); return 0; }},
    {"set-palette-null-entries", [] { kernelSetPalette(&paletteBitmap.bitmap, nullptr, 3); return 0; }},
    {"set-palette-negative-count", [] { kernelSetPalette(&paletteBitmap.bitmap, entries, -1); return 0; }},
    {"set-palette-257", [] { kernelSetPalette(&paletteBitmap.bitmap, entries, 257); return 0; }},
    {"get-palette-null-bitmap", [] { kernelGetPalette(nullptr, 0, 2, entries); return 0; }},
    {"get-palette-null-entries", [] { kernelGetPalette(&paletteBitmap.bitmap, 0, 2, nullptr); return 0; }},
    {"get-palette-negative-count", [] { kernelGetPalette(&paletteBitmap.bitmap, 0, -2, entries); return 0; }},
    {"get-palette-negative-first", [] { kernelGetPalette(&paletteBitmap.bitmap, -1, 1, entries); return 0; }},
    {"get-palette-past-255", [] { kernelGetPalette(&paletteBitmap.bitmap, 250, 7, entries); return 0; }},
    {"get-palette-first-past", [] { kernelGetPalette(&paletteBitmap.bitmap, 257, 0, entries); return 0; }},
    {"read-never-opened", [] { kernelRead(4096, &byte, 1, 0); return 0; }},
    {"read-closed", [] { kernelRead(openedThenClosed(), &byte, 1, 0); return 0; }},
    {"write-closed", [] { kernelWrite(openedThenClosed(), &byte, 1, 0); return 0; }},
    {"seek-closed", [] { kernelSeek(openedThenClosed(), 0, 0, 0); return 0; }},
    {"close-closed", [] { kernelClose(openedThenClosed(), 0); return 0; }},
    {"close-negative", [] { kernelClose(-1, 0); return 0; }},
    {"read-negative-count", [] { kernelRead(opened(), &byte, -1, 0); return 0; }},
    {"read-null-buffer", [] { kernelRead(opened(), nullptr, 4, 0); return 0; }},
    {"write-negative-count", [] { kernelWrite(opened(), &byte, -3, 0); return 0; }},
    {"write-null-buffer", [] { kernelWrite(opened(), nullptr, 4, 0); return 0; }},
    {"strip-other-bitmap", [] { return runLoad(otherBitmap); }},
    {"strip-rows-out-of-order", [] { return runLoad(rowsOutOfOrder); }},
    {"strip-too-many-rows", [] { return runLoad(tooManyRows); }},
    {"strip-wrong-flags", [] { return runLoad(wrongFlags); }},
    {"strip-after-the-end", [] { return runLoad(afterTheEnd); }},
    {"strip-null-buffer", [] { return runLoad(nullStrip); }},
    {"load-writes-request", [] { return runLoad(writesRequest); }},
    {"load-writes-bitmap", [] { return runLoad(writesBitmap); }},
    {"load-writes-page-options", [] { return runLoad(writesPageOptions); }},
    {"load-success-without-every-row", [] { return runLoad(rowsMissing); }},
    {"convert-other-strip-buffer", [] { return runSave(otherStripBuffer); }},
    {"convert-other-flags", [] { return runSave(otherFlags); }},
    {"convert-row-past-the-end", [] { return runSave(rowPastTheEnd); }},
    {"convert-negative-row", [] { return runSave(negativeRow); }},
    {"convert-before-begin", [] { return runSave(stripBeforeBegin); }},
    {"end-other-context", [] { return runSave(otherContext); }},
    {"save-without-end", [] { return runSave(noEnd); }},
    {"end-twice", [] { return runSave(endTwice); }},
    {"begin-given-extra-data", [] { return runSave(dirtyBeforeBegin); }},
    {"save-writes-bitmap", [] { return runSave(writesSaveBitmap); }},
    {"save-writes-request", [] { return runSave(writesFormatCode); }},
    {"info-writes-on-failure", [] { return runInfo(); }},
};

}  // namespace

// A violation that is caught never returns here, so an exit with 0 is the bad outcome: the broken
// call went through. 2 means that the case was missing or unknown.
int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    folder = argc > 2 ? argv[2] : ".";
    for (const Case& c : cases) {
        if (std::strcmp(c.name, argv[1]) == 0) {
            c.run();
            // Still here: the check let the call through.
            std::fprintf(stderr, "no violation seen\n");
            return 0;
        }
    }
    std::fprintf(stderr, "unknown case %s\n", argv[1]);
    return 2;
}
