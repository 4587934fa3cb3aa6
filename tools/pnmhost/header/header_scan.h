// tools/pnmhost/header/ is pnmhost's own reading of a PNM file beside the module's: the header
// pass, the largest maximum the header may state, what a plain raster needs, the data after an
// image. It shares the format's grammar with the module and stands on the system layer only.
//
// pnmhost's own pass over a PNM header, one byte at a time, by the module's rules: "P" and a
// digit 1 to 6, then width, height and (but for the bitmaps) the maximum in the shared grammar
// (pnm/header_grammar.h). It says when the header is complete, and when the bytes so far show
// that the module reads no image from them: a copy of a stream stops there, and the bytes a
// raster needs are known without asking the module.
#pragma once

#include <cstdint>
#include <string>

#include "pnm/header_grammar.h"
#include "pnm/variant_table.h"

enum class HeaderVerdict : std::uint8_t {
    open,      // more bytes are needed
    complete,  // the last byte fed was the header's last; the raster starts at the next one
    refused,   // the module refuses the header whatever follows
};

struct HeaderScan {
    std::int64_t length;        // the bytes fed so far: the header's length once complete
    const PnmVariant* variant;  // from the magic's digit on
    PnmHeaderParse fields;      // width, height and maximum as the module keeps them
    HeaderVerdict verdict;
};

HeaderScan headerScanStart();
// Feeds the next byte of the file; a scan that has its verdict keeps it and takes no more.
HeaderVerdict scanHeaderByte(HeaderScan* scan, std::uint8_t byte);
// The scan of the header at the start of the file `path` names, fed until its verdict or the
// file's end (then open).
HeaderScan scanFileHeader(const std::string& path);
