// One raster row read by the module's strip reader from a memory file, with everything a
// differential test compares: the answer, the strip and the sizes of the reads it asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/host_streams.h"

using Bytes = std::vector<std::uint8_t>;

struct RowOutcome {
    std::int32_t result;
    Bytes strip;
    std::vector<std::int32_t> readSizes;
    bool operator==(const RowOutcome& other) const
    {
        return result == other.result && strip == other.strip && readSizes == other.readSizes;
    }
};

// The file `header` then `raster`, put in `streams` as `name` and opened once into `*handle`
// (-1 at first), read as far as its first row. The raw row buffer is the codec's row bytes plus
// `rawSlack`, filled with `rawFill`, so that a path reaching past what a read gave meets bytes
// that tell. The strip is the row and 32 guard bytes after it, and starts as 0x5A everywhere.
RowOutcome readOneRow(HostStreams* streams, std::int32_t* handle, const std::string& name,
                      const std::string& header, const Bytes& raster, std::size_t rawSlack,
                      std::uint8_t rawFill);

// `bytes` as a failure message shows them: printable ones as they are, the rest as \xHH.
std::string shownBytes(const Bytes& bytes);
