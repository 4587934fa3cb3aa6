/*
 * Tests the information entry as the host calls it, through hostCallInfo, with a file in memory
 * and the host's stream functions replaced by recording ones. Some tests call fltInfo itself;
 * others run the same driver with a codec that notes each message in the globals below and then
 * passes it to the PNM codec. The fixture fills the host's records with pattern bytes before each
 * test, so an unwanted write shows. It also resets the globals and releases the thread's context,
 * which would otherwise carry over.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filter/driver.h"
#include "abi/entries.h"
#include "abi/host_records.h"
#include "filter/protocol.h"
#include "pnm/codec.h"
#include "runtime/context.h"
#include "tests/runtime/context_test_support.h"
#include "tests/support/host_streams.h"
#include "toolkit/host/protocol_check.h"

namespace {

using std::string;
const string LF = "\n";

// The PNM codec with every message it receives written down, and the work-size answer
// replaceable, so that the driver's sequence and its branches show.
struct SentMessage {
    std::int32_t code;
    std::int32_t handle;
};
// Global because the codec is a plain function with a fixed signature; SetUp empties it, and tests
// with several runs clear it between them.
std::vector<SentMessage> sentMessages;
std::int32_t workSizeAnswer = Success;
std::int32_t requestedWorkArea = 0;
void* workAreaSeen = nullptr;

// Answers LoadWorkSize from the two variables above and forwards the rest to pnmLoadMessage, so
// the header is still read by the codec proper.
std::int32_t recordingCodec(void* context, std::int32_t code, std::int32_t handle, void* record)
{
    // Noted before any answer, so a message that is refused is in the list too.
    sentMessages.push_back(SentMessage{code, handle});
    if (code == LoadWorkSize) {
        *static_cast<std::int32_t*>(record) = requestedWorkArea;
        return workSizeAnswer;
    }
    // The area exists just for the duration of the call, so the address is kept for a null check
    // and not followed later.
    if (code == BeginLoad) workAreaSeen = static_cast<FilterState*>(record)->workArea;
    return pnmLoadMessage(context, code, handle, record);
}

// The driver run with the recording codec, as the host calls an entry.
std::int32_t infoWithRecordingCodec(InfoRequest* request)
{
    // Binds the codec, which gives the one-argument form that hostCallInfo expects.
    return runInfoEntry(request, recordingCodec);
}

std::vector<std::int32_t> sentCodes()
{
    std::vector<std::int32_t> codes;
    for (const SentMessage& message : sentMessages) codes.push_back(message.code);
    return codes;
}

// A copy, so it can be taken before a call and compared after it, reserved bytes included.
std::vector<std::uint8_t> bytesOf(const void* record, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

class InfoEntry : public ::testing::Test {
protected:
    // Leaves a valid request except for the file, which openFixture adds.
    void SetUp() override
    {
        sentMessages.clear();
        workSizeAnswer = Success;
        requestedWorkArea = 0;
        workAreaSeen = nullptr;
        initHostStreams(&streams);
        installHostStreams(&streams, &host);
        // A recognisable value, looked for later in the kernel's counters.
        host.kernelState = 0x4242;
        std::memset(&fileInfo, 0xEE, sizeof fileInfo);
        std::memset(&pageOptions, 0xDD, sizeof pageOptions);
        // Set after the fill. It is 3 so that the 1 the entry writes can be told from the value
        // before.
        pageOptions.pageNumber = 3;
        request.fileInfo = &fileInfo;
        request.pageOptions = &pageOptions;
        request.hostContext = &host;
    }
    void TearDown() override
    {
        // Cancels a failure that a test may have armed, so that it cannot hit the next one.
        kernelTestFailAllocations(0, 0);
        // Makes the next test start with no context for this thread, on which the count of
        // allocations below relies.
        releaseOwnContext();
    }
    // The host opens the file itself, as it does before fltInfo, and leaves it at `position`.
    void openFixture(const string& bytes, std::int64_t position = 0)
    {
        putMemoryFile(&streams, "image.pnm", bytes);
        // Opened past the recorded functions, so the list of calls starts with the entry's own.
        request.fileHandle = openMemoryFileDirectly(&streams, "image.pnm");
        positionMemoryStream(&streams, request.fileHandle, position);
    }
    std::int32_t runWithRecordingCodec() { return hostCallInfo(infoWithRecordingCodec, &request); }

    HostStreams streams;
    RuntimeContext host{};
    FileInfo fileInfo;
    PageOptions pageOptions;
    InfoRequest request{};
};

TEST_F(InfoEntry, DescribesABinaryPixmap)
{
    // The header takes 11 bytes, so position 17 lies in the pixels: the entry has to seek back to
    // find "P6".
    openFixture("P6" + LF + "4 2" + LF + "255" + LF + string(24, '\x7F'), 17);
    const std::vector<std::uint8_t> textBefore = bytesOf(fileInfo.infoText, sizeof fileInfo.infoText);

    EXPECT_EQ(hostCallInfo(fltInfo, &request), Success);

    EXPECT_EQ(fileInfo.formatCode, 107);
    EXPECT_EQ(fileInfo.width, 4);
    EXPECT_EQ(fileInfo.height, 2);
    EXPECT_EQ(fileInfo.bitsPerPixel, 24);
    // 4 pixels of 3 bytes make a stride of 12, times 2 rows.
    EXPECT_EQ(fileInfo.imageSize, 24);
    EXPECT_EQ(fileInfo.rowOrder, topRowFirst);
    EXPECT_EQ(fileInfo.order, 0);
    EXPECT_EQ(fileInfo.pageNumber, 1);
    EXPECT_EQ(fileInfo.pageCount, 1);
    EXPECT_EQ(pageOptions.pageNumber, 1);
    EXPECT_EQ(bytesOf(fileInfo.infoText, sizeof fileInfo.infoText), textBefore);
    // Fields of the host's records that are not the module's keep what they held.
    for (std::uint8_t byte : fileInfo.reserved0) EXPECT_EQ(byte, 0xEE);
    for (std::uint8_t byte : fileInfo.reserved1) EXPECT_EQ(byte, 0xEE);
    for (std::uint8_t byte : fileInfo.reserved2) EXPECT_EQ(byte, 0xEE);
    for (std::uint8_t byte : pageOptions.reserved0) EXPECT_EQ(byte, 0xDD);

    // Every file access went to the host's functions with the host's user values, starting with
    // the seek back to the beginning, and the file stays open.
    ASSERT_FALSE(streams.calls.empty());
    EXPECT_EQ(streams.calls[0].operation, StreamOperation::Seek);
    EXPECT_EQ(streams.calls[0].handle, request.fileHandle);
    EXPECT_EQ(streams.calls[0].argument, 0);
    EXPECT_EQ(streams.calls[0].argument2, 0);
    for (const StreamCall& call : streams.calls) {
        EXPECT_TRUE(call.rightUserValue);
        EXPECT_EQ(call.handle, request.fileHandle);
        EXPECT_NE(call.operation, StreamOperation::Open);
        EXPECT_NE(call.operation, StreamOperation::Close);
    }
    // Shows that the import passed the host's kernelState on to the kernel.
    EXPECT_EQ(kernelCounters().lastStateSet, 0x4242u);
}

// The stride is the row's bits rounded up to 32, in bytes: 33 pixels at 1 bit need 64 bits, so 8
// bytes; 5 pixels at 8 bits take 8 bytes, times 3 rows gives 24. A height of 0 gives size 0. The
// files end after the header, so Success also shows that no pixels are needed.
TEST_F(InfoEntry, ComputesTheImageSizeFromTheRoundedStride)
{
    const struct {
        string header;
        std::int32_t width, height, bitsPerPixel, imageSize;
    } cases[] = {
        {"P1" + LF + "3 2" + LF, 3, 2, 1, 8},
        {"P5 64 4 255 ", 64, 4, 8, 256},
        {"P6 1 1 255 ", 1, 1, 24, 4},
        {"P4 33 1 ", 33, 1, 1, 8},
        {"P4 8 1 ", 8, 1, 1, 4},
        {"P4 32 3 ", 32, 3, 1, 12},
        {"P2 5 3 9 ", 5, 3, 8, 24},
        {"P5 12 0 255 ", 12, 0, 8, 0},
        // Two-byte samples are described at the host's depth.
        {"P6 3 2 65535 ", 3, 2, 24, 24},
        {"P5 5 2 1023 ", 5, 2, 8, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        openFixture(c.header);
        EXPECT_EQ(hostCallInfo(fltInfo, &request), Success);
        EXPECT_EQ(fileInfo.width, c.width);
        EXPECT_EQ(fileInfo.height, c.height);
        EXPECT_EQ(fileInfo.bitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(fileInfo.imageSize, c.imageSize);
    }
}

// The first two messages carry handle 0; the file's handle appears with ReadHeader and stays for
// EndLoad.
TEST_F(InfoEntry, SendsItsFourMessagesWithTheFilesHandleFromReadHeaderOn)
{
    openFixture("P5 2 2 255 abcd");
    EXPECT_EQ(runWithRecordingCodec(), Success);
    // Fatal, because the loop below indexes four entries.
    ASSERT_EQ(sentMessages.size(), 4u);
    const SentMessage expected[] = {
        {LoadWorkSize, 0}, {BeginLoad, 0}, {ReadHeader, request.fileHandle}, {EndLoad, request.fileHandle}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sentMessages[i].code, expected[i].code);
        EXPECT_EQ(sentMessages[i].handle, expected[i].handle);
    }
}

TEST_F(InfoEntry, AFailedHeaderLeavesTheHostsRecordsUntouchedAndStillEndsTheLoad)
{
    // A file that ends inside its header answers ReadFailed, a wrong first letter BadFormat, and
    // 65536 BadHeaderValue, being one above the largest sample value accepted.
    const struct {
        string bytes;
        std::int32_t result;
    } cases[] = {
        {"Q5 1 1 255 ", BadFormat},
        {"P", ReadFailed},
        {"P6", ReadFailed},
        {"P5" + LF + "12", ReadFailed},
        {"P5 2 2 65536 ", BadHeaderValue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // SetUp runs once for the whole loop, so each case has to clear the list itself.
        sentMessages.clear();
        openFixture(c.bytes);
        const std::vector<std::uint8_t> infoBefore = bytesOf(&fileInfo, sizeof fileInfo);
        const std::vector<std::uint8_t> pageBefore = bytesOf(&pageOptions, sizeof pageOptions);
        EXPECT_EQ(runWithRecordingCodec(), c.result);
        EXPECT_EQ(bytesOf(&fileInfo, sizeof fileInfo), infoBefore);
        EXPECT_EQ(bytesOf(&pageOptions, sizeof pageOptions), pageBefore);
        EXPECT_EQ(sentCodes(), (std::vector<std::int32_t>{LoadWorkSize, BeginLoad, ReadHeader, EndLoad}));
        EXPECT_EQ(sentMessages.back().handle, request.fileHandle);
    }
}

TEST_F(InfoEntry, AWorkSizeRefusalIsAnsweredAtOnce)
{
    openFixture("P5 2 2 255 abcd");
    // The driver must return this answer unchanged. Since BeginLoad was not sent, no EndLoad
    // follows either.
    workSizeAnswer = 2;
    const std::vector<std::uint8_t> infoBefore = bytesOf(&fileInfo, sizeof fileInfo);
    EXPECT_EQ(runWithRecordingCodec(), 2);
    EXPECT_EQ(sentCodes(), std::vector<std::int32_t>{LoadWorkSize});
    EXPECT_EQ(bytesOf(&fileInfo, sizeof fileInfo), infoBefore);
}

TEST_F(InfoEntry, AWorkAreaIsAllocatedForTheCallAndReleased)
{
    openFixture("P5 2 2 255 abcd");
    requestedWorkArea = 64;
    // Creates the thread's context now, so that its lasting blocks are in the count taken next and
    // the work area is the one thing that could change it.
    findThreadContext();
    const std::int32_t blocksBefore = kernelCounters().liveBlocks;
    EXPECT_EQ(runWithRecordingCodec(), Success);
    EXPECT_NE(workAreaSeen, nullptr);
    EXPECT_EQ(kernelCounters().liveBlocks, blocksBefore);

    // With no context yet, the creation takes three blocks (key, record, registry entry); the
    // fourth, the work area's, fails.
    releaseOwnContext();
    sentMessages.clear();
    // Lets three allocations succeed and fails the one after them.
    kernelTestFailAllocations(3, 1);
    EXPECT_EQ(runWithRecordingCodec(), Failure);
    // The load had not begun when the allocation failed, so there is no EndLoad.
    EXPECT_EQ(sentCodes(), std::vector<std::int32_t>{LoadWorkSize});
}

TEST_F(InfoEntry, RefusesARequestWithoutItsRecordsAfterTheImportAndSendsNothing)
{
    openFixture("P5 2 2 255 abcd");
    const struct {
        bool fileInfo;
        bool pageOptions;
    } cases[] = {{false, true}, {true, false}, {false, false}};
    for (const auto& c : cases) {
        // Either record missing is enough for a refusal, as are both.
        request.fileInfo = c.fileInfo ? &fileInfo : nullptr;
        request.pageOptions = c.pageOptions ? &pageOptions : nullptr;
        sentMessages.clear();
        streams.calls.clear();
        EXPECT_EQ(runWithRecordingCodec(), Failure);
        EXPECT_TRUE(sentMessages.empty());
        // The refusal comes before the seek, so the file's position is left alone.
        EXPECT_TRUE(streams.calls.empty());
        // The import ran: the host's table is the thread's.
        EXPECT_EQ(findThreadContext()->streams.readFunction, host.streams.readFunction);
    }
}

}  // namespace
