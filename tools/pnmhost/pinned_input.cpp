#include "tools/pnmhost/pinned_input.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <sys/stat.h>

#include "abi/filter_codes.h"
#include "tools/pnmhost/private_folder.h"
#include "tools/pnmhost/refusal_text.h"
#include "tools/pnmhost/standard_streams.h"
#include "tools/pnmhost/system_files.h"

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

// Copies everything `source` delivers into a new file in a private folder. Empty on success;
// else why not.
std::string copyIntoPrivateFolder(int source, PinnedInput* input)
{
    std::string reason;
    input->copyFolder = makePrivateFolder(temporaryParent(), &reason);
    if (input->copyFolder.empty()) return "cannot make a temporary folder for a copy: " + reason;
    input->loadName = input->copyFolder + "/" + copyFileName;
    const int copy = createExclusive(input->loadName);
    if (copy < 0) return "cannot make a copy: " + systemReason();
    std::string problem = copyAll(source, copy, mostCopiedBytes);
    if (closeFile(copy) != 0 && problem.empty()) problem = "cannot write the copy: " + systemReason();
    return problem;
}

}  // namespace

std::string pinInput(const std::string& name, PinnedInput* input)
{
    *input = PinnedInput{name, name, -1, ""};
    // Standard input is copied whatever it is (a pipe, a terminal, a file the shell opened), from
    // where it stands: it has no name of its own for the module to open, and is read only once.
    if (namesStandardStream(name)) return copyIntoPrivateFolder(standardInputFile(), input);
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
    const std::string problem = copyIntoPrivateFolder(input->file, input);
    closeFile(input->file);
    input->file = -1;
    return problem;
}

void releaseInput(PinnedInput* input)
{
    if (input->file >= 0) closeFile(input->file);
    input->file = -1;
    if (!input->copyFolder.empty()) {
        // The copy is this run's own: nobody else can enter its folder.
        removeFile(input->loadName);
        removePrivateFolder(input->copyFolder);
    }
    input->copyFolder.clear();
}

bool pinnedInputStatus(const PinnedInput& input, FileStatus* status)
{
    if (input.file >= 0) return openFileStatus(input.file, status);
    if (namesStandardStream(input.name)) return openFileStatus(standardInputFile(), status);
    return fileStatus(input.name, false, status);
}

std::string inputRefusalLine(const std::string& name, const std::string& reason)
{
    return refusalLine(name, "cannot open", OpenFailed, reason.c_str());
}
