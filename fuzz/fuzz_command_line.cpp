// pnmhost's own reading of what a user hands it, on arbitrary bytes: the command line (the
// arguments are the input split at NUL bytes), the file lists (the input as a list of lines and
// as a NUL-separated one, whole and in chunks that the first byte sizes, which must give the same
// names and the same problem), and the names --out-dir derives from every name read. Beside the
// sanitizers, each reading is held to what its header promises; a broken promise stops the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/pnmhost/command/command_line.h"
#include "tools/pnmhost/command/file_list.h"
#include "tools/pnmhost/system/file_name.h"

namespace {

void require(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "fuzz_command_line: %s\n", what);
    std::abort();
}

// convert's rules, which hold every kind: long options with and without a value, a short one.
const std::vector<OptionRule> rules = {
    {"--module", true}, {"--help", false}, {"--ascii", false}, {"--to", true},
    {"--out-dir", true}, {"--jobs", true}, {"--files-from", true}, {"-0", false},
    {"--quiet", false}, {"-q", false}, {"--scale-levels", false},
};

const OptionRule* ruleNamed(const std::string& name)
{
    for (const OptionRule& rule : rules) {
        if (name == rule.name) return &rule;
    }
    return nullptr;
}

void readArguments(const std::vector<std::string>& arguments, bool stopAtOperand)
{
    CommandLine line;
    const std::string problem = readCommandLine(arguments, rules, stopAtOperand, &line);
    if (!problem.empty()) return;
    require(line.options.size() + line.operands.size() <= arguments.size(), "more read than given");
    for (const GivenOption& option : line.options) {
        const OptionRule* rule = ruleNamed(option.name);
        require(rule != nullptr, "an option without a rule was taken");
        require(rule->takesValue || option.value.empty(), "a value for an option that takes none");
    }
    for (const std::string& operand : line.operands) {
        const std::string out = nameInFolder("out", operand, ".pgm");
        // Nothing of the operand's folders reaches the output's name.
        require(out.rfind("out/", 0) == 0, "output outside its folder");
        require(out.find('/', 4) == std::string::npos, "a folder in an output's name");
        require(out.size() >= 8 && out.compare(out.size() - 4, 4, ".pgm") == 0, "output extension");
        require(out.size() <= operand.size() + 8, "output longer than its input warrants");
    }
}

void splitList(const std::uint8_t* data, std::size_t size, bool nulSeparated)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> whole;
    const ListProblem wholeProblem = splitFileList(bytes, nulSeparated, &whole);

    // The same bytes as a reader gets them: chunks of 1 to 64 bytes.
    const std::size_t chunk = size == 0 ? 1 : data[0] % 64 + 1;
    ListSplitter splitter;
    splitter.nulSeparated = nulSeparated;
    std::vector<std::string> chunked;
    ListProblem problem = ListProblem::none;
    for (std::size_t at = 0; at < size && problem == ListProblem::none; at += chunk) {
        const std::size_t count = size - at < chunk ? size - at : chunk;
        problem = splitListBytes(&splitter, bytes.data() + at, count, &chunked);
    }
    if (problem == ListProblem::none) problem = endList(&splitter, &chunked);
    require(problem == wholeProblem, "chunks and the whole list end differently");
    require(chunked == whole, "chunks and the whole list give other names");

    const char separator = nulSeparated ? '\0' : '\n';
    for (const std::string& name : whole) {
        require(!name.empty(), "an empty name");
        require(name.size() <= longestListedName, "a name beyond the longest");
        require(name.find(separator) == std::string::npos, "a separator inside a name");
        require(nulSeparated || name.find('\0') == std::string::npos, "a NUL in a list of lines");
        nameInFolder("out", name, ".ppm");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.emplace_back();
        } else {
            arguments.back() += static_cast<char>(data[i]);
        }
    }
    readArguments(arguments, false);
    readArguments(arguments, true);
    splitList(data, size, false);
    splitList(data, size, true);
    return 0;
}
