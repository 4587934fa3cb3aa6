#include "tools/pnmhost/engine/streamed_convert.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

#include "abi/filter_codes.h"
#include "toolkit/host/forwarding_streams.h"
#include "toolkit/host/host_convert.h"
#include "toolkit/host/host_describe.h"
#include "toolkit/host/host_image.h"
#include "toolkit/host/host_load.h"
#include "toolkit/host/protocol_check.h"
#include "toolkit/host/watched_load.h"
#include "toolkit/host/watched_save.h"
#include "tools/pnmhost/engine/bmp_file.h"
#include "tools/pnmhost/engine/certain_load.h"
#include "tools/pnmhost/engine/load_problem.h"
#include "tools/pnmhost/engine/raw_levels.h"
#include "tools/pnmhost/engine/row_pipe.h"
#include "tools/pnmhost/engine/save_streams.h"
#include "tools/pnmhost/engine/save_variant.h"
#include "tools/pnmhost/engine/spilled_rows.h"
#include "tools/pnmhost/files/pinned_input.h"
#include "tools/pnmhost/header/header_maximum.h"
#include "tools/pnmhost/lines/progress_bar.h"

namespace {

constexpr std::size_t ringBytes = 4u << 20;

// The save's side: the module's fltSave into a PNM variant, or pnmhost's BMP writer.
struct SaveSide {
    const FilterEntries* entries;
    const OutputTarget* target;
    bool bmp;
    std::int32_t formatCode;  // 0 for a BMP
    std::int32_t bitsPerPixel;
    // The image's depth, size, palette and row order as the load gave them, without pixels: the
    // rows come from `rows`.
    HostImage format;
    RowSource rows;
    ProgressBar* bar;
    std::int32_t result;
    SaveWrites writes;  // what the system said of the save's writes
};

// The whole save, on the thread that calls it, through a host context of that thread's own.
// Nothing it does throws (the save's own calls allocate nothing of pnmhost's), so that it can be
// a thread's body.
void runSave(SaveSide* save) noexcept
{
    StreamCounts counts;
    RuntimeContext hostContext;
    initForwardingContext(&counts, &hostContext);
    const RowWatcher watcher = progressWatcher(save->bar, "rows");
    if (save->bmp) {
        int writeError = 0;
        save->result = writeBmpFile(save->target->savePath, &save->format, save->rows, watcher, &writeError);
        save->writes = SaveWrites{save->result == WriteFailed, writeError};
        return;
    }
    SaveStreams saveStreams;
    initSaveStreams(hostContext, *save->target, &saveStreams);
    save->result = hostSaveWatched(save->entries->saveEntry, save->target->savePath.c_str(), save->formatCode,
                                   save->bitsPerPixel, &saveStreams.context, &save->format, save->rows, watcher);
    save->writes = saveWritesOf(counts);
}

// The save on a thread of its own, its rows from the pipe: once it ends, the load is told so.
void saveFromPipe(SaveSide* save, RowPipe* pipe) noexcept
{
    runSave(save);
    endReading(pipe);
}

const std::uint8_t* pipeRowAt(std::uintptr_t user, std::int32_t storedRow)
{
    return takeRow(reinterpret_cast<RowPipe*>(user), storedRow);
}

// The load's side: its strip callback's context. The rows go into the pipe, or, with no pipe,
// into the spilled rows.
struct LoadSide {
    KernelBitmap record;
    const FileInfo* info;
    RowPipe* pipe;
    bool saveBeside;  // the save takes the pipe's rows on a thread of its own while the load runs
    SpilledRows* spilled;
    SaveSide* save;
    std::thread saver;
    std::int32_t rowsReceived;
    bool described;      // the save's format has the record the module gave, palette and all
    bool stoppedBySave;  // the save ended before the load, and the load was told to stop
    bool changed;        // a strip was not of the image fltInfo described
    bool saverRefused;   // the system gave no second thread, and the load was told to stop
    bool spillFailed;    // the temporary file took a row not whole
    // Levels scaled on their way to the save (null: kept): the save's palette, or each row of a
    // pixmap through a row of this load's own, since the strip is the module's.
    const LevelScale* scale = nullptr;
    std::vector<std::uint8_t> scaledRow = {};
    // A pixmap saved at a smaller depth (0: as loaded) goes to the save already converted, in the
    // ring's slot or, for the spilled rows, through a row of this load's own: a third of its
    // bytes or less between the threads, which is what a conversion of a large pixmap to gray
    // waits for most.
    std::int32_t narrowTo = 0;
    std::vector<std::uint8_t> narrowedRow = {};
};

// The save's format takes the record as the module gave it: by the first strip, or the end of a
// load of no rows, the module has given the bitmap its palette and row order.
void describeSave(LoadSide* load)
{
    if (load->described) return;
    load->save->format.record = load->record;
    if (load->scale != nullptr) scalePaletteLevels(&load->save->format.record, *load->scale);
    load->described = true;
}

// One row on to the save: into the ring, converted in its slot when the save takes a smaller
// depth, or into the spilled rows. False, with the reason in `load`, when it cannot go.
bool passRow(LoadSide* load, std::int32_t row, const std::uint8_t* rowBytes)
{
    if (load->pipe != nullptr) {
        if (load->narrowTo == 0) {
            if (putRow(load->pipe, row, rowBytes)) return true;
        } else if (std::uint8_t* slot = slotToFill(load->pipe, row)) {
            hostConvertRow(load->save->format, load->narrowTo, rowBytes, slot);
            publishRow(load->pipe, row);
            return true;
        }
        load->stoppedBySave = true;
        return false;
    }
    if (load->narrowTo != 0) {
        hostConvertRow(load->save->format, load->narrowTo, rowBytes, load->narrowedRow.data());
        rowBytes = load->narrowedRow.data();
    }
    if (putSpilledRow(load->spilled, row, rowBytes)) return true;
    load->spillFailed = true;
    return false;
}

// The strip callback. The save thread starts with the first strip.
std::int32_t handOnStrip(std::uintptr_t callbackContext, HostBitmap*, void* stripBuffer, std::int32_t,
                         std::int32_t firstRow, std::int32_t rowCount, std::uintptr_t)
{
    auto* load = reinterpret_cast<LoadSide*>(callbackContext);
    if (!stripFitsDescription(load->record.bitmap, *load->info, stripBuffer, rowCount)) {
        load->changed = true;
        return 0;
    }
    describeSave(load);
    if (load->saveBeside && !load->saver.joinable()) {
        try {
            load->saver = std::thread(saveFromPipe, load->save, load->pipe);
        } catch (...) {
            // No thread (a limit on threads or memory): the conversion goes on one thread.
            load->saverRefused = true;
            return 0;
        }
    }
    const auto* rows = static_cast<const std::uint8_t*>(stripBuffer);
    const std::int32_t bytesPerLine = load->save->format.bytesPerLine;
    for (std::int32_t i = 0; i < rowCount; ++i) {
        const std::int32_t row = firstRow + i;
        if (row < 0 || row >= load->record.bitmap.height) continue;
        const std::uint8_t* rowBytes = rows + static_cast<std::size_t>(i) * static_cast<std::size_t>(bytesPerLine);
        if (!load->scaledRow.empty()) {
            std::copy(rowBytes, rowBytes + load->scaledRow.size(), load->scaledRow.begin());
            scaleByteLevels(load->scaledRow.data(), load->scaledRow.size(), *load->scale);
            rowBytes = load->scaledRow.data();
        }
        if (!passRow(load, row, rowBytes)) return Failure;
        ++load->rowsReceived;
    }
    return 1;
}

// What the system refused the describe and the load so far, in their outcome.
void noteStreamFailures(const StreamCounts& counts, LoadOutcome* loaded)
{
    loaded->readFailed = counts.failedReads != 0;
    loaded->openLackedMemory = counts.failedOpens != 0 && counts.openLackedMemory;
}

// How the rows get from the load to the save.
enum class RowPath { pipeToThread, spilledOnOneThread };

// The conversion of a pinned IN: fltInfo and fltLoad read the same file. `target` is this
// conversion's, for the caller to give back should a step throw. Where the system gives no second
// thread, `refusedThread` says so and nothing is converted yet.
ConvertOutcome convertPinned(const FilterEntries& entries, const ConvertTask& task, PinnedInput* input,
                             SaveFolders* folders, const ConvertWay& way, RowPath path, OutputTarget* target,
                             bool* refusedThread)
{
    StreamCounts counts;
    RuntimeContext hostContext;
    initForwardingContext(&counts, &hostContext);
    const char* inName = input->loadName.c_str();
    LoadOutcome loaded{};
    loaded.infoResult = hostDescribeFile(entries, inName, &hostContext, &loaded.info);
    noteStreamFailures(counts, &loaded);
    if (loaded.infoResult != Success) {
        return ConvertOutcome{false, loadProblemLine(task.in, input->loadName, loaded), loadLackedMemory(loaded)};
    }

    FileStatus inStatus;
    const bool inKnown = pinnedInputStatus(*input, &inStatus);
    // A load certain to fail from IN's header and size is not run, nor its rows' room reserved;
    // OUT is still looked at first, as for a load that runs.
    const CertainLoad certain = certainLoadOf(input->loadName, loaded.info);
    if (certain.certain && !loadSucceeded(certain.outcome)) {
        const std::string outputProblem =
            prepareOutput(task.out, task.in, inKnown ? &inStatus : nullptr, folders, target);
        if (!outputProblem.empty()) return notSavedOutcome(task, outputProblem);
        abandonOutput(target);
        return ConvertOutcome{false, loadProblemLine(task.in, input->loadName, certain.outcome)};
    }

    const FileInfo& info = loaded.info;
    const std::int64_t stride = hostRowStride(info.width, info.bitsPerPixel);
    const bool bmp = namesBmpFile(task.out);
    const std::int32_t formatCode = bmp ? 0 : chooseFormatCode(task.to, task.out, task.ascii, info.formatCode);
    const std::int32_t saveBits = bmp ? 24 : bitsPerPixelForFormatCode(formatCode);
    // The depth the rows take between the load and the save, and their stride there.
    const std::int32_t narrowTo = info.bitsPerPixel == 24 && saveBits < 24 ? saveBits : 0;
    const std::int64_t passedStride = narrowTo != 0 ? hostRowStride(info.width, narrowTo) : stride;
    RowPipe pipe;
    SpilledRows spilled;
    // Short of memory for the ring, the rows still stream through two of them, with more waits.
    const bool pipeOpen = stride <= largestHostSize && path == RowPath::pipeToThread &&
                          (openRowPipe(&pipe, static_cast<std::int32_t>(passedStride), info.height, ringBytes) ||
                           openRowPipe(&pipe, static_cast<std::int32_t>(passedStride), info.height, 0));
    const bool spillOpen = stride <= largestHostSize && path == RowPath::spilledOnOneThread &&
                           openSpilledRows(&spilled, static_cast<std::int32_t>(passedStride));
    if (!pipeOpen && !spillOpen) {
        closeSpilledRows(&spilled);
        loaded.infoResult = Failure;
        return ConvertOutcome{false, loadProblemLine(task.in, input->loadName, loaded), true};
    }
    ProgressBar bar;
    startProgress(&bar, way.progress, "converting " + task.in);
    const std::string outputProblem = prepareOutput(task.out, task.in, inKnown ? &inStatus : nullptr, folders, target);
    if (!outputProblem.empty()) {
        closeSpilledRows(&spilled);
        return notSavedOutcome(task, outputProblem);
    }
    const std::int32_t rawMaximum = rawLevelsMaximum(info.formatCode, readFileHeaderMaximum(input->loadName));
    const LevelScale scale = levelScale(rawMaximum != 0 ? rawMaximum : 255);
    const bool scaled = rawMaximum != 0 && task.scaleLevels;
    const std::string levelsNote = rawMaximum != 0 && !scaled && rawLevelsShowDarker(info.formatCode, formatCode)
                                       ? rawLevelsLine(task.in, rawMaximum)
                                       : "";

    RowSource rows = pipeOpen ? RowSource{pipeRowAt, reinterpret_cast<std::uintptr_t>(&pipe)}
                              : spilledRowSource(&spilled);
    rows.convertedTo = narrowTo;
    SaveSide save{&entries, target, bmp, formatCode, saveBits, HostImage{}, rows, &bar, Failure, SaveWrites{false, 0}};
    save.format.bitsPerPixel = info.bitsPerPixel;
    save.format.bytesPerLine = static_cast<std::int32_t>(stride);
    // A ring that holds every row lets a batch save after the load, on the same thread.
    const bool saveBeside = pipeOpen && !(way.smallImages == SmallImages::saveAfterLoad && pipe.capacity >= info.height);
    LoadSide load{KernelBitmap{}, &info, pipeOpen ? &pipe : nullptr, saveBeside, &spilled, &save, std::thread(), 0,
                  false, false, false, false, false};
    load.record.bitmap.width = info.width;
    load.record.bitmap.height = info.height;
    load.record.bitmap.rowOrder = topRowFirst;
    if (scaled) {
        load.scale = &scale;
        // Only a pixmap's rows are scaled; a graymap's levels are its palette's.
        if (info.bitsPerPixel == 24) load.scaledRow.resize(static_cast<std::size_t>(stride));
    }
    load.narrowTo = narrowTo;
    if (narrowTo != 0 && !pipeOpen) load.narrowedRow.resize(static_cast<std::size_t>(passedStride));
    PageOptions pageOptions{};
    pageOptions.pageNumber = 1;
    LoadRequest request = hostLoadRequest(inName, &load.record.bitmap, handOnStrip,
                                          reinterpret_cast<std::uintptr_t>(&load), &hostContext, &pageOptions);
    loaded.loadResult = hostCallLoad(entries.loadEntry, &request);
    loaded.rowsReceived = load.rowsReceived;
    noteStreamFailures(counts, &loaded);
    if (pipeOpen) endWriting(&pipe);
    if (load.saver.joinable()) {
        load.saver.join();
    } else if (loaded.loadResult == Success) {
        // Every row is in the ring or the temporary file, or no strip came (an image of no rows)
        // and the save has nothing to wait for: it runs here.
        describeSave(&load);
        runSave(&save);
    }
    closeSpilledRows(&spilled);
    finishProgress(&bar);

    if (load.saverRefused) {
        abandonOutput(target);
        *refusedThread = true;
        return ConvertOutcome{false, ""};
    }
    if (load.spillFailed) {
        abandonOutput(target);
        return ConvertOutcome{false, "", true};
    }
    const bool loadFailed = loaded.loadResult != Success && !load.stoppedBySave;
    if (loadFailed) {
        abandonOutput(target);
        loaded.changedWhileRead =
            load.changed || (load.rowsReceived == 0 && describedOtherwise(entries, inName, &hostContext, info));
        return ConvertOutcome{false, loadProblemLine(task.in, input->loadName, loaded), loadLackedMemory(loaded)};
    }
    // Loaded: IN is let go before the save takes OUT's place, which may be IN's (Windows renames
    // no file over one held open).
    releaseInput(input);
    return withNote(endConversion(task, target, save.result, save.writes,
                                  bmp ? "BMP" : magicForFormatCode(formatCode), info.width, info.height,
                                  save.bitsPerPixel),
                    levelsNote);
}

}  // namespace

ConvertOutcome convertStreamed(const FilterEntries& entries, const ConvertTask& task, SaveFolders* folders,
                               const ConvertWay& way)
{
    PinnedInput input{"", "", -1, ""};
    OutputTarget target;
    ConvertOutcome outcome;
    try {
        const std::string inputProblem = pinInput(task.in, &input);
        if (!inputProblem.empty()) {
            releaseInput(&input);
            return ConvertOutcome{false, inputRefusalLine(task.in, inputProblem)};
        }
        bool refusedThread = false;
        outcome = convertPinned(entries, task, &input, folders, way, RowPath::pipeToThread, &target,
                                &refusedThread);
        if (refusedThread) {
            target = OutputTarget{};
            outcome = convertPinned(entries, task, &input, folders, way, RowPath::spilledOnOneThread,
                                    &target, &refusedThread);
            outcome.oneThread = true;
        }
    } catch (const std::exception&) {
        // std::bad_alloc, or a std::length_error for a size beyond what memory holds. Only
        // pnmhost's own steps throw (its names and lines), never while the save's thread runs or
        // inside the module's calls.
        abandonOutput(&target);
        outcome = ConvertOutcome{false, "", true};
    }
    releaseInput(&input);
    return outcome;
}
