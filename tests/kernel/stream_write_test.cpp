/*
 * Checks that a stream that is written, read and moved about behaves like a plain file. The main
 * test turns lists of Op into calls: runScript makes each one on a kernel handle and on a
 * FileModel, compares the results, and compares the whole file with the model after the close.
 * Single tests then cover reading back through a save handle, counts of zero and below, and
 * appending. Reading the file always waits for the close, since bytes may be held in the buffer
 * until then.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/kernel/contract_checks_off.h"
#include "tests/kernel/stream_support.h"
#include "tests/kernel/test_files.h"

namespace {

enum class OpKind { write, read, seek };

// One step of a script. count has two meanings, so a seek may hold a negative number there, while
// reads and writes use it as a size and need it to be zero or more.
struct Op {
    OpKind kind;
    std::int32_t count;   // bytes to write or read; the offset of a seek
    std::int32_t origin;  // seeks only
    int repeat;
};

// These three only describe a call, so that a script reads like a list of calls: write(1000, 100)
// stands for a hundred writes of 1000 bytes.
Op write(std::int32_t count, int repeat = 1) { return {OpKind::write, count, 0, repeat}; }
Op read(std::int32_t count, int repeat = 1) { return {OpKind::read, count, 0, repeat}; }
Op seek(std::int32_t offset, std::int32_t origin) { return {OpKind::seek, offset, origin, 1}; }

// A file as a plain vector: what the stream must match after every call.
struct FileModel {
    Bytes content;
    std::int64_t position = 0;

    void write(const Bytes& data)
    {
        // After a seek to 100 in an empty file, a write of 5 bytes gives an end of 105. The
        // content grows to 105 zeros, and the copy then fills the last five. A write inside the
        // content leaves the size as it is.
        const auto end = static_cast<std::size_t>(position) + data.size();
        if (content.size() < end) content.resize(end, 0);  // a gap left by a seek reads as zeros
        std::copy(data.begin(), data.end(), content.begin() + position);
        position = static_cast<std::int64_t>(end);
    }
    Bytes read(std::int32_t count)
    {
        const auto size = static_cast<std::int64_t>(content.size());
        // Without this return, a position past the end would form iterators outside the vector.
        // The position stays where it is, as the stream's must after a read that delivers nothing.
        if (position >= size) return {};
        const auto end = std::min<std::int64_t>(size, position + count);
        Bytes data(content.begin() + position, content.begin() + end);
        position = end;
        return data;
    }
    // Refuses nothing: any origin other than 0 and 1 counts from the end, and a negative result is
    // stored as it is. Scripts must therefore contain only seeks that the stream accepts.
    std::int64_t seek(std::int32_t offset, std::int32_t origin)
    {
        const std::int64_t base = origin == 0 ? 0 : origin == 1 ? position : static_cast<std::int64_t>(content.size());
        position = base + offset;
        return position;
    }
};

struct Script {
    const char* name;
    std::vector<Op> ops;
};

// Runs the script on a new file and on the model side by side. Asking for the position is itself a
// seek, which flushes pending writes, so the check after each call is optional: without it, reads
// and writes meet the buffer as the previous call left it.
void runScript(const Script& script, bool checkPositions)
{
    SCOPED_TRACE(testing::Message() << script.name << (checkPositions ? ", position checked after each call" : ""));
    TempDir dir;
    const std::string name = dir.file("out.bin");
    const std::int32_t handle = kernelOpen(name.c_str(), saveOpenFlags, openReadPermission | openWritePermission, 0);
    ASSERT_GE(handle, 0);
    FileModel model;
    // Every write uses the next seed, so that the data can differ from write to write and a block
    // in the wrong place can be told from the right one.
    std::uint32_t seed = 1;
    int step = 0;
    for (const Op& op : script.ops) {
        // step counts calls over the whole script, repeats included, so "call 101" in the first
        // script is the write after the seek to 5000's hundred predecessors and that seek.
        for (int r = 0; r < op.repeat; ++r, ++step) {
            SCOPED_TRACE(testing::Message() << "call " << step);
            switch (op.kind) {
            case OpKind::write: {
                const Bytes data = patternBytes(static_cast<std::size_t>(op.count), seed++);
                ASSERT_EQ(kernelWrite(handle, data.data(), op.count, 0), op.count);
                model.write(data);
                break;
            }
            case OpKind::read: {
                Bytes got(static_cast<std::size_t>(op.count));
                const Bytes expected = model.read(op.count);
                const std::int32_t n = kernelRead(handle, got.data(), op.count, 0);
                // This comes before the resize, so a refusal of -1 ends the test here and is never
                // turned into a huge size.
                ASSERT_EQ(n, static_cast<std::int32_t>(expected.size()));
                got.resize(static_cast<std::size_t>(n));
                ASSERT_EQ(got, expected);
                break;
            }
            case OpKind::seek:
                ASSERT_EQ(kernelSeek(handle, op.count, op.origin, 0), model.seek(op.count, op.origin));
                break;
            }
            if (checkPositions) {
                ASSERT_EQ(positionOf(handle), model.position);
            }
        }
    }
    // The close flushes what is still held in the buffer; reading the file before it could miss
    // the last writes.
    ASSERT_EQ(kernelClose(handle, 0), 0);
    EXPECT_EQ(readWholeFile(name), model.content);
}

// In "the end includes pending writes", 100 bytes, a seek to 50 and 100 more make the end 150. Ten
// back from it is 140, so the read of 20 gets 10, and the writes of 3 and 4 bring the file to 157.
// A stream that took the end from the disk without its held bytes would go wrong at that seek. The
// final reads ask for more than the file holds, so they show its whole content and its end.
TEST(KernelStreamWrite, MixedScriptsMatchAPlainFileAfterEveryCallAndAfterClose)
{
    // Sizes past the buffer are counted from it, so that the large writes go straight through and
    // the seeks land on either side of the buffer's end whatever its size.
    const std::vector<Script> scripts = {
        {"small writes, seek back, overwrite, extend",
         {write(1000, 100), seek(5000, 0), write(3), seek(-10, 2), write(20), seek(0, 0), read(200000)}},
        {"read after write sees the written bytes",
         {write(10), seek(0, 0), read(10), read(5), write(5), seek(-15, 1), read(100)}},
        {"large writes go straight through",
         {write(kernelBufferSize + 4464), write(1), write(2 * kernelBufferSize + 8928), seek(kernelBufferSize - 6, 0),
          read(20), write(kernelBufferSize + 4464), seek(0, 2), read(10), seek(0, 0), read(4 * kernelBufferSize + 37856)}},
        {"a seek past the end leaves zeros",
         {seek(100, 0), write(5), seek(0, 0), read(200), seek(kernelBufferSize + 4464, 2), write(1), seek(0, 0),
          read(kernelBufferSize + 14464)}},
        {"write after read inside the buffer",
         {write(3 * kernelBufferSize + 3392), seek(0, 0), read(1), write(10), read(5), seek(kernelBufferSize - 6, 0),
          read(3), write(kernelBufferSize + 34464), seek(0, 0), read(6 * kernelBufferSize + 6784)}},
        {"alternating small reads and writes",
         {write(7000), seek(0, 0), read(3), write(2), read(3), write(2), read(3), seek(1, 0), read(2),
          write(kernelBufferSize - 1), read(7), write(2), seek(0, 0), read(kernelBufferSize + 14464)}},
        {"buffer-sized writes",
         {write(kernelBufferSize - 1), write(1), write(kernelBufferSize), write(kernelBufferSize + 1),
          seek(-1, 2), write(2), seek(0, 0), read(kernelBufferSize * 4)}},
        {"a write one byte more than the buffer has room for",
         {write(kernelBufferSize - 1), write(2), write(kernelBufferSize - 2), write(3), seek(0, 0),
          read(kernelBufferSize * 3)}},
        {"the end includes pending writes",
         {write(100), seek(50, 0), write(100), seek(-10, 2), read(20), write(3), seek(0, 2), write(4),
          seek(0, 0), read(300)}},
    };
    // Both rounds are needed: the first finds the call at which a position goes wrong, the second
    // leaves pending bytes in place between calls, as the position checks would flush them.
    for (const bool checkPositions : {true, false}) {
        for (const Script& script : scripts) runScript(script, checkPositions);
    }
}

TEST(KernelStreamWrite, ReadAfterWriteOnASaveHandleSeesTheWrittenBytes)
{
    TempDir dir;
    const std::string name = dir.file("save.bin");
    // The mode names only the write permission, yet the handle can be read below: the access bits
    // in the flags decide that, and the save flags ask for read-write.
    const std::int32_t handle = kernelOpen(name.c_str(), saveOpenFlags, openWritePermission, 0);
    ASSERT_GE(handle, 0);
    const Bytes header = bytesOf("P6\n3 2\n255\n");
    ASSERT_EQ(kernelWrite(handle, header.data(), static_cast<std::int32_t>(header.size()), 0),
              static_cast<std::int32_t>(header.size()));
    // The header is 11 bytes long. Skipping the three of "P6\n" leaves exactly the eight that the
    // next read asks for, and the read after it finds the end.
    ASSERT_EQ(kernelSeek(handle, 3, 0, 0), 3);
    Bytes got(8, 0);
    EXPECT_EQ(kernelRead(handle, got.data(), 8, 0), 8);
    EXPECT_EQ(got, bytesOf("3 2\n255\n"));
    EXPECT_EQ(kernelRead(handle, got.data(), 8, 0), 0);
    EXPECT_EQ(kernelClose(handle, 0), 0);
}

TEST(KernelStreamWrite, CountEdgesWriteNothing)
{
    TempDir dir;
    const std::string name = dir.file("edges.bin");
    const std::int32_t handle = kernelOpen(name.c_str(), saveOpenFlags, openWritePermission, 0);
    ASSERT_GE(handle, 0);
    const Bytes data = bytesOf("abc");
    EXPECT_EQ(kernelWrite(handle, data.data(), 0, 0), 0);
    // As with reads, a null pointer is accepted when the count is 0 and refused when there are
    // bytes to take.
    EXPECT_EQ(kernelWrite(handle, nullptr, 0, 0), 0);
    {
        const ContractChecksOff outsideTheContract;
        EXPECT_EQ(kernelWrite(handle, data.data(), -1, 0), -1);
        EXPECT_EQ(kernelWrite(handle, nullptr, 3, 0), -1);
    }
    EXPECT_EQ(positionOf(handle), 0);
    EXPECT_EQ(kernelClose(handle, 0), 0);
    // The open alone creates the file, so it exists, empty, although no write was accepted.
    EXPECT_TRUE(fileExists(name));
    EXPECT_EQ(readWholeFile(name).size(), 0u);
}

TEST(KernelStreamWrite, AppendWritesGoToTheEndWhereverThePositionWas)
{
    TempDir dir;
    const std::string name = dir.file("log.txt");
    writeWholeFile(name, bytesOf("0123456789"));
    const std::int32_t handle = kernelOpen(name.c_str(), openAppend | openCreate | openReadWrite, openWritePermission, 0);
    ASSERT_GE(handle, 0);
    Bytes got(4, 0);
    // Opening for append does not move reads: the first one starts at 0 and leaves the position at
    // 4.
    ASSERT_EQ(kernelRead(handle, got.data(), 4, 0), 4);
    EXPECT_EQ(got, bytesOf("0123"));
    ASSERT_EQ(kernelWrite(handle, "abcde", 5, 0), 5);
    // The write went behind the ten old bytes and not to position 4, and the position followed it:
    // 10 + 5 is 15.
    EXPECT_EQ(positionOf(handle), 15);
    // The seek itself is obeyed and reported as 2, but the next write still goes to the end, from
    // 15 to 18.
    ASSERT_EQ(kernelSeek(handle, 2, 0, 0), 2);
    ASSERT_EQ(kernelWrite(handle, "XYZ", 3, 0), 3);
    EXPECT_EQ(positionOf(handle), 18);
    // Five bytes more than the buffer, so this write goes straight out; that way must append too,
    // even right after a seek to the start.
    const Bytes big = patternBytes(static_cast<std::size_t>(kernelBufferSize) + 5);
    ASSERT_EQ(kernelSeek(handle, 0, 0, 0), 0);
    ASSERT_EQ(kernelWrite(handle, big.data(), static_cast<std::int32_t>(big.size()), 0),
              static_cast<std::int32_t>(big.size()));
    EXPECT_EQ(positionOf(handle), 18 + static_cast<std::int32_t>(big.size()));
    ASSERT_EQ(kernelClose(handle, 0), 0);
    Bytes expected = bytesOf("0123456789abcdeXYZ");
    expected.insert(expected.end(), big.begin(), big.end());
    EXPECT_EQ(readWholeFile(name), expected);
}

}  // namespace
