#include "tools/pnmhost/info_command.h"

#include "filter/host_records.h"
#include "filter/protocol.h"
#include "runtime/kernel.h"
#include "toolkit/host/result_names.h"
#include "tools/pnmhost/format_magic.h"
#include "tools/pnmhost/header_maximum.h"

namespace {

constexpr std::int32_t openReadOnly = 0;
constexpr std::int32_t readPermission = 0x100;

void printDescription(const std::string& name, const FileInfo& info, std::ostream& out)
{
    const char* magic = magicForFormatCode(info.formatCode);
    out << name << ": " << (magic != nullptr ? magic : "unknown") << " format " << info.formatCode
        << ", " << info.width << " x " << info.height << ", " << info.bitsPerPixel
        << " bits per pixel, image size " << info.imageSize << '\n';
}

// The module gives one result for every out-of-range header value; a maximum that only two-byte
// samples can hold is worth naming, since the file itself is a proper PNM file.
bool hasTwoByteSamples(const std::string& name)
{
    const std::optional<std::int64_t> maximum = readFileHeaderMaximum(name);
    return maximum && *maximum > 255 && *maximum <= 65535;
}

void printRefusal(const std::string& name, std::int32_t result, std::ostream& out)
{
    char numberText[24];
    const char* meaning = resultMeaning(result);
    if (result == BadHeaderValue && hasTwoByteSamples(name)) {
        meaning = "16-bit samples are not supported";
    }
    out << name << ": refused: " << resultNameText(result, numberText) << " (" << meaning << ")\n";
}

}  // namespace

ExitStatus runInfoCommand(const FilterEntries& entries, const std::vector<std::string>& files,
                          std::ostream& out)
{
    ExitStatus status = ExitAllDone;
    for (const std::string& name : files) {
        const std::int32_t handle = kernelOpen(name.c_str(), openReadOnly, readPermission, 0);
        if (handle == -1) {
            out << name << ": cannot open\n";
            status = ExitRefused;
            continue;
        }
        FileInfo info{};
        PageOptions pageOptions{};
        InfoRequest request{};
        request.fileHandle = handle;
        request.fileInfo = &info;
        request.pageOptions = &pageOptions;
        // No context of our own: the module reads through the kernel's default streams, which
        // gave us the handle.
        request.hostContext = nullptr;
        const std::int32_t result = entries.infoEntry(&request);
        kernelClose(handle, 0);
        if (result == Success) {
            printDescription(name, info, out);
        } else {
            printRefusal(name, result, out);
            status = ExitRefused;
        }
    }
    out.flush();
    return status;
}
