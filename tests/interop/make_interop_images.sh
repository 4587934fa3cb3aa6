#!/usr/bin/env bash
# Makes the interop images with netpbm, and netpbm's own decoding of each as plain text, so that
# the loader is judged against an independent decoder rather than against files we wrote by hand.
#
#   make_interop_images.sh OUTDIR
#
# OUTDIR/manifest.txt gets one line per image: the image's file name, then its reference's file
# name, both relative to OUTDIR; OUTDIR/wide_manifest.txt the same for images of two-byte samples,
# whose reference is their reduction to 8 bits. Every form of one image (raw, plain, plain with comments, ...)
# names the same reference: netpbm has been checked to decode each of them to exactly that text,
# so the loader must decode them to the same rows as well.
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 OUTDIR" >&2
    exit 2
fi
out=$1

for tool in pbmmake pbmtext pgmramp pgmnoise pgmtopbm ppmpat ppmmake pamdepth \
            pamtopnm pgmtopgm ppmtoppm cmp sed awk tr head tail wc; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$0: '$tool' is missing (scripts/setup installs netpbm)" >&2
        exit 1
    fi
done

mkdir -p "$out"
# A manifest from an earlier run must not survive a failure of this one.
rm -f "$out/manifest.txt" "$out/wide_manifest.txt"
manifest=$out/manifest.txt.partial
: >"$manifest"

fail() {
    echo "$0: $*" >&2
    exit 1
}

magicOf() {
    head -c 2 "$1"
}

# netpbm's plain form of a file, by its own type's converter: pamtopnm writes a graymap of maximum
# 1 as a bitmap, which would change the variant under test.
plainOf() {
    case $(magicOf "$1") in
        P1 | P4) pamtopnm -plain "$1" ;;
        P2 | P5) pgmtopgm -plain <"$1" ;;
        P3 | P6) ppmtoppm -plain <"$1" ;;
        *) fail "$1 is not a PNM file" ;;
    esac
}

expectMagic() {
    local magic
    magic=$(magicOf "$out/$1")
    [ "$magic" = "$2" ] || fail "$1 begins with '$magic', not '$2'"
}

# Records FILE as one more form of the image whose reference is REF, once netpbm agrees.
addForm() {
    local file=$1 ref=$2
    plainOf "$out/$file" >"$out/$file.check"
    cmp -s "$out/$file.check" "$out/$ref" || fail "netpbm decodes $file differently from $ref"
    rm -f "$out/$file.check"
    echo "$file $ref" >>"$manifest"
}

# The raw header's length: its magic, width and height (and maximum) lines.
rawHeaderLength() {
    case $(magicOf "$1") in
        P4) head -n 2 "$1" | wc -c ;;
        P5 | P6) head -n 3 "$1" | wc -c ;;
        *) fail "$1 is not a raw PNM file" ;;
    esac
}

# The image NAME.EXT (raw, as netpbm writes it) is in OUTDIR: makes its reference and its plain
# form, and records both forms.
addImage() {
    local name=$1 ext=$2 rawMagic plainMagic
    case $ext in
        pbm) rawMagic=P4 plainMagic=P1 ;;
        pgm) rawMagic=P5 plainMagic=P2 ;;
        ppm) rawMagic=P6 plainMagic=P3 ;;
        *) fail "unknown extension $ext" ;;
    esac
    local raw=$name.$ext plain=$name.plain.$ext ref=$name.ref
    expectMagic "$raw" "$rawMagic"
    plainOf "$out/$raw" >"$out/$ref"
    expectMagic "$ref" "$plainMagic"
    plainOf "$out/$raw" >"$out/$plain"
    expectMagic "$plain" "$plainMagic"
    addForm "$raw" "$ref"
    addForm "$plain" "$ref"
}

# Plain forms written the ways people and other programs write them, each checked by netpbm
# against the same reference. Comments sit only where the header still has fields to come: for
# the bitmaps the header ends with the height.
addCommentedPlain() {
    local name=$1 ext=$2 file=$1.comments.$ext
    if [ "$ext" = pbm ]; then
        sed -e '1a # made by the interop script' \
            -e '2s/^\([0-9]*\) /\1 # the width, then on the next line the height\n/' \
            "$out/$name.plain.$ext" >"$out/$file"
    else
        sed -e '1a # made by the interop script' \
            -e '1a #' \
            -e '2s/^\([0-9]*\) /\1 # the width, then on the next line the height\n/' \
            -e '2a # and now the maximum' \
            "$out/$name.plain.$ext" >"$out/$file"
    fi
    addForm "$file" "$name.ref"
}

# Comments inside the raster, as some programs and hand-made test files have them: full of digits,
# right after a line's last digit or after a blank, and lines of nothing but a comment. None
# follows the last line: netpbm takes whatever follows an image for the start of the next one.
addRasterCommentsPlain() {
    local name=$1 ext=$2 file=$1.raster_comments.$2 headerLines=3
    if [ "$ext" = pbm ]; then headerLines=2; fi
    awk -v headerLines="$headerLines" '
        NR <= headerLines + 1 { if (NR > 1) print previous; previous = $0; next }
        NR % 2 == 0 { print previous "#1 0 1 255"; previous = $0; next }
        { print previous " # 0 1 255"; print "# 111111111111111111111111"; previous = $0 }
        END { print previous }' \
        "$out/$name.plain.$ext" >"$out/$file"
    addForm "$file" "$name.ref"
}

# One sample to a line; bitmap bits separated by spaces.
addSpreadPlain() {
    local name=$1 ext=$2 file=$1.spread.$ext
    if [ "$ext" = pbm ]; then
        awk 'NR <= 2 { print; next } { gsub(/./, "& "); print }' \
            "$out/$name.plain.$ext" >"$out/$file"
    else
        awk 'NR <= 3 { print; next } { for (i = 1; i <= NF; ++i) print $i }' \
            "$out/$name.plain.$ext" >"$out/$file"
    fi
    addForm "$file" "$name.ref"
}

# Tabs between the fields and samples, and carriage returns before the line feeds.
addTabsCrlfPlain() {
    local name=$1 ext=$2 file=$1.tabs_crlf.$ext
    sed -e 's/ /\t/g' -e 's/$/\r/' "$out/$name.plain.$ext" >"$out/$file"
    addForm "$file" "$name.ref"
}

# A raw file with a comment line after the magic, and one whose header fields are separated by
# single spaces, the last one included.
addRawHeaderForms() {
    local name=$1 ext=$2 raw=$1.$2 length
    length=$(rawHeaderLength "$out/$raw")
    {
        head -c 3 "$out/$raw"
        printf '# made by the interop script\n'
        tail -c +4 "$out/$raw"
    } >"$out/$name.comments.raw.$ext"
    addForm "$name.comments.raw.$ext" "$name.ref"
    {
        head -c "$length" "$out/$raw" | tr '\n' ' '
        tail -c +"$((length + 1))" "$out/$raw"
    } >"$out/$name.spaces.raw.$ext"
    addForm "$name.spaces.raw.$ext" "$name.ref"
}

# Bitmaps: widths around the byte boundaries, patterns whose bit order shows, text, noise, and
# rows wider than netpbm's 70-column plain lines.
pbmmake -white 1 3 >"$out/white_1x3.pbm"
pbmmake -black 1 1 >"$out/black_1x1.pbm"
pbmmake -black 7 2 >"$out/black_7x2.pbm"
pbmmake -gray 8 4 >"$out/gray_8x4.pbm"
pbmmake -black 9 3 >"$out/black_9x3.pbm"
pbmmake -white 33 2 >"$out/white_33x2.pbm"
pbmmake -gray 37 11 >"$out/gray_37x11.pbm"
pbmmake -gray 100 3 >"$out/gray_100x3.pbm"
pbmtext -builtin fixed interop >"$out/text_interop.pbm"
pgmnoise -randomseed 11 31 13 | pgmtopbm -threshold >"$out/noise_31x13.pbm"
pgmnoise -randomseed 12 16 5 | pgmtopbm -threshold >"$out/noise_16x5.pbm"
for name in white_1x3 black_1x1 black_7x2 gray_8x4 black_9x3 white_33x2 gray_37x11 gray_100x3 \
            text_interop noise_31x13 noise_16x5; do
    addImage "$name" pbm
done

# Graymaps: ramps in every direction at odd sizes, wider than 255 samples, small maxima, and noise
# (pgmramp gives no maximum-1 graymap: that is what pgmnoise is for).
pgmramp -lr 257 5 >"$out/ramp_lr_257x5.pgm"
pgmramp -tb 3 29 >"$out/ramp_tb_3x29.pgm"
pgmramp -diagonal 31 17 >"$out/ramp_diag_31x17.pgm"
pgmramp -lr -maxval 15 19 5 >"$out/ramp_lr_max15_19x5.pgm"
pgmramp -ellipse -maxval 100 23 9 >"$out/ellipse_max100_23x9.pgm"
pgmnoise -randomseed 21 23 13 >"$out/noise_23x13.pgm"
pgmnoise -randomseed 22 -maxval 1 13 7 >"$out/noise_max1_13x7.pgm"
pgmnoise -randomseed 23 1 1 >"$out/noise_1x1.pgm"
for name in ramp_lr_257x5 ramp_tb_3x29 ramp_diag_31x17 ramp_lr_max15_19x5 ellipse_max100_23x9 \
            noise_23x13 noise_max1_13x7 noise_1x1; do
    addImage "$name" pgm
done

# Pixmaps: woven patterns (random, hence the fixed seeds) at odd sizes, a small maximum, one pixel.
ppmpat -gingham2 -randomseed 31 13 7 >"$out/gingham2_13x7.ppm"
ppmpat -gingham3 -randomseed 32 17 5 >"$out/gingham3_17x5.ppm"
ppmpat -madras -randomseed 33 21 9 >"$out/madras_21x9.ppm"
ppmpat -tartan -randomseed 34 33 17 >"$out/tartan_33x17.ppm"
ppmpat -camo -randomseed 35 41 11 >"$out/camo_41x11.ppm"
ppmpat -tartan -randomseed 36 15 6 | pamdepth 15 >"$out/tartan_max15_15x6.ppm"
ppmmake rgb:12/34/56 1 1 >"$out/color_1x1.ppm"
for name in gingham2_13x7 gingham3_17x5 madras_21x9 tartan_33x17 camo_41x11 tartan_max15_15x6 \
            color_1x1; do
    addImage "$name" ppm
done

for image in text_interop.pbm gray_37x11.pbm noise_31x13.pbm ramp_lr_max15_19x5.pgm \
             noise_23x13.pgm noise_max1_13x7.pgm tartan_33x17.ppm tartan_max15_15x6.ppm; do
    name=${image%.*}
    ext=${image##*.}
    addCommentedPlain "$name" "$ext"
    addRasterCommentsPlain "$name" "$ext"
    addSpreadPlain "$name" "$ext"
    addTabsCrlfPlain "$name" "$ext"
done

for image in gray_37x11.pbm noise_16x5.pbm ramp_diag_31x17.pgm noise_max1_13x7.pgm \
             madras_21x9.ppm; do
    addRawHeaderForms "${image%.*}" "${image##*.}"
done

# Images of two-byte samples (maxima above 255), from netpbm and ImageMagick, raw and plain. Their
# own manifest names as reference netpbm's reduction of the image to 8 bits (pamdepth 255), which
# the loader must match within one level; every form has been checked to decode in netpbm to the
# same samples as the image's first form.
magick=/usr/bin/convert
[ -x "$magick" ] || fail "'$magick' is missing (the imagemagick package provides it)"
wideManifest=$out/wide_manifest.txt.partial
: >"$wideManifest"

# NAME.EXT (raw, maximum above 255) is in OUTDIR: makes its 8-bit reference and records it with
# the forms given after it, each checked by netpbm against the raw image's samples.
addWideImage() {
    local name=$1 ext=$2 raw=$1.$2 form
    shift 2
    plainOf "$out/$raw" >"$out/$name.ref16"
    sed -n '3p' "$out/$name.ref16" | awk '$1 > 255 { ok = 1 } END { exit !ok }' ||
        fail "$raw has no maximum above 255"
    pamdepth 255 "$out/$raw" >"$out/$name.ref8"
    plainOf "$out/$name.ref8" >"$out/$name.ref"
    rm -f "$out/$name.ref8"
    echo "$raw $name.ref" >>"$wideManifest"
    for form in "$@"; do
        plainOf "$out/$form" >"$out/$form.check"
        cmp -s "$out/$form.check" "$out/$name.ref16" || fail "netpbm decodes $form differently from $raw"
        rm -f "$out/$form.check"
        echo "$form $name.ref" >>"$wideManifest"
    done
}

pamdepth 65535 "$out/ramp_lr_257x5.pgm" >"$out/wide_ramp_257x5.pgm"
pamtopnm -plain "$out/wide_ramp_257x5.pgm" >"$out/wide_ramp_257x5.plain.pgm"
addWideImage wide_ramp_257x5 pgm wide_ramp_257x5.plain.pgm
pgmnoise -randomseed 41 -maxval 65535 23 13 >"$out/wide_noise_23x13.pgm"
addWideImage wide_noise_23x13 pgm
pamdepth 300 "$out/noise_23x13.pgm" >"$out/wide_max300_23x13.pgm"
pamtopnm -plain "$out/wide_max300_23x13.pgm" >"$out/wide_max300_23x13.plain.pgm"
addWideImage wide_max300_23x13 pgm wide_max300_23x13.plain.pgm
pamdepth 65535 "$out/tartan_33x17.ppm" >"$out/wide_tartan_33x17.ppm"
pamtopnm -plain "$out/wide_tartan_33x17.ppm" >"$out/wide_tartan_33x17.plain.ppm"
addWideImage wide_tartan_33x17 ppm wide_tartan_33x17.plain.ppm
pamdepth 1023 "$out/camo_41x11.ppm" >"$out/wide_camo_max1023_41x11.ppm"
pamtopnm -plain "$out/wide_camo_max1023_41x11.ppm" >"$out/wide_camo_max1023_41x11.plain.ppm"
addWideImage wide_camo_max1023_41x11 ppm wide_camo_max1023_41x11.plain.ppm
# ImageMagick: 16-bit by its default depth, raw and plain.
"$magick" -size 31x7 gradient: -depth 16 pgm:"$out/magick_gradient_31x7.pgm"
"$magick" "$out/magick_gradient_31x7.pgm" -compress none pgm:"$out/magick_gradient_31x7.plain.pgm"
addWideImage magick_gradient_31x7 pgm magick_gradient_31x7.plain.pgm
"$magick" -seed 5 -size 19x9 plasma: -depth 16 ppm:"$out/magick_plasma_19x9.ppm"
"$magick" "$out/magick_plasma_19x9.ppm" -compress none ppm:"$out/magick_plasma_19x9.plain.ppm"
addWideImage magick_plasma_19x9 ppm magick_plasma_19x9.plain.ppm

mv "$wideManifest" "$out/wide_manifest.txt"
mv "$manifest" "$out/manifest.txt"
echo "$0: $(wc -l <"$out/manifest.txt") images and $(wc -l <"$out/wide_manifest.txt") of two-byte samples in $out"
