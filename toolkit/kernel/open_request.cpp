#include "toolkit/kernel/open_request.h"

namespace imgkernel {

namespace {

constexpr std::uint32_t accessMask = 0x3;
constexpr std::uint32_t readOnly = 0x0;
constexpr std::uint32_t writeOnly = 0x1;
constexpr std::uint32_t readWrite = 0x2;
constexpr std::uint32_t appendBit = 0x8;
constexpr std::uint32_t createBit = 0x100;
constexpr std::uint32_t truncateBit = 0x200;
constexpr std::uint32_t exclusiveBit = 0x400;
// Files are always binary: the module never asks for it, and text translation would corrupt
// rasters on Windows. The bit is accepted so callers that do ask are not refused.
constexpr std::uint32_t binaryBit = 0x8000;
constexpr std::uint32_t knownBits =
    accessMask | appendBit | createBit | truncateBit | exclusiveBit | binaryBit;

constexpr std::uint32_t writePermissionBit = 0x80;

}  // namespace

bool decodeOpenRequest(std::int32_t flags, std::int32_t mode, OpenRequest* request)
{
    const auto bits = static_cast<std::uint32_t>(flags);
    if ((bits & ~knownBits) != 0) return false;
    OpenRequest decoded;
    switch (bits & accessMask) {
    case readOnly: decoded.read = true; break;
    case writeOnly: decoded.write = true; break;
    case readWrite: decoded.read = decoded.write = true; break;
    default: return false;
    }
    decoded.append = (bits & appendBit) != 0;
    decoded.create = (bits & createBit) != 0;
    decoded.truncate = (bits & truncateBit) != 0;
    decoded.exclusive = (bits & exclusiveBit) != 0;
    // Every save opens read-write with create and nothing else; emptying the file there keeps a
    // smaller image from leaving the tail of a larger one behind it.
    if (decoded.read && decoded.write && decoded.create && !decoded.truncate && !decoded.append &&
        !decoded.exclusive) {
        decoded.truncate = true;
    }
    decoded.writePermission = (static_cast<std::uint32_t>(mode) & writePermissionBit) != 0;
    *request = decoded;
    return true;
}

}  // namespace imgkernel
