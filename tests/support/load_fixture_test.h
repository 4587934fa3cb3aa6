// Loading a file held in memory through the exported fltLoad, on a thread whose host stream table
// records every call, into a host image of the size the test names.
#pragma once

#include <string>
#include <vector>

#include "abi/entries.h"
#include "abi/host_records.h"
#include "tests/support/host_streams_test.h"
#include "toolkit/host/host_image.h"
#include "toolkit/host/protocol_check.h"

class LoadFixtureTest : public HostStreamsTest {
protected:
    // Puts the bytes in memory as "image.pnm" and prepares a request for it.
    void prepare(const std::string& bytes, std::int32_t width, std::int32_t height,
                 std::int32_t bitsPerPixel)
    {
        putMemoryFile(&streams, fileName, bytes);
        ASSERT_TRUE(allocateHostImage(&image, width, height, bitsPerPixel));
        image.stopAtDelivery = 0;
        request = LoadRequest{};
        request.fileName = fileName;
        request.bitmap = &image.record.bitmap;
        request.stripCallback = hostStripCallback;
        request.callbackContext = reinterpret_cast<std::uintptr_t>(&image);
        request.callbackUserData = 0xC0FFEE;
        request.hostContext = &host;
        request.pageOptions = &pageOptions;
        streams.calls.clear();
    }
    std::int32_t load(const std::string& bytes, std::int32_t width, std::int32_t height,
                      std::int32_t bitsPerPixel)
    {
        prepare(bytes, width, height, bitsPerPixel);
        return hostCallLoad(fltLoad, &request);
    }
    // The counts of the reads made after the seek to the raster, in order.
    std::vector<std::int32_t> rasterReadSizes() const
    {
        std::vector<std::int32_t> sizes;
        bool inRaster = false;
        for (const StreamCall& call : streams.calls) {
            if (call.operation == StreamOperation::Seek && call.argument > 0) inRaster = true;
            if (inRaster && call.operation == StreamOperation::Read) sizes.push_back(call.argument);
        }
        return sizes;
    }
    // Every byte read after the seek to the raster.
    std::int32_t rasterBytesRead() const
    {
        std::int32_t total = 0;
        bool inRaster = false;
        for (const StreamCall& call : streams.calls) {
            if (call.operation == StreamOperation::Seek && call.argument > 0) inRaster = true;
            if (inRaster && call.operation == StreamOperation::Read && call.result > 0) total += call.result;
        }
        return total;
    }

    const char* fileName = "image.pnm";
    HostImage image{};
    PageOptions pageOptions{};
    LoadRequest request{};
};
