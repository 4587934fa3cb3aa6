/*
 * Exercises the numbers that the kernel hands out for open streams: dead or never issued ones are
 * refused, live ones are distinct and counted, and a freed one is given out again. Each test opens
 * files in its own TempDir, writes through the handles and closes them before reading the files
 * back, because written bytes may wait in a buffer until the close. expectUnknown is the shared
 * probe for a dead handle, and openHandles reads the kernel's counter.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "tests/kernel/contract_checks_off.h"
#include "tests/kernel/stream_support.h"
#include "tests/kernel/test_files.h"

namespace {

std::int32_t openHandles()
{
    KernelCounters counters{};
    kernelTestCounters(&counters);
    return counters.openHandles;
}

// With the checks off: a handle that is not open is outside the contract.
void expectUnknown(std::int32_t handle)
{
    SCOPED_TRACE(testing::Message() << "handle " << handle);
    // The guard lives until the function returns, so it covers all four calls below.
    const ContractChecksOff outsideTheContract;
    std::uint8_t byte = 0;
    EXPECT_EQ(kernelRead(handle, &byte, 1, 0), -1);
    EXPECT_EQ(kernelWrite(handle, &byte, 1, 0), -1);
    // On an open handle this seek gives 0, so a -1 can only mean that the handle was refused.
    EXPECT_EQ(kernelSeek(handle, 0, 0, 0), -1);
    EXPECT_EQ(kernelClose(handle, 0), -1);
}

TEST(KernelStreamHandles, HandlesNeverOpenedAreUnknown)
{
    // -1 is also what a failed kernelOpen returns, so a caller who passes that result on is
    // refused again.
    for (std::int32_t handle : {-1, -2, 4096, 65535, INT_MAX, INT_MIN}) expectUnknown(handle);
}

TEST(KernelStreamHandles, ClosedHandleIsUnknown)
{
    TempDir dir;
    const std::string name = dir.file("a.bin");
    const std::int32_t handle = kernelOpen(name.c_str(), saveOpenFlags, openWritePermission, 0);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(kernelWrite(handle, "kept", 4, 0), 4);
    ASSERT_EQ(kernelClose(handle, 0), 0);
    // The probe includes a second close and a write. The file still holding just "kept" afterwards
    // shows that the refused write left no trace.
    expectUnknown(handle);
    EXPECT_EQ(readWholeFile(name), bytesOf("kept"));
}

TEST(KernelStreamHandles, OpenHandlesAreDistinctNonNegativeAndCounted)
{
    TempDir dir;
    // The count is compared with this starting value and not with zero, so streams already open in
    // the process do not matter.
    const std::int32_t before = openHandles();
    std::vector<std::int32_t> handles;
    for (int i = 0; i < 20; ++i) {
        const std::string name = dir.file("f" + std::to_string(i));
        const std::int32_t handle = kernelOpen(name.c_str(), saveOpenFlags, openWritePermission, 0);
        ASSERT_GE(handle, 0);
        handles.push_back(handle);
        EXPECT_EQ(openHandles(), before + i + 1);
    }
    // A set drops duplicates, so equal sizes mean that no number was handed out twice.
    EXPECT_EQ(std::set<std::int32_t>(handles.begin(), handles.end()).size(), handles.size());

    // Each handle reaches its own file.
    for (std::size_t i = 0; i < handles.size(); ++i) {
        // Files f0 to f19 get the tags 'A' to 'T', one byte each, so a write that reached the
        // wrong file would show.
        const std::uint8_t tag = static_cast<std::uint8_t>('A' + i);
        ASSERT_EQ(kernelWrite(handles[i], &tag, 1, 0), 1);
    }
    for (std::int32_t handle : handles) ASSERT_EQ(kernelClose(handle, 0), 0);
    EXPECT_EQ(openHandles(), before);
    for (std::size_t i = 0; i < handles.size(); ++i) {
        EXPECT_EQ(readWholeFile(dir.file("f" + std::to_string(i))), Bytes{static_cast<std::uint8_t>('A' + i)});
    }
}

TEST(KernelStreamHandles, AHandleFreedByCloseServesALaterOpen)
{
    TempDir dir;
    const std::string first = dir.file("first");
    const std::string second = dir.file("second");
    const std::int32_t a = kernelOpen(first.c_str(), saveOpenFlags, openWritePermission, 0);
    ASSERT_GE(a, 0);
    ASSERT_EQ(kernelClose(a, 0), 0);
    const std::int32_t b = kernelOpen(second.c_str(), saveOpenFlags, openWritePermission, 0);
    ASSERT_GE(b, 0);
    ASSERT_EQ(kernelWrite(b, "2", 1, 0), 1);
    ASSERT_EQ(kernelClose(b, 0), 0);
    // b may well be the same number as a, so it can be probed only once it is closed too.
    expectUnknown(b);
    // The first file was created and closed without a write. A "2" in it would mean that the
    // reused handle still led to the old file.
    EXPECT_EQ(readWholeFile(first).size(), 0u);
    EXPECT_EQ(readWholeFile(second), bytesOf("2"));
}

TEST(KernelStreamHandles, AnOpenTakesTheLowestFreeHandle)
{
    TempDir dir;
    std::vector<std::int32_t> handles;
    for (int i = 0; i < 3; ++i) {
        const std::string name = dir.file("h" + std::to_string(i));
        handles.push_back(kernelOpen(name.c_str(), saveOpenFlags, openWritePermission, 0));
        ASSERT_GE(handles.back(), 0);
    }
    // The three opens took the lowest free numbers, so closing the middle one makes it the lowest
    // free number now.
    ASSERT_EQ(kernelClose(handles[1], 0), 0);
    const std::string again = dir.file("again");
    const std::int32_t reopened = kernelOpen(again.c_str(), saveOpenFlags, openWritePermission, 0);
    EXPECT_EQ(reopened, handles[1]);
    // The handle reaches the new file only; the others keep theirs.
    ASSERT_EQ(kernelWrite(reopened, "new", 3, 0), 3);
    ASSERT_EQ(kernelWrite(handles[0], "0", 1, 0), 1);
    ASSERT_EQ(kernelWrite(handles[2], "2", 1, 0), 1);
    EXPECT_EQ(positionOf(reopened), 3);
    for (std::int32_t handle : {handles[0], reopened, handles[2]}) EXPECT_EQ(kernelClose(handle, 0), 0);
    EXPECT_EQ(readWholeFile(again), bytesOf("new"));
    EXPECT_EQ(readWholeFile(dir.file("h0")), bytesOf("0"));
    EXPECT_EQ(readWholeFile(dir.file("h1")).size(), 0u);
    EXPECT_EQ(readWholeFile(dir.file("h2")), bytesOf("2"));
}

}  // namespace
