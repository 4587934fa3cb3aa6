#include "tools/pnmhost/load_problem.h"

#include "filter/protocol.h"
#include "tools/pnmhost/plain_raster.h"
#include "tools/pnmhost/refusal_text.h"

namespace {

bool isPlainSampleVariant(std::int32_t formatCode)
{
    return formatCode == AsciiGraymap || formatCode == AsciiPixmap;
}

std::string rowText(const char* what, const LoadOutcome& outcome)
{
    return std::string(what) + " row " + std::to_string(outcome.rowsReceived) + " of " +
           std::to_string(outcome.info.height);
}

}  // namespace

std::string loadProblemLine(const std::string& file, const LoadOutcome& outcome)
{
    if (outcome.infoResult == OpenFailed && outcome.loadResult == 0) {
        return refusalLine(file, "cannot open", OpenFailed, plainMeaning(OpenFailed));
    }
    if (outcome.infoResult != Success) {
        return refusalLine(file, "refused", outcome.infoResult,
                           headerRefusalMeaning(file, outcome.infoResult));
    }
    // The header was read once already, so a BadFormat now comes from a row. Binary rows and
    // plain bitmap rows fail only when the file runs out; a plain number row also fails on a
    // byte that is no digit.
    const bool rowFailed =
        outcome.loadResult == BadFormat && outcome.rowsReceived < outcome.info.height;
    if (rowFailed && isPlainSampleVariant(outcome.info.formatCode) &&
        plainRasterHoldsOnlyNumbers(file) == false) {
        return refusalLine(file, rowText("bad sample at", outcome), BadFormat,
                           "a row holds something other than decimal samples");
    }
    if (rowFailed) {
        return refusalLine(file, rowText("truncated at", outcome), BadFormat, "file ends inside a row");
    }
    return refusalLine(file, "not loaded", outcome.loadResult, plainMeaning(outcome.loadResult));
}
