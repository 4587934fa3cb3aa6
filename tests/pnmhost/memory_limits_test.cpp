// pnmhost under the limits a shell sets (ulimit -v on memory, ulimit -s on a thread's stack, a
// full file system) and on sources without end: it never aborts, converts every file that fits
// when tried alone, says "out of memory" for what does not, and stops an endless file list with
// a message. The limits on memory are the system's own address space, which AddressSanitizer
// reserves far beyond any such limit, and which a Windows program under wine cannot be given.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "tests/pnmhost/other_user.h"
#include "tests/pnmhost/run_pnmhost.h"
#include "tests/pnmhost/saved_files.h"
#include "tests/support/full_storage.h"
#include "tests/support/test_folder.h"
#include "tools/pnmhost/command/file_list.h"

namespace {

const std::string folder = "pnmhost_memory/";

std::string in(const std::string& name)
{
    return folder + name;
}

#if defined(_WIN32)
constexpr const char* noMemoryLimit = "ulimit is a shell's, and wine's address space is its own";
#elif defined(__SANITIZE_ADDRESS__)
constexpr const char* noMemoryLimit = "AddressSanitizer reserves more address space than any ulimit -v leaves";
#else
constexpr const char* noMemoryLimit = nullptr;
#endif

// A pixmap of 1500 x 1000 whose samples differ from file to file, so that no output can pass
// for another's.
std::string pixmap(int seed)
{
    std::string row(1500 * 3, '\0');
    for (std::size_t x = 0; x < row.size(); ++x) row[x] = static_cast<char>((x * 7 + static_cast<std::size_t>(seed)) & 0xFF);
    std::string bytes = "P6\n1500 1000\n255\n";
    for (int y = 0; y < 1000; ++y) bytes += row;
    return bytes;
}

std::string inputName(int i)
{
    return in("in/f" + std::to_string(100 + i).substr(1) + ".ppm");
}

std::string outputName(const std::string& folderName, int i)
{
    return in(folderName + "/f" + std::to_string(100 + i).substr(1) + ".pgm");
}

// The lines pnmhost may add on standard error while a batch gets fewer threads or tries files
// again: each is one of these notices.
bool isBatchNotice(const std::string& line)
{
    return line.rfind("pnmhost: started ", 0) == 0 ||
           (line.rfind("pnmhost: ", 0) == 0 && line.find(" lacked memory; trying again on ") != std::string::npos);
}

// A batch's run ends within this, or is killed (status -1): a threaded run that hangs fails its
// test instead of holding the whole test run.
const std::string deadline = " timeout -s KILL 120 env";

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        const std::string::size_type end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

struct LimitCase {
    const char* label;
    int jobs;
    int kilobytes;  // ulimit -v
};

void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.label;
}

// Limits under which most of the threads asked for find no memory for their images, on this
// build: with every file tried again on fewer threads, all of them are converted.
const LimitCase limitCases[] = {
    {"EightJobs", 8, 100000},
    {"SixtyFourJobs", 64, 150000},
};

class BatchUnderMemoryLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(BatchUnderMemoryLimit, ConvertsEveryFileByteForByte)
{
    if (noMemoryLimit != nullptr) GTEST_SKIP() << noMemoryLimit;
    const LimitCase& c = GetParam();
    constexpr int files = 48;
    freshDirectory(folder);
    freshDirectory(in("in"));
    freshDirectory(in("free"));
    freshDirectory(in("limited"));
    std::string inputs;
    for (int i = 0; i < files; ++i) {
        writeFixture(inputName(i), pixmap(i));
        inputs += " " + inputName(i);
    }
    const PnmhostRun free = runPnmhost("convert --jobs 4 --out-dir " + in("free") + " --to P5" + inputs);
    ASSERT_EQ(free.status, 0) << free.errors;

    const PnmhostRun run = runPnmhostAfter("ulimit -v " + std::to_string(c.kilobytes) + ";" + deadline,
                                           "convert --jobs " + std::to_string(c.jobs) + " --out-dir " + in("limited") +
                                               " --to P5" + inputs);
    EXPECT_EQ(run.status, 0) << run.errors;
    std::string saved;
    for (int i = 0; i < files; ++i) {
        saved += inputName(i) + ": saved as " + outputName("limited", i) + " (P5, 1500 x 1000, 8 bits per pixel)\n";
    }
    EXPECT_EQ(run.output, saved);
    for (const std::string& line : linesOf(run.errors)) EXPECT_TRUE(isBatchNotice(line)) << line;
    for (int i = 0; i < files; ++i) {
        EXPECT_EQ(readFixture(outputName("limited", i)), readFixture(outputName("free", i))) << i;
    }
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Limits, BatchUnderMemoryLimit, testing::ValuesIn(limitCases),
                         [](const testing::TestParamInfo<LimitCase>& info) {
                             return std::string(info.param.label);
                         });

// A graymap whose rows no limit of this size holds, among files that fit: it is tried on every
// round, down to one thread alone, and only then said to be out of memory; the others are saved.
// Its raster is a hole in the file: the room for two of its rows is refused before a row is read.
TEST(BatchUnderMemoryLimit, WhatNeverFitsIsSaidAsOutOfMemoryAfterTheRest)
{
    if (noMemoryLimit != nullptr) GTEST_SKIP() << noMemoryLimit;
    freshDirectory(folder);
    freshDirectory(in("in"));
    freshDirectory(in("out"));
    const std::string huge = in("in/huge.pgm");
    const std::string header = "P5\n100000000 2\n255\n";
    writeFixture(huge, header);
    std::filesystem::resize_file(huge, header.size() + std::uintmax_t{100000000} * 2);
    std::string inputs;
    std::string saved;
    for (int i = 0; i < 3; ++i) {
        writeFixture(inputName(i), pixmap(i));
        inputs += " " + inputName(i);
        saved += inputName(i) + ": saved as " + outputName("out", i) + " (P5, 1500 x 1000, 8 bits per pixel)\n";
    }
    const PnmhostRun run = runPnmhostAfter("ulimit -v 150000;" + deadline, "convert --jobs 8 --out-dir " + in("out") +
                                                                    " --to P5 " + huge + inputs);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, saved);
    // Last, after the round on one thread.
    std::vector<std::string> errors = linesOf(run.errors);
    ASSERT_GE(errors.size(), 2u) << run.errors;
    EXPECT_EQ(errors.back(), huge + ": not loaded: out of memory");
    errors.pop_back();
    EXPECT_EQ(errors.back(), "pnmhost: 1 file lacked memory; trying again on 1 thread");
    for (const std::string& line : errors) EXPECT_TRUE(isBatchNotice(line)) << line;
    EXPECT_EQ(directoryEntries(in("out")), (std::vector<std::string>{"f00.pgm", "f01.pgm", "f02.pgm"}));
    std::filesystem::remove_all(folder);
}

// Pixmaps of 4000 x 3000 (36 MB of pixels) under a limit of 32 MB on the whole process: no such
// image fits whole, but its rows stream from the load to the save through a ring of a few
// megabytes, a BMP's too, and a batch's files each the same. Every file is converted, byte for
// byte as without the limit.
struct LargerThanMemoryCase {
    const char* label;
    std::string arguments;  // after "convert "
    std::vector<std::string> outputs;
    std::string savedLines;
};

void PrintTo(const LargerThanMemoryCase& c, std::ostream* os)
{
    *os << c.label;
}

std::string largePixmap(int seed)
{
    std::string row(4000 * 3, '\0');
    for (std::size_t x = 0; x < row.size(); ++x) row[x] = static_cast<char>((x * 5 + static_cast<std::size_t>(seed)) & 0xFF);
    std::string bytes = "P6\n4000 3000\n255\n";
    bytes.reserve(bytes.size() + row.size() * 3000);
    for (int y = 0; y < 3000; ++y) {
        // Each row its own, so that rows in the wrong place show.
        row[static_cast<std::size_t>(y) % row.size()] = static_cast<char>(y & 0xFF);
        bytes += row;
    }
    return bytes;
}

const LargerThanMemoryCase largerThanMemoryCases[] = {
    {"BmpFile", in("big1.ppm") + " OUT/big1.bmp", {"big1.bmp"},
     in("big1.ppm") + ": saved as OUT/big1.bmp (BMP, 4000 x 3000, 24 bits per pixel)\n"},
    {"Batch", "--jobs 2 --out-dir OUT --to P5 " + in("big1.ppm") + " " + in("big2.ppm"), {"big1.pgm", "big2.pgm"},
     in("big1.ppm") + ": saved as OUT/big1.pgm (P5, 4000 x 3000, 8 bits per pixel)\n" + in("big2.ppm") +
         ": saved as OUT/big2.pgm (P5, 4000 x 3000, 8 bits per pixel)\n"},
};

class LargerThanMemory : public testing::TestWithParam<LargerThanMemoryCase> {};

std::string withOut(std::string text, const std::string& out)
{
    for (std::size_t at = text.find("OUT"); at != std::string::npos; at = text.find("OUT", at + out.size())) {
        text.replace(at, 3, out);
    }
    return text;
}

TEST_P(LargerThanMemory, StreamsEveryFile)
{
    if (noMemoryLimit != nullptr) GTEST_SKIP() << noMemoryLimit;
    const LargerThanMemoryCase& c = GetParam();
    freshDirectory(folder);
    freshDirectory(in("free"));
    freshDirectory(in("limited"));
    writeFixture(in("big1.ppm"), largePixmap(1));
    writeFixture(in("big2.ppm"), largePixmap(2));
    const PnmhostRun free = runPnmhost("convert " + withOut(c.arguments, in("free")));
    ASSERT_EQ(free.status, 0) << free.errors;

    const PnmhostRun run = runPnmhostAfter("ulimit -v 32000;" + deadline, "convert " + withOut(c.arguments, in("limited")));
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, withOut(c.savedLines, in("limited")));
    // A batch may be given fewer threads, or try a file again; a single conversion a thread less.
    for (const std::string& line : linesOf(run.errors)) {
        EXPECT_TRUE(isBatchNotice(line) || line == "pnmhost: the system refused a second thread; converting on one")
            << line;
    }
    for (const std::string& out : c.outputs) {
        // Compared whole, but not printed whole: each is tens of megabytes.
        const std::string limited = readFixture(in("limited/" + out));
        const std::string unlimited = readFixture(in("free/" + out));
        EXPECT_TRUE(limited == unlimited) << out << ": " << limited.size() << " bytes, " << unlimited.size()
                                          << " without the limit";
    }
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Conversions, LargerThanMemory, testing::ValuesIn(largerThanMemoryCases),
                         [](const testing::TestParamInfo<LargerThanMemoryCase>& info) {
                             return std::string(info.param.label);
                         });

// P4 of 357913941 x 1, the widest bitmap whose 24-bit row fits in 2^31 bytes: 44.7 MB of pixels
// whose BMP row is a gigabyte. The row is never copied: the conversion's own buffer is written
// out. Where the file system is full the save says so; where memory is short, that; never an
// abort. The input's raster is a hole in the file.
const std::string wideHeader = "P4\n357913941 1\n";

void writeWideBitmap()
{
    writeFixture(in("wide.pbm"), wideHeader);
    std::filesystem::resize_file(in("wide.pbm"), wideHeader.size() + std::uintmax_t{357913941 + 7} / 8);
}

TEST(WideBitmapToBmp, AFullFileSystemIsSaidAsSuch)
{
    if (!haveSmallFileSystem()) GTEST_SKIP() << missingStorage("tmpfs at " + smallFileSystem);
    freshDirectory(folder);
    writeWideBitmap();
    const std::string out = smallFileSystem + "/wide.bmp";
    const PnmhostRun run = runPnmhost("convert " + in("wide.pbm") + " " + out);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
    // A 32-bit process may find no gigabyte for the row: under wine, say.
    const std::set<std::string> clean = {out + ": not saved: WriteFailed (No space left on device)\n",
                                         out + ": not saved: out of memory\n"};
    EXPECT_EQ(clean.count(run.errors), 1u) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(out));
    std::filesystem::remove_all(folder);
}

TEST(WideBitmapToBmp, ShortMemoryIsSaidAsSuch)
{
    if (noMemoryLimit != nullptr) GTEST_SKIP() << noMemoryLimit;
    freshDirectory(folder);
    writeWideBitmap();
    const PnmhostRun run = runPnmhostAfter("ulimit -v 600000;" + deadline, "convert " + in("wide.pbm") + " " + in("wide.bmp"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, in("wide.bmp") + ": not saved: out of memory\n");
    EXPECT_EQ(directoryEntries(folder), std::vector<std::string>{"wide.pbm"});
    std::filesystem::remove_all(folder);
}

// A list of one line longer than any name, from a file and, endless, from a pipe: the list stops
// with its message as soon as the line is too long, whatever follows, in bounded memory.
TEST(EndlessList, ALineLongerThanANameStopsIt)
{
    freshDirectory(folder);
    writeFixture(in("one_line.txt"), std::string(1 << 20, 'a'));
    const std::string tooLong = " holds a line longer than a file name can be (" + std::to_string(longestListedName) +
                                " bytes), at line 1\ntry 'pnmhost info --help'\n";
    const PnmhostRun file = runPnmhost("info --files-from " + in("one_line.txt"));
    EXPECT_EQ(file.status, 2);
    EXPECT_EQ(file.errors, "pnmhost: the file list " + in("one_line.txt") + tooLong);
#if !defined(_WIN32)
    // The deadline ends a pnmhost that would read on for ever; the limit one that would hold it.
    const std::string limit = noMemoryLimit == nullptr ? "ulimit -v 100000; " : "";
    const PnmhostRun pipe = runPnmhostAfter(limit + "yes aaaa | tr -d '\\n' | timeout -s KILL 60 env",
                                            "info --files-from -");
    EXPECT_EQ(pipe.status, 2);
    EXPECT_EQ(pipe.errors, "pnmhost: the file list on standard input" + tooLong);
#endif
    std::filesystem::remove_all(folder);
}

#if !defined(_WIN32)
// A thread's stack as large as ulimit -s asks, 3.5 GB, cannot be had in a 32-bit process: no
// second thread starts. A single conversion then loads and saves on its one thread, and a batch
// runs on it, with the same bytes as ever.
TEST(NoSecondThread, ConvertsOnOne)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a stack limit this large moves the process's mappings to where AddressSanitizer puts its shadow";
#endif
    freshDirectory(folder);
    writeFixture(in("a.ppm"), "P6\n3 2\n255\n\x01\x02\x03\x40\x50\x60\xfe\xfd\xfc\x00\x00\x00\x80\x81\x82\xff\xff\xff"_bytes);
    ASSERT_EQ(runPnmhost("convert " + in("a.ppm") + " " + in("free.pgm")).status, 0);
    const std::string noStack = "ulimit -s 3500000;";

    const PnmhostRun one = runPnmhostAfter(noStack, "convert " + in("a.ppm") + " " + in("one.pgm"));
    EXPECT_EQ(one.status, 0) << one.errors;
    EXPECT_EQ(one.errors, "pnmhost: the system refused a second thread; converting on one\n");
    EXPECT_EQ(one.output, in("a.ppm") + ": saved as " + in("one.pgm") + " (P5, 3 x 2, 8 bits per pixel)\n");
    EXPECT_EQ(readFixture(in("one.pgm")), readFixture(in("free.pgm")));

    freshDirectory(in("batch"));
    writeFixture(in("b.ppm"), readFixture(in("a.ppm")));
    const PnmhostRun batch = runPnmhostAfter(noStack, "convert --jobs 4 --out-dir " + in("batch") + " --to P5 " +
                                                          in("a.ppm") + " " + in("b.ppm"));
    EXPECT_EQ(batch.status, 0) << batch.errors;
    EXPECT_EQ(batch.errors, "pnmhost: started 0 of 2 threads (the system refused more); converting on one\n");
    EXPECT_EQ(readFixture(in("batch/a.pgm")), readFixture(in("free.pgm")));
    EXPECT_EQ(readFixture(in("batch/b.pgm")), readFixture(in("free.pgm")));
    std::filesystem::remove_all(folder);
}

#if !defined(__SANITIZE_ADDRESS__)
// pnmhost's own steps refused memory one allocation at a time, by tests/pnmhost/refused_allocation:
// the allocation of exactly the size of a text pnmhost makes from a long name, which no other
// allocation of the run has. What lacks memory in a file's work is that file's line, after the
// batch tried it again alone; outside any file's work, pnmhost's own; never an abort.
struct RefusedCase {
    const char* label;
    std::string arguments;
    std::vector<std::string> refusedTexts;  // the texts whose allocations (length and NUL) are refused
    int after;                              // allocations of those sizes that succeed first
    std::string output;
    std::string errors;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.label;
}

const std::string longName = in(std::string(200, 'n') + ".pgm");
const std::string gray = "P5\n2 1\n255\n\x10\x20"_bytes;

const RefusedCase refusedCases[] = {
    {"BatchFileTriedAgainThenReported",
     "convert --jobs 2 --out-dir " + in("out") + " --to P5 " + in("a.pgm") + " " + longName + " " + in("b.pgm"),
     {"converting " + longName}, 0,
     in("a.pgm") + ": saved as " + in("out/a.pgm") + " (P5, 2 x 1, 8 bits per pixel)\n" + in("b.pgm") +
         ": saved as " + in("out/b.pgm") + " (P5, 2 x 1, 8 bits per pixel)\n",
     "pnmhost: 1 file lacked memory; trying again on 1 thread\n" + longName + ": not converted: out of memory\n"},
    // Even its line finds no memory: the batch ends on pnmhost's own line, the other files saved.
    {"BatchReportWithoutMemory",
     "convert --jobs 2 --out-dir " + in("out") + " --to P5 " + in("a.pgm") + " " + longName,
     {"converting " + longName, longName + ": not converted: out of memory"}, 0,
     in("a.pgm") + ": saved as " + in("out/a.pgm") + " (P5, 2 x 1, 8 bits per pixel)\n",
     "pnmhost: 1 file lacked memory; trying again on 1 thread\npnmhost: out of memory\n"},
    {"SingleConversion", "convert " + longName + " " + in("out/single.pgm"), {"converting " + longName}, 0, "",
     longName + ": not converted: out of memory\n"},
    {"SingleConversionToBmp", "convert " + longName + " " + in("out/single.bmp"), {"converting " + longName}, 0, "",
     longName + ": not converted: out of memory\n"},
    {"OutsideAnyFile", "info " + longName, {longName}, 1, "", "pnmhost: out of memory\n"},
};

class RefusedAllocation : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedAllocation, IsSaidAndEndsNothing)
{
    const std::string library = buildTopPath("libpnmhost_refused_allocation.so");
    if (!std::filesystem::exists(library)) GTEST_SKIP() << library << " is not built here";
    const RefusedCase& c = GetParam();
    freshDirectory(folder);
    freshDirectory(in("out"));
    for (const std::string& name : {in("a.pgm"), in("b.pgm"), longName}) writeFixture(name, gray);
    std::string sizes;
    for (const std::string& text : c.refusedTexts) sizes += (sizes.empty() ? "" : ",") + std::to_string(text.size() + 1);
    const PnmhostRun run = runPnmhostAfter(deadline + " REFUSED_ALLOCATION_SIZE=" + sizes +
                                               " REFUSED_ALLOCATION_AFTER=" + std::to_string(c.after) +
                                               " LD_PRELOAD=" + library,
                                           c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.errors, c.errors);
    // Whatever the failed file made for its save is gone.
    for (const std::string& name : directoryEntries(in("out"))) EXPECT_TRUE(name == "a.pgm" || name == "b.pgm") << name;
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Steps, RefusedAllocation, testing::ValuesIn(refusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(info.param.label);
                         });
#endif

// A new OUT in a folder the user may not write is said as cp says it.
TEST(UnwritableFolder, ANewOutCannotBeCreated)
{
    const std::string why = whyNotAsOtherUser();
    if (!why.empty()) GTEST_SKIP() << why;
    freshDirectory(folder);
    freshDirectory(in("closed"));
    chmod(in("closed").c_str(), 0755);
    writeFixture(in("a.pgm"), "P5\n1 1\n255\n\x07"_bytes);
    chmod(in("a.pgm").c_str(), 0644);
    const PnmhostRun run = runPnmhostAsOtherUser("", "convert " + in("a.pgm") + " " + in("closed/new.pgm"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors,
              in("closed/new.pgm") + ": not saved: cannot create " + in("closed/new.pgm") + ": Permission denied\n");
    EXPECT_EQ(directoryEntries(in("closed")), std::vector<std::string>{});
    std::filesystem::remove_all(folder);
}
#endif

}  // namespace
