// The stream table over a file pnmhost holds: called as the module calls it, through the
// context's table, on descriptors of files written here.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "abi/stream_open.h"
#include "tests/pnmhost/run_pnmhost.h"
#include "tools/pnmhost/files/held_file_streams.h"
#include "tools/pnmhost/system/system_files.h"

namespace {

// The bytes 0, 1, 2, ... of a file of `size` bytes, so that where a byte came from shows.
std::string counting(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    return bytes;
}

std::int64_t moveToEnd(int file)
{
#if defined(_WIN32)
    return _lseeki64(file, 0, SEEK_END);
#else
    return lseek(file, 0, SEEK_END);
#endif
}

// One held file and the table over it, as the info command sets them up.
struct HeldTable {
    HeldFileStreams streams;
    RuntimeContext context;
    int file = -1;

    HeldTable(const std::string& name, const std::string& bytes)
    {
        writeFixture(name, bytes);
        file = openForReading(name);
        initHeldFileContext(&streams, &context);
        holdFileForStreams(&streams, file, name);
    }
    ~HeldTable()
    {
        if (file >= 0) closeFile(file);
    }
    std::int32_t open(const std::string& name, std::int32_t flags = loadOpenFlags)
    {
        return context.streams.openFunction(name.c_str(), flags, loadOpenMode, context.streams.openUserValue);
    }
    std::string read(std::int32_t handle, std::int32_t count)
    {
        std::string bytes(static_cast<std::size_t>(count), '\0');
        const std::int32_t got = context.streams.readFunction(handle, &bytes[0], count, context.streams.readUserValue);
        bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        return got < 0 ? "(failed)" : bytes;
    }
    std::int32_t seek(std::int32_t handle, std::int32_t offset, std::int32_t origin)
    {
        return context.streams.seekFunction(handle, offset, origin, context.streams.seekUserValue);
    }
    std::int32_t close(std::int32_t handle)
    {
        return context.streams.closeFunction(handle, context.streams.closeUserValue);
    }
};

TEST(HeldFileStreams, ReadFromTheStartWhereverTheDescriptorStands)
{
    const std::string bytes = counting(3000);
    HeldTable held("pnmhost_held_start.bin", bytes);
    // A copy stands at its end once written; so does this descriptor.
    ASSERT_EQ(moveToEnd(held.file), 3000);
    const std::int32_t handle = held.open("pnmhost_held_start.bin");
    ASSERT_GE(handle, 0);
    std::string got;
    // A byte at a time through the header, then blocks across the first read's end.
    for (int i = 0; i < 20; ++i) got += held.read(handle, 1);
    got += held.read(handle, 1000);
    got += held.read(handle, 5000);
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(held.read(handle, 10), "");
    EXPECT_EQ(held.streams.failedReads, 0);
    EXPECT_EQ(held.close(handle), 0);
}

TEST(HeldFileStreams, AReadLargerThanTheBufferIsWhole)
{
    const std::string bytes = counting(200000);
    HeldTable held("pnmhost_held_large.bin", bytes);
    const std::int32_t handle = held.open("pnmhost_held_large.bin");
    const std::string first = held.read(handle, 3);
    const std::string rest = held.read(handle, 199997);
    EXPECT_EQ(first + rest, bytes);
}

TEST(HeldFileStreams, OpensOnlyTheHeldNameForReadingAndOnceAtATime)
{
    HeldTable held("pnmhost_held_open.bin", counting(10));
    writeFixture("pnmhost_held_other.bin", "other");
    EXPECT_EQ(held.open("pnmhost_held_other.bin"), -1);
    EXPECT_EQ(held.open("pnmhost_held_open.bin", saveOpenFlags), -1);
    EXPECT_EQ(held.open("pnmhost_held_open.bin", openReadWrite), -1);
    const std::int32_t handle = held.open("pnmhost_held_open.bin");
    ASSERT_GE(handle, 0);
    EXPECT_EQ(held.open("pnmhost_held_open.bin"), -1);
    EXPECT_EQ(held.read(handle, 4), counting(4));
    EXPECT_EQ(held.close(handle), 0);
    // Opened again, it reads from the start again.
    const std::int32_t again = held.open("pnmhost_held_open.bin");
    ASSERT_GE(again, 0);
    EXPECT_EQ(held.read(again, 10), counting(10));
    EXPECT_EQ(held.close(again), 0);
}

TEST(HeldFileStreams, ACloseLeavesTheDescriptorWithItsHolder)
{
    HeldTable held("pnmhost_held_close.bin", counting(10));
    const std::int32_t handle = held.open("pnmhost_held_close.bin");
    EXPECT_EQ(held.close(handle), 0);
    // The handle is gone, the file is not.
    EXPECT_EQ(held.read(handle, 1), "(failed)");
    EXPECT_EQ(held.seek(handle, 0, 0), -1);
    EXPECT_EQ(held.close(handle), -1);
    char byte = 0;
    EXPECT_EQ(readFileAt(held.file, &byte, 1, 3), 1);
    EXPECT_EQ(byte, counting(4)[3]);
    const char text[] = "x";
    EXPECT_EQ(held.context.streams.writeFunction(held.open("pnmhost_held_close.bin"), text, 1,
                                                 held.context.streams.writeUserValue),
              -1);
}

TEST(HeldFileStreams, SeeksAsTheKernelsStreamsDo)
{
    const std::string bytes = counting(100);
    HeldTable held("pnmhost_held_seek.bin", bytes);
    const std::int32_t handle = held.open("pnmhost_held_seek.bin");
    EXPECT_EQ(held.seek(handle, 0, 2), 100);
    EXPECT_EQ(held.read(handle, 1), "");
    EXPECT_EQ(held.seek(handle, 40, 0), 40);
    EXPECT_EQ(held.read(handle, 2), bytes.substr(40, 2));
    EXPECT_EQ(held.seek(handle, -12, 1), 30);
    EXPECT_EQ(held.read(handle, 3), bytes.substr(30, 3));
    EXPECT_EQ(held.seek(handle, -10, 2), 90);
    EXPECT_EQ(held.read(handle, 20), bytes.substr(90));
    // Before the start, past what the answer holds, an unknown origin: refused, the position kept.
    EXPECT_EQ(held.seek(handle, 5, 0), 5);
    EXPECT_EQ(held.seek(handle, -6, 1), -1);
    EXPECT_EQ(held.seek(handle, 0x7fffffff, 1), -1);
    EXPECT_EQ(held.seek(handle, 0, 3), -1);
    EXPECT_EQ(held.read(handle, 1), bytes.substr(5, 1));
}

// What pnmhost reads the header's fields from: the file's first bytes, all of a small file.
TEST(HeldFileStreams, TheFirstBytesAreWhatTheReadsBroughtIn)
{
    struct StartCase {
        std::size_t size;
        std::int32_t seekTo;  // before a read of 4 bytes
        std::size_t count;
        bool wholeFile;
    };
    const StartCase cases[] = {
        {0, 0, 0, true},
        {100, 0, 100, true},
        {511, 0, 511, true},
        // A read of 512 that took 512 has not seen the end.
        {512, 0, 512, false},
        {3000, 0, 512, false},
        {3000, 2000, 0, false},
    };
    for (const StartCase& c : cases) {
        const std::string bytes = counting(c.size);
        HeldTable held("pnmhost_held_first.bin", bytes);
        const std::int32_t handle = held.open("pnmhost_held_first.bin");
        held.seek(handle, c.seekTo, 0);
        held.read(handle, 4);
        const HeldFileStart start = heldFileStart(held.streams);
        EXPECT_EQ(start.count, c.count) << c.size << " " << c.seekTo;
        EXPECT_EQ(start.wholeFile, c.wholeFile) << c.size << " " << c.seekTo;
        EXPECT_EQ(std::string(start.bytes, start.count), bytes.substr(0, c.count)) << c.size;
        held.close(handle);
    }
}

TEST(HeldFileStreams, AFileHeldAnewIsReadAnew)
{
    HeldTable held("pnmhost_held_first.bin", "P5 1 1 255 \x01");
    const std::int32_t first = held.open("pnmhost_held_first.bin");
    held.read(first, 5);
    held.close(first);
    writeFixture("pnmhost_held_second.bin", "P2 1 1 7 1 ");
    const int second = openForReading("pnmhost_held_second.bin");
    holdFileForStreams(&held.streams, second, "pnmhost_held_second.bin");
    EXPECT_EQ(held.open("pnmhost_held_first.bin"), -1);
    EXPECT_EQ(heldFileStart(held.streams).count, 0u);
    const std::int32_t handle = held.open("pnmhost_held_second.bin");
    EXPECT_EQ(held.read(handle, 2), "P2");
    const HeldFileStart start = heldFileStart(held.streams);
    EXPECT_EQ(std::string(start.bytes, start.count), "P2 1 1 7 1 ");
    EXPECT_TRUE(start.wholeFile);
    held.close(handle);
    closeFile(second);
}

#if !defined(_WIN32)
// The process's own memory file answers an I/O error at its start: a failed read, counted,
// never taken for the file's end.
TEST(HeldFileStreams, AReadTheSystemRefusesIsCountedAndFails)
{
    HeldFileStreams streams;
    RuntimeContext context;
    initHeldFileContext(&streams, &context);
    const int file = openForReading("/proc/self/mem");
    ASSERT_GE(file, 0);
    holdFileForStreams(&streams, file, "/proc/self/mem");
    const std::int32_t handle = context.streams.openFunction("/proc/self/mem", loadOpenFlags, loadOpenMode,
                                                             context.streams.openUserValue);
    char byte = 0;
    EXPECT_EQ(context.streams.readFunction(handle, &byte, 1, context.streams.readUserValue), -1);
    EXPECT_EQ(streams.failedReads, 1);
    EXPECT_EQ(heldFileStart(streams).wholeFile, false);
    context.streams.closeFunction(handle, context.streams.closeUserValue);
    closeFile(file);
}
#endif

}  // namespace
