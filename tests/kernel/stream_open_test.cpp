/*
 * Checks what the flags, the mode and the name given to kernelOpen decide: whether the open
 * succeeds, whether the file is created or emptied, and what the handle then accepts. The first
 * two tests look at the constants and at openEmptiesExistingFile without opening a file. The table
 * test takes every row through the same steps of open, read, write, close and a look at the file.
 * The others cover a save over a longer file, names that cannot be opened, the handle count after
 * failures and, outside Windows, the permission bits of a new file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kernel/stream_support.h"
#include "tests/kernel/test_files.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

// Ten bytes that make each outcome of writing "abc" look different: "abc3456789" when overwritten
// in place, "0123456789abc" when added at the end, "abc" when the file was emptied first.
const Bytes existing = bytesOf("0123456789");

// The names hold the C runtime's numbers, which the toolkit's kernel and every module share: a
// name given another number would still agree with itself everywhere else.
TEST(OpenContract, NamesHoldTheRuntimesNumbers)
{
    const struct {
        const char* name;
        std::int32_t value;
        std::int32_t number;
    } names[] = {
        {"openAccessMask", openAccessMask, 0x3},
        {"openReadOnly", openReadOnly, 0x0},
        {"openWriteOnly", openWriteOnly, 0x1},
        {"openReadWrite", openReadWrite, 0x2},
        {"openAppend", openAppend, 0x8},
        {"openCreate", openCreate, 0x100},
        {"openTruncate", openTruncate, 0x200},
        {"openExclusive", openExclusive, 0x400},
        {"openBinary", openBinary, 0x8000},
        {"openReadPermission", openReadPermission, 0x100},
        {"openWritePermission", openWritePermission, 0x80},
        {"loadOpenFlags", loadOpenFlags, 0x0},
        {"loadOpenMode", loadOpenMode, 0x100},
        {"saveOpenFlags", saveOpenFlags, 0x102},
        {"saveOpenMode", saveOpenMode, 0x80},
    };
    // Every pair is checked even after a mismatch, and the name in the message tells which
    // constant is off.
    for (const auto& n : names) EXPECT_EQ(n.value, n.number) << n.name;
}

// A file is emptied when the truncate bit 0x200 is set, or when create comes with read-write
// access and neither append nor exclusive. So 0x102 (create 0x100 and read-write 0x2) empties
// without any truncate bit, while 0x10A (append added), 0x502 (exclusive added) and 0x101
// (write-only) leave the content alone. The binary bit in 0x8102 changes nothing.
TEST(OpenContract, TruncateAndTheSavesOpenEmptyAFile)
{
    const struct {
        std::int32_t flags;
        bool empties;
    } cases[] = {
        {0x102, true},  {0x8102, true}, {0x202, true},  {0x201, true},  {0x302, true},  {0x200, true},
        {0x002, false}, {0x101, false}, {0x100, false}, {0x10A, false}, {0x502, false}, {0x000, false},
        {0x001, false}, {0x109, false},
    };
    for (const auto& c : cases) EXPECT_EQ(openEmptiesExistingFile(c.flags), c.empties) << std::hex << c.flags;
}

// One row of the table: the state before the open, the flags, and what every later step must give.
// When opens is false, reads and writes are not looked at, but contentAfter still is.
struct OpenCase {
    const char* name;
    bool fileExists;
    std::int32_t flags;
    bool opens;
    const char* reads;      // what a read of 64 bytes right after the open gives; null: refused
    bool writes;            // whether a write of "abc" after that read is accepted
    const char* contentAfter;  // the file after the close; null: the file does not exist
};

TEST(KernelStreamOpen, FlagsDecideAccessCreationAndTruncation)
{
    // The write follows the read with no seek between them, which explains the contents. In
    // "read-write, existing" the read takes all ten bytes, so "abc" lands behind them. In
    // "write-only, existing" the read is refused and the position stays at 0, so "abc" replaces
    // "012". An empty string in reads means that the read was accepted and found nothing, unlike
    // null.
    const std::vector<OpenCase> cases = {
        {"read-only, missing", false, openReadOnly, false, nullptr, false, nullptr},
        {"read-only, existing", true, openReadOnly, true, "0123456789", false, "0123456789"},
        {"read-only, binary", true, openReadOnly | openBinary, true, "0123456789", false, "0123456789"},
        {"read-write, missing", false, openReadWrite, false, nullptr, false, nullptr},
        {"read-write, existing", true, openReadWrite, true, "0123456789", true, "0123456789abc"},
        {"save, missing", false, saveOpenFlags, true, "", true, "abc"},
        {"save, existing longer file", true, saveOpenFlags, true, "", true, "abc"},
        {"save, binary", true, saveOpenFlags | openBinary, true, "", true, "abc"},
        {"read-write, create, truncate", true, openReadWrite | openCreate | openTruncate, true, "", true, "abc"},
        {"exclusive create, existing", true, openReadWrite | openCreate | openExclusive, false, nullptr, false,
         "0123456789"},
        {"exclusive create, missing", false, openReadWrite | openCreate | openExclusive, true, "", true, "abc"},
        {"append, create, write-only, existing", true, openWriteOnly | openAppend | openCreate, true, nullptr, true,
         "0123456789abc"},
        {"append, create, write-only, missing", false, openWriteOnly | openAppend | openCreate, true, nullptr, true,
         "abc"},
        {"append, create, read-write keeps the file", true, openReadWrite | openAppend | openCreate, true, "0123456789",
         true, "0123456789abc"},
        {"write-only, existing, overwrites in place", true, openWriteOnly, true, nullptr, true, "abc3456789"},
        {"write-only, truncate", true, openWriteOnly | openTruncate, true, nullptr, true, "abc"},
        {"access 3", true, 0x3, false, nullptr, false, "0123456789"},
        {"access 3 with create", false, 0x3 | openCreate, false, nullptr, false, nullptr},
        {"unknown bit 0x4", true, openReadOnly | 0x4, false, nullptr, false, "0123456789"},
        {"unknown bit 0x10000", false, saveOpenFlags | 0x10000, false, nullptr, false, nullptr},
        {"text mode 0x4000", false, saveOpenFlags | 0x4000, false, nullptr, false, nullptr},
        {"no-inherit 0x80", false, saveOpenFlags | 0x80, false, nullptr, false, nullptr},
        {"sign bit", true, static_cast<std::int32_t>(0x80000000u) | saveOpenFlags, false, nullptr, false, "0123456789"},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so that a file left by one row cannot pass for an existing
        // file in the next.
        TempDir dir;
        const std::string name = dir.file("image.pnm");
        if (c.fileExists) writeWholeFile(name, existing);
        // Both permissions are given in every row, so that the flags alone decide the outcome.
        const std::int32_t handle = kernelOpen(name.c_str(), c.flags, openReadPermission | openWritePermission, 0);
        if (!c.opens) {
            EXPECT_EQ(handle, -1);
        } else {
            ASSERT_GE(handle, 0);
            // 64 is more than any row's file holds, so an accepted read always runs to the end of
            // the file.
            Bytes got(64, 0);
            const std::int32_t n = kernelRead(handle, got.data(), 64, 0);
            if (c.reads == nullptr) {
                // A refused read must give -1. A 0 would look like the end of an empty file.
                EXPECT_EQ(n, -1);
            } else {
                ASSERT_GE(n, 0);
                got.resize(static_cast<std::size_t>(n));
                EXPECT_EQ(got, bytesOf(c.reads));
            }
            EXPECT_EQ(kernelWrite(handle, "abc", 3, 0), c.writes ? 3 : -1);
            EXPECT_EQ(kernelClose(handle, 0), 0);
        }
        // This is checked for refused opens as well: they must neither create a missing file nor
        // empty or change an existing one.
        if (c.contentAfter == nullptr) {
            EXPECT_FALSE(fileExists(name));
        } else {
            ASSERT_TRUE(fileExists(name));
            EXPECT_EQ(readWholeFile(name), bytesOf(c.contentAfter));
        }
    }
}

TEST(KernelStreamOpen, SaveOverALongerFileLeavesNoStaleTail)
{
    TempDir dir;
    const std::string name = dir.file("image.pgm");
    // The old file is three buffers long, the new one a large write of more than a buffer.
    writeWholeFile(name, patternBytes(static_cast<std::size_t>(3 * kernelBufferSize) + 3392));
    // The save flags carry no truncate bit, so the emptying checked here comes from create
    // together with read-write access.
    const std::int32_t handle = kernelOpen(name.c_str(), saveOpenFlags, openWritePermission, 0);
    ASSERT_GE(handle, 0);
    // The old file is longer by nearly two buffers. Without the emptying, its bytes from this
    // offset on would stay behind the new image.
    const std::int32_t size = kernelBufferSize + 4464;
    const Bytes image = patternBytes(static_cast<std::size_t>(size), 9);
    ASSERT_EQ(kernelWrite(handle, image.data(), size, 0), size);
    // A seek by 0 from the end (origin 2) returns the file's length, so a leftover tail would show
    // before the close too.
    EXPECT_EQ(kernelSeek(handle, 0, 2, 0), size);
    ASSERT_EQ(kernelClose(handle, 0), 0);
    EXPECT_EQ(readWholeFile(name), image);
}

TEST(KernelStreamOpen, NamesThatCannotBeOpenedAreRefused)
{
    TempDir dir;
    EXPECT_EQ(kernelOpen(nullptr, openReadOnly, 0, 0), -1);
    EXPECT_EQ(kernelOpen(nullptr, saveOpenFlags, openWritePermission, 0), -1);
    EXPECT_EQ(kernelOpen("", openReadOnly, 0, 0), -1);
    // The create flag makes a file but not the folder above it, so this open fails although it is
    // a save.
    EXPECT_EQ(kernelOpen(dir.file("missing/inner.pnm").c_str(), saveOpenFlags, openWritePermission, 0), -1);
    EXPECT_EQ(kernelOpen(dir.path.string().c_str(), openReadOnly, 0, 0), -1) << "a folder is no file";
}

TEST(KernelStreamOpen, FailedOpensLeaveNoHandleOpen)
{
    // The first open below fails because the file is missing, the second because of a flag bit
    // that the table above refuses. Neither way may leave the count changed.
    KernelCounters before{};
    kernelTestCounters(&before);
    TempDir dir;
    EXPECT_EQ(kernelOpen(dir.file("missing").c_str(), openReadOnly, 0, 0), -1);
    EXPECT_EQ(kernelOpen(dir.file("x").c_str(), saveOpenFlags | 0x10000, 0, 0), -1);
    KernelCounters after{};
    kernelTestCounters(&after);
    EXPECT_EQ(after.openHandles, before.openHandles);
}

#if !defined(_WIN32)
// Windows files are always readable and the CRT has no umask worth testing; on POSIX the mode
// becomes 0666 or 0444 and the umask applies.
TEST(KernelStreamOpen, ModeGivesWritableOrReadOnlyFilesLessTheUmask)
{
    struct Case {
        mode_t umaskValue;
        std::int32_t mode;
        mode_t expected;
    };
    // The write permission in the mode selects 0666; without it the file gets 0444, even for mode
    // 0. The umask bits then come off: 0666 less 022 is 0644, and 0666 less 077 is 0600. 0444 has
    // no write bits, so 022 takes nothing from it.
    const std::vector<Case> cases = {
        {022, openWritePermission, 0644},
        {022, openReadPermission | openWritePermission, 0644},
        {022, openReadPermission, 0444},
        {022, 0, 0444},
        {077, openWritePermission, 0600},
        {0, openWritePermission, 0666},
        {0, openReadPermission, 0444},
    };
    // The umask belongs to the whole process, and it can be read only by setting a new one, so the
    // old value is kept here and put back at the end.
    const mode_t saved = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << c.umaskValue << " mode 0x" << std::hex << c.mode);
        TempDir dir;
        const std::string name = dir.file("created.pnm");
        ::umask(c.umaskValue);
        // The case's umask is in force for this call alone; the folder above and all later steps
        // run under 022.
        const std::int32_t handle = kernelOpen(name.c_str(), saveOpenFlags, c.mode, 0);
        ::umask(022);
        ASSERT_GE(handle, 0);
        // The handle may write whatever the file's own permission says.
        EXPECT_EQ(kernelWrite(handle, "P5", 2, 0), 2);
        EXPECT_EQ(kernelClose(handle, 0), 0);
        struct stat status {};
        ASSERT_EQ(::stat(name.c_str(), &status), 0);
        // st_mode also holds the file type, which the mask removes to leave the nine permission
        // bits.
        EXPECT_EQ(status.st_mode & 0777, c.expected);
        EXPECT_EQ(readWholeFile(name), bytesOf("P5"));
    }
    ::umask(saved);
}
#endif

}  // namespace
