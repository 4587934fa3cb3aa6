// Every failure point of a load and of a save, one at a time: each kernel allocation of the call
// refused in turn, and each stream call failed in turn (the open refused, a read or a write cut
// short, a seek refused, the stream failed afterwards; the close answering a failure). Whatever fails, the entry answers a
// failure code, gives back every kernel block, closes every handle it opened exactly once, sends
// its EndLoad or EndSave exactly once, and ends every conversion it began.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "filter/driver.h"
#include "abi/host_records.h"
#include "filter/protocol.h"
#include "pnm/codec.h"
#include "abi/kernel.h"
#include "abi/stream_open.h"
#include "tests/reliability/sample_files.h"
#include "tests/support/conversion_log.h"
#include "tests/support/full_storage.h"
#include "tests/support/kernel_counters.h"
#include "tests/support/load_fixture_test.h"
#include "toolkit/host/host_image.h"
#include "toolkit/host/host_save.h"
#include "toolkit/kernel/imgkernel.h"
#include "toolkit/host/protocol_check.h"

namespace {

using reliability::Bytes;
using reliability::SampleFile;
using reliability::sampleFiles;

// The codec's own message functions, with the closing messages counted.
thread_local std::int32_t endLoads = 0;
thread_local std::int32_t endSaves = 0;
thread_local std::int32_t endSaveHandle = -1;  // the handle the latest EndSave carried

std::int32_t countingLoadMessage(void* context, std::int32_t code, std::int32_t handle, void* record)
{
    if (code == EndLoad) ++endLoads;
    return pnmLoadMessage(context, code, handle, record);
}

std::int32_t countingSaveMessage(void* context, std::int32_t code, std::int32_t handle, void* record)
{
    if (code == EndSave) {
        ++endSaves;
        endSaveHandle = handle;
    }
    return pnmSaveMessage(context, code, handle, record);
}

// The driver run with the counting codecs, as the host calls an entry.
std::int32_t loadCounting(LoadRequest* request)
{
    return runLoadEntry(request, countingLoadMessage);
}

std::int32_t saveCounting(SaveRequest* request)
{
    return runSaveEntry(request, countingSaveMessage);
}

enum class Fault { None, Allocation, Open, Read, Write, Seek, Close };

struct FailurePoint {
    Fault fault;
    std::int32_t number;  // which allocation or call of its operation, from 1
};

std::string describe(const FailurePoint& point)
{
    const char* names[] = {"nothing", "allocation", "open", "read", "write", "seek", "close"};
    return std::string(names[static_cast<int>(point.fault)]) + " " + std::to_string(point.number) + " fails";
}

// How many kernel allocations `call` makes on this thread: a failure is planned far ahead of the
// call, and the successful allocations still left before it afterwards are counted out.
template <class Call>
std::int32_t kernelAllocationsOf(Call call)
{
    constexpr std::int32_t horizon = 64;
    kernelTestFailAllocations(horizon, 1);
    call();
    std::vector<void*> probes;
    while (static_cast<std::int32_t>(probes.size()) <= horizon) {
        void* block = kernelAlloc(1);
        if (block == nullptr) break;
        probes.push_back(block);
    }
    for (void* block : probes) kernelFree(block);
    kernelTestFailAllocations(0, 0);
    return horizon - static_cast<std::int32_t>(probes.size());
}

std::int32_t callsOf(const HostStreams& streams, StreamOperation operation)
{
    std::int32_t count = 0;
    for (const StreamCall& call : streams.calls) {
        if (call.operation == operation) ++count;
    }
    return count;
}

// Every point of the clean run's calls and allocations, in order.
std::vector<FailurePoint> failurePoints(const HostStreams& cleanRun, std::int32_t allocations)
{
    std::vector<FailurePoint> points;
    for (std::int32_t i = 1; i <= allocations; ++i) points.push_back({Fault::Allocation, i});
    const std::pair<Fault, StreamOperation> operations[] = {
        {Fault::Open, StreamOperation::Open},
        {Fault::Read, StreamOperation::Read},
        {Fault::Write, StreamOperation::Write},
        {Fault::Seek, StreamOperation::Seek},
        {Fault::Close, StreamOperation::Close},
    };
    for (const auto& [fault, operation] : operations) {
        for (std::int32_t i = 1; i <= callsOf(cleanRun, operation); ++i) points.push_back({fault, i});
    }
    return points;
}

void injectInto(HostStreams* streams, const FailurePoint& point)
{
    streams->failOpenAt = point.fault == Fault::Open ? point.number : 0;
    streams->failReadAt = point.fault == Fault::Read ? point.number : 0;
    streams->failWriteAt = point.fault == Fault::Write ? point.number : 0;
    streams->failSeekAt = point.fault == Fault::Seek ? point.number : 0;
    streams->failCloseAt = point.fault == Fault::Close ? point.number : 0;
    if (point.fault == Fault::Allocation) kernelTestFailAllocations(point.number - 1, 1);
}

// Each handle the table opened was closed exactly once, and nothing else was closed.
void expectEveryHandleClosedOnce(const HostStreams& streams)
{
    std::map<std::int32_t, int> closes;
    for (const StreamCall& call : streams.calls) {
        if (call.operation == StreamOperation::Open && call.handle != -1) closes.emplace(call.handle, 0);
    }
    for (const StreamCall& call : streams.calls) {
        if (call.operation != StreamOperation::Close) continue;
        const auto found = closes.find(call.handle);
        if (found == closes.end()) {
            ADD_FAILURE() << "handle " << call.handle << " closed but never opened";
        } else {
            ++found->second;
        }
    }
    for (const auto& [handle, count] : closes) EXPECT_EQ(count, 1) << "closes of handle " << handle;
}

struct VariantCase {
    const SampleFile* sample;
};

void PrintTo(const VariantCase& c, std::ostream* out)
{
    *out << c.sample->name;
}

std::vector<VariantCase> everyVariant()
{
    std::vector<VariantCase> cases;
    for (const SampleFile& sample : sampleFiles()) cases.push_back(VariantCase{&sample});
    return cases;
}

std::vector<VariantCase> everyWideVariant()
{
    std::vector<VariantCase> cases;
    for (const SampleFile& sample : reliability::wideSampleFiles()) cases.push_back(VariantCase{&sample});
    return cases;
}

std::string nameOf(const testing::TestParamInfo<VariantCase>& info)
{
    return info.param.sample->name;
}

// ---- Loading

class LoadFailurePoints : public LoadFixtureTest, public testing::WithParamInterface<VariantCase> {
protected:
    // One load of the sample into a host image of its size, through the counting codec.
    std::int32_t loadSample()
    {
        const SampleFile& sample = *GetParam().sample;
        prepare(sample.bytes, sample.width, sample.height, sample.bitsPerPixel);
        endLoads = 0;
        return hostCallLoad(loadCounting, &request);
    }
    // The bytes the reads delivered, in all.
    std::size_t bytesDelivered() const
    {
        std::size_t total = 0;
        for (const StreamCall& call : streams.calls) {
            if (call.operation == StreamOperation::Read && call.result > 0) total += static_cast<std::size_t>(call.result);
        }
        return total;
    }
};

TEST_P(LoadFailurePoints, EveryPointFailsCleanly)
{
    const SampleFile& sample = *GetParam().sample;
    std::int32_t cleanResult = 0;
    const std::int32_t allocations = kernelAllocationsOf([&] { cleanResult = loadSample(); });
    ASSERT_EQ(cleanResult, Success);
    // The strip buffer and the row buffer; PNM asks for no work area.
    EXPECT_EQ(allocations, 2);
    EXPECT_EQ(callsOf(streams, StreamOperation::Open), 1);
    EXPECT_EQ(callsOf(streams, StreamOperation::Seek), 2);
    const HostStreams cleanRun = streams;
    const std::vector<FailurePoint> points = failurePoints(cleanRun, allocations);
    ASSERT_GT(points.size(), 4u);

    for (const FailurePoint& point : points) {
        SCOPED_TRACE(describe(point));
        const KernelCounters before = kernelCounters();
        prepare(sample.bytes, sample.width, sample.height, sample.bitsPerPixel);
        endLoads = 0;
        injectInto(&streams, point);
        const std::int32_t result = hostCallLoad(loadCounting, &request);
        kernelTestFailAllocations(0, 0);
        injectInto(&streams, FailurePoint{Fault::None, 0});

        // A read cut inside the header describes a smaller image than the host's bitmap, sized
        // for the whole file: refused like one cut inside the raster.
        std::int32_t expected = BadFormat;
        if (point.fault == Fault::Allocation) expected = Failure;
        if (point.fault == Fault::Open) expected = OpenFailed;
        // Closing a file that was only read loses nothing.
        if (point.fault == Fault::Close) expected = Success;
        // A read that fails inside the header fails the load as one inside the raster does.
        EXPECT_EQ(result, expected) << "after " << bytesDelivered() << " bytes read";

        EXPECT_EQ(endLoads, 1);
        expectEveryHandleClosedOnce(streams);
        const KernelCounters after = kernelCounters();
        EXPECT_EQ(after.liveBlocks, before.liveBlocks);
        EXPECT_EQ(after.openHandles, before.openHandles);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryVariant, LoadFailurePoints, testing::ValuesIn(everyVariant()), nameOf);
INSTANTIATE_TEST_SUITE_P(TwoByteSamples, LoadFailurePoints, testing::ValuesIn(everyWideVariant()), nameOf);

// ---- Saving

// The image each variant is saved from, at the variant's own depth: the sample's pixels.
void makeSaveSource(const SampleFile& sample, HostImage* image)
{
    ASSERT_TRUE(allocateHostImage(image, sample.width, sample.height, sample.bitsPerPixel));
    for (std::int32_t y = 0; y < sample.height; ++y) {
        const Bytes& row = sample.rows[static_cast<std::size_t>(y)];
        std::memcpy(image->pixels.data() + static_cast<std::size_t>(y) * image->bytesPerLine, row.data(),
                    row.size());
    }
    if (sample.bitsPerPixel == 8) {
        PaletteEntry entries[256] = {};
        for (std::int32_t i = 0; i < 256; ++i) std::memset(entries[i].color, i, 3);
        ASSERT_EQ(kernelSetPalette(&image->record.bitmap, entries, 256), Success);
    } else if (sample.bitsPerPixel == 1) {
        PaletteEntry entries[2] = {};
        std::memset(entries[1].color, 255, 3);
        ASSERT_EQ(kernelSetPalette(&image->record.bitmap, entries, 2), Success);
    }
}

class SaveFailurePoints : public HostStreamsTest, public testing::WithParamInterface<VariantCase> {
protected:
    std::int32_t saveSample(ConversionLog* log)
    {
        const SampleFile& sample = *GetParam().sample;
        streams.calls.clear();
        SaveRequest request{};
        request.fileName = "out.pnm";
        request.bitmap = &image.record.bitmap;
        request.bitsPerPixel = sample.bitsPerPixel;
        request.formatCode = sample.formatCode;
        request.convertParam1 = reinterpret_cast<std::uintptr_t>(&image);
        logConversions(&request, log);
        request.hostContext = &host;
        endSaves = 0;
        setEndConvertLog(log);
        const std::int32_t result = hostCallSave(saveCounting, &request);
        setEndConvertLog(nullptr);
        return result;
    }

    HostImage image{};
};

// Every conversion begun was ended, after its strips, and nothing was ended that was not begun.
void expectConversionsEnded(const ConversionLog& log)
{
    bool open = false;
    for (const ConvertCallRecord& call : log.calls) {
        switch (call.call) {
        case ConvertCall::Begin:
            EXPECT_FALSE(open) << "a second beginConvert before endConvert";
            open = true;
            break;
        case ConvertCall::Strip: EXPECT_TRUE(open) << "convertStrip outside a conversion"; break;
        case ConvertCall::End:
            EXPECT_TRUE(open) << "endConvert without beginConvert";
            open = false;
            break;
        }
    }
    EXPECT_FALSE(open) << "beginConvert without endConvert";
}

TEST_P(SaveFailurePoints, EveryPointFailsCleanly)
{
    const SampleFile& sample = *GetParam().sample;
    makeSaveSource(sample, &image);
    std::int32_t cleanResult = 0;
    ConversionLog cleanLog;
    const std::int32_t allocations = kernelAllocationsOf([&] { cleanResult = saveSample(&cleanLog); });
    ASSERT_EQ(cleanResult, Success);
    const std::vector<std::uint8_t>* written = memoryFileBytes(streams, "out.pnm");
    ASSERT_NE(written, nullptr);
    ASSERT_FALSE(written->empty());
    // The row buffer: the host's conversion allocates its strip itself.
    EXPECT_EQ(allocations, 1);
    EXPECT_EQ(callsOf(streams, StreamOperation::Open), 1);
    // The header's seek; a pixmap seeks back once more to write its header again.
    const bool pixmap = sample.bitsPerPixel == 24;
    EXPECT_EQ(callsOf(streams, StreamOperation::Seek), pixmap ? 3 : 1);
    const HostStreams cleanRun = streams;
    const std::vector<FailurePoint> points = failurePoints(cleanRun, allocations);
    ASSERT_GT(points.size(), 3u);

    for (const FailurePoint& point : points) {
        SCOPED_TRACE(describe(point));
        const KernelCounters before = kernelCounters();
        ConversionLog log;
        injectInto(&streams, point);
        const std::int32_t result = saveSample(&log);
        kernelTestFailAllocations(0, 0);
        injectInto(&streams, FailurePoint{Fault::None, 0});

        // A close that fails has lost what the stream still held: WriteFailed as well.
        std::int32_t expected = WriteFailed;
        // The first seek and the first write are the header's: the driver answers a header that
        // could not be written with Failure, whatever the codec said.
        const bool header = (point.fault == Fault::Write || point.fault == Fault::Seek) && point.number == 1;
        if (point.fault == Fault::Allocation || header) expected = Failure;
        if (point.fault == Fault::Open) expected = OpenFailed;
        EXPECT_EQ(result, expected);
        EXPECT_EQ(endSaves, 1);
        expectConversionsEnded(log);
        expectEveryHandleClosedOnce(streams);
        const KernelCounters after = kernelCounters();
        EXPECT_EQ(after.liveBlocks, before.liveBlocks);
        EXPECT_EQ(after.openHandles, before.openHandles);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryVariant, SaveFailurePoints, testing::ValuesIn(everyVariant()), nameOf);

}  // namespace

// ---- Saving into storage that refuses the bytes, through the kernel's default streams

// The kernel holds a small file's bytes until a flush: the close for the bitmaps and graymaps,
// after their EndSave with the file's handle; the seek back to a pixmap's header, whose rewrite
// then fails, so that EndSave goes out with 0. Either way the save is a WriteFailed, with one
// EndSave, every block given back and every stream closed.
class RefusedStorage : public testing::TestWithParam<VariantCase> {
protected:
    // The thread's context is made before anything is counted. A stream held open beside the
    // save takes the kernel's first handle, 0, so that the save's file has another than the 0 of
    // an EndSave after an incomplete save.
    void SetUp() override
    {
        initContextDefaults(&host);
        ASSERT_EQ(importHostSettings(&host), 1);
        std::filesystem::create_directories(folder);
        const std::string beside = folder + "beside.bin";
        heldOpen = kernelOpen(beside.c_str(), saveOpenFlags, saveOpenMode, 0);
        ASSERT_GE(heldOpen, 0);
    }
    void TearDown() override
    {
        kernelTestRefuseWrites(0, 0);
        kernelClose(heldOpen, 0);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::int32_t saveTo(const std::string& name)
    {
        const SampleFile& sample = *GetParam().sample;
        HostImage image{};
        makeSaveSource(sample, &image);
        SaveRequest request = hostSaveRequest(name.c_str(), sample.formatCode, sample.bitsPerPixel, &host, &image);
        endSaves = 0;
        endSaveHandle = -1;
        const KernelCounters before = kernelCounters();
        const std::int32_t result = hostCallSave(saveCounting, &request);
        const KernelCounters after = kernelCounters();
        EXPECT_EQ(after.liveBlocks, before.liveBlocks);
        EXPECT_EQ(after.openHandles, before.openHandles);
        return result;
    }
    void expectOneEndSave() const
    {
        EXPECT_EQ(endSaves, 1);
        const bool pixmap = GetParam().sample->bitsPerPixel == 24;
        EXPECT_EQ(endSaveHandle, pixmap ? 0 : heldOpen + 1);
    }

    const std::string folder = "reliability_refused/";
    RuntimeContext host{};
    std::int32_t heldOpen = -1;
};

TEST_P(RefusedStorage, AFullDeviceFailsTheSave)
{
    if (!haveFullDevice()) GTEST_SKIP() << missingStorage(fullDevice);
    EXPECT_EQ(saveTo(fullDevice), WriteFailed);
    expectOneEndSave();
}

TEST_P(RefusedStorage, WritesRefusedAtTheKernelsFlushFailTheSave)
{
    const std::string name = folder + GetParam().sample->name + ".pnm";
    kernelTestRefuseWrites(0, -1);
    EXPECT_EQ(saveTo(name), WriteFailed);
    kernelTestRefuseWrites(0, 0);
    expectOneEndSave();
    EXPECT_EQ(std::filesystem::file_size(name), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryVariant, RefusedStorage, testing::ValuesIn(everyVariant()), nameOf);
