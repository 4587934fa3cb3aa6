#include "tools/pnmhost/engine/convert_file.h"

#include <exception>

#include "abi/filter_codes.h"
#include "toolkit/host/host_image.h"
#include "toolkit/host/result_names.h"
#include "toolkit/host/watched_load.h"
#include "toolkit/host/watched_save.h"
#include "tools/pnmhost/engine/bmp_file.h"
#include "tools/pnmhost/engine/certain_load.h"
#include "tools/pnmhost/header/header_maximum.h"
#include "tools/pnmhost/engine/load_problem.h"
#include "tools/pnmhost/lines/depth_text.h"
#include "tools/pnmhost/lines/progress_bar.h"
#include "tools/pnmhost/lines/refusal_text.h"
#include "tools/pnmhost/files/pinned_input.h"
#include "tools/pnmhost/engine/raw_levels.h"
#include "tools/pnmhost/engine/save_streams.h"
#include "tools/pnmhost/engine/save_variant.h"
#include "tools/pnmhost/system/system_files.h"

namespace {

ConvertOutcome savedOutcome(const ConvertTask& task, const char* variant, std::int32_t width,
                            std::int32_t height, std::int32_t bitsPerPixel)
{
    return ConvertOutcome{true, task.in + ": saved as " + task.out + " (" + variant + ", " +
                                    std::to_string(width) + " x " + std::to_string(height) + ", " +
                                    depthText(bitsPerPixel) + ")"};
}

}  // namespace

ConvertOutcome withNote(ConvertOutcome outcome, const std::string& note)
{
    if (outcome.saved) outcome.note = note;
    return outcome;
}

ConvertOutcome notSavedOutcome(const ConvertTask& task, const std::string& reason)
{
    return ConvertOutcome{false, task.out + ": not saved: " + reason};
}

std::string lackedMemoryLine(const ConvertTask& task)
{
    return outOfMemoryLine(task.in, "not converted");
}

std::int32_t refusedWrites(const StreamCounts& counts)
{
    return counts.failedWrites + counts.failedCloses;
}

SaveWrites saveWritesSince(const StreamCounts& counts, std::int32_t failedBefore, std::int32_t failedOpensBefore)
{
    const bool refused = refusedWrites(counts) != failedBefore;
    const bool openLackedMemory = counts.failedOpens != failedOpensBefore && counts.openLackedMemory;
    return SaveWrites{refused, refused ? counts.writeError : 0, openLackedMemory};
}

ConvertOutcome endConversion(const ConvertTask& task, OutputTarget* target, std::int32_t result,
                             const SaveWrites& writes, const char* variant, std::int32_t width,
                             std::int32_t height, std::int32_t bitsPerPixel)
{
    // The last of the file goes to the disk at the close: a full disk refuses it there, after
    // the module's Success.
    if (writes.refused) result = WriteFailed;
    if (result != Success) {
        const int error = writes.error != 0 ? writeErrorAt(target->savePath, writes.error) : 0;
        abandonOutput(target);
        if (result == Failure || (result == OpenFailed && writes.openLackedMemory)) {
            return ConvertOutcome{false, outOfMemoryLine(task.out, "not saved"), true};
        }
        const std::string meaning = error != 0 ? systemReasonFor(error) : resultMeaning(result);
        return ConvertOutcome{false, refusalLine(task.out, "not saved", result, meaning.c_str())};
    }
    const std::string problem = commitOutput(target);
    if (!problem.empty()) return notSavedOutcome(task, problem);
    return savedOutcome(task, variant, width, height, bitsPerPixel);
}

ConvertOutcome convertPinnedFile(const FilterEntries& entries, const ConvertTask& task, PinnedInput* input,
                                 RuntimeContext* hostContext, const StreamCounts* counts, bool progress,
                                 HostImage* bitmap, SaveFolders* folders)
{
    OutputTarget target;
    // Whatever pnmhost's own work finds no memory for gives back what it holds: the target's
    // file, then IN.
    try {
        HostImage& image = *bitmap;
        ProgressBar bar;
        startProgress(&bar, progress, "loading " + task.in);
        const std::int32_t failedReadsBefore = counts->failedReads;
        const std::int32_t failedOpensBefore = counts->failedOpens;
        // A load certain to fail from IN's header and size is not run: it would reserve the whole
        // image first. One certain to succeed still runs, for the palette it gives the image.
        const CertainLoad certain = certainLoad(entries, input->loadName, hostContext);
        LoadOutcome loaded = certain.certain && !loadSucceeded(certain.outcome)
                                 ? certain.outcome
                                 : hostLoadWatched(entries, input->loadName.c_str(), hostContext, &image,
                                                   progressWatcher(&bar, "rows"));
        loaded.readFailed = counts->failedReads != failedReadsBefore;
        loaded.openLackedMemory = counts->failedOpens != failedOpensBefore && counts->openLackedMemory;
        finishProgress(&bar);
        const bool load = loadSucceeded(loaded);
        const bool lackedMemory = !load && loadLackedMemory(loaded);
        const std::string loadProblem = load ? "" : loadProblemLine(task.in, input->loadName, loaded);
        const std::int32_t rawMaximum =
            load ? rawLevelsMaximum(loaded.info.formatCode, readFileHeaderMaximum(input->loadName)) : 0;
        FileStatus inStatus;
        const bool inKnown = pinnedInputStatus(*input, &inStatus);
        releaseInput(input);
        if (!load) return ConvertOutcome{false, loadProblem, lackedMemory};

        const std::string outputProblem =
            prepareOutput(task.out, task.in, inKnown ? &inStatus : nullptr, folders, &target);
        if (!outputProblem.empty()) return notSavedOutcome(task, outputProblem);
        const std::int32_t formatCode =
            namesBmpFile(task.out) ? 0 : chooseFormatCode(task.to, task.out, task.ascii, loaded.info.formatCode);
        std::string levelsNote;
        if (rawMaximum != 0 && task.scaleLevels) {
            scaleImageLevels(&image, rawMaximum);
        } else if (rawMaximum != 0 && rawLevelsShowDarker(loaded.info.formatCode, formatCode)) {
            levelsNote = rawLevelsLine(task.in, rawMaximum);
        }
        if (namesBmpFile(task.out)) {
            int writeError = 0;
            const std::int32_t result = writeBmpFile(target.savePath, &image, &writeError);
            return withNote(endConversion(task, &target, result, SaveWrites{result == WriteFailed, writeError},
                                          "BMP", image.record.bitmap.width, image.record.bitmap.height, 24),
                            levelsNote);
        }
        const std::int32_t bitsPerPixel = bitsPerPixelForFormatCode(formatCode);
        startProgress(&bar, progress, "saving " + task.out);
        const std::int32_t failedBefore = refusedWrites(*counts);
        const std::int32_t saveOpensBefore = counts->failedOpens;
        SaveStreams saveStreams;
        initSaveStreams(*hostContext, target, &saveStreams);
        const std::int32_t result = hostSaveWatched(entries, target.savePath.c_str(), formatCode, bitsPerPixel,
                                                    &saveStreams.context, &image, progressWatcher(&bar, "rows"));
        finishProgress(&bar);
        return withNote(endConversion(task, &target, result, saveWritesSince(*counts, failedBefore, saveOpensBefore),
                                      magicForFormatCode(formatCode), image.record.bitmap.width,
                                      image.record.bitmap.height, bitsPerPixel),
                        levelsNote);
    } catch (const std::exception&) {
        // std::bad_alloc, or a std::length_error for a size beyond what memory holds.
        abandonOutput(&target);
        releaseInput(input);
        return ConvertOutcome{false, std::string(), true};
    }
}

ConvertOutcome convertFile(const FilterEntries& entries, const ConvertTask& task,
                           RuntimeContext* hostContext, const StreamCounts* counts, bool progress,
                           HostImage* bitmap, SaveFolders* folders)
{
    PinnedInput input{"", "", -1, ""};
    try {
        const std::string inputProblem = pinInput(task.in, &input);
        if (!inputProblem.empty()) {
            releaseInput(&input);
            return ConvertOutcome{false, inputRefusalLine(task.in, inputProblem)};
        }
    } catch (const std::exception&) {
        releaseInput(&input);
        return ConvertOutcome{false, std::string(), true};
    }
    return convertPinnedFile(entries, task, &input, hostContext, counts, progress, bitmap, folders);
}
