// The flags and mode of a stream table's open (StreamOpenFunction) and of the kernel's kernelOpen:
// the C runtime's low-level open encoding, and the two opens the module makes with it.
#pragma once

#include <cstdint>

// Flags: one access value in the two low bits (3 is refused), and the bits beside it.
constexpr std::int32_t openAccessMask = 0x3;
constexpr std::int32_t openReadOnly = 0x0;
constexpr std::int32_t openWriteOnly = 0x1;
constexpr std::int32_t openReadWrite = 0x2;
constexpr std::int32_t openAppend = 0x8;
constexpr std::int32_t openCreate = 0x100;
constexpr std::int32_t openTruncate = 0x200;
constexpr std::int32_t openExclusive = 0x400;
// Accepted and without effect: files are always binary, since the module's opens carry no binary
// bit and text translation would corrupt binary rasters on Windows.
constexpr std::int32_t openBinary = 0x8000;

// Mode: what a file that the open creates permits. It is always readable, as Windows files are.
constexpr std::int32_t openReadPermission = 0x100;
constexpr std::int32_t openWritePermission = 0x80;

// A load (and the host's describe) opens the file to read it.
constexpr std::int32_t loadOpenFlags = openReadOnly;
constexpr std::int32_t loadOpenMode = openReadPermission;
// A save opens read-write with create and without truncate (openEmptiesExistingFile says what
// that open does to a file that exists).
constexpr std::int32_t saveOpenFlags = openReadWrite | openCreate;
constexpr std::int32_t saveOpenMode = openWritePermission;

// Whether an open empties a file that exists. Truncate does, as in the C runtime; so does, unlike
// there, read-write with create and without truncate, append or exclusive (saveOpenFlags, the
// open of every save), so that a save over a longer file leaves no stale tail behind its image.
// The binary bit changes nothing. Every stream table that opens files keeps to this rule.
constexpr bool openEmptiesExistingFile(std::int32_t flags)
{
    if ((flags & openTruncate) != 0) return true;
    return (flags & (openAccessMask | openCreate | openAppend | openExclusive)) == (openReadWrite | openCreate);
}
