/*
 * Describes each named file on one line, as text or JSON, from what the module reports about an
 * open handle. The arguments are parsed first, and the module is brought in only when they hold
 * up. Each file then goes through open, describe and close, and ends as a description on `out` or
 * a refusal on `err`. One refused file does not stop the others, but it decides the exit status.
 * The maximum sample value comes from a second reading of the file by name.
 */
#include "tools/pnmhost/info_command.h"

#include <iostream>
#include <optional>

#include "filter/host_records.h"
#include "filter/protocol.h"
#include "runtime/kernel.h"
#include "toolkit/host/host_describe.h"
#include "toolkit/host/result_names.h"
#include "tools/pnmhost/format_magic.h"
#include "tools/pnmhost/header_maximum.h"
#include "tools/pnmhost/json_text.h"
#include "tools/pnmhost/module_session.h"
#include "tools/pnmhost/refusal_text.h"
#include "tools/pnmhost/usage_text.h"

namespace {

constexpr std::int32_t openReadOnly = 0;
constexpr std::int32_t readPermission = 0x100;

const char* magicText(std::int32_t formatCode)
{
    const char* magic = magicForFormatCode(formatCode);
    // Streaming a null `const char*` is undefined, so a code without a magic gets a word instead.
    return magic != nullptr ? magic : "unknown";
}

// The maximum of a file whose samples the module reduces to 8 bits; nothing for any other.
std::optional<std::int64_t> wideMaximum(const std::string& name, const FileInfo& info)
{
    // A bitmap's header states no maximum, so the file is not opened again for it.
    if (info.bitsPerPixel == 1) return std::nullopt;
    const std::optional<std::int64_t> maximum = readFileHeaderMaximum(name);
    // A maximum of 255 already fits 8 bits and goes unmentioned; 65535 is reported.
    if (!maximum || *maximum <= 255) return std::nullopt;
    return maximum;
}

void printDescription(const std::string& name, const FileInfo& info, bool json, std::ostream& out)
{
    const std::optional<std::int64_t> maximum = wideMaximum(name, info);
    if (json) {
        out << "{\"file\":" << jsonString(name) << ",\"magic\":\"" << magicText(info.formatCode)
            << "\",\"formatCode\":" << info.formatCode << ",\"width\":" << info.width
            << ",\"height\":" << info.height << ",\"bitsPerPixel\":" << info.bitsPerPixel
            << ",\"imageSize\":" << info.imageSize;
        // The key is left out, not written as null, when there is nothing to report.
        if (maximum) out << ",\"maximum\":" << *maximum;
        out << "}\n";
        return;
    }
    out << name << ": " << magicText(info.formatCode) << " format " << info.formatCode << ", "
        << info.width << " x " << info.height << ", " << info.bitsPerPixel
        << " bits per pixel, image size " << info.imageSize;
    if (maximum) out << ", maximum " << *maximum << " reduced to 8 bits";
    out << '\n';
}

// A reader of the JSON lines gets every file, refused ones too, in the order given.
void printRefusal(const std::string& name, const char* what, std::int32_t result,
                  const char* meaning, bool json, std::ostream& out, std::ostream& err)
{
    if (json) {
        // Scratch space for resultNameText, declared here so that it outlives the call whose
        // answer jsonString reads.
        char numberText[24];
        out << "{\"file\":" << jsonString(name) << ",\"refused\":"
            << jsonString(resultNameText(result, numberText)) << ",\"meaning\":"
            << jsonString(meaning) << "}\n";
    }
    // Written in JSON mode as well: there a refusal shows on both streams, as an object on `out`
    // and as a plain line on `err`.
    err << refusalLine(name, what, result, meaning) << '\n';
}

}  // namespace

ExitStatus runInfoCommand(const FilterEntries& entries, const InfoOptions& options,
                          std::ostream& out, std::ostream& err)
{
    ExitStatus status = ExitAllDone;
    for (const std::string& name : options.files) {
        const std::int32_t handle = kernelOpen(name.c_str(), openReadOnly, readPermission, 0);
        if (handle == -1) {
            printRefusal(name, "cannot open", OpenFailed, plainMeaning(OpenFailed), options.json,
                         out, err);
            // Set on a refusal and never set back, so a good file after a bad one still ends in
            // ExitRefused.
            status = ExitRefused;
            continue;
        }
        // Fresh and zeroed for each file, so no value of the file before can show up in this one's
        // line.
        FileInfo info{};
        // No context of our own: the module reads through the kernel's default streams, which
        // gave us the handle.
        const std::int32_t result = hostDescribeOpenFile(entries, handle, nullptr, &info);
        // Closed before the result is looked at, so that neither branch below leaves the handle
        // open.
        kernelClose(handle, 0);
        if (result == Success) {
            printDescription(name, info, options.json, out);
        } else {
            printRefusal(name, "refused", result, headerRefusalMeaning(name, result), options.json,
                         out, err);
            status = ExitRefused;
        }
        // Descriptions and refusals go to two streams: each line out as it is made keeps them
        // in order on a terminal.
        out.flush();
    }
    return status;
}

ExitStatus infoMain(const std::vector<std::string>& arguments, const std::string& modulePath)
{
    InfoOptions options{false, {}};
    for (const std::string& argument : arguments) {
        // Arguments are taken in order: --help wins over the files before it and whatever follows,
        // but an unknown option ahead of it is reported first.
        if (argument == "--help") {
            std::cout << infoUsage;
            return ExitAllDone;
        }
        if (argument == "--json") {
            options.json = true;
        } else if (argument.rfind("--", 0) == 0) {
            // Only a leading "--" makes an option: "-x" is taken as a file name, while a bare "--"
            // ends up here as unknown.
            return usageError("unknown option " + argument + " for info", infoUsage);
        } else {
            options.files.push_back(argument);
        }
    }
    // Checked before the module is loaded, so a bad command line is reported even where no module
    // can be found.
    if (options.files.empty()) return usageError("info needs at least one file", infoUsage);
    // The lambda holds `options` by reference, so it must not be kept beyond this call.
    return runWithModule(modulePath, [&](const FilterEntries& entries) {
        return runInfoCommand(entries, options, std::cout, std::cerr);
    });
}
