#include "tools/pnmhost/command/info_command.h"

#include <optional>
#include <sstream>

#include "abi/host_records.h"
#include "abi/filter_codes.h"
#include "abi/kernel.h"
#include "abi/stream_open.h"
#include "pnm/variant_table.h"
#include "toolkit/host/forwarding_streams.h"
#include "toolkit/host/host_describe.h"
#include "toolkit/host/result_names.h"
#include "tools/pnmhost/command/command_line.h"
#include "tools/pnmhost/lines/console_lines.h"
#include "tools/pnmhost/lines/depth_text.h"
#include "tools/pnmhost/command/file_list.h"
#include "tools/pnmhost/header/header_maximum.h"
#include "tools/pnmhost/lines/json_text.h"
#include "tools/pnmhost/engine/module_session.h"
#include "tools/pnmhost/files/pinned_input.h"
#include "tools/pnmhost/lines/refusal_text.h"
#include "tools/pnmhost/command/usage_text.h"

namespace {

// The module describes a file by a format code of its variant table; any other code is named as
// unknown.
const char* magicText(const PnmVariant* variant)
{
    return variant != nullptr ? variant->magic : "unknown";
}

const char* nameText(const PnmVariant* variant)
{
    return variant != nullptr ? variant->name : "format";
}

// fltInfo gives no maximum: pnmhost reads it from the header, at `readName`, the name the module
// read (a pipe's copy, not the pipe). A bitmap's samples are 0 and 1.
std::int64_t maximumOf(const std::string& readName, const FileInfo& info)
{
    if (info.bitsPerPixel == 1) return 1;
    return readFileHeaderMaximum(readName).value_or(-1);
}

std::string descriptionLine(const std::string& name, const std::string& readName, const FileInfo& info, bool json)
{
    const std::int64_t maximum = maximumOf(readName, info);
    const PnmVariant* variant = pnmVariantByFormatCode(info.formatCode);
    std::ostringstream out;
    if (json) {
        out << "{\"file\":" << jsonString(name) << ",\"magic\":\"" << magicText(variant)
            << "\",\"formatCode\":" << info.formatCode
            << ",\"plain\":" << (variant != nullptr && variant->isAscii ? "true" : "false")
            << ",\"width\":" << info.width << ",\"height\":" << info.height << ",\"maxValue\":";
        if (maximum >= 0) {
            out << maximum;
        } else {
            out << "null";
        }
        out << ",\"bitsPerPixel\":" << info.bitsPerPixel << ",\"imageSize\":" << info.imageSize << "}";
        return out.str();
    }
    out << name << ": " << magicText(variant) << ' ' << nameText(variant) << ", " << info.width << " x "
        << info.height << ", ";
    if (info.bitsPerPixel != 1 && maximum >= 0) {
        out << "maximum " << maximum;
        if (maximum > pnmLargestByteMaxValue) out << " reduced to 8 bits";
        out << ", ";
    }
    out << depthText(info.bitsPerPixel) << ", image size " << info.imageSize;
    return out.str();
}

// A reader of the JSON lines gets every file, refused ones too, in the order given.
void printRefusal(const std::string& name, const char* what, std::int32_t result,
                  const char* meaning, bool json)
{
    if (json) {
        char numberText[24];
        printJsonLine(Console::output, "{\"file\":" + jsonString(name) + ",\"error\":" + jsonString(what) +
                                       ",\"result\":" + jsonString(resultNameText(result, numberText)) +
                                       ",\"meaning\":" + jsonString(meaning) + "}");
    }
    printLine(Console::errors, refusalLine(name, what, result, meaning));
}

}  // namespace

ExitStatus runInfoCommand(const FilterEntries& entries, const InfoOptions& options)
{
    ExitStatus status = ExitAllDone;
    for (const std::string& name : options.files) {
        PinnedInput input;
        // fltInfo reads the header only: a pipe or a FIFO is answered once its header is in.
        const std::string inputProblem = pinInput(name, &input, InputNeed::headerOnly);
        const std::int32_t handle =
            inputProblem.empty() ? kernelOpen(input.loadName.c_str(), loadOpenFlags, loadOpenMode, 0) : -1;
        if (handle == -1) {
            const std::string reason = inputProblem.empty() ? resultMeaning(OpenFailed) : inputProblem;
            printRefusal(name, "cannot open", OpenFailed, reason.c_str(), options.json);
            releaseInput(&input);
            status = ExitRefused;
            continue;
        }
        FileInfo info{};
        // The module reads through a table that forwards to the kernel's default streams, which
        // gave us the handle, counting the reads the system refused.
        StreamCounts counts;
        RuntimeContext hostContext;
        initForwardingContext(&counts, &hostContext);
        const std::int32_t result = hostDescribeOpenFile(entries, handle, &hostContext, &info);
        kernelClose(handle, 0);
        if (result == Success) {
            const std::string line = descriptionLine(name, input.loadName, info, options.json);
            if (options.json) {
                printJsonLine(Console::output, line);
            } else {
                printLine(Console::output, line);
            }
        } else if (counts.failedReads != 0) {
            printRefusal(name, "read error", result, "the system could not read the file", options.json);
            status = ExitRefused;
        } else {
            printRefusal(name, "refused", result, headerRefusalMeaning(input.loadName, result), options.json);
            status = ExitRefused;
        }
        releaseInput(&input);
    }
    return status;
}

ExitStatus infoMain(const std::vector<std::string>& arguments, const std::string& modulePath)
{
    CommandLine line;
    std::string problem = readCommandLine(arguments,
                                          {{"--module", true}, {"--help", false}, {"--json", false},
                                           {"--files-from", true}, {"-0", false}},
                                          false, &line);
    if (!problem.empty()) return usageError(problem, "info");
    if (hasOption(line, "--help")) {
        printText(Console::output, infoUsage);
        return ExitAllDone;
    }
    InfoOptions options{hasOption(line, "--json"), {}};
    problem = commandFiles(line, &options.files);
    if (problem.empty()) problem = standardInputOnce(options.files);
    if (!problem.empty()) return usageError(problem, "info");
    if (options.files.empty()) return usageError("info needs at least one file", "info");
    return runWithModule(optionValue(line, "--module", modulePath), [&](const FilterEntries& entries) {
        return runInfoCommand(entries, options);
    });
}
