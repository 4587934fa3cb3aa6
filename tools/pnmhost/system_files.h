// The few file operations pnmhost does itself, beside the module's streams: on descriptors of
// the C runtime on Windows and of the system elsewhere. -1 (or a non-empty reason) on failure,
// with errno set.
#pragma once

#include <cstdint>
#include <string>

// For reading, held as long as it is open; on Windows nobody may write the file or rename
// another over it meanwhile.
int openForReading(const std::string& name);
// An existing file, device or FIFO for writing at its end, neither created nor emptied: a file
// that a shell opened for pnmhost's standard output with >> keeps what it held.
int openForWriting(const std::string& name);
// A new file that nobody else can have made, never through a link; only its owner may read it.
int createExclusive(const std::string& path);
int closeFile(int file);
// Copies what `from` delivers to its end into `to`. Empty on success; else why not. More than
// `mostBytes` is refused, so that a source without end stops.
std::string copyAll(int from, int to, std::int64_t mostBytes);
// The folder for temporary files: TMPDIR (Windows: the system's temporary folder), else /tmp.
std::string temporaryParent();
