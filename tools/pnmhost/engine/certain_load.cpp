#include "tools/pnmhost/engine/certain_load.h"

#include "abi/filter_codes.h"
#include "toolkit/host/host_describe.h"
#include "tools/pnmhost/header/header_scan.h"
#include "tools/pnmhost/system/system_files.h"

namespace {

// The fewest bytes of the file that one row can take. A binary row has its size exactly. A
// plain sample is a digit and the separator that completes it (a comment in its place is two
// bytes at least, "#" and its line feed), the last one too; a plain bitmap's pixel is one byte,
// "0" or "1", with nothing needed between.
std::int64_t leastRowBytes(const PnmVariant& variant, std::int32_t width, std::int32_t maximum)
{
    const std::int64_t codecRow = pnmCodecRowBytes(variant, width, maximum);
    return variant.isAscii && variant.hasMaxValue ? 2 * codecRow : codecRow;
}

// The rows a load of this header delivers when the file's size settles it, else -1; with
// `completes` whether that is every row.
std::int64_t certainRows(const HeaderScan& header, std::int64_t fileSize, bool* completes)
{
    const PnmVariant& variant = *header.variant;
    const std::int64_t width = header.fields.values[0];
    const std::int64_t height = header.fields.values[1];
    *completes = true;
    // The module reads no byte for a row of no pixels.
    if (width == 0 || height == 0) return height;
    *completes = false;
    const std::int64_t rowBytes = leastRowBytes(variant, static_cast<std::int32_t>(width),
                                                static_cast<std::int32_t>(header.fields.values[2]));
    const std::int64_t rasterBytes = fileSize - header.length;
    if (!variant.isAscii) {
        // Binary rows hold any bytes: the rows there are all arrive, and the first one short ends
        // the load. A raster that is there whole is the pass's to read.
        const std::int64_t rowsThere = rasterBytes / rowBytes;
        return rowsThere < height ? rowsThere : -1;
    }
    // Where a plain raster stops depends on its text once a row can fit: only a raster too
    // short for even its first row is settled.
    return rasterBytes < rowBytes ? 0 : -1;
}

bool sizeOf(const std::string& readPath, std::int64_t* size)
{
    FileStatus status;
    if (!fileStatus(readPath, false, &status) || status.kind != FileKind::regular) return false;
    *size = status.size;
    return true;
}

CertainLoad uncertain()
{
    return CertainLoad{false, LoadOutcome{}, 0};
}

}  // namespace

CertainLoad certainLoadOf(const std::string& readPath, const FileInfo& info)
{
    const HeaderScan header = scanFileHeader(readPath);
    std::int64_t size = 0;
    // The module's description and pnmhost's reading of the header must be of one image.
    if (header.verdict != HeaderVerdict::complete || header.variant->formatCode != info.formatCode ||
        header.fields.values[0] != info.width || header.fields.values[1] != info.height ||
        !sizeOf(readPath, &size)) {
        return uncertain();
    }
    bool completes = false;
    const std::int64_t rows = certainRows(header, size, &completes);
    if (rows < 0) return uncertain();
    LoadOutcome outcome{};
    outcome.infoResult = Success;
    outcome.loadResult = completes ? Success : BadFormat;
    outcome.info = info;
    outcome.rowsReceived = static_cast<std::int32_t>(rows);
    return CertainLoad{true, outcome, header.length};
}

CertainLoad certainLoad(const FilterEntries& entries, const std::string& readPath, RuntimeContext* hostContext)
{
    const HeaderScan header = scanFileHeader(readPath);
    std::int64_t size = 0;
    bool completes = false;
    if (header.verdict != HeaderVerdict::complete || !sizeOf(readPath, &size) ||
        certainRows(header, size, &completes) < 0) {
        return uncertain();
    }
    LoadOutcome described{};
    described.infoResult = hostDescribeFile(entries, readPath.c_str(), hostContext, &described.info);
    // The pass would end here too, with the description's refusal.
    if (described.infoResult != Success) return CertainLoad{true, described, 0};
    return certainLoadOf(readPath, described.info);
}
