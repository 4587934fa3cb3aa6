#include "tools/pnmhost/files/pinned_input.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <sys/stat.h>

#include "abi/filter_codes.h"
#include "tools/pnmhost/header/header_scan.h"
#include "tools/pnmhost/files/private_folder.h"
#include "tools/pnmhost/lines/refusal_text.h"
#include "tools/pnmhost/files/standard_streams.h"
#include "tools/pnmhost/system/system_files.h"

namespace {

const char copyFileName[] = "in";
// More than any image the host can hold takes in its plainest form; a source without end (a
// device such as /dev/zero) stops here instead of filling the disk.
constexpr std::int64_t mostCopiedBytes = std::int64_t{8} << 30;

// The process's own name for the held file, where it has one: whatever is renamed over IN's name
// later, that name still leads to the file that was opened. Where there is none (Windows, whose
// held file cannot change, see openForReading), the module opens IN by its own name.
std::string nameForHeldFile(const std::string& name, int file)
{
    const std::string own = openFileName(file);
    return own.empty() ? name : own;
}

// The module decides on the magic from the first two bytes, and pnmhost names a PAM file from
// the third: a copy holds them whatever the header shows.
constexpr std::int64_t leastCopiedBytes = 3;

// A stream's bytes as they are copied, against what the command needs of them.
struct CopyWatch {
    InputNeed need;
    HeaderScan header;
    std::int64_t copied;
};

// Whether the copy holds all the command needs: a header that the module refuses whatever
// follows (the module then reads nothing after it), or, when the header is all it reads, a
// complete one. Either is the same file to the module as the whole stream would be.
bool copiedEnough(CopyWatch* watch, const char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count && watch->header.verdict == HeaderVerdict::open; ++i) {
        scanHeaderByte(&watch->header, static_cast<std::uint8_t>(bytes[i]));
    }
    watch->copied += static_cast<std::int64_t>(count);
    const HeaderVerdict verdict = watch->header.verdict;
    const bool needed = verdict == HeaderVerdict::refused ||
                        (verdict == HeaderVerdict::complete && watch->need == InputNeed::headerOnly);
    return needed && watch->copied >= leastCopiedBytes;
}

// Copies what `source` delivers, as far as `need` asks (see copiedEnough), into a file of this
// run's own that the module can open. Empty on success; else why not.
std::string copyIntoPrivateFile(int source, InputNeed need, PinnedInput* input)
{
    CopyWatch watch{need, headerScanStart(), 0};
    const auto enough = [&watch](const char* bytes, std::size_t count) { return copiedEnough(&watch, bytes, count); };
    // Where the system has unnamed files, the copy is one among the temporary files, held open
    // until released and opened by the module through the process's name for it: it vanishes
    // with pnmhost however pnmhost ends, killed or not.
    const int unnamed = createUnnamed(temporaryParent());
    const std::string own = unnamed >= 0 ? openFileName(unnamed) : "";
    if (!own.empty()) {
        input->file = unnamed;
        input->loadName = own;
        return copyAll(source, unnamed, mostCopiedBytes, enough);
    }
    if (unnamed >= 0) closeFile(unnamed);
    std::string reason;
#if defined(_WIN32)
    // Windows removes no file while it is open, unless every open of it allows that: the copy's
    // own does (see createExclusive), so a copy that an interruption finds half made is removed
    // when pnmhost ends; with no folder around it, nothing is left. The user's temporary folder
    // is the user's own.
    const int copy = createPrivateFileIn(temporaryParent(), &input->loadName, &reason);
    if (copy < 0) return "cannot make a copy: " + reason;
#else
    input->copyFolder = makePrivateFolder(temporaryParent(), &reason);
    if (input->copyFolder.empty()) return "cannot make a temporary folder for a copy: " + reason;
    input->loadName = input->copyFolder + "/" + copyFileName;
    const int copy = createPrivateFile(input->loadName);
    if (copy < 0) return "cannot make a copy: " + systemReason();
#endif
    input->namedCopy = true;
    std::string problem = copyAll(source, copy, mostCopiedBytes, enough);
    if (closeFile(copy) != 0 && problem.empty()) problem = "cannot write the copy: " + systemReason();
    return problem;
}

}  // namespace

std::string pinInput(const std::string& name, PinnedInput* input, InputNeed need)
{
    *input = PinnedInput{name, name, -1, "", false};
    // Standard input is copied whatever it is (a pipe, a terminal, a file the shell opened), from
    // where it stands: it has no name of its own for the module to open, and is read only once.
    if (namesStandardStream(name)) return copyIntoPrivateFile(standardInputFile(), need, input);
    FileStatus status;
    input->file = openForReading(name);
    if (input->file < 0) {
        // Windows opens no folder as a file, and says so less plainly.
        const std::string reason = systemReason();
        const bool folder = fileStatus(name, false, &status) && status.kind == FileKind::folder;
        return folder ? std::strerror(EISDIR) : reason;
    }
    if (!openFileStatus(input->file, &status)) return systemReason();
    if (status.kind == FileKind::folder) return std::strerror(EISDIR);
    if (status.kind == FileKind::regular) {
        input->loadName = nameForHeldFile(name, input->file);
        return "";
    }
    const int source = input->file;
    input->file = -1;
    const std::string problem = copyIntoPrivateFile(source, need, input);
    closeFile(source);
    return problem;
}

void releaseInput(PinnedInput* input)
{
    if (input->file >= 0) closeFile(input->file);
    input->file = -1;
    // The copy is this run's own: nobody else can enter its folder.
    if (input->namedCopy) removePrivateFile(input->loadName);
    removePrivateFolder(input->copyFolder);
    input->copyFolder.clear();
    input->namedCopy = false;
}

bool pinnedInputStatus(const PinnedInput& input, FileStatus* status)
{
    // Standard input is what it stands for, never its copy. A held file is IN or the copy of a
    // device or FIFO, a copy that no OUT can name.
    if (namesStandardStream(input.name)) return openFileStatus(standardInputFile(), status);
    if (input.file >= 0) return openFileStatus(input.file, status);
    return fileStatus(input.name, false, status);
}

std::string inputRefusalLine(const std::string& name, const std::string& reason)
{
    return refusalLine(name, "cannot open", OpenFailed, reason.c_str());
}
