/*
 * Writes rows one after another to a temporary file, then serves them in any order by seeking to
 * row number times row length. Puts never seek, so all of them must come before the first read,
 * which moves the file position. Reads share one row buffer, so a returned row lasts only until
 * the next read.
 */
#include "tools/pnmhost/engine/spilled_rows.h"

#include <new>

#include "tools/pnmhost/system/system_files.h"

namespace {

// A file of 2 GiB and more: the positions need 64 bits on a 32-bit system.
bool seekTo(std::FILE* file, std::int64_t place)
{
#if defined(_WIN32)
    return _fseeki64(file, place, SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(place), SEEK_SET) == 0;
#endif
}

std::FILE* unnamedTemporaryFile()
{
#if !defined(_WIN32)
    // TMPDIR is where pnmhost's temporary files go; the C runtime's own would ignore it.
    const int file = createUnnamed(temporaryParent());
    if (file >= 0) {
        std::FILE* stream = fdopen(file, "w+b");
        // Without a stream to own it, the descriptor must be closed by hand.
        if (stream == nullptr) closeFile(file);
        return stream;
    }
#endif
    return std::tmpfile();
}

const std::uint8_t* spilledRowAt(std::uintptr_t user, std::int32_t storedRow)
{
    auto* rows = reinterpret_cast<SpilledRows*>(user);
    if (storedRow < 0 || storedRow >= rows->rowsPut) return nullptr;
    const auto count = static_cast<std::size_t>(rows->bytesPerLine);
    if (count == 0) return rows->row.data();
    // Widened before multiplying, so the offset cannot overflow 32 bits: row 3 of 300 bytes starts
    // at 900. The seek is also what C requires between writing a stream and reading it.
    if (!seekTo(rows->file, static_cast<std::int64_t>(storedRow) * rows->bytesPerLine) ||
        std::fread(rows->row.data(), 1, count, rows->file) != count) {
        return nullptr;
    }
    return rows->row.data();
}

}  // namespace

bool openSpilledRows(SpilledRows* rows, std::int32_t bytesPerLine)
{
    rows->bytesPerLine = bytesPerLine;
    rows->rowsPut = 0;
    try {
        // A row of width 0 is still a real place to point at.
        rows->row.assign(bytesPerLine > 0 ? static_cast<std::size_t>(bytesPerLine) : 1, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    rows->file = unnamedTemporaryFile();
    return rows->file != nullptr;
}

bool putSpilledRow(SpilledRows* rows, std::int32_t row, const std::uint8_t* bytes)
{
    // A row's place follows from its order alone, so a skipped or repeated row is refused.
    if (row != rows->rowsPut) return false;
    const auto count = static_cast<std::size_t>(rows->bytesPerLine);
    if (count > 0 && std::fwrite(bytes, 1, count, rows->file) != count) return false;
    // Counted only once whole, so a row cut short is never served.
    ++rows->rowsPut;
    return true;
}

RowSource spilledRowSource(SpilledRows* rows)
{
    // The source holds only this pointer: `rows` must stay in place and open while it is used.
    return RowSource{spilledRowAt, reinterpret_cast<std::uintptr_t>(rows)};
}

void closeSpilledRows(SpilledRows* rows)
{
    if (rows->file != nullptr) std::fclose(rows->file);
    rows->file = nullptr;
}
