#include "tools/pnmhost/command/file_list.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "tools/pnmhost/system/file_name.h"
#include "tools/pnmhost/files/standard_streams.h"
#include "tools/pnmhost/system/system_files.h"

namespace {

// A list's line "-" is the file of that name: find and ls write no such line for standard
// input, and a list that came on standard input cannot name it again. As "./-" its messages tell
// it from "-", standard input.
const char fileNamedDash[] = "./-";

std::string listLabel(const std::string& source)
{
    return namesStandardStream(source) ? "on standard input" : source;
}

// Notepad and PowerShell may start a UTF-8 text with one.
const char byteOrderMark[] = "\xEF\xBB\xBF";

// The line read so far is complete.
ListProblem endName(ListSplitter* splitter, std::vector<std::string>* names)
{
    std::string& name = splitter->name;
    if (!splitter->nulSeparated) {
        if (splitter->line == 1 && name.rfind(byteOrderMark, 0) == 0) name.erase(0, 3);
        // A list written on Windows; a name that really ends in a CR needs -0.
        if (!name.empty() && name.back() == '\r') name.pop_back();
    }
    if (name.size() > longestListedName) return ListProblem::lineTooLong;
    ++splitter->line;
    if (name.empty()) {
        return ++splitter->emptyInARow > static_cast<std::int64_t>(longestListedName) ? ListProblem::onlySeparators
                                                                                    : ListProblem::none;
    }
    splitter->emptyInARow = 0;
    names->push_back(std::move(name));
    name.clear();
    return ListProblem::none;
}

// What a list's problem says, after "the file list L".
std::string problemText(ListProblem problem, const ListSplitter& splitter)
{
    const char* lines = splitter.nulSeparated ? "names" : "lines";
    switch (problem) {
    case ListProblem::holdsNul: return " holds NUL bytes; -0 reads a NUL-separated list";
    case ListProblem::lineTooLong:
        return std::string(" holds a ") + (splitter.nulSeparated ? "name" : "line") + " longer than a file name can be (" +
               std::to_string(longestListedName) + " bytes), at " + (splitter.nulSeparated ? "name " : "line ") +
               std::to_string(splitter.line);
    case ListProblem::onlySeparators:
        return " holds more than " + std::to_string(longestListedName) + " empty " + lines + " in a row";
    case ListProblem::none: break;
    }
    return "";
}

// Reads the list from `source` a piece at a time. Empty when it was read to its end, else what
// is wrong with it (after "the file list L" when `listProblem`, else whole).
std::string readList(const std::string& source, bool nulSeparated, std::vector<std::string>* names,
                     bool* listProblem)
{
    *listProblem = false;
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
        if (file == nullptr) {
            // Windows opens no folder as a file, and says so less plainly.
            const std::string reason = systemReason();
            FileStatus status;
            const bool folder = fileStatus(source, false, &status) && status.kind == FileKind::folder;
            return "cannot read the file list " + source + ": " + (folder ? std::strerror(EISDIR) : reason);
        }
    }
    ListSplitter splitter;
    splitter.nulSeparated = nulSeparated;
    ListProblem problem = ListProblem::none;
    char buffer[16384];
    std::size_t count = 0;
    while (problem == ListProblem::none && (count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        problem = splitListBytes(&splitter, buffer, count, names);
    }
    // A directory opens on Linux and fails at its first read.
    std::string reason;
    if (problem == ListProblem::none && std::ferror(file) != 0) reason = systemReason();
    if (file != stdin) std::fclose(file);
    if (!reason.empty()) return "cannot read the file list " + listLabel(source) + ": " + reason;
    if (problem == ListProblem::none) problem = endList(&splitter, names);
    *listProblem = problem != ListProblem::none;
    return problemText(problem, splitter);
}

}  // namespace

#if defined(_WIN32)
const std::size_t longestListedName = 32767 * 3;
#else
const std::size_t longestListedName = PATH_MAX - 1;
#endif

ListProblem splitListBytes(ListSplitter* splitter, const char* bytes, std::size_t count,
                           std::vector<std::string>* names)
{
    const char separator = splitter->nulSeparated ? '\0' : '\n';
    const char* end = bytes + count;
    for (const char* at = bytes; at < end;) {
        const char* stop = static_cast<const char*>(std::memchr(at, separator, static_cast<std::size_t>(end - at)));
        const char* pieceEnd = stop != nullptr ? stop : end;
        // One byte more than a name may hold: the CR of a CR LF line end.
        const std::size_t room = longestListedName + 1 - std::min(splitter->name.size(), longestListedName + 1);
        const auto piece = static_cast<std::size_t>(pieceEnd - at);
        // A NUL counts up to one byte past the room, and the room only then: so the same bytes
        // give the same problem however a reader's chunks cut them.
        if (!splitter->nulSeparated && std::memchr(at, '\0', std::min(piece, room + 1)) != nullptr) {
            return ListProblem::holdsNul;
        }
        if (piece > room) return ListProblem::lineTooLong;
        splitter->name.append(at, piece);
        if (stop == nullptr) break;
        const ListProblem problem = endName(splitter, names);
        if (problem != ListProblem::none) return problem;
        at = stop + 1;
    }
    return ListProblem::none;
}

ListProblem endList(ListSplitter* splitter, std::vector<std::string>* names)
{
    if (splitter->name.empty()) return ListProblem::none;
    return endName(splitter, names);
}

ListProblem splitFileList(const std::string& bytes, bool nulSeparated, std::vector<std::string>* names)
{
    ListSplitter splitter;
    splitter.nulSeparated = nulSeparated;
    const ListProblem problem = splitListBytes(&splitter, bytes.data(), bytes.size(), names);
    return problem != ListProblem::none ? problem : endList(&splitter, names);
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
        const std::size_t before = files->size();
        bool listProblem = false;
        const std::string problem = readList(source, nulSeparated, files, &listProblem);
        if (!problem.empty()) return listProblem ? "the file list " + listLabel(source) + problem : problem;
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
