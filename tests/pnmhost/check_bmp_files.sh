#!/usr/bin/env bash
# ImageMagick reads back the BMP files pnmhost wrote (bmp_output_test) and must find the same
# pixels as in the PNM file each was made from:
#
#   check_bmp_files.sh DIR
#
# DIR/manifest.txt has one line per file: the BMP's name and its input's name. Runs natively, also
# for the Windows build, whose test program wrote the files under wine.
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 DIR" >&2
    exit 2
fi
dir=$1

fail() {
    echo "$0: FAILED: $*" >&2
    exit 1
}

# Debian's ImageMagick, by its full path: another 'convert' may come first on PATH.
magick_convert=/usr/bin/convert
magick_identify=/usr/bin/identify
for tool in "$magick_convert" "$magick_identify"; do
    [ -x "$tool" ] || fail "'$tool' is missing (the imagemagick package provides it)"
done

manifest=$dir/manifest.txt
[ -s "$manifest" ] || fail "no $manifest: the BMP test has not run, or did not finish"

# Beside DIR, in the build tree, never in the system's temporary folder.
work=$dir.work
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

checked=0
while read -r bmp input; do
    [ -n "$bmp" ] || continue
    [ -f "$dir/$bmp" ] || fail "$bmp is listed but missing"
    format=$("$magick_identify" -format '%m %w %h' "$dir/$bmp" 2>"$work/stderr") ||
        fail "ImageMagick's identify refuses $bmp: $(cat "$work/stderr")"
    # BMP3: ImageMagick's name for a BMP with the 40-byte info header, the one pnmhost writes.
    expected=$("$magick_identify" -format 'BMP3 %w %h' "$dir/$input")
    [ "$format" = "$expected" ] || fail "ImageMagick reads $bmp as '$format', not '$expected'"
    "$magick_convert" "$dir/$input" -depth 8 rgb:"$work/expected.rgb"
    "$magick_convert" "$dir/$bmp" -depth 8 rgb:"$work/got.rgb" 2>"$work/stderr" ||
        fail "ImageMagick's convert refuses $bmp: $(cat "$work/stderr")"
    cmp -s "$work/expected.rgb" "$work/got.rgb" ||
        fail "$bmp holds other pixels than $input: $(cmp "$work/expected.rgb" "$work/got.rgb" | head -n 1)"
    checked=$((checked + 1))
done <"$manifest"

[ "$checked" -gt 0 ] || fail "$manifest lists no files"
echo "$0: ImageMagick reads the same pixels from all $checked BMP files in $dir"
