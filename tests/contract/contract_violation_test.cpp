// Each way of stepping outside the kernel's contract or the host's protocol, made on purpose by
// contract_breaker in a process of its own: the process must stop (abort) with exactly one line
// on standard error that says what was wrong.
#include <gtest/gtest.h>

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_folder.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace {

// The breaker's files, in the test program's folder (the working directory).
const std::string folder = "contract_tests_files";

// What one breaker process left behind. The initial values stand for a breaker that could not be
// started: not aborted and silent, which fails both expectations in expectStops.
struct BreakerRun {
    bool aborted;
    // In the order of the breaker's tell calls; the index is the n of the "{n}" marks.
    std::vector<std::uintptr_t> told;  // the numbers printed on standard output
    std::string errors;                // standard error, without carriage returns
};

#if defined(_WIN32)
// The test program is a Windows process under wine too: _popen starts the breaker through the
// command interpreter, whose redirections want the system's separator.
const std::string breakerCommand = buildTopPath("contract_breaker.exe");
const char separator[] = "\\";
// The pipe carries standard output alone; standard error goes to a file through the redirection in
// the command.
FILE* openPipe(const std::string& command) { return _popen(command.c_str(), "r"); }
// abort() ends a Windows process with exit code 3.
bool abortedStatus(FILE* pipe) { return _pclose(pipe) == 3; }
#else
// The shell becomes the breaker, so that no report of the shell's own ("Aborted") joins its lines.
const std::string breakerCommand = "exec " + buildTopPath("contract_breaker");
const char separator[] = "/";
FILE* openPipe(const std::string& command) { return popen(command.c_str(), "r"); }
// The breaker's own status, or a shell's report of its signal as 128 + the signal's number.
bool abortedStatus(FILE* pipe)
{
    // pclose waits for the process to end; -1 means that no status could be had, which counts as
    // not aborted. SIGABRT is 6 on Linux, so a shell's report of it would be 134.
    const int status = pclose(pipe);
    if (status == -1) return false;
    return (WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) ||
           (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGABRT);
}
#endif

// Starts the breaker for one case and gathers its three results. The order counts: standard output
// is read to its end first, so that the breaker cannot block on a full pipe, then closing the pipe
// waits for the process, and after that its error file is complete and can be read.
BreakerRun runBreaker(const std::string& name)
{
    // One file per case, named after it. The names and the folder go into the command unquoted, so
    // they must stay free of spaces and of characters the shell interprets.
    const std::string errorsFile = folder + separator + name + ".stderr";
    const std::string command = breakerCommand + " " + name + " " + folder + " 2>" + errorsFile;
    BreakerRun run{false, {}, ""};
    FILE* pipe = openPipe(command);
    if (pipe == nullptr) return run;
    std::string output;
    char buffer[256];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    run.aborted = abortedStatus(pipe);
    std::istringstream lines(output);
    // Wide enough for any printed address. The extraction below stops at the end of the text or at
    // the first thing that is not a number.
    std::uintmax_t value = 0;
    while (lines >> value) run.told.push_back(static_cast<std::uintptr_t>(value));
    // Opened in binary so that carriage returns arrive as they are and can be dropped below; an
    // expected line then ends in "\n" on both systems.
    std::ifstream in(errorsFile, std::ios::binary);
    for (auto it = std::istreambuf_iterator<char>(in); it != std::istreambuf_iterator<char>(); ++it) {
        if (*it != '\r') run.errors += *it;
    }
    return run;
}

// `expected` with each "{n}" replaced by the n-th number the breaker told, in hex.
std::string withTold(std::string expected, const std::vector<std::uintptr_t>& told)
{
    // A told 255 turns "block 0x{0}" into "block 0xff": the tables write the 0x themselves. A mark
    // without a told number stays in the text, so the comparison fails and shows it.
    for (std::size_t i = 0; i < told.size(); ++i) {
        const std::string mark = "{" + std::to_string(i) + "}";
        char hex[32];
        std::snprintf(hex, sizeof hex, "%" PRIxPTR, told[i]);
        // Searches again from the start after each replacement; this ends because hex digits
        // contain no braces.
        for (std::size_t at = expected.find(mark); at != std::string::npos; at = expected.find(mark)) {
            expected.replace(at, mark.size(), hex);
        }
    }
    return expected;
}

// Handles are told in decimal: the "{d0}" mark takes the first number as it is.
std::string withHandle(std::string expected, const std::vector<std::uintptr_t>& told)
{
    // The d keeps this mark apart from "{0}", so withTold leaves it alone. A told 5 gives "handle
    // 5 is not open".
    const std::string mark = "{d0}";
    const std::size_t at = expected.find(mark);
    if (at != std::string::npos && !told.empty()) expected.replace(at, mark.size(), std::to_string(told[0]));
    return expected;
}

// A case of the breaker and the message it must cause.
struct Violation {
    // Must be a name in the breaker's own table; an unknown one ends with exit code 2 and fails
    // here.
    const char* breaker;
    const char* line;  // without its line end
};

// The prefix tells which side found the breach, the kernel or the host's protocol check;
// expectStops puts it before each line of the matching table.
const char kernelPrefix[] = "imgkernel: contract violation: ";
const char hostPrefix[] = "host: protocol violation: ";

// The numbers repeat the arguments in the breaker, so the two change together. Ranges name the
// last entry, not the count: 257 entries from 0 are "0 to 256", and 7 from 250 are "250 to 256".
const Violation kernelViolations[] = {
    {"free-null", "block 0x0 was never allocated, in kernelFree"},
    {"free-null-checks-off-elsewhere", "block 0x0 was never allocated, in kernelFree"},
    {"free-twice", "block 0x{0} was already released, in kernelFree"},
    {"free-stray", "block 0x{0} was never allocated, in kernelFree"},
    {"alloc-negative", "size -1 is negative, in kernelAlloc"},
    {"alloc-zeroed-negative", "size -8 is negative, in kernelAllocZeroed"},
    {"set-palette-null-bitmap", "null bitmap, in kernelSetPalette"},
    {"set-palette-null-entries", "null entries for a count of 3, in kernelSetPalette"},
    {"set-palette-negative-count", "count -1 is negative, in kernelSetPalette"},
    {"set-palette-257", "entries 0 to 256 lie outside 0 to 255, in kernelSetPalette"},
    {"get-palette-null-bitmap", "null bitmap, in kernelGetPalette"},
    {"get-palette-null-entries", "null entries for a count of 2, in kernelGetPalette"},
    {"get-palette-negative-count", "count -2 is negative, in kernelGetPalette"},
    {"get-palette-negative-first", "first entry -1 is negative, in kernelGetPalette"},
    {"get-palette-past-255", "entries 250 to 256 lie outside 0 to 255, in kernelGetPalette"},
    {"get-palette-first-past", "first entry 257 lies past the 256 entries, in kernelGetPalette"},
    {"read-never-opened", "handle 4096 is not open, in kernelRead"},
    {"read-closed", "handle {d0} is not open, in kernelRead"},
    {"write-closed", "handle {d0} is not open, in kernelWrite"},
    {"seek-closed", "handle {d0} is not open, in kernelSeek"},
    {"close-closed", "handle {d0} is not open, in kernelClose"},
    {"close-negative", "handle -1 is not open, in kernelClose"},
    {"read-negative-count", "count -1 is negative, in kernelRead"},
    {"read-null-buffer", "null buffer for 4 bytes, in kernelRead"},
    {"write-negative-count", "count -3 is negative, in kernelWrite"},
    {"write-null-buffer", "null buffer for 4 bytes, in kernelWrite"},
};

// The write cases name the offset of the changed byte in the host's record, the value found and
// the value before, so a change to a record's layout or to the breaker's starting values changes
// these lines. A small 32-bit value differs in its low byte alone: width 2 to 3 shows as 0x03, was
// 0x02.
const Violation hostViolations[] = {
    {"strip-other-bitmap", "strip callback given bitmap 0x{0}, not the request's 0x{1}"},
    {"strip-rows-out-of-order", "strip from row 1 where row 0 was next"},
    {"strip-too-many-rows", "strip of 3 rows from row 0 in a bitmap of 2 rows"},
    {"strip-wrong-flags", "strip flags 3 for rows 1 to 1 of 2, not 11"},
    {"strip-after-the-end", "strip callback called again after it ended the load"},
    {"strip-null-buffer", "strip from row 0 without a buffer"},
    {"load-writes-request", "fltLoad wrote byte 0x10 of the LoadRequest (0x55, was 0x00)"},
    {"load-success-without-every-row", "fltLoad answered Success after 1 of 2 rows"},
    {"load-writes-bitmap", "fltLoad wrote byte 0xc of the HostBitmap (0x03, was 0x02)"},
    {"load-writes-page-options", "fltLoad wrote byte 0x14 of the PageOptions (0x02, was 0x01)"},
    {"convert-other-strip-buffer", "convertStrip given stripBuffer 0x{1}, where beginConvert handed out 0x{0}"},
    {"convert-other-flags", "convertStrip given convertFlags 0x40, where beginConvert handed out 0x0"},
    {"convert-row-past-the-end", "convertStrip asked for stored row 2 of a bitmap of 2 rows"},
    {"convert-negative-row", "convertStrip asked for stored row -1 of a bitmap of 2 rows"},
    {"convert-before-begin", "convertStrip called without a conversion that beginConvert set up"},
    {"end-other-context", "endConvert given convertContext 0x{1}, where beginConvert handed out 0x{0}"},
    {"save-without-end", "fltSave returned without endConvert after beginConvert"},
    {"end-twice", "endConvert called a second time"},
    {"begin-given-extra-data", "beginConvert given convertContext 0x0, stripBuffer 0x0 and extraData 0x99, not 0"},
    {"save-writes-bitmap", "fltSave wrote byte 0x30 of the HostBitmap (0x04, was 0x01)"},
    {"save-writes-request", "fltSave wrote byte 0xc of the SaveRequest (0x67, was 0x69)"},
    {"info-writes-on-failure", "fltInfo, which failed, wrote byte 0x18 of the FileInfo (0x05, was 0x00)"},
};

// Holds the folder the breaker runs share; it is set up once for the suite, since each case has
// its own error file.
class ContractViolation : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Removes what an interrupted run may have left. The folder must exist before the first
        // command, because the shell opens the error file in it before it starts the breaker.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }

    // Runs one case and compares everything it wrote.
    void expectStops(const Violation& violation, const char* prefix)
    {
        // Names the case in a failure, as one test loops over a whole table.
        SCOPED_TRACE(violation.breaker);
        const BreakerRun run = runBreaker(violation.breaker);
        EXPECT_TRUE(run.aborted) << "the process was not aborted";
        // withTold goes first and fills the hex marks, then withHandle the decimal one; a line
        // without marks passes through unchanged.
        std::string line = withHandle(withTold(violation.line, run.told), run.told);
        // Compares the whole of standard error, so a second line, or the breaker's own "no
        // violation seen", fails as well as a wrong text.
        EXPECT_EQ(run.errors, prefix + line + "\n");
    }
};

// The expectations do not end the test, so one failing case leaves the rest of the table to run.
TEST_F(ContractViolation, EveryCallOutsideTheKernelsContractStopsTheProcess)
{
    for (const Violation& violation : kernelViolations) expectStops(violation, kernelPrefix);
}

// The same procedure for the load, save and information entries that the breaker plays.
TEST_F(ContractViolation, EveryStepOutsideTheHostProtocolStopsTheProcess)
{
    for (const Violation& violation : hostViolations) expectStops(violation, hostPrefix);
}

}  // namespace
