/*
 * Reads and writes PNM files through libnetpbm, by its per-format row calls or by its pam tuples.
 * Each function opens its own File, handles the header first and then the rows from top to bottom
 * through one reused row buffer. The readers discard what they decode, while the writers convert
 * each host row to libnetpbm's layout before handing it over. initNetpbm must have run before any
 * of them.
 */
#include "bench/netpbm_runs.h"

#include <cstdio>

extern "C" {
#include <pam.h>
#include <pbm.h>
#include <pgm.h>
#include <pnm.h>
#include <ppm.h>
}

namespace {

// Owns one stdio stream and closes it on every return path. Copying is deleted because two owners
// would close the same stream twice. The open may fail, so get() must be checked for null before
// use.
class File {
public:
    File(const char* path, const char* mode) : file_(std::fopen(path, mode)) {}
    ~File()
    {
        if (file_ != nullptr) std::fclose(file_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    FILE* get() const { return file_; }
    // False when the close (and so the last flush) failed.
    bool close()
    {
        // Needs an open stream. fclose gives the stream up even when it reports an error, so the
        // pointer is cleared either way and the destructor cannot close it again.
        const bool ok = std::fclose(file_) == 0;
        file_ = nullptr;
        return ok;
    }

private:
    FILE* file_;
};

// The host bitmap's bit: 1 for white; netpbm's packed rows hold 1 for black.
bool whiteAt(const std::uint8_t* row, int x)
{
    // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
    return ((row[x / 8] >> (7 - x % 8)) & 1) != 0;
}

}  // namespace

void initNetpbm(const char* programName)
{
    pm_init(programName, 0);
}

// False means only that the file did not open. libnetpbm by default ends the process on a
// malformed or truncated file, so the final return is reached only after every row was read.
bool netpbmRowRead(const char* path, PnmKind kind)
{
    File file(path, "rb");
    if (file.get() == nullptr) return false;
    int cols = 0;
    int rows = 0;
    int format = 0;
    switch (kind) {
    case PnmKind::Bitmap: {
        pbm_readpbminit(file.get(), &cols, &rows, &format);
        // Allocated after the header call, which supplies cols; the format it sets must also go to
        // each row call.
        unsigned char* row = pbm_allocrow_packed(cols);
        for (int y = 0; y < rows; ++y) pbm_readpbmrow_packed(file.get(), row, cols, format);
        pbm_freerow_packed(row);
        break;
    }
    case PnmKind::Graymap: {
        gray maxval = 0;
        pgm_readpgminit(file.get(), &cols, &rows, &maxval, &format);
        gray* row = pgm_allocrow(cols);
        for (int y = 0; y < rows; ++y) pgm_readpgmrow(file.get(), row, cols, maxval, format);
        pgm_freerow(row);
        break;
    }
    case PnmKind::Pixmap: {
        pixval maxval = 0;
        ppm_readppminit(file.get(), &cols, &rows, &maxval, &format);
        pixel* row = ppm_allocrow(cols);
        for (int y = 0; y < rows; ++y) ppm_readppmrow(file.get(), row, cols, maxval, format);
        ppm_freerow(row);
        break;
    }
    }
    return true;
}

bool netpbmPamRead(const char* path)
{
    File file(path, "rb");
    if (file.get() == nullptr) return false;
    struct pam pam;
    // Fills the struct from the header, and the row allocation below takes its width and depth
    // from there. The size argument tells libnetpbm which members this caller's struct has, up to
    // tuple_type.
    pnm_readpaminit(file.get(), &pam, PAM_STRUCT_SIZE(tuple_type));
    tuple* row = pnm_allocpamrow(&pam);
    for (int y = 0; y < pam.height; ++y) pnm_readpamrow(&pam, row);
    pnm_freepamrow(row);
    return true;
}

bool netpbmHeader(const char* path)
{
    File file(path, "rb");
    if (file.get() == nullptr) return false;
    int cols = 0;
    int rows = 0;
    xelval maxval = 0;
    int format = 0;
    pnm_readpnminit(file.get(), &cols, &rows, &maxval, &format);
    return cols > 0 && rows > 0;
}

bool netpbmRowWrite(const char* path, const HostImage& image, PnmKind kind, bool plain)
{
    File file(path, "wb");
    if (file.get() == nullptr) return false;
    const int cols = image.record.bitmap.width;
    const int rows = image.record.bitmap.height;
    const int forcePlain = plain ? 1 : 0;
    switch (kind) {
    case PnmKind::Bitmap: {
        pbm_writepbminit(file.get(), cols, rows, forcePlain);
        unsigned char* row = pbm_allocrow_packed(cols);
        // Eight pixels to a byte, rounded up: 10 columns take 2 bytes.
        const int rowBytes = pbm_packed_bytes(cols);
        for (int y = 0; y < rows; ++y) {
            const std::uint8_t* source = hostImageRow(image, y);
            // Inverts eight pixels at once, since the two sides give black and white opposite
            // bits: 0xF0 becomes 0x0F. The complement is computed as an int, and the cast keeps
            // its low byte.
            for (int k = 0; k < rowBytes; ++k) row[k] = static_cast<unsigned char>(~source[k]);
            pbm_writepbmrow_packed(file.get(), row, cols, forcePlain);
        }
        pbm_freerow_packed(row);
        break;
    }
    case PnmKind::Graymap: {
        pgm_writepgminit(file.get(), cols, rows, 255, forcePlain);
        gray* row = pgm_allocrow(cols);
        for (int y = 0; y < rows; ++y) {
            const std::uint8_t* source = hostImageRow(image, y);
            for (int x = 0; x < cols; ++x) row[x] = source[x];
            pgm_writepgmrow(file.get(), row, cols, 255, forcePlain);
        }
        pgm_freerow(row);
        break;
    }
    case PnmKind::Pixmap: {
        ppm_writeppminit(file.get(), cols, rows, 255, forcePlain);
        pixel* row = ppm_allocrow(cols);
        for (int y = 0; y < rows; ++y) {
            const std::uint8_t* source = hostImageRow(image, y);
            for (int x = 0; x < cols; ++x) {
                // Three bytes per pixel in red, green, blue order: x = 2 takes bytes 6, 7 and 8.
                PPM_ASSIGN(row[x], source[3 * x], source[3 * x + 1], source[3 * x + 2]);
            }
            ppm_writeppmrow(file.get(), row, cols, 255, forcePlain);
        }
        ppm_freerow(row);
        break;
    }
    }
    // The result comes from an explicit close because the destructor would silently drop a failed
    // last flush.
    return file.close();
}

bool netpbmPamWrite(const char* path, const HostImage& image, PnmKind kind, bool plain)
{
    File file(path, "wb");
    if (file.get() == nullptr) return false;
    // Zeroed first, as only some members are set below; size and len then tell libnetpbm how much
    // of the struct exists and is filled in.
    struct pam pam {};
    pam.size = sizeof pam;
    pam.len = PAM_STRUCT_SIZE(tuple_type);
    pam.file = file.get();
    pam.plainformat = plain ? 1 : 0;
    pam.width = image.record.bitmap.width;
    pam.height = image.record.bitmap.height;
    pam.bytes_per_sample = 1;
    switch (kind) {
    case PnmKind::Bitmap:
        // The raw format code is used for plain output as well; plainformat above makes the choice
        // between them.
        pam.format = RPBM_FORMAT;
        pam.depth = 1;
        pam.maxval = 1;
        break;
    case PnmKind::Graymap:
        pam.format = RPGM_FORMAT;
        pam.depth = 1;
        pam.maxval = 255;
        break;
    case PnmKind::Pixmap:
        pam.format = RPPM_FORMAT;
        pam.depth = 3;
        pam.maxval = 255;
        break;
    }
    pnm_writepaminit(&pam);
    // Must follow the switch, because depth decides how many samples each tuple gets: one for
    // bitmaps and graymaps, three for pixmaps.
    tuple* row = pnm_allocpamrow(&pam);
    for (int y = 0; y < pam.height; ++y) {
        const std::uint8_t* source = hostImageRow(image, y);
        for (int x = 0; x < pam.width; ++x) {
            switch (kind) {
            // A PBM tuple holds 0 for black, like the host's bit.
            case PnmKind::Bitmap: row[x][0] = whiteAt(source, x) ? 1 : 0; break;
            case PnmKind::Graymap: row[x][0] = source[x]; break;
            case PnmKind::Pixmap:
                row[x][0] = source[3 * x];
                row[x][1] = source[3 * x + 1];
                row[x][2] = source[3 * x + 2];
                break;
            }
        }
        pnm_writepamrow(&pam, row);
    }
    pnm_freepamrow(row);
    return file.close();
}
