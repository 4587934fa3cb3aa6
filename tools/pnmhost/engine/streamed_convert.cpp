#include "tools/pnmhost/engine/streamed_convert.h"

#include <exception>
#include <algorithm>
#include <thread>
#include <vector>

#include "abi/filter_codes.h"
#include "toolkit/host/host_convert.h"
#include "toolkit/host/host_describe.h"
#include "toolkit/host/host_image.h"
#include "toolkit/host/host_load.h"
#include "toolkit/host/host_save.h"
#include "toolkit/host/protocol_check.h"
#include "toolkit/host/watched_load.h"
#include "tools/pnmhost/engine/certain_load.h"
#include "tools/pnmhost/lines/console_lines.h"
#include "tools/pnmhost/header/header_maximum.h"
#include "tools/pnmhost/engine/load_problem.h"
#include "tools/pnmhost/lines/progress_bar.h"
#include "tools/pnmhost/files/output_target.h"
#include "tools/pnmhost/files/pinned_input.h"
#include "tools/pnmhost/engine/raw_levels.h"
#include "tools/pnmhost/engine/row_pipe.h"
#include "tools/pnmhost/engine/save_streams.h"
#include "tools/pnmhost/engine/save_variant.h"

namespace {

constexpr std::size_t ringBytes = 4u << 20;

// The save's side: its request's convertParam1.
struct StreamedSave {
    const FilterEntries* entries;
    const OutputTarget* target;
    std::int32_t formatCode;
    std::int32_t bitsPerPixel;
    // The image's depth, size and palette as the load gave them, without pixels: the rows come
    // from the pipe.
    HostImage format;
    RowPipe* pipe;
    ProgressBar* bar;
    std::int32_t result;
    SaveWrites writes;  // what the system said of the save's writes
};

// The load's side: its strip callback's context.
struct StreamedLoad {
    KernelBitmap record;
    const FileInfo* info;
    RowPipe* pipe;
    StreamedSave* save;
    std::thread saver;
    std::int32_t rowsReceived;
    bool stoppedBySave;  // the save ended before the load, and the load was told to stop
    bool changed;        // a strip was not of the image fltInfo described
    bool saverRefused;   // the system gave no second thread, and the load was told to stop
    // Levels scaled on their way to the save (null: kept): the save's palette, or each row of a
    // pixmap through a row of this load's own, since the strip is the module's.
    const LevelScale* scale = nullptr;
    std::vector<std::uint8_t> scaledRow = {};
};

const std::uint8_t* pipeRowAt(std::uintptr_t user, std::int32_t storedRow)
{
    return takeRow(reinterpret_cast<RowPipe*>(user), storedRow);
}

StreamedSave& saveOf(std::uintptr_t convertParam1)
{
    return *reinterpret_cast<StreamedSave*>(convertParam1);
}

std::int32_t beginStreamed(HostBitmap* bitmap, std::uintptr_t* convertContext, std::int32_t bitsPerPixel,
                           std::uint32_t* convertFlags, void** stripBuffer, std::int32_t rowsPerStrip,
                           std::uintptr_t convertParam1, std::uintptr_t, std::uintptr_t* extraData)
{
    return hostBeginConvert(bitmap, convertContext, bitsPerPixel, convertFlags, stripBuffer, rowsPerStrip,
                            reinterpret_cast<std::uintptr_t>(&saveOf(convertParam1).format), 0, extraData);
}

std::int32_t convertStreamed(HostBitmap* bitmap, std::uintptr_t convertContext, void* stripBuffer,
                             std::int32_t firstStoredRow, std::int32_t rowsPerStrip, std::uint32_t,
                             std::uintptr_t convertParam1, std::uintptr_t, std::uintptr_t)
{
    StreamedSave& save = saveOf(convertParam1);
    const std::int32_t answer =
        hostConvertStripFrom(convertContext, stripBuffer, firstStoredRow, rowsPerStrip, save.format,
                             RowSource{pipeRowAt, reinterpret_cast<std::uintptr_t>(save.pipe)});
    showProgress(save.bar, std::min(firstStoredRow + rowsPerStrip, bitmap->height), bitmap->height,
                 "rows");
    return answer;
}

// The whole save, on the thread that calls it, through a host context of that thread's own.
// Nothing it does throws (the save's own calls allocate nothing of pnmhost's), so that it can be
// a thread's body.
void runSave(StreamedSave* save) noexcept
{
    StreamCounts counts;
    RuntimeContext hostContext;
    initForwardingContext(&counts, &hostContext);
    SaveStreams saveStreams;
    initSaveStreams(hostContext, *save->target, &saveStreams);
    SaveRequest request = hostSaveRequest(save->target->savePath.c_str(), save->formatCode, save->bitsPerPixel,
                                          &saveStreams.context, &save->format);
    request.convertParam1 = reinterpret_cast<std::uintptr_t>(save);
    request.beginConvert = beginStreamed;
    request.convertStrip = convertStreamed;
    save->result = hostCallSave(save->entries->saveEntry, &request);
    save->writes = saveWritesSince(counts, 0, 0);
    endReading(save->pipe);
}

// The rows go into the pipe. The save starts with the first strip: by then the module has given
// the bitmap its palette and row order, which the save reads.
std::int32_t pipeStrip(std::uintptr_t callbackContext, HostBitmap*, void* stripBuffer, std::int32_t,
                       std::int32_t firstRow, std::int32_t rowCount, std::uintptr_t)
{
    auto* load = reinterpret_cast<StreamedLoad*>(callbackContext);
    if (!stripFitsDescription(load->record.bitmap, *load->info, stripBuffer, rowCount)) {
        load->changed = true;
        return 0;
    }
    if (!load->saver.joinable()) {
        load->save->format.record = load->record;
        if (load->scale != nullptr) scalePaletteLevels(&load->save->format.record, *load->scale);
        try {
            load->saver = std::thread(runSave, load->save);
        } catch (...) {
            // No thread (a limit on threads or memory): the conversion goes on one thread.
            load->saverRefused = true;
            return 0;
        }
    }
    const auto* rows = static_cast<const std::uint8_t*>(stripBuffer);
    for (std::int32_t i = 0; i < rowCount; ++i) {
        const std::int32_t row = firstRow + i;
        if (row < 0 || row >= load->record.bitmap.height) continue;
        const std::uint8_t* rowBytes = rows + static_cast<std::size_t>(i) * load->pipe->bytesPerLine;
        if (!load->scaledRow.empty()) {
            std::copy(rowBytes, rowBytes + load->scaledRow.size(), load->scaledRow.begin());
            scaleByteLevels(load->scaledRow.data(), load->scaledRow.size(), *load->scale);
            rowBytes = load->scaledRow.data();
        }
        if (!putRow(load->pipe, row, rowBytes)) {
            load->stoppedBySave = true;
            return Failure;
        }
        ++load->rowsReceived;
    }
    return 1;
}

// The conversion of a pinned IN: fltInfo and fltLoad read the same file. Where the system gives
// no second thread, the whole image is loaded and then saved, on this thread, as a batch does.
ConvertOutcome convertPinned(const FilterEntries& entries, const ConvertTask& task, PinnedInput* input,
                             SaveFolders* folders, bool progress)
{
    StreamCounts counts;
    RuntimeContext hostContext;
    initForwardingContext(&counts, &hostContext);
    const char* inName = input->loadName.c_str();
    LoadOutcome loaded{};
    loaded.infoResult = hostDescribeFile(entries, inName, &hostContext, &loaded.info);
    loaded.readFailed = counts.failedReads != 0;
    loaded.openLackedMemory = counts.failedOpens != 0 && counts.openLackedMemory;
    if (loaded.infoResult != Success) {
        return ConvertOutcome{false, loadProblemLine(task.in, input->loadName, loaded), loadLackedMemory(loaded)};
    }

    FileStatus inStatus;
    const bool inKnown = pinnedInputStatus(*input, &inStatus);
    // A load certain to fail from IN's header and size is not run, nor its ring reserved; OUT
    // is still looked at first, as for a load that runs.
    const CertainLoad certain = certainLoadOf(input->loadName, loaded.info);
    if (certain.certain && !loadSucceeded(certain.outcome)) {
        OutputTarget target;
        const std::string outputProblem =
            prepareOutput(task.out, task.in, inKnown ? &inStatus : nullptr, folders, &target);
        if (!outputProblem.empty()) return notSavedOutcome(task, outputProblem);
        abandonOutput(&target);
        return ConvertOutcome{false, loadProblemLine(task.in, input->loadName, certain.outcome)};
    }

    RowPipe pipe;
    const FileInfo& info = loaded.info;
    const std::int64_t stride = hostRowStride(info.width, info.bitsPerPixel);
    if (stride > largestHostSize || !openRowPipe(&pipe, static_cast<std::int32_t>(stride), info.height, ringBytes)) {
        loaded.infoResult = Failure;
        return ConvertOutcome{false, loadProblemLine(task.in, input->loadName, loaded), true};
    }
    ProgressBar bar;
    startProgress(&bar, progress, "converting " + task.in);
    OutputTarget target;
    const std::string outputProblem =
        prepareOutput(task.out, task.in, inKnown ? &inStatus : nullptr, folders, &target);
    if (!outputProblem.empty()) return notSavedOutcome(task, outputProblem);
    const std::int32_t formatCode = chooseFormatCode(task.to, task.out, task.ascii, info.formatCode);
    const std::int32_t rawMaximum = rawLevelsMaximum(info.formatCode, readFileHeaderMaximum(input->loadName));
    const LevelScale scale = levelScale(rawMaximum != 0 ? rawMaximum : 255);
    const bool scaled = rawMaximum != 0 && task.scaleLevels;
    const std::string levelsNote = rawMaximum != 0 && !scaled && rawLevelsShowDarker(info.formatCode, formatCode)
                                       ? rawLevelsLine(task.in, rawMaximum)
                                       : "";

    StreamedSave save{&entries, &target, formatCode, bitsPerPixelForFormatCode(formatCode),
                      HostImage{}, &pipe, &bar, Failure, SaveWrites{false, 0}};
    save.format.bitsPerPixel = info.bitsPerPixel;
    save.format.bytesPerLine = pipe.bytesPerLine;
    StreamedLoad load{KernelBitmap{}, &info, &pipe, &save, std::thread(), 0, false, false, false};
    load.record.bitmap.width = info.width;
    load.record.bitmap.height = info.height;
    load.record.bitmap.rowOrder = topRowFirst;
    if (scaled) {
        load.scale = &scale;
        // Only a pixmap's rows are scaled; a graymap's levels are its palette's.
        if (info.bitsPerPixel == 24) load.scaledRow.resize(static_cast<std::size_t>(pipe.bytesPerLine));
    }
    PageOptions pageOptions{};
    pageOptions.pageNumber = 1;
    LoadRequest request = hostLoadRequest(inName, &load.record.bitmap, pipeStrip,
                                          reinterpret_cast<std::uintptr_t>(&load), &hostContext, &pageOptions);
    loaded.loadResult = hostCallLoad(entries.loadEntry, &request);
    loaded.rowsReceived = load.rowsReceived;
    loaded.readFailed = counts.failedReads != 0;
    loaded.openLackedMemory = counts.failedOpens != 0 && counts.openLackedMemory;
    endWriting(&pipe);
    if (load.saver.joinable()) {
        load.saver.join();
    } else if (loaded.loadResult == Success) {
        // No strip came (an image of no rows): the save has nothing to wait for.
        save.format.record = load.record;
        if (load.scale != nullptr) scalePaletteLevels(&save.format.record, scale);
        runSave(&save);
    }
    finishProgress(&bar);

    if (load.saverRefused) {
        abandonOutput(&target);
        printLine(Console::errors, "pnmhost: the system refused a second thread; converting on one");
        HostImage image{};
        return convertPinnedFile(entries, task, input, &hostContext, &counts, progress, &image, folders);
    }
    const bool loadFailed = loaded.loadResult != Success && !load.stoppedBySave;
    if (loadFailed) {
        abandonOutput(&target);
        loaded.changedWhileRead =
            load.changed || (load.rowsReceived == 0 && describedOtherwise(entries, inName, &hostContext, info));
        return ConvertOutcome{false, loadProblemLine(task.in, input->loadName, loaded), loadLackedMemory(loaded)};
    }
    // Loaded: IN is let go before the save takes OUT's place, which may be IN's (Windows renames
    // no file over one held open).
    releaseInput(input);
    return withNote(endConversion(task, &target, save.result, save.writes, magicForFormatCode(formatCode),
                                  info.width, info.height, save.bitsPerPixel),
                    levelsNote);
}

}  // namespace

ConvertOutcome convertStreamed(const FilterEntries& entries, const ConvertTask& task, bool progress)
{
    PinnedInput input;
    const std::string inputProblem = pinInput(task.in, &input);
    if (!inputProblem.empty()) {
        releaseInput(&input);
        return ConvertOutcome{false, inputRefusalLine(task.in, inputProblem)};
    }
    SaveFolders folders;
    ConvertOutcome outcome;
    try {
        outcome = convertPinned(entries, task, &input, &folders, progress);
    } catch (const std::exception&) {
        // std::bad_alloc, or a std::length_error for a size beyond what memory holds. Only pnmhost's own steps throw (its names and lines), never while the save's thread
        // runs or inside the module's calls.
        outcome = ConvertOutcome{false, "", true};
    }
    removeSaveFolders(&folders);
    releaseInput(&input);
    return outcome;
}
