#include "tools/pnmhost/file_list.h"

#include <algorithm>
#include <cstdio>

#include "tools/pnmhost/file_name.h"
#include "tools/pnmhost/standard_streams.h"

namespace {

// A list's line "-" is the file of that name: find and ls write no such line for standard
// input, and a list that came on standard input cannot name it again. As "./-" its messages tell
// it from "-", standard input.
const char fileNamedDash[] = "./-";

std::string listLabel(const std::string& source)
{
    return namesStandardStream(source) ? "on standard input" : source;
}

// All of the list's bytes; false when it cannot be opened or read to its end.
bool readWholeList(const std::string& source, std::string* bytes)
{
    FILE* file = stdin;
    if (namesStandardStream(source)) {
        // stdin reads through the descriptor, which now passes the bytes as they are; the CRs of
        // line ends are dropped where the names are split.
        standardInputFile();
    } else {
#if defined(_WIN32)
        file = _wfopen(pathOfName(source).c_str(), L"rb");
#else
        file = std::fopen(pathOfName(source).c_str(), "rb");
#endif
        if (file == nullptr) return false;
    }
    char buffer[16384];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, count);
    // A directory opens on Linux and fails at its first read.
    const bool whole = std::ferror(file) == 0;
    if (file != stdin) std::fclose(file);
    return whole;
}

}  // namespace

bool splitFileList(const std::string& bytes, bool nulSeparated, std::vector<std::string>* names)
{
    std::string::size_type start = 0;
    if (!nulSeparated) {
        if (bytes.find('\0') != std::string::npos) return false;
        // Notepad and PowerShell may start a UTF-8 text with one.
        if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) start = 3;
    }
    const char separator = nulSeparated ? '\0' : '\n';
    while (start < bytes.size()) {
        std::string::size_type end = bytes.find(separator, start);
        if (end == std::string::npos) end = bytes.size();
        std::string name = bytes.substr(start, end - start);
        // A list written on Windows; a name that really ends in a CR needs -0.
        if (!nulSeparated && !name.empty() && name.back() == '\r') name.pop_back();
        if (!name.empty()) names->push_back(name);
        start = end + 1;
    }
    return true;
}

std::string commandFiles(const CommandLine& line, std::vector<std::string>* files)
{
    *files = line.operands;
    const bool nulSeparated = hasOption(line, "-0");
    if (nulSeparated && !hasOption(line, "--files-from")) return "-0 needs --files-from";
    bool standardInputRead = false;
    for (const GivenOption& option : line.options) {
        if (option.name != "--files-from") continue;
        const std::string& source = option.value;
        if (source.empty()) return "--files-from needs a file";
        if (namesStandardStream(source)) {
            // A second read would find it at its end already.
            if (standardInputRead) return "--files-from - is given twice; standard input holds one list";
            if (std::find(line.operands.begin(), line.operands.end(), source) != line.operands.end()) {
                return "- is an image and --files-from - a list: standard input holds one of them";
            }
            standardInputRead = true;
        }
        std::string bytes;
        if (!readWholeList(source, &bytes)) return "cannot read the file list " + listLabel(source);
        const std::size_t before = files->size();
        if (!splitFileList(bytes, nulSeparated, files)) {
            return "the file list " + listLabel(source) +
                   " holds NUL bytes; -0 reads a NUL-separated list";
        }
        // Most often a find that found nothing, or a share of a batch that got no names.
        if (files->size() == before) return "the file list " + listLabel(source) + " names no file";
        for (std::size_t i = before; i < files->size(); ++i) {
            if (namesStandardStream((*files)[i])) (*files)[i] = fileNamedDash;
        }
    }
    return "";
}

std::string standardInputOnce(const std::vector<std::string>& inputs)
{
    if (std::count_if(inputs.begin(), inputs.end(), namesStandardStream) < 2) return "";
    return "- is given twice; standard input holds one image";
}
