/*
 * Settles the end of a save: the stream counts are reduced to what the system refused, and that,
 * together with the module's answer, decides whether the target is committed or abandoned. The
 * result goes back as a ConvertOutcome whose line is ready to print; nothing is printed here. A
 * task's target goes through endConversion once, after the save's streams are closed, since a
 * refusal at the close counts too.
 */
#include "tools/pnmhost/engine/convert_file.h"

#include "abi/filter_codes.h"
#include "toolkit/host/result_names.h"
#include "tools/pnmhost/lines/depth_text.h"
#include "tools/pnmhost/lines/refusal_text.h"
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

SaveWrites saveWritesOf(const StreamCounts& counts)
{
    // A refused write, or a close whose last flush was refused.
    const bool refused = counts.failedWrites + counts.failedCloses != 0;
    // The memory flag counts only beside a failed open; alone it says nothing about this save.
    const bool openLackedMemory = counts.failedOpens != 0 && counts.openLackedMemory;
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
        // Asked before abandonOutput, while the save file that savePath names has not yet been
        // removed.
        const int error = writes.error != 0 ? writeErrorAt(target->savePath, writes.error) : 0;
        abandonOutput(target);
        // A refused write has already become WriteFailed above, so it is never reported as lack of
        // memory, even when the module answered Failure.
        if (result == Failure || (result == OpenFailed && writes.openLackedMemory)) {
            return ConvertOutcome{false, outOfMemoryLine(task.out, "not saved"), true};
        }
        // Without an errno the line falls back on the general meaning of the result code.
        const std::string meaning = error != 0 ? systemReasonFor(error) : resultMeaning(result);
        return ConvertOutcome{false, refusalLine(task.out, "not saved", result, meaning.c_str())};
    }
    // The module's Success is not enough: OUT counts as saved only when the commit returns no
    // problem text.
    const std::string problem = commitOutput(target);
    if (!problem.empty()) return notSavedOutcome(task, problem);
    return savedOutcome(task, variant, width, height, bitsPerPixel);
}
