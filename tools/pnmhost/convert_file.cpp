#include "tools/pnmhost/convert_file.h"

#include "filter/protocol.h"
#include "toolkit/host/host_image.h"
#include "toolkit/host/watched_load.h"
#include "toolkit/host/watched_save.h"
#include "tools/pnmhost/bmp_file.h"
#include "tools/pnmhost/format_magic.h"
#include "tools/pnmhost/load_problem.h"
#include "tools/pnmhost/progress_bar.h"
#include "tools/pnmhost/refusal_text.h"
#include "tools/pnmhost/replace_file.h"
#include "tools/pnmhost/save_variant.h"

namespace {

ConvertOutcome savedOutcome(const ConvertTask& task, const char* variant, std::int32_t width,
                            std::int32_t height, std::int32_t bitsPerPixel)
{
    return ConvertOutcome{true, task.in + ": saved as " + task.out + " (" + variant + ", " +
                                    std::to_string(width) + " x " + std::to_string(height) + ", " +
                                    std::to_string(bitsPerPixel) + " bits per pixel)"};
}

}  // namespace

ConvertOutcome notSavedOutcome(const ConvertTask& task, std::int32_t result, const std::string& temporary)
{
    return ConvertOutcome{false, refusalLine(task.out, "not saved", result, plainMeaning(result)) +
                                     " writing " + temporary};
}

ConvertOutcome replaceOutWithSaved(const ConvertTask& task, const std::string& temporary,
                                   const char* variant, std::int32_t width, std::int32_t height,
                                   std::int32_t bitsPerPixel)
{
    if (!replaceFile(temporary, task.out)) {
        removeFile(temporary);
        return ConvertOutcome{false, task.out + ": not saved: cannot rename " + temporary +
                                         " over it (the new file was removed)"};
    }
    return savedOutcome(task, variant, width, height, bitsPerPixel);
}

ConvertOutcome convertFile(const FilterEntries& entries, const ConvertTask& task,
                           RuntimeContext* hostContext, const StreamCounts* counts, bool progress,
                           HostImage* bitmap)
{
    HostImage& image = *bitmap;
    ProgressBar bar;
    startProgress(&bar, progress, "loading " + task.in);
    const LoadOutcome loaded = hostLoadWatched(entries, task.in.c_str(), hostContext, &image,
                                               progressWatcher(&bar, "rows"));
    finishProgress(&bar);
    if (!loadSucceeded(loaded)) return ConvertOutcome{false, loadProblemLine(task.in, loaded)};

    const std::string temporary = temporaryNameFor(task.out);
    std::string variant = "BMP";
    std::int32_t bitsPerPixel = 24;
    if (namesBmpFile(task.out)) {
        if (!writeBmpFile(temporary, &image)) {
            removeFile(temporary);
            return notSavedOutcome(task, WriteFailed, temporary);
        }
    } else {
        const std::int32_t formatCode =
            chooseFormatCode(task.to, task.out, task.ascii, loaded.info.formatCode);
        bitsPerPixel = bitsPerPixelForFormatCode(formatCode);
        variant = magicForFormatCode(formatCode);
        const std::int32_t writingOpensBefore = counts->writingOpens;
        startProgress(&bar, progress, "saving " + task.out);
        const std::int32_t result =
            hostSaveWatched(entries, temporary.c_str(), formatCode, bitsPerPixel, hostContext,
                            &image, progressWatcher(&bar, "rows"));
        finishProgress(&bar);
        if (result != Success) {
            // Only what this save created goes: a directory or a file in the way was there before.
            if (counts->writingOpens != writingOpensBefore) removeFile(temporary);
            return notSavedOutcome(task, result, temporary);
        }
    }
    return replaceOutWithSaved(task, temporary, variant.c_str(), image.record.bitmap.width,
                               image.record.bitmap.height, bitsPerPixel);
}
