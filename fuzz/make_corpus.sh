#!/usr/bin/env bash
# Writes the fuzz programs' seed files into the folder given: a small valid file of every
# variant (with comments, odd widths, every maximum that matters), then hostile ones: numbers
# that overflow, rows that wrap, heights of 2^31 - 1, maxima of two-byte samples and out of range,
# bytes 0 and 255, files cut short, ASCII rasters with huge numbers, comments and stray
# characters. netpbm's generators add a few larger images when they are installed.
#   fuzz/make_corpus.sh FOLDER
set -euo pipefail
out=${1:?usage: make_corpus.sh FOLDER}
rm -rf "$out"
mkdir -p "$out"
seed() { printf "$2" >"$out/$1"; }

# Valid files of every variant.
seed p1_9x2           'P1\n# c\n9 2\n0 1 0 1 1 0 0 1 0\n1 1 1 0 0 0 1 0 1\n'
seed p1_packed        'P1 5 2\n0101011010'
seed p2_3x2           'P2\n3 2\n# c\n200\n0 100 200\n7 8 9\n'
seed p2_max1          'P2 4 1 1\n0 1 1 0\n'
seed p3_2x2           'P3\n2 2\n255\n1 2 3 4 5 6\n7 8 9 10 11 12\n'
seed p3_dark          'P3 3 1 61\n1 2 3 40 50 61 0 0 0\n'
seed p4_9x2           'P4\n9 2\n\x55\x80\xaa\x00'
seed p4_33x1          'P4 33 1\n\xde\xad\xbe\xef\x80'
seed p5_3x2           'P5\n3 2\n255\n\x01\x02\x03\x04\x05\x06'
seed p5_max15         'P5 4 2 15\n\x00\x0f\x10\xff\x01\x02\x03\x04'
seed p6_2x2           'P6\n2 2\n255\n\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c'
seed p6_comment_mid   'P6 1#x\n 1 255\n\x10\x20\x30'
seed width0           'P5 0 5 255\n'
seed height0          'P6 4 0 255\n'
seed header_cut_width 'P2 3'
seed separators_255   'P5\xff1\xff1\xff255\xff\x2a'

# Hostile headers.
seed width_2147483647     'P5 2147483647 1 255\n\x00'
seed width_4294967295     'P5 4294967295 1 255\n\x00'
seed width_20_digits      'P2 12345678901234567890 1 255\n0\n'
seed height_2147483647_w0 'P5 0 2147483647 255\n'
seed height_536870911     'P4 1 536870911\n\x80\x00\x80'
seed p1_width_huge        'P1 2147483616 1\n0 1 0\n'
seed p1_width_overflow    'P1 2147483617 1\n0\n'
seed p5_width_overflow    'P5 268435453 1 255\n\x00'
seed p6_width_wrap        'P6 1431655766 1 255\n\x00\x00\x00'
seed product_overflow     'P5 65536 32768 255\n'
seed max0                 'P5 2 1 0\n\x00\x07'
seed max256               'P5 1 1 256\n\x00\x01'
seed max65535             'P5 1 1 65535\n\x00\x01'
seed max65536             'P5 1 1 65536\n\x00\x01'
seed p5_16bit_3x2         'P5\n3 2\n65535\n\x00\x00\x80\x80\xff\xff\x01\x01\x7f\xff\xff\xfe'
seed p6_16bit_short       'P6 2 1 1023\n\x03\xff\x02\x00\x00\x01\x07\xd0\x00'
seed p2_16bit             'P2 3 1 65535\n0 32896 99999999\n'
seed p3_10bit             'P3 1 2 1023\n1023 512 0 # c\n1 2 2000\n'
seed p6_16bit_width_wrap  'P6 44739243 1 65535\n\x00\x00'
seed max_overflow         'P6 1 1 2147483648\n\x00\x00\x00'
seed long_token           "P5 $(printf '9%.0s' $(seq 1 300)) 1 255\n"
seed long_zeros           "P5 $(printf '0%.0s' $(seq 1 300))1 1 255\n\x2a"
seed long_comment         "P5 #$(printf 'x%.0s' $(seq 1 2000))\n1 1 255\n\x09"
seed zeros                "$(printf '\\x00%.0s' $(seq 1 64))"
seed bytes_255            "$(printf '\\xff%.0s' $(seq 1 64))"
seed p5_then_zeros        "P5$(printf '\\x00%.0s' $(seq 1 32))"

# Truncated rasters and hostile ASCII rasters.
seed p5_one_row_of_two    'P5 3 2 255\n\x01\x02\x03'
seed p2_unfinished        'P2 3 1 255\n1 2 3'
seed p2_huge_sample       'P2 2 1 255\n99999999999999 7\n'
seed p2_above_max         'P2 2 1 100\n300 101\n'
seed p3_past_a_byte       'P3 1 1 255\n256 300 4294967296\n'
seed p2_stray_letter      'P2 2 1 255\n12 x4\n'
seed p3_minus             'P3 1 1 255\n1 2 -3\n'
seed p1_stray             'P1 3 1\n0a1b\x01\xff0\n'
seed p1_raster_comment    'P1 3 2\n0 1 # 111\n0\n# 0\n1 1 0\n'
seed p2_raster_comments   'P2 2 2 255\n1#a\n2 # 3\n4 5#\n'
seed p3_comment_unended   'P3 1 1 255\n1 2 #3'

# A few larger images, when netpbm is there.
if command -v pgmramp >/dev/null 2>&1; then
    pbmmake -gray 13 5 >"$out/netpbm_gray.pbm" 2>/dev/null || true
    pgmramp -lr 17 6 >"$out/netpbm_ramp.pgm" 2>/dev/null || true
    ppmpat -g2 7 5 >"$out/netpbm_pattern.ppm" 2>/dev/null || true
    if command -v pnmtoplainpnm >/dev/null 2>&1; then
        pnmtoplainpnm "$out/netpbm_ramp.pgm" >"$out/netpbm_ramp_plain.pgm" 2>/dev/null || true
    fi
    find "$out" -name 'netpbm_*' -size 0 -delete
fi
