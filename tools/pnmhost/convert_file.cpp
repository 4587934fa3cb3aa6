/*
 * Converts one file by loading the whole image into memory and saving it from there, and holds the
 * endings that other ways of converting share. convertFile pins the input, loads it, releases it
 * and only then prepares the output, so an input that cannot be loaded leaves OUT untouched. Once
 * prepareOutput has succeeded, both the BMP and the PNM path finish in endConversion, which either
 * commits the target or abandons it.
 */
#include "tools/pnmhost/convert_file.h"

#include "abi/filter_codes.h"
#include "toolkit/host/host_image.h"
#include "toolkit/host/result_names.h"
#include "toolkit/host/watched_load.h"
#include "toolkit/host/watched_save.h"
#include "tools/pnmhost/bmp_file.h"
#include "tools/pnmhost/load_problem.h"
#include "tools/pnmhost/depth_text.h"
#include "tools/pnmhost/progress_bar.h"
#include "tools/pnmhost/refusal_text.h"
#include "tools/pnmhost/pinned_input.h"
#include "tools/pnmhost/save_streams.h"
#include "tools/pnmhost/save_variant.h"

namespace {

ConvertOutcome savedOutcome(const ConvertTask& task, const char* variant, std::int32_t width,
                            std::int32_t height, std::int32_t bitsPerPixel)
{
    return ConvertOutcome{true, task.in + ": saved as " + task.out + " (" + variant + ", " +
                                    std::to_string(width) + " x " + std::to_string(height) + ", " +
                                    depthText(bitsPerPixel) + ")"};
}

}  // namespace

ConvertOutcome notSavedOutcome(const ConvertTask& task, const std::string& reason)
{
    return ConvertOutcome{false, task.out + ": not saved: " + reason};
}

ConvertOutcome endConversion(const ConvertTask& task, OutputTarget* target, std::int32_t result,
                             const char* variant, std::int32_t width, std::int32_t height,
                             std::int32_t bitsPerPixel)
{
    if (result != Success) {
        abandonOutput(target);
        return ConvertOutcome{false, refusalLine(task.out, "not saved", result, resultMeaning(result))};
    }
    // A good save is not yet a success: putting the file in OUT's place can still fail, and then
    // that reason is reported instead of the saved line.
    const std::string problem = commitOutput(target);
    if (!problem.empty()) return notSavedOutcome(task, problem);
    return savedOutcome(task, variant, width, height, bitsPerPixel);
}

ConvertOutcome convertFile(const FilterEntries& entries, const ConvertTask& task,
                           RuntimeContext* hostContext, const StreamCounts* counts, bool progress,
                           HostImage* bitmap, SaveFolders* folders)
{
    PinnedInput input;
    // The module is given input.loadName, which can be a private copy, while the messages keep the
    // name in the task.
    const std::string inputProblem = pinInput(task.in, &input);
    if (!inputProblem.empty()) {
        releaseInput(&input);
        return ConvertOutcome{false, inputRefusalLine(task.in, inputProblem)};
    }
    HostImage& image = *bitmap;
    ProgressBar bar;
    startProgress(&bar, progress, "loading " + task.in);
    // The counts may already hold failures from this thread's earlier files, so only a change
    // matters: 2 before and 3 after means that a read failed during this load.
    const std::int32_t failedReadsBefore = counts->failedReads;
    LoadOutcome loaded = hostLoadWatched(entries, input.loadName.c_str(), hostContext, &image,
                                         progressWatcher(&bar, "rows"));
    loaded.readFailed = counts->failedReads != failedReadsBefore;
    finishProgress(&bar);
    const bool load = loadSucceeded(loaded);
    const std::string loadProblem = load ? "" : loadProblemLine(task.in, input.loadName, loaded);
    // Released only once the problem line is built, since that still uses the pinned input's name,
    // and ahead of the return so that both ways out release it.
    releaseInput(&input);
    if (!load) return ConvertOutcome{false, loadProblem};

    OutputTarget target;
    const std::string outputProblem = prepareOutput(task.out, folders, &target);
    if (!outputProblem.empty()) return notSavedOutcome(task, outputProblem);
    if (namesBmpFile(task.out)) {
        // The module has no part in a BMP, so the writer's yes or no is turned into one of the
        // module's result codes, which endConversion expects.
        const std::int32_t result = writeBmpFile(target.savePath, &image) ? Success : WriteFailed;
        return endConversion(task, &target, result, "BMP", image.record.bitmap.width,
                             image.record.bitmap.height, 24);
    }
    const std::int32_t formatCode = chooseFormatCode(task.to, task.out, task.ascii, loaded.info.formatCode);
    // The depth follows the variant written, not the one read: a colour image saved as P5 is asked
    // for at 8 bits per pixel.
    const std::int32_t bitsPerPixel = bitsPerPixelForFormatCode(formatCode);
    startProgress(&bar, progress, "saving " + task.out);
    const std::int32_t failedClosesBefore = counts->failedCloses;
    SaveStreams saveStreams;
    initSaveStreams(*hostContext, target, &saveStreams);
    std::int32_t result = hostSaveWatched(entries, target.savePath.c_str(), formatCode, bitsPerPixel,
                                          &saveStreams.context, &image, progressWatcher(&bar, "rows"));
    // The last of the file went to the disk at the close: a full disk refuses it there.
    if (result == Success && counts->failedCloses != failedClosesBefore) result = WriteFailed;
    finishProgress(&bar);
    return endConversion(task, &target, result, magicForFormatCode(formatCode), image.record.bitmap.width,
                         image.record.bitmap.height, bitsPerPixel);
}
