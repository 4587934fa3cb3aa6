/*
 * Checks reads and seeks on a read-only stream against a copy of the file's bytes held in memory.
 * The fixture writes a file of a little over three kernel buffers and opens it; the tests read
 * through readBytes, compare with the slice that expectedAt cuts from the copy, and ask positionOf
 * where the stream stands. Sizes and offsets lie around the buffer's edges, where a fault in
 * refilling or skipping would show. Two further tests lean on the system: a pipe that delivers in
 * short pieces, and on Linux a count of system calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/kernel/contract_checks_off.h"
#include "tests/kernel/stream_support.h"
#include "tests/kernel/test_files.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// GoogleTest builds a new fixture object for each test, so every test starts at position 0 with
// its own folder, file and handle.
class KernelStreamRead : public testing::Test {
protected:
    void SetUp() override
    {
        // The 1234 bytes after three whole buffers make the last piece of the file a partial one.
        content = patternBytes(3 * kernelBufferSize + 1234);
        writeWholeFile(name, content);
        handle = kernelOpen(name.c_str(), openReadOnly, 0, 0);
        ASSERT_GE(handle, 0);
    }
    void TearDown() override
    {
        // The handle stays -1 when the open in SetUp failed, and then there is nothing to close.
        if (handle >= 0) {
            EXPECT_EQ(kernelClose(handle, 0), 0);
        }
    }

    // The next `count` bytes as the file holds them from `at` (fewer near the end).
    Bytes expectedAt(std::int64_t at, std::int32_t count) const
    {
        const auto size = static_cast<std::int64_t>(content.size());
        if (at >= size) return {};
        // The sum is made in 64 bits because at is, so it cannot overflow. With at 100 bytes
        // before the end and a count of 1000, the result is the last 100 bytes.
        const auto end = std::min<std::int64_t>(size, at + count);
        return Bytes(content.begin() + at, content.begin() + end);
    }

    // Makes a single kernelRead and cuts the result to the bytes delivered. A refusal comes back
    // empty, just like the end of the file, so tests that must tell -1 from 0 call kernelRead
    // themselves.
    Bytes readBytes(std::int32_t count)
    {
        Bytes got(static_cast<std::size_t>(count));
        const std::int32_t n = kernelRead(handle, got.data(), count, 0);
        got.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
        return got;
    }

    // Members are initialised in the order of their declaration. dir has to stay above name, whose
    // initialiser calls it.
    TempDir dir;
    std::string name = dir.file("source.bin");
    Bytes content;
    std::int32_t handle = -1;
};

TEST_F(KernelStreamRead, OneByteReadsDeliverEveryByteAtExactPositions)
{
    const auto size = static_cast<std::int32_t>(content.size());
    for (std::int32_t i = 0; i < size; ++i) {
        std::uint8_t byte = 0;
        ASSERT_EQ(kernelRead(handle, &byte, 1, 0), 1) << i;
        ASSERT_EQ(byte, content[i]) << i;
        // The position must be that of the caller, i + 1, and not how far the stream has read
        // ahead to fill its buffer. Asking is itself a seek by 0, so this also shows that it does
        // not disturb the next read.
        ASSERT_EQ(positionOf(handle), i + 1);
    }
    std::uint8_t byte = 0;
    // The end of the file gives 0 and not -1, and leaves the position where it was.
    EXPECT_EQ(kernelRead(handle, &byte, 1, 0), 0);
    EXPECT_EQ(positionOf(handle), size);
}

// Each sequence of read sizes is repeated until the end of the file.
TEST_F(KernelStreamRead, ChunkSequencesDeliverTheWholeFile)
{
    const std::vector<std::vector<std::int32_t>> sequences = {
        {7},
        {kernelBufferSize - 1},
        {kernelBufferSize},
        {kernelBufferSize + 1},
        {kernelBufferSize + 34464},
        {10, kernelBufferSize + 34464, 1, kernelBufferSize - 11, 3},  // a part of the buffer, then past its end
        {5 * kernelBufferSize},  // more than the file holds
    };
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(testing::Message() << "first size " << sequence[0] << ", " << sequence.size() << " sizes");
        // All sequences share one handle, and the one before has left it at the end of the file.
        ASSERT_EQ(kernelSeek(handle, 0, 0, 0), 0);
        Bytes all;
        std::size_t step = 0;
        for (;;) {
            // The step wraps round: with five sizes, the sixth read uses the first size again.
            const std::int32_t count = sequence[step++ % sequence.size()];
            const Bytes expected = expectedAt(static_cast<std::int64_t>(all.size()), count);
            const Bytes got = readBytes(count);
            ASSERT_EQ(got, expected) << "read at " << all.size();
            all.insert(all.end(), got.begin(), got.end());
            ASSERT_EQ(positionOf(handle), static_cast<std::int32_t>(all.size()));
            // The comparison above has already failed if the stream ran dry early, so an empty
            // read here really is the end.
            if (got.empty()) break;
        }
        EXPECT_EQ(all, content);
    }
}

TEST_F(KernelStreamRead, SeekThenReadDeliversFromTheNewPosition)
{
    struct Case {
        const char* name;
        std::int32_t readFirst;  // fills the buffer before the seek
        std::int32_t offset;
        std::int32_t origin;
        std::int64_t expected;  // the new position
    };
    const auto size = static_cast<std::int64_t>(content.size());
    // Offsets count from the start (origin 0), the current position (1) or the end (2). "back
    // inside the buffer" reads 500 bytes and goes back 495, to 5. "back out of a large read" goes
    // back ten bytes less than it read, to 10. "forward from the current position" adds its offset
    // to the 10 bytes already read. A seek past the end is accepted and does not stop at the
    // file's size.
    const std::vector<Case> cases = {
        {"inside the buffer", 1, 100, 0, 100},
        {"back inside the buffer", 500, -495, 1, 5},
        {"to the buffer's end", 10, kernelBufferSize, 0, kernelBufferSize},
        {"past the buffer", 1, kernelBufferSize + 4464, 0, kernelBufferSize + 4464},
        {"back out of a large read", 2 * kernelBufferSize + 18928, -(2 * kernelBufferSize + 18918), 1, 10},
        {"forward from the current position", 10, kernelBufferSize + 34464, 1, kernelBufferSize + 34474},
        {"to the end", 10, 0, 2, size},
        {"before the end", 10, -3, 2, size - 3},
        {"past the end", 10, 1000, 2, size + 1000},
        {"with nothing read yet", 0, 12345, 0, 12345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(kernelSeek(handle, 0, 0, 0), 0);
        // The last case skips this read, so its seek meets a stream that has been rewound and has
        // not read since.
        if (c.readFirst > 0) {
            ASSERT_EQ(readBytes(c.readFirst), expectedAt(0, c.readFirst));
        }
        EXPECT_EQ(kernelSeek(handle, c.offset, c.origin, 0), c.expected);
        EXPECT_EQ(positionOf(handle), c.expected);
        // Near the end this is shorter than 16 bytes, 3 in "before the end", and past the end it
        // is empty, so there the read must leave the position alone.
        const Bytes expected = expectedAt(c.expected, 16);
        EXPECT_EQ(readBytes(16), expected);
        EXPECT_EQ(positionOf(handle), c.expected + static_cast<std::int64_t>(expected.size()));
    }
}

TEST_F(KernelStreamRead, RefusedSeekLeavesThePositionAlone)
{
    struct Case {
        const char* name;
        std::int32_t offset;
        std::int32_t origin;
    };
    // Each case starts at position 10. An offset of -11 from there would give -1, and so would
    // going back the file's size plus one from the end. INT_MAX from the end is over the range
    // because the file is not empty.
    const std::vector<Case> cases = {
        {"before the start", -1, 0},
        {"back past the start", -11, 1},
        {"back from the end past the start", -static_cast<std::int32_t>(content.size()) - 1, 2},
        {"past the 32-bit range from the end", INT_MAX, 2},
        {"unknown origin 3", 0, 3},
        {"unknown origin -1", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(kernelSeek(handle, 0, 0, 0), 0);
        ASSERT_EQ(readBytes(10), expectedAt(0, 10));
        EXPECT_EQ(kernelSeek(handle, c.offset, c.origin, 0), -1);
        EXPECT_EQ(positionOf(handle), 10);
        // The bytes must go on from 10, so a refused seek may not spoil what the buffer holds for
        // that position either.
        EXPECT_EQ(readBytes(4), expectedAt(10, 4));
    }
}

TEST_F(KernelStreamRead, PositionStaysWithin32Bits)
{
    // Positions are returned as 32-bit numbers, so INT_MAX is the last one that can be reported.
    // Getting there is allowed far past the end of the file; one byte further is refused, and
    // going back by INT_MAX lands on 0.
    EXPECT_EQ(kernelSeek(handle, INT_MAX, 0, 0), INT_MAX);
    EXPECT_EQ(kernelSeek(handle, 1, 1, 0), -1);
    EXPECT_EQ(positionOf(handle), INT_MAX);
    EXPECT_EQ(kernelSeek(handle, -INT_MAX, 1, 0), 0);
    EXPECT_EQ(readBytes(3), expectedAt(0, 3));
}

TEST_F(KernelStreamRead, CountEdgesDeliverNothingAndKeepThePosition)
{
    ASSERT_EQ(readBytes(5), expectedAt(0, 5));
    std::uint8_t byte = 0;
    EXPECT_EQ(kernelRead(handle, &byte, 0, 0), 0);
    // A null pointer is accepted with a count of 0, since no byte is delivered. With a count of 4,
    // below, it is refused.
    EXPECT_EQ(kernelRead(handle, nullptr, 0, 0), 0);
    {
        // The inner braces end the guard's life after these two calls, so the checks that follow
        // run outside it.
        const ContractChecksOff outsideTheContract;
        EXPECT_EQ(kernelRead(handle, &byte, -1, 0), -1);
        EXPECT_EQ(kernelRead(handle, nullptr, 4, 0), -1);
    }
    EXPECT_EQ(positionOf(handle), 5);
    EXPECT_EQ(readBytes(1), expectedAt(5, 1));
}

TEST_F(KernelStreamRead, ReadPastTheEndDeliversTheRestThenNothing)
{
    const auto size = static_cast<std::int32_t>(content.size());
    ASSERT_EQ(kernelSeek(handle, -100, 2, 0), size - 100);
    // Asks for 1000 bytes with 100 left: the read delivers those 100 and is not refused for coming
    // up short.
    EXPECT_EQ(readBytes(1000), expectedAt(size - 100, 1000));
    EXPECT_EQ(positionOf(handle), size);
    EXPECT_EQ(readBytes(1000).size(), 0u);
    // A count above the buffer size is tried as well, because large reads go straight to the
    // caller instead of through the buffer.
    EXPECT_EQ(readBytes(kernelBufferSize * 2).size(), 0u);
    EXPECT_EQ(positionOf(handle), size);
}

#if !defined(_WIN32)
// A pipe hands over at most its capacity per system call, so the kernel has to keep reading.
TEST(KernelStreamReadPipe, ReadsDeliverTheFullCountAcrossShortSystemReads)
{
    TempDir dir;
    const std::string name = dir.file("pipe");
    ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    const Bytes content = patternBytes(static_cast<std::size_t>(kernelBufferSize) + 200000);
    // The writer needs its own thread: opening a FIFO for writing waits until someone opens it for
    // reading, and the other way round.
    std::thread writer([&] {
        const int file = ::open(name.c_str(), O_WRONLY);
        if (file < 0) return;
        std::size_t done = 0;
        while (done < content.size()) {
            const ssize_t n = ::write(file, content.data() + done, std::min<std::size_t>(content.size() - done, 30000));
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(file);
    });
    const std::int32_t handle = kernelOpen(name.c_str(), openReadOnly, 0, 0);
    Bytes got(content.size() + 1);
    // The results are only stored until the writer has been joined. An ASSERT before that would
    // return from the test, and destroying a std::thread that is still joinable ends the process.
    std::int32_t small = -1;
    std::int32_t large = -1;
    std::int32_t rest = -1;
    if (handle >= 0) {
        small = kernelRead(handle, got.data(), 1000, 0);                  // through the buffer
        large = kernelRead(handle, got.data() + 1000, kernelBufferSize + 100000, 0);  // straight to the caller
        rest = kernelRead(handle, got.data() + 1000 + kernelBufferSize + 100000, 100000, 0);  // to the end
        // Whatever the reads left in the pipe would hold the writer up forever.
        Bytes drain(65536);
        while (kernelRead(handle, drain.data(), 65536, 0) > 0) {
        }
    }
    writer.join();
    ASSERT_GE(handle, 0);
    EXPECT_EQ(small, 1000);
    EXPECT_EQ(large, kernelBufferSize + 100000);
    // The content is a buffer plus 200000 bytes. The first two reads took 1000 and a buffer plus
    // 100000, which leaves 99000, so this read ends short of the 100000 it asked for.
    EXPECT_EQ(rest, 99000);
    got.resize(content.size());
    EXPECT_EQ(got, content);
    EXPECT_EQ(kernelClose(handle, 0), 0);
}
#endif

#if defined(__linux__)
// The count of read system calls the process has made, from /proc/self/io; -1 when unavailable.
long long readSystemCalls()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = -1;
    // The file consists of pairs of a key with its colon and a number, so the loop walks through
    // them until the key matches.
    while (io >> key >> value) {
        if (key == "syscr:") return value;
    }
    return -1;
}

TEST_F(KernelStreamRead, OneByteReadsFromTheBufferCostNoSystemCall)
{
    const long long first = readSystemCalls();
    if (first < 0) GTEST_SKIP() << "/proc/self/io is not available";
    // Looking at the count makes read calls of its own. Two looks in a row differ by the cost of
    // one, which is later taken off: if a look costs 2 and the counts differ by 3, the stream's
    // reads cost 1.
    const long long ownCost = readSystemCalls() - first;  // what one look at the count costs

    constexpr int reads = 10000;  // well within one buffer
    const long long before = readSystemCalls();
    for (int i = 0; i < reads; ++i) {
        std::uint8_t byte = 0;
        ASSERT_EQ(kernelRead(handle, &byte, 1, 0), 1);
        ASSERT_EQ(byte, content[i]);
    }
    const long long spent = readSystemCalls() - before - ownCost;
    // Reads without a buffer would cost 10000 calls here. The bound of 2 leaves room for filling
    // the buffer.
    EXPECT_LE(spent, 2) << reads << " one-byte reads";
}
#endif

}  // namespace
