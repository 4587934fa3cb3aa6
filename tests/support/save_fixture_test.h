// Saving through the exported fltSave (or the driver with a wrapped codec) into a file held in
// memory, with conversion functions that hand over rows the test wrote out, and one log of the
// messages, host functions, opens and closes in the order they happened.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "abi/entries.h"
#include "abi/host_records.h"
#include "filter/protocol.h"
#include "tests/support/host_streams_test.h"
#include "toolkit/kernel/imgkernel.h"

struct FakeConversion {
    KernelBitmap bitmap;
    std::vector<std::vector<std::uint8_t>> storedRows;  // already in the target depth's layout
    std::int32_t beginAnswer = Success;
    std::int32_t convertFailsAt = 0;  // the convertStrip call (from 1) that answers convertAnswer
    std::int32_t convertAnswer = 0;
    std::uint32_t flagsToSet = 0;     // ORed into the flags by beginConvert
    std::vector<std::uint8_t> strip;
    std::int32_t converts = 0;
    std::vector<std::int32_t> storedRowsAsked;
    std::vector<std::uint32_t> flagsSeen;  // by beginConvert, then by each convertStrip
    std::vector<std::uintptr_t> endValues; // convertContext, stripBuffer, extraData at endConvert
    std::vector<std::string>* events = nullptr;
    HostStreams* streams = nullptr;
    std::size_t streamCallsSeen = 0;
};

// Brings the log up to date with the opens and closes made since the last entry.
inline void noteStreamCalls(FakeConversion* fake)
{
    for (; fake->streamCallsSeen < fake->streams->calls.size(); ++fake->streamCallsSeen) {
        const StreamCall& call = fake->streams->calls[fake->streamCallsSeen];
        if (call.operation == StreamOperation::Open) fake->events->push_back("open");
        if (call.operation == StreamOperation::Close) fake->events->push_back("close");
    }
}

inline void noteEvent(FakeConversion* fake, const std::string& event)
{
    noteStreamCalls(fake);
    fake->events->push_back(event);
}

inline std::int32_t fakeBeginConvert(HostBitmap*, std::uintptr_t* convertContext, std::int32_t,
                                     std::uint32_t* convertFlags, void** stripBuffer, std::int32_t,
                                     std::uintptr_t convertParam1, std::uintptr_t,
                                     std::uintptr_t* extraData)
{
    auto* fake = reinterpret_cast<FakeConversion*>(convertParam1);
    noteEvent(fake, "beginConvert");
    fake->flagsSeen.push_back(*convertFlags);
    if (fake->beginAnswer != Success) return fake->beginAnswer;
    *convertFlags |= fake->flagsToSet;
    *convertContext = 0xC0C0;
    *extraData = 0xE0E0;
    fake->strip.assign(fake->storedRows.empty() ? 4 : fake->storedRows[0].size(), 0);
    *stripBuffer = fake->strip.data();
    return Success;
}

inline std::int32_t fakeConvertStrip(HostBitmap*, std::uintptr_t, void* stripBuffer,
                                     std::int32_t firstStoredRow, std::int32_t,
                                     std::uint32_t convertFlags, std::uintptr_t convertParam1,
                                     std::uintptr_t, std::uintptr_t)
{
    auto* fake = reinterpret_cast<FakeConversion*>(convertParam1);
    noteEvent(fake, "convertStrip");
    fake->storedRowsAsked.push_back(firstStoredRow);
    fake->flagsSeen.push_back(convertFlags);
    if (++fake->converts == fake->convertFailsAt) return fake->convertAnswer;
    const std::vector<std::uint8_t>& row = fake->storedRows[static_cast<std::size_t>(firstStoredRow)];
    std::memcpy(stripBuffer, row.data(), row.size());
    return Success;
}

// endConvert gets no parameter of the host's, so it finds the test's fake here.
inline FakeConversion* currentConversion = nullptr;

inline std::int32_t fakeEndConvert(HostBitmap*, std::uintptr_t* convertContext, std::uint32_t*,
                                   void** stripBuffer, std::uintptr_t* extraData)
{
    noteEvent(currentConversion, "endConvert");
    currentConversion->endValues.push_back(*convertContext);
    currentConversion->endValues.push_back(reinterpret_cast<std::uintptr_t>(*stripBuffer));
    currentConversion->endValues.push_back(*extraData);
    return Success;
}

class SaveFixtureTest : public HostStreamsTest {
protected:
    void SetUp() override
    {
        HostStreamsTest::SetUp();
        fake.events = &events;
        fake.streams = &streams;
        currentConversion = &fake;
    }
    // A bitmap of the given size whose stored rows, in the target depth, are `rows`.
    void prepare(std::int32_t formatCode, std::int32_t bitsPerPixel, std::int32_t width,
                 std::int32_t height, std::vector<std::vector<std::uint8_t>> rows)
    {
        std::memset(&fake.bitmap, 0, sizeof fake.bitmap);
        fake.bitmap.bitmap.width = width;
        fake.bitmap.bitmap.height = height;
        fake.bitmap.bitmap.rowOrder = topRowFirst;
        fake.storedRows = std::move(rows);
        request = SaveRequest{};
        request.fileName = fileName;
        request.bitmap = &fake.bitmap.bitmap;
        request.bitsPerPixel = bitsPerPixel;
        request.formatCode = formatCode;
        request.convertParam1 = reinterpret_cast<std::uintptr_t>(&fake);
        request.convertParam2 = 0x2222;
        request.beginConvert = fakeBeginConvert;
        request.convertStrip = fakeConvertStrip;
        request.endConvert = fakeEndConvert;
        request.hostContext = &host;
    }
    void setGrayPalette(std::int32_t count)
    {
        PaletteEntry entries[256] = {};
        for (std::int32_t i = 0; i < count; ++i) std::memset(entries[i].color, i, 3);
        kernelSetPalette(&fake.bitmap.bitmap, entries, count);
    }
    std::string written() const
    {
        const std::vector<std::uint8_t>* bytes = memoryFileBytes(streams, fileName);
        return bytes == nullptr ? std::string("(no file)") : std::string(bytes->begin(), bytes->end());
    }
public:
    FakeConversion fake;
    std::vector<std::string> events;
    const char* fileName = "out.pnm";
    SaveRequest request{};
};
