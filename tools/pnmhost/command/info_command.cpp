#include "tools/pnmhost/command/info_command.h"

#include <optional>
#include <string>

#include "abi/host_records.h"
#include "abi/filter_codes.h"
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
#include "tools/pnmhost/files/held_file_streams.h"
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

// fltInfo gives no maximum: pnmhost reads it from the header, from the bytes the module's reads
// brought in where they show it, else at `readName`, the name the module read (a pipe's copy,
// not the pipe). A bitmap's samples are 0 and 1.
std::int64_t maximumOf(const HeldFileStart& start, const std::string& readName, const FileInfo& info)
{
    if (info.bitsPerPixel == 1) return 1;
    std::optional<std::int64_t> maximum;
    if (!headerMaximumOfStart(start.bytes, start.count, start.wholeFile, &maximum)) {
        maximum = readFileHeaderMaximum(readName);
    }
    return maximum.value_or(-1);
}

// Built by appending into one string: a line per file, where a string stream's set-up, or a
// string for each piece, would cost more than the line.
std::string descriptionLine(const std::string& name, std::int64_t maximum, const FileInfo& info, bool json)
{
    const PnmVariant* variant = pnmVariantByFormatCode(info.formatCode);
    std::string line;
    line.reserve(name.size() + 160);
    if (json) {
        line.append("{\"file\":").append(jsonString(name)).append(",\"magic\":\"").append(magicText(variant));
        line.append("\",\"formatCode\":").append(std::to_string(info.formatCode));
        line.append(",\"plain\":").append(variant != nullptr && variant->isAscii ? "true" : "false");
        line.append(",\"width\":").append(std::to_string(info.width));
        line.append(",\"height\":").append(std::to_string(info.height));
        line.append(",\"maxValue\":").append(maximum >= 0 ? std::to_string(maximum) : "null");
        line.append(",\"bitsPerPixel\":").append(std::to_string(info.bitsPerPixel));
        line.append(",\"imageSize\":").append(std::to_string(info.imageSize)).append("}");
        return line;
    }
    line.append(name).append(": ").append(magicText(variant)).append(" ").append(nameText(variant));
    line.append(", ").append(std::to_string(info.width)).append(" x ").append(std::to_string(info.height));
    line.append(", ");
    if (info.bitsPerPixel != 1 && maximum >= 0) {
        line.append("maximum ").append(std::to_string(maximum));
        if (maximum > pnmLargestByteMaxValue) line.append(" reduced to 8 bits");
        line.append(", ");
    }
    line.append(depthText(info.bitsPerPixel)).append(", image size ").append(std::to_string(info.imageSize));
    return line;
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
    // The module reads IN through the descriptor the pin holds, by a table of pnmhost's own; a
    // named copy, which nothing holds, through a table that forwards to the kernel's default
    // streams, which open it by its name. Either counts the reads the system refused.
    HeldFileStreams held;
    RuntimeContext heldContext;
    initHeldFileContext(&held, &heldContext);
    StreamCounts counts;
    RuntimeContext forwardingContext;
    for (const std::string& name : options.files) {
        PinnedInput input;
        // fltInfo reads the header only: a pipe or a FIFO is answered once its header is in.
        const std::string inputProblem = pinInput(name, &input, InputNeed::headerOnly);
        const bool heldFile = inputProblem.empty() && input.file >= 0;
        if (heldFile) {
            holdFileForStreams(&held, input.file, input.loadName);
        } else {
            initForwardingContext(&counts, &forwardingContext);
        }
        RuntimeContext* const hostContext = heldFile ? &heldContext : &forwardingContext;
        const StreamTable table = hostStreamTable(hostContext);
        const std::int32_t handle =
            inputProblem.empty() ? table.openFunction(input.loadName.c_str(), loadOpenFlags, loadOpenMode,
                                                      table.openUserValue)
                                 : -1;
        if (handle == -1) {
            const std::string reason = inputProblem.empty() ? resultMeaning(OpenFailed) : inputProblem;
            printRefusal(name, "cannot open", OpenFailed, reason.c_str(), options.json);
            releaseInput(&input);
            status = ExitRefused;
            continue;
        }
        FileInfo info{};
        const std::int32_t result = hostDescribeOpenFile(entries, handle, hostContext, &info);
        table.closeFunction(handle, table.closeUserValue);
        const bool failedReads = heldFile ? held.failedReads != 0 : counts.failedReads != 0;
        if (result == Success) {
            const HeldFileStart start = heldFile ? heldFileStart(held) : HeldFileStart{nullptr, 0, false};
            const std::string line =
                descriptionLine(name, maximumOf(start, input.loadName, info), info, options.json);
            if (options.json) {
                printJsonLine(Console::output, line);
            } else {
                printLine(Console::output, line);
            }
        } else if (failedReads) {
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
