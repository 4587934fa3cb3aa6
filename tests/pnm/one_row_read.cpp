#include "tests/pnm/one_row_read.h"

#include "filter/image_size.h"
#include "filter/protocol.h"
#include "pnm/codec.h"

namespace {
constexpr std::size_t stripGuard = 32;
}

RowOutcome readOneRow(HostStreams* streams, std::int32_t* handle, const std::string& name,
                      const std::string& header, const Bytes& raster, std::size_t rawSlack,
                      std::uint8_t rawFill)
{
    Bytes file(header.begin(), header.end());
    file.insert(file.end(), raster.begin(), raster.end());
    putMemoryFile(streams, name, file);
    if (*handle < 0) *handle = openMemoryFileDirectly(streams, name);
    positionMemoryStream(streams, *handle, 0);
    FilterState state{};
    RowOutcome outcome{};
    outcome.result = pnmReadHeader(*handle, &state);
    if (outcome.result != Success) return outcome;
    state.bytesPerLine = bytesPerLineFor(state.width, state.bitsPerPixel);
    // A row's worth and guard bytes after it, where the next row of a strip would begin: a
    // path that stored past its row would change them.
    outcome.strip.assign(static_cast<std::size_t>(state.bytesPerLine) + stripGuard, 0x5A);
    Bytes raw(static_cast<std::size_t>(state.codecRowBytes) + rawSlack, rawFill);
    positionMemoryStream(streams, *handle, state.headerLength);
    streams->calls.clear();
    outcome.result = pnmReadStrip(*handle, &state, outcome.strip.data(), raw.data());
    for (const StreamCall& call : streams->calls) {
        if (call.operation == StreamOperation::Read) outcome.readSizes.push_back(call.argument);
    }
    return outcome;
}

std::string shownBytes(const Bytes& bytes)
{
    std::string shown;
    for (const std::uint8_t byte : bytes) {
        if (byte >= 0x21 && byte < 0x7F) {
            shown += static_cast<char>(byte);
        } else {
            shown += "\\x" + std::string(1, "0123456789ABCDEF"[byte >> 4]) + "0123456789ABCDEF"[byte & 15];
        }
    }
    return shown;
}
