// pnmhost's work follows a file's bytes, not the words of its header: an answer that the header
// and the file's size settle comes without the module's pass, and says what the pass says; a
// copy of a stream stops where the command has what it needs; files past 2 GiB open.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include "tests/pnmhost/run_pnmhost.h"
#include "tests/pnmhost/saved_files.h"

namespace {

const char folder[] = "pnmhost_bounded";

std::string in(const std::string& name)
{
    return std::string(folder) + "/" + name;
}

std::string moreDataLine(const std::string& file)
{
    return file + ": more data follows the first image; only the first is read\n";
}

struct AnswerCase {
    const char* label;
    std::string bytes;
    const char* line;  // after "FILE: ", as the module's full pass gives it
    int status;
    bool moreData;  // for a fine file: check says that more data follows
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.label;
}

const char truncatedRow0[] = "truncated at row 0 of 1: BadFormat (file ends inside a row)";

// Each line is what the module's full pass answered for the file before pnmhost learnt to answer
// from the header and the size: the shortcut's cases (too short a raster, rows of no pixels) sit
// beside files on the other side of each bound, which the pass still reads. A binary row takes
// its size exactly; a plain sample at least a digit and the separator that completes it, the
// last one too; a plain bitmap's pixel one byte.
const AnswerCase answerCases[] = {
    {"RawBitmapNoRaster", "P4\n9 3\n"_bytes, "truncated at row 0 of 3: BadFormat (file ends inside a row)", 1, false},
    {"RawBitmapOneByteShort", "P4\n9 3\n\xff\x80\x00\x00\x01"_bytes,
     "truncated at row 2 of 3: BadFormat (file ends inside a row)", 1, false},
    {"RawBitmapWhole", "P4\n9 3\n\xff\x80\x00\x00\x01\x02"_bytes, "fine: P4, 9 x 3, 3 rows decoded", 0, false},
    {"RawGraymapOneByteShort", "P5\n2 3\n255\n\x01\x02\x03\x04\x05"_bytes,
     "truncated at row 2 of 3: BadFormat (file ends inside a row)", 1, false},
    {"RawGraymapWhole", "P5\n2 3\n255\n\x01\x02\x03\x04\x05\x06"_bytes, "fine: P5, 2 x 3, 3 rows decoded", 0, false},
    {"RawGraymapWholeAndMore", "P5\n2 3\n255\n\x01\x02\x03\x04\x05\x06\x07"_bytes, "fine: P5, 2 x 3, 3 rows decoded", 0,
     true},
    {"RawPixmapShortByARowAndAByte", "P6\n2 3\n255\n\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b"_bytes,
     "truncated at row 1 of 3: BadFormat (file ends inside a row)", 1, false},
    {"WideGraymapOneByteShort", "P5\n2 2\n65535\n\x01\x02\x03\x04\x05\x06\x07"_bytes,
     "truncated at row 1 of 2: BadFormat (file ends inside a row)", 1, false},
    {"WideGraymapWhole", "P5\n2 2\n65535\n\x01\x02\x03\x04\x05\x06\x07\x08"_bytes, "fine: P5, 2 x 2, 2 rows decoded", 0,
     false},
    {"WidePixmapHalfARow", "P6\n1 2\n1023\n\x01\x02\x03"_bytes,
     "truncated at row 0 of 2: BadFormat (file ends inside a row)", 1, false},
    {"RawHeaderWithComments", "P5\n#a\n2 #b\n 2\n2#c\n55\n\x01\x02\x03"_bytes,
     "truncated at row 1 of 2: BadFormat (file ends inside a row)", 1, false},
    {"PlainBitmapNoRaster", "P1\n3 2\n"_bytes, "truncated at row 0 of 2: BadFormat (file ends inside a row)", 1, false},
    {"PlainBitmapFirstRowShort", "P1\n3 2\n01"_bytes, "truncated at row 0 of 2: BadFormat (file ends inside a row)", 1,
     false},
    {"PlainBitmapFirstRowExactly", "P1\n3 2\n010"_bytes,
     "truncated at row 1 of 2: BadFormat (file ends inside a row)", 1, false},
    {"PlainBitmapWholeWithoutSeparators", "P1\n3 2\n010101"_bytes, "fine: P1, 3 x 2, 2 rows decoded", 0, false},
    {"PlainBitmapStrayByteShort", "P1\n3 1\nx1"_bytes, truncatedRow0, 1, false},
    {"PlainGraymapLastSeparatorMissing", "P2\n2 1\n255\n1 2"_bytes, truncatedRow0, 1, false},
    {"PlainGraymapExactlyEnough", "P2\n2 1\n255\n1 2 "_bytes, "fine: P2, 2 x 1, 1 rows decoded", 0, false},
    {"PlainGraymapLetterShort", "P2\n2 1\n255\n1x"_bytes,
     "bad sample at row 0 of 1: BadFormat (a row holds something other than decimal samples)", 1, false},
    {"PlainGraymapCommentShort", "P2\n2 1\n255\n#\n"_bytes, truncatedRow0, 1, false},
    {"PlainPixmapFirstRowShort", "P3\n2 1\n255\n1 2 3 4 5"_bytes, truncatedRow0, 1, false},
    {"PlainPixmapFirstRowExactly", "P3\n2 1\n255\n1 2 3 4 5 6\n"_bytes, "fine: P3, 2 x 1, 1 rows decoded", 0, false},
    {"PlainPixmapSecondRowShort", "P3\n1 2\n255\n1 2 3\n4"_bytes,
     "truncated at row 1 of 2: BadFormat (file ends inside a row)", 1, false},
    {"PlainWideGraymapShort", "P2\n2 1\n65535\n655"_bytes, truncatedRow0, 1, false},
    {"RawBitmapNoWidth", "P4\n0 3\n"_bytes, "fine: P4, 0 x 3, 3 rows decoded", 0, false},
    {"RawGraymapNoWidth", "P5\n0 3\n255\n"_bytes, "fine: P5, 0 x 3, 3 rows decoded", 0, false},
    {"RawPixmapNoWidth", "P6\n0 3\n255\n"_bytes, "fine: P6, 0 x 3, 3 rows decoded", 0, false},
    {"PlainBitmapNoWidth", "P1\n0 3\n"_bytes, "fine: P1, 0 x 3, 3 rows decoded", 0, false},
    {"PlainGraymapNoWidth", "P2\n0 3\n255\n"_bytes, "fine: P2, 0 x 3, 3 rows decoded", 0, false},
    {"PlainPixmapNoWidth", "P3\n0 3\n255\n"_bytes, "fine: P3, 0 x 3, 3 rows decoded", 0, false},
    {"RawGraymapNoWidthAndData", "P5\n0 3\n255\nabc"_bytes, "fine: P5, 0 x 3, 3 rows decoded", 0, true},
    {"PlainGraymapNoWidthAndSamples", "P2\n0 3\n255\n1 2 3\n"_bytes, "fine: P2, 0 x 3, 3 rows decoded", 0, true},
    {"PlainBitmapNoWidthAndBlanks", "P1\n0 3\n \n\r\n"_bytes, "fine: P1, 0 x 3, 3 rows decoded", 0, false},
    {"PlainBitmapNoWidthAndLetters", "P1\n0 3\nxy"_bytes, "fine: P1, 0 x 3, 3 rows decoded", 0, true},
    {"RawBitmapNoHeight", "P4\n9 0\n"_bytes, "fine: P4, 9 x 0, 0 rows decoded", 0, false},
    {"RawGraymapNoHeight", "P5\n5 0\n255\n"_bytes, "fine: P5, 5 x 0, 0 rows decoded", 0, false},
    {"RawPixmapNoHeightAndData", "P6\n5 0\n255\n\x01"_bytes, "fine: P6, 5 x 0, 0 rows decoded", 0, true},
    {"PlainBitmapNoHeight", "P1\n5 0\n"_bytes, "fine: P1, 5 x 0, 0 rows decoded", 0, false},
    {"PlainGraymapNoHeightAndSample", "P2\n5 0\n255\n7\n"_bytes, "fine: P2, 5 x 0, 0 rows decoded", 0, true},
    {"WidePixmapNoRowsNoColumns", "P6\n0 0\n65535\n"_bytes, "fine: P6, 0 x 0, 0 rows decoded", 0, false},
    {"ZeroMaximumNoWidth", "P5\n0 3\n0\n"_bytes, "fine: P5, 0 x 3, 3 rows decoded", 0, false},
    {"HeaderCutNoWidth", "P5\n0 3\n255"_bytes, "refused: ReadFailed (the file ended or could not be read)", 1, false},
    {"MaximumBeyondTwoBytesNoWidth", "P5\n0 3\n65536\n"_bytes,
     "refused: BadHeaderValue (maximum sample value above 65535)", 1, false},
    {"RowTooWideNoHeight", "P6\n2147483647 0\n255\n"_bytes, "refused: BadHeaderValue (header value out of range)", 1,
     false},
};

class CertainAnswer : public testing::TestWithParam<AnswerCase> {};

// check's line; and a conversion of a file that fails, with either engine (the streamed one for
// PNM, the whole image for BMP), says the same and leaves no OUT.
TEST_P(CertainAnswer, IsThePassesAnswer)
{
    const AnswerCase& c = GetParam();
    freshDirectory(folder);
    const std::string file = in("f.pnm");
    writeFixture(file, c.bytes);
    const std::string line = file + ": " + c.line + "\n";
    const PnmhostRun check = runPnmhost("check " + file);
    EXPECT_EQ(check.output, c.status == 0 ? line : "");
    EXPECT_EQ(check.errors, c.status != 0 ? line : c.moreData ? moreDataLine(file) : "");
    EXPECT_EQ(check.status, c.status);
    if (c.status == 0) return;
    for (const char* out : {"out.pgm", "out.bmp"}) {
        const PnmhostRun convert = runPnmhost("convert " + file + " " + in(out));
        EXPECT_EQ(convert.errors, line) << out;
        EXPECT_EQ(convert.status, 1) << out;
    }
    EXPECT_EQ(directoryEntries(folder), std::vector<std::string>{"f.pnm"});
}

INSTANTIATE_TEST_SUITE_P(Files, CertainAnswer, testing::ValuesIn(answerCases),
                         [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.label); });

#if defined(_WIN32)

// The Windows command interpreter has neither timeout nor ulimit: a run that outlives its
// deadline ends the test program itself, which fails it.
class RunDeadline {
public:
    explicit RunDeadline(std::chrono::seconds limit) : watchdog_([this, limit] { watch(limit); }) {}
    ~RunDeadline()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        watchdog_.join();
    }

private:
    void watch(std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (changed_.wait_for(lock, limit, [this] { return done_; })) return;
        std::fprintf(stderr, "a pnmhost run outlived its deadline of %d s\n", static_cast<int>(limit.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    std::thread watchdog_;
};

PnmhostRun boundedRun(const std::string& arguments)
{
    const RunDeadline deadline(std::chrono::seconds(60));
    return runPnmhost(arguments);
}

#else

// A run that outlives its deadline is killed, and its status (137) fails the test; one that
// reserves more than the address space the limit leaves fails with "out of memory". Sanitizers
// reserve terabytes of shadow memory up front, so there the deadline alone holds. (env takes
// the variables that stand before the program.)
PnmhostRun boundedRun(const std::string& arguments)
{
#if defined(__SANITIZE_ADDRESS__)
    return runPnmhostAfter("timeout -s KILL 20 env", arguments);
#else
    return runPnmhostAfter("ulimit -v 60000; timeout -s KILL 20 env", arguments);
#endif
}

#endif

struct HostileCase {
    const char* label;
    std::string bytes;
    const char* check;  // after "FILE: "
    const char* info;   // after "FILE: "
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.label;
}

const char noPixelsInfo[] = "P5 raw graymap, 0 x 2147483647, maximum 255, 8 bits per pixel, image size 0";

// A few bytes whose header asks for billions of rows or gigabytes of buffers; before, the
// first took 30 s to check, and the others reserved up to 736 MB before the file ran out.
const HostileCase hostileCases[] = {
    {"RawGraymapNoWidth", "P5\n0 2147483647\n255\n"_bytes, "fine: P5, 0 x 2147483647, 2147483647 rows decoded",
     noPixelsInfo},
    {"PlainGraymapNoWidth", "P2\n0 2147483647\n255\n"_bytes, "fine: P2, 0 x 2147483647, 2147483647 rows decoded",
     "P2 plain graymap, 0 x 2147483647, maximum 255, 8 bits per pixel, image size 0"},
    {"PlainBitmapNoWidth", "P1\n0 2147483647\n"_bytes, "fine: P1, 0 x 2147483647, 2147483647 rows decoded",
     "P1 plain bitmap, 0 x 2147483647, 1 bit per pixel, image size 0"},
    {"RawBitmapWidestNoHeight", "P4\n2147483616 0\n"_bytes, "fine: P4, 2147483616 x 0, 0 rows decoded",
     "P4 raw bitmap, 2147483616 x 0, 1 bit per pixel, image size 0"},
    {"RawPixmapWideNoHeight", "P6\n89478484 0\n255\n"_bytes, "fine: P6, 89478484 x 0, 0 rows decoded",
     "P6 raw pixmap, 89478484 x 0, maximum 255, 24 bits per pixel, image size 0"},
    {"RawBitmapWideFewBytes", "P4 2000000000 1\n"_bytes, truncatedRow0,
     "P4 raw bitmap, 2000000000 x 1, 1 bit per pixel, image size 250000000"},
    {"PlainBitmapWideFewBytes", "P1 2000000000 1\n0101"_bytes, truncatedRow0,
     "P1 plain bitmap, 2000000000 x 1, 1 bit per pixel, image size 250000000"},
    {"RawGraymapLargeFewBytes", "P5 46340 46340 255\n\x01\x02"_bytes,
     "truncated at row 0 of 46340: BadFormat (file ends inside a row)",
     "P5 raw graymap, 46340 x 46340, maximum 255, 8 bits per pixel, image size 2147395600"},
    {"WidePixmapLargeFewBytes", "P6 10000 10000 65535\n\x01\x02\x03\x04\x05\x06"_bytes,
     "truncated at row 0 of 10000: BadFormat (file ends inside a row)",
     "P6 raw pixmap, 10000 x 10000, maximum 65535 reduced to 8 bits, 24 bits per pixel, image size 300000000"},
    {"PlainPixmapLargeFewBytes", "P3 20000 20000 255\n1 2 3 4 5 6\n"_bytes,
     "truncated at row 0 of 20000: BadFormat (file ends inside a row)",
     "P3 plain pixmap, 20000 x 20000, maximum 255, 24 bits per pixel, image size 1200000000"},
    {"PlainGraymapLargeLetter", "P2 40000 40000 255\n1 2 x"_bytes,
     "bad sample at row 0 of 40000: BadFormat (a row holds something other than decimal samples)",
     "P2 plain graymap, 40000 x 40000, maximum 255, 8 bits per pixel, image size 1600000000"},
    {"RawGraymapTallFewRows", "P5 4 536870911 255\n\x01\x02\x03\x04\x05\x06\x07\x08\x09"_bytes,
     "truncated at row 2 of 536870911: BadFormat (file ends inside a row)",
     "P5 raw graymap, 4 x 536870911, maximum 255, 8 bits per pixel, image size 2147483644"},
};

class HostileInput : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, IsAnsweredByItsBytes)
{
    const HostileCase& c = GetParam();
    freshDirectory(folder);
    const std::string file = in("f.pnm");
    writeFixture(file, c.bytes);
    const bool fine = std::string(c.check).rfind("fine:", 0) == 0;
    const PnmhostRun check = boundedRun("check " + file);
    EXPECT_EQ(fine ? check.output : check.errors, file + ": " + c.check + "\n");
    EXPECT_EQ(check.status, fine ? 0 : 1);
    const PnmhostRun info = boundedRun("info " + file);
    EXPECT_EQ(info.output, file + ": " + c.info + "\n");
    EXPECT_EQ(info.status, 0);
    if (fine) return;
    for (const char* out : {"out.pgm", "out.bmp"}) {
        const PnmhostRun convert = boundedRun("convert " + file + " " + in(out));
        EXPECT_EQ(convert.errors, file + ": " + c.check + "\n") << out;
        EXPECT_EQ(convert.status, 1) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileInput, testing::ValuesIn(hostileCases),
                         [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.label); });

#if !defined(_WIN32)

// The writing end of a FIFO, held open from the moment a reader has the other end until the test
// lets go: a command that waits for the stream's end would wait for ever, and is killed by its
// deadline instead. The end is opened without waiting and not inherited by pnmhost.
class HeldFifoWriter {
public:
    HeldFifoWriter(const std::string& fifo, const std::string& bytes)
        : writer_([this, fifo, bytes] { hold(fifo, bytes); })
    {
    }
    ~HeldFifoWriter()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        writer_.join();
    }

private:
    void hold(const std::string& fifo, const std::string& bytes)
    {
        // Longer than any run's deadline, so that a run that waits for the end never sees it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int end = -1;
        std::unique_lock<std::mutex> lock(mutex_);
        while (!released_ && std::chrono::steady_clock::now() < deadline) {
            end = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (end >= 0 || errno != ENXIO) break;
            changed_.wait_for(lock, std::chrono::milliseconds(5));
        }
        if (end < 0) return;
        if (write(end, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
            changed_.wait_until(lock, deadline, [this] { return released_; });
        }
        close(end);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    std::thread writer_;
};

struct FifoCase {
    const char* label;
    const char* command;
    std::string bytes;
    const char* line;  // after "FILE: "
    int status;
};

void PrintTo(const FifoCase& c, std::ostream* os)
{
    *os << c.label;
}

// info reads the header only, as pamfile does; any command stops reading a stream whose first
// bytes are no PNM header the module reads.
const FifoCase fifoCases[] = {
    {"InfoAtTheHeader", "info", "P5\n2 2\n255\n\x01\x02"_bytes,
     "P5 raw graymap, 2 x 2, maximum 255, 8 bits per pixel, image size 8", 0},
    {"InfoAtAHeaderWithoutRaster", "info", "P6\n#c\n3 1\n65535\n"_bytes,
     "P6 raw pixmap, 3 x 1, maximum 65535 reduced to 8 bits, 24 bits per pixel, image size 12", 0},
    {"InfoOfNoPnm", "info", "hello"_bytes, "refused: BadFormat (not a PNM file)", 1},
    {"CheckOfNoPnm", "check", "hello"_bytes, "refused: BadFormat (not a PNM file)", 1},
    {"CheckOfPam", "check", "P7\nWIDTH 1\n"_bytes, "refused: BadFormat (PAM (P7) files are not supported)", 1},
    {"ConvertOfBadMagic", "convert", "P9\n1 1\n"_bytes, "refused: BadFormat (not a PNM file)", 1},
    {"CheckOfMaximumBeyondTwoBytes", "check", "P5 1 1 65536\n"_bytes,
     "refused: BadHeaderValue (maximum sample value above 65535)", 1},
};

class StreamRead : public testing::TestWithParam<FifoCase> {};

TEST_P(StreamRead, StopsWhenTheCommandHasWhatItNeeds)
{
    const FifoCase& c = GetParam();
    freshDirectory(folder);
    const std::string fifo = in("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string out = std::string(c.command) == "convert" ? " " + in("out.pgm") : "";
    PnmhostRun run;
    {
        HeldFifoWriter writer(fifo, c.bytes);
        run = runPnmhostAfter("timeout -s KILL 10 env", std::string(c.command) + " " + fifo + out);
    }
    const std::string line = fifo + ": " + c.line + "\n";
    EXPECT_EQ(run.output, c.status == 0 ? line : "");
    EXPECT_EQ(run.errors, c.status == 0 ? "" : line);
    EXPECT_EQ(run.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Fifos, StreamRead, testing::ValuesIn(fifoCases),
                         [](const testing::TestParamInfo<FifoCase>& info) { return std::string(info.param.label); });

// The module tells a file that ends inside its magic from one that is no PNM, and pnmhost names
// a PAM file by the separator after "P7": a stream that delivers its first bytes one by one is
// copied to its third byte before the copy stops.
TEST(StreamRead, MagicIsDecidedOnThreeBytes)
{
    const PnmhostRun letter = runPnmhostAfter("(printf x; sleep 1; printf yz) | timeout -s KILL 10 env", "info -");
    EXPECT_EQ(letter.errors, "-: refused: BadFormat (not a PNM file)\n");
    const PnmhostRun pam = runPnmhostAfter("(printf P7; sleep 1; printf '\\n') | timeout -s KILL 10 env", "check -");
    EXPECT_EQ(pam.errors, "-: refused: BadFormat (PAM (P7) files are not supported)\n");
    const PnmhostRun cut = runPnmhostAfter("printf P | timeout -s KILL 10 env", "info -");
    EXPECT_EQ(cut.errors, "-: refused: ReadFailed (the file ended or could not be read)\n");
}

// A device without end, named and as standard input: its first bytes are no PNM, and the copy
// stops there rather than after gigabytes.
TEST(StreamRead, DeviceWithoutEndIsRefusedAtItsFirstBytes)
{
    freshDirectory(folder);
    const std::string zero = in("zero");
    if (mknod(zero.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0) GTEST_SKIP() << "mknod needs root";
    const std::string refused = ": refused: BadFormat (not a PNM file)\n";
    for (const char* command : {"info", "check"}) {
        const PnmhostRun named = runPnmhostAfter("timeout -s KILL 10 env", std::string(command) + " " + zero);
        EXPECT_EQ(named.errors, zero + refused) << command;
        EXPECT_EQ(named.status, 1) << command;
        const PnmhostRun standardInput =
            runPnmhostAfter("timeout -s KILL 10 env", std::string(command) + " - <" + zero);
        EXPECT_EQ(standardInput.errors, "-" + refused) << command;
        EXPECT_EQ(standardInput.status, 1) << command;
    }
    std::remove(zero.c_str());
}

#endif

// A file of `size` bytes that begins with `start`, the rest a hole that holds no disk blocks;
// false where the file system makes none so large.
bool writeSparseFixture(const std::string& name, const std::string& start, std::int64_t size)
{
    writeFixture(name, start);
    std::error_code error;
    std::filesystem::resize_file(std::filesystem::u8path(name), static_cast<std::uintmax_t>(size), error);
    return !error && std::filesystem::file_size(std::filesystem::u8path(name), error) == static_cast<std::uintmax_t>(size);
}

// Offsets of 64 bits on a 32-bit system: a file past 2 GiB opens, is described, checked (what
// follows the image is the hole's zeros) and converted.
TEST(LargeFile, PastTwoGibibytesIsRead)
{
    freshDirectory(folder);
    const std::string file = in("large.pgm");
    if (!writeSparseFixture(file, "P5\n1 1\n255\n\x07"_bytes, (std::int64_t{1} << 31) + 4096)) {
        GTEST_SKIP() << "the file system holds no sparse file past 2 GiB here";
    }
    const PnmhostRun info = runPnmhost("info " + file);
    EXPECT_EQ(info.output, file + ": P5 raw graymap, 1 x 1, maximum 255, 8 bits per pixel, image size 4\n");
    EXPECT_EQ(info.errors, "");
    const PnmhostRun check = runPnmhost("check " + file);
    EXPECT_EQ(check.output, file + ": fine: P5, 1 x 1, 1 rows decoded\n");
    EXPECT_EQ(check.errors, moreDataLine(file));
    EXPECT_EQ(check.status, 0);
    const PnmhostRun convert = runPnmhost("convert " + file + " " + in("small.pgm"));
    EXPECT_EQ(convert.status, 0) << convert.errors;
    EXPECT_EQ(pnmSummary(in("small.pgm")), "P5 1 x 1 max 255: 7");
#if !defined(_WIN32)
    // The same bytes through a pipe: copied whole, past 2 GiB (about 2 s; the copy stopped at
    // 2 GiB with "File too large" before).
    const PnmhostRun piped = runPnmhostAfter("cat " + file + " |", "check -");
    EXPECT_EQ(piped.output, "-: fine: P5, 1 x 1, 1 rows decoded\n");
    EXPECT_EQ(piped.errors, moreDataLine("-"));
    EXPECT_EQ(piped.status, 0);
#endif
    std::remove(file.c_str());
}

// Reading 2 GB, even of a hole, takes the system seconds of processor time (about 5 here): a
// run held to 2 s of it is killed (SIGXCPU) if it reads the raster. The Windows command
// interpreter has no such limit.
#if defined(_WIN32)
const char cpuBound[] = "";
#else
const char cpuBound[] = "ulimit -t 2;";
#endif

// A header of a raster larger than 2 GiB is the module's to refuse, for the size rule of its
// 32-bit image; a raster just short of its 2 GB is truncated, which the size tells without
// reading it.
TEST(LargeFile, LargeRastersAreAnsweredExactly)
{
    freshDirectory(folder);
    const std::string beyond = in("beyond.pgm");
    const std::string header = "P5\n33000 33000\n65535\n";
    if (!writeSparseFixture(beyond, header, static_cast<std::int64_t>(header.size()) + std::int64_t{33000} * 33000 * 2)) {
        GTEST_SKIP() << "the file system holds no sparse file past 2 GiB here";
    }
    const std::string refused = ": refused: BadHeaderValue (header value out of range)\n";
    EXPECT_EQ(runPnmhost("info " + beyond).errors, beyond + refused);
    EXPECT_EQ(runPnmhost("check " + beyond).errors, beyond + refused);
    std::remove(beyond.c_str());

    const std::string cut = in("cut.pgm");
    const std::string cutHeader = "P5\n32000 32000\n65535\n";
    ASSERT_TRUE(writeSparseFixture(cut, cutHeader, static_cast<std::int64_t>(cutHeader.size()) + std::int64_t{32000} * 32000 * 2 - 1));
    const std::string truncated = ": truncated at row 31999 of 32000: BadFormat (file ends inside a row)\n";
    EXPECT_EQ(runPnmhostAfter(cpuBound, "check " + cut).errors, cut + truncated);
    EXPECT_EQ(runPnmhostAfter(cpuBound, "convert " + cut + " " + in("out.pgm")).errors, cut + truncated);
    EXPECT_EQ(directoryEntries(folder), std::vector<std::string>{"cut.pgm"});
    std::remove(cut.c_str());
}

}  // namespace
