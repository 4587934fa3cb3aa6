#include "tools/pnmhost/lines/refusal_text.h"

#include <fstream>

#include "abi/filter_codes.h"
#include "pnm/separators.h"
#include "pnm/variant_table.h"
#include "toolkit/host/result_names.h"
#include "tools/pnmhost/system/file_name.h"
#include "tools/pnmhost/header/header_maximum.h"

namespace {

bool maximumBeyondTwoBytes(const std::string& file)
{
    const std::optional<std::int64_t> maximum = readFileHeaderMaximum(file);
    return maximum && *maximum > pnmLargestMaxValue;
}

// "P7" and a separator: a PAM file, which the module does not read (nor does it read XV's
// thumbnails, "P7 332", which start the same way).
bool isPamFile(const std::string& file)
{
    std::ifstream in(pathOfName(file), std::ios::binary);
    char start[3] = {};
    in.read(start, sizeof start);
    return in.gcount() == 3 && start[0] == 'P' && start[1] == '7' &&
           pnmIsSeparator(static_cast<unsigned char>(start[2]));
}

}  // namespace

const char* headerRefusalMeaning(const std::string& file, std::int32_t result)
{
    // Spelled out, so that the text stays a literal that nothing has to make (or fail to).
    static_assert(pnmLargestMaxValue == 65535, "the refusal names the largest maximum");
    if (result == BadHeaderValue && maximumBeyondTwoBytes(file)) return "maximum sample value above 65535";
    if (result == BadHeaderValue && headerHoldsOtherByte(file)) return "header holds something other than numbers";
    if (result == BadFormat && isPamFile(file)) return "PAM (P7) files are not supported";
    return resultMeaning(result);
}

std::string refusalLine(const std::string& file, const std::string& what, std::int32_t result,
                        const char* meaning)
{
    if (result == Failure) return outOfMemoryLine(file, what == "refused" ? "not read" : what);
    char numberText[24];
    return file + ": " + what + ": " + resultNameText(result, numberText) + " (" + meaning + ")";
}

std::string outOfMemoryLine(const std::string& file, const std::string& what)
{
    return file + ": " + what + ": out of memory";
}
