/*
 * Turns a LoadOutcome into the one line that explains it. The tests in loadProblemLine run from
 * the most general cause to the most particular, and each relies on those before it having
 * returned: memory, then the open and the header, then a changed or unreadable file, then the
 * rows. Where the codes alone cannot tell two causes apart, the file is read a second time through
 * readPath. skippedBytesLine serves loads whose header was accepted, and gives a notice instead of
 * a refusal.
 */
#include "tools/pnmhost/engine/load_problem.h"

#include "abi/filter_codes.h"
#include "pnm/variant_table.h"
#include "toolkit/host/result_names.h"
#include "tools/pnmhost/header/plain_raster.h"
#include "tools/pnmhost/lines/refusal_text.h"

namespace {

bool isPlainVariant(std::int32_t formatCode)
{
    const PnmVariant* variant = pnmVariantByFormatCode(formatCode);
    return variant != nullptr && variant->isAscii;
}

std::string rowText(const char* what, const LoadOutcome& outcome)
{
    return std::string(what) + " row " + std::to_string(outcome.rowsReceived) + " of " +
           std::to_string(outcome.info.height);
}

}  // namespace

bool loadLackedMemory(const LoadOutcome& outcome)
{
    // Either the description or the load may have been the one whose open failed, so both answers
    // are looked at.
    const bool openFailed = outcome.infoResult == OpenFailed || outcome.loadResult == OpenFailed;
    return outcome.infoResult == Failure || outcome.loadResult == Failure ||
           (openFailed && outcome.openLackedMemory);
}

std::string loadProblemLine(const std::string& file, const std::string& readPath, const LoadOutcome& outcome)
{
    // Comes first so that an OpenFailed or other refusal below is known not to stem from memory.
    if (loadLackedMemory(outcome)) return outOfMemoryLine(file, "not loaded");
    if (outcome.infoResult == OpenFailed && outcome.loadResult == 0) {
        return refusalLine(file, "cannot open", OpenFailed, resultMeaning(OpenFailed));
    }
    if (outcome.infoResult != Success && outcome.readFailed) {
        return refusalLine(file, "read error", outcome.infoResult, "the system could not read the file");
    }
    if (outcome.infoResult != Success) {
        return refusalLine(file, "refused", outcome.infoResult,
                           headerRefusalMeaning(readPath, outcome.infoResult));
    }
    // Tested before the rows: a file that shrank during the load would otherwise be reported as
    // truncated.
    if (outcome.changedWhileRead) return file + ": refused: " + file + " changed while it was read";
    if (outcome.readFailed) {
        return refusalLine(file, rowText("read error at", outcome), outcome.loadResult,
                           "the system could not read the file");
    }
    // The header was read once already, so a BadFormat now comes from a row. Binary rows fail
    // only when the file runs out; a plain number row also fails on a byte that is no sample,
    // where it stops. A bitmap row passes over such a byte, so it fails only when the file runs
    // out of pixels.
    const bool rowFailed =
        outcome.loadResult == BadFormat && outcome.rowsReceived < outcome.info.height;
    // Only a definite false from the second look blames a sample; any other answer falls through
    // to the truncated line.
    if (rowFailed && isPlainVariant(outcome.info.formatCode) && outcome.info.formatCode != AsciiBitmap &&
        plainRasterHoldsOnlyNumbers(readPath) == false) {
        return refusalLine(file, rowText("bad sample at", outcome), BadFormat,
                           "a row holds something other than decimal samples");
    }
    if (rowFailed) {
        return refusalLine(file, rowText("truncated at", outcome), BadFormat, "file ends inside a row");
    }
    // What is left is a code other than BadFormat, or a BadFormat although every row arrived, so
    // no row can be named.
    return refusalLine(file, "not loaded", outcome.loadResult, resultMeaning(outcome.loadResult));
}

std::string skippedBytesLine(const std::string& file, const std::string& readPath, const LoadOutcome& outcome,
                             std::int64_t endOfRead)
{
    if (outcome.infoResult != Success || outcome.info.formatCode != AsciiBitmap) return "";
    // When no count can be had it is taken as 0, and the notice is left out.
    const std::int64_t skipped = plainBitmapBytesSkipped(readPath, endOfRead).value_or(0);
    if (skipped == 0) return "";
    return file + ": " + std::to_string(skipped) +
           (skipped == 1 ? " byte that is no pixel was skipped" : " bytes that are no pixels were skipped");
}
