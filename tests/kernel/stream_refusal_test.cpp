// Writes that the system refuses: the default streams hold written bytes in their buffer until a
// flush, so a refusal there, at the close or earlier, must still reach the caller, and a write
// that the system refused is never counted as written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <csignal>
#include <sys/resource.h>
#endif

#include "tests/kernel/stream_support.h"
#include "tests/kernel/test_files.h"
#include "tests/support/full_storage.h"

namespace {

// Passes all the bytes in one call and returns what kernelWrite said: the number of bytes
// accepted, or -1.
std::int32_t writeBytes(std::int32_t handle, const Bytes& bytes)
{
    return kernelWrite(handle, bytes.data(), static_cast<std::int32_t>(bytes.size()), 0);
}

class KernelStreamRefusal : public testing::Test {
protected:
    // The order to refuse writes is held by the kernel and not by the test. Without this reset, a
    // test that an ASSERT ended early would leave it in force for the next one. In the calls
    // below, the first number is how many system writes still pass and the second how many are
    // then refused.
    void TearDown() override { kernelTestRefuseWrites(0, 0); }
};

TEST_F(KernelStreamRefusal, ARefusedFlushFailsTheCloseAndKeepsOnlyWhatReachedTheFile)
{
    const Bytes small = bytesOf("abcdef");
    // One byte short of the buffer, so these bytes are held back and two more no longer fit; a
    // write of the whole buffer size is not held at all.
    const Bytes nearlyFull = patternBytes(static_cast<std::size_t>(kernelBufferSize) - 1, 1);
    const Bytes whole = patternBytes(static_cast<std::size_t>(kernelBufferSize), 2);
    // Each case gets a new file and handle for its calls; close is the result that kernelClose
    // must then give, and file is what must be on disk afterwards.
    const struct {
        const char* what;
        std::function<void(std::int32_t)> calls;  // with their own checks
        std::int32_t close;
        Bytes file;
    } cases[] = {
        {"bytes held in the buffer, refused at the close",
         [&](std::int32_t h) {
             // The write returns 6 although nothing has reached the file yet. Only the flush in
             // the close meets the refusal, so the close has to report it.
             ASSERT_EQ(writeBytes(h, small), 6);
             kernelTestRefuseWrites(0, 1);
         },
         -1, {}},
        {"a flush for a seek refused: the close still fails after later writes went out",
         [&](std::int32_t h) {
             ASSERT_EQ(writeBytes(h, small), 6);
             kernelTestRefuseWrites(0, 1);
             // The seek has to flush the six bytes first, and that is refused. They are lost and
             // "xy" takes their place at the start of the file. The close must still give -1,
             // because the caller was told that all six were written.
             EXPECT_EQ(kernelSeek(h, 0, 0, 0), -1);
             ASSERT_EQ(kernelWrite(h, "xy", 2, 0), 2);
         },
         -1, bytesOf("xy")},
        {"a write that no longer fits is refused with the flush before it",
         [&](std::int32_t h) {
             ASSERT_EQ(writeBytes(h, nearlyFull), kernelBufferSize - 1);
             kernelTestRefuseWrites(0, 1);
             // The held bytes and these two make one more than the buffer takes, so a flush comes
             // first. When it is refused, the new bytes must not be accepted either.
             EXPECT_EQ(kernelWrite(h, "xy", 2, 0), -1);
         },
         -1, {}},
        {"the second of two buffers refused",
         [&](std::int32_t h) {
             // One system write passes and the next is refused. The second block does not fit
             // behind the first, so the first is flushed and reaches the file. The second waits in
             // the buffer until the close, whose flush is the one refused.
             kernelTestRefuseWrites(1, 1);
             ASSERT_EQ(writeBytes(h, nearlyFull), kernelBufferSize - 1);
             ASSERT_EQ(writeBytes(h, nearlyFull), kernelBufferSize - 1);
         },
         -1, nearlyFull},
        // Nothing that the caller was told is written goes missing, so the close succeeds.
        {"a write as large as the buffer goes straight out and is refused itself",
         [&](std::int32_t h) {
             kernelTestRefuseWrites(0, 1);
             EXPECT_EQ(writeBytes(h, whole), -1);
         },
         0, {}},
        {"a refusal after everything went out",
         [&](std::int32_t h) {
             ASSERT_EQ(writeBytes(h, small), 6);
             // The seek flushes the six bytes, so the refusal set up next finds no write to
             // refuse: with an empty buffer the close writes nothing.
             ASSERT_EQ(kernelSeek(h, 0, 0, 0), 0);
             kernelTestRefuseWrites(0, 1);
         },
         0, small},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string name = dir.file("out.bin");
        const std::int32_t handle = kernelOpen(name.c_str(), saveOpenFlags, openWritePermission, 0);
        ASSERT_GE(handle, 0);
        // An ASSERT that fails inside the lambda leaves only the lambda, so the handle is still
        // closed below.
        c.calls(handle);
        EXPECT_EQ(kernelClose(handle, 0), c.close);
        // A case may leave its refusal unused, as the last one does, so it is cleared before the
        // next round.
        kernelTestRefuseWrites(0, 0);
        EXPECT_EQ(readWholeFile(name), c.file);
    }
}

TEST_F(KernelStreamRefusal, AFullDeviceFailsTheCloseOrTheWrite)
{
    if (!haveFullDevice()) GTEST_SKIP() << missingStorage(fullDevice);
    std::int32_t handle = kernelOpen(fullDevice.c_str(), saveOpenFlags, openWritePermission, 0);
    ASSERT_GE(handle, 0);
    // Three bytes fit in the buffer, so the write succeeds and the full device is noticed only at
    // the close. The write of a whole buffer further down meets the device at once: it returns -1
    // itself, and the close then has nothing to lose and gives 0.
    EXPECT_EQ(kernelWrite(handle, "P5\n", 3, 0), 3);
    EXPECT_EQ(kernelClose(handle, 0), -1);

    const Bytes whole = patternBytes(static_cast<std::size_t>(kernelBufferSize));
    handle = kernelOpen(fullDevice.c_str(), saveOpenFlags, openWritePermission, 0);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(writeBytes(handle, whole), -1);
    EXPECT_EQ(kernelClose(handle, 0), 0);
}

#if !defined(_WIN32)
// A file size limit: the system takes the bytes up to the limit and refuses the rest with EFBIG
// (SIGXFSZ, which would end the process, ignored for the test's length).
TEST_F(KernelStreamRefusal, AFileSizeLimitCountsOnlyTheBytesBelowIt)
{
    constexpr rlim_t limit = 4096;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The soft limit cannot be set above the hard one, so with a hard limit under 4096 the
    // lowering below would fail.
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < limit) GTEST_SKIP() << "a lower limit is in force";
    TempDir dir;
    const std::string buffered = dir.file("buffered.bin");
    const std::string direct = dir.file("direct.bin");
    const Bytes bytes = patternBytes(static_cast<std::size_t>(kernelBufferSize) + 10);
    const Bytes belowLimit(bytes.begin(), bytes.begin() + limit);

    void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved;
    lowered.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
    // Results are only stored while the limit is in force. It applies to the whole process,
    // including anything the test program writes to a file, so the checks wait until the limit and
    // the signal handler are back.
    std::int32_t handle = kernelOpen(buffered.c_str(), saveOpenFlags, openWritePermission, 0);
    const std::int32_t bufferedWrite = kernelWrite(handle, bytes.data(), 10000, 0);
    const std::int32_t bufferedClose = kernelClose(handle, 0);
    handle = kernelOpen(direct.c_str(), saveOpenFlags, openWritePermission, 0);
    const std::int32_t directWrite = writeBytes(handle, bytes);
    const std::int32_t directClose = kernelClose(handle, 0);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_EQ(bufferedWrite, 10000);
    // The buffer took all 10000 bytes, so the shortfall appears at the close: 4096 bytes get out
    // and the rest is refused.
    EXPECT_EQ(bufferedClose, -1);
    EXPECT_EQ(readWholeFile(buffered), belowLimit);
    // This write is larger than the buffer and goes straight out. The caller gets the short count
    // of 4096 and so knows what is missing, which is why the close succeeds.
    EXPECT_EQ(directWrite, static_cast<std::int32_t>(limit));
    EXPECT_EQ(directClose, 0);
    EXPECT_EQ(readWholeFile(direct), belowLimit);
}
#endif

}  // namespace
