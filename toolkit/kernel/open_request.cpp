/*
 * Translates the flag word and mode of a C runtime open into an OpenRequest, or refuses them. The
 * answer is built in a local copy and handed over only at the end, so a refusal leaves the
 * caller's request as it was.
 */
#include "toolkit/kernel/open_request.h"

#include "abi/stream_open.h"

namespace imgkernel {

namespace {

constexpr std::uint32_t knownBits = openAccessMask | openAppend | openCreate | openTruncate | openExclusive |
                                    openBinary;

}  // namespace

bool decodeOpenRequest(std::int32_t flags, std::int32_t mode, OpenRequest* request)
{
    const auto bits = static_cast<std::uint32_t>(flags);
    // Refused rather than ignored: the caller would otherwise get a stream that lacks something it
    // asked for.
    if ((bits & ~knownBits) != 0) return false;
    OpenRequest decoded;
    switch (flags & openAccessMask) {
    case openReadOnly: decoded.read = true; break;
    case openWriteOnly: decoded.write = true; break;
    case openReadWrite: decoded.read = decoded.write = true; break;
    default: return false;
    }
    decoded.append = (flags & openAppend) != 0;
    decoded.create = (flags & openCreate) != 0;
    decoded.exclusive = (flags & openExclusive) != 0;
    // The save's open empties the file too: the rule is the contract's, beside its flags.
    decoded.truncate = openEmptiesExistingFile(flags);
    decoded.writePermission = (mode & openWritePermission) != 0;
    *request = decoded;
    return true;
}

}  // namespace imgkernel
