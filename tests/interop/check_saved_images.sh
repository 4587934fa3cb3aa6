#!/usr/bin/env bash
# Judges the files the module saved (interop_save_tests) with netpbm and ImageMagick, programs
# that share no code with the module:
#
#   check_saved_images.sh DIR
#
# DIR/manifest.txt has one line per saved file: its name, the name of the plain PNM text its raw
# samples must decode to, and the form (PLAIN or RAW) it must be in. For each file, pamfile must
# accept it as exactly one image of the expected type, form, size and maximum; netpbm's plain
# decoding must give the expected samples one for one, unscaled; and ImageMagick must read it at
# the expected size, with the expected samples where its own scaling leaves them as they are
# (a bitmap, or a maximum of 255). An image without rows is refused by pamfile and ImageMagick
# whatever its header says: for it, netpbm's ppmtoppm (or pgmtopgm) must read the header as
# expected. Any disagreement stops the script with the file named.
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

for tool in pamfile pamtopnm pgmtopgm ppmtoppm awk cmp head sed; do
    command -v "$tool" >/dev/null 2>&1 || fail "'$tool' is missing (scripts/setup installs netpbm)"
done
# Debian's ImageMagick, by its full path: another 'convert' may come first on PATH.
magick_convert=/usr/bin/convert
magick_identify=/usr/bin/identify
for tool in "$magick_convert" "$magick_identify"; do
    [ -x "$tool" ] || fail "'$tool' is missing (the imagemagick package provides it)"
done
"$magick_convert" -version 2>/dev/null | head -n 1 | grep -q ImageMagick ||
    fail "$magick_convert is not ImageMagick"

manifest=$dir/manifest.txt
[ -s "$manifest" ] || fail "no $manifest: interop_save_tests has not run, or did not finish"

# A PNM text as one token to a line: comments gone, a plain bitmap's raster one digit to a line
# (netpbm runs its digits together; the expected texts separate them).
tokens() {
    awk '
        { sub(/#.*/, ""); text = text " " $0 }
        END {
            n = split(text, field, /[ \t\r\n]+/)
            count = 0
            for (i = 1; i <= n; ++i) if (field[i] != "") token[++count] = field[i]
            header = token[1] == "P1" ? 3 : 4
            for (i = 1; i <= count; ++i) {
                if (i > header && token[1] == "P1") {
                    m = split(token[i], digit, "")
                    for (j = 1; j <= m; ++j) print digit[j]
                } else {
                    print token[i]
                }
            }
        }' "$1"
}

# netpbm's plain form by the file's own type: pamtopnm would write a graymap of maximum 1 as a
# bitmap, and refuses an image without rows, which ppmtoppm reads (and refuses with a maximum of
# 0). PLAINOF HEIGHT
plainOf() {
    case $(head -c 2 "$1") in
        P1 | P4) pamtopnm -plain "$1" ;;
        P2 | P5) pgmtopgm -plain <"$1" ;;
        P3 | P6) if [ "$2" -eq 0 ]; then ppmtoppm -plain <"$1"; else pamtopnm -plain "$1"; fi ;;
        *) return 1 ;;
    esac
}

# Where two token lists first differ, as "WHAT N: expected A, got B".
firstDifference() {
    awk -v what="$3" 'NR == FNR { want[FNR] = $0; wanted = FNR; next }
         { got[FNR] = $0; gotten = FNR }
         END {
             n = wanted > gotten ? wanted : gotten
             for (i = 1; i <= n; ++i) {
                 if (want[i] != got[i]) {
                     printf "%s %d: expected \"%s\", got \"%s\"", what, i, want[i], got[i]
                     exit
                 }
             }
         }' "$1" "$2"
}

# Beside DIR, in the build tree, never in the system's temporary folder.
work=$dir.work
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

checked=0
while read -r file expected form; do
    [ -n "$file" ] || continue
    path=$dir/$file
    [ -f "$path" ] || fail "$file is listed but missing"
    [ -f "$dir/$expected" ] || fail "$expected (for $file) is missing"

    tokens "$dir/$expected" >"$work/expected"
    magic=$(sed -n 1p "$work/expected")
    width=$(sed -n 2p "$work/expected")
    height=$(sed -n 3p "$work/expected")
    case $magic in
        P1) type=PBM depth=1 maxval=1 raw=P4 tupletype=BLACKANDWHITE ;;
        P2) type=PGM depth=1 maxval=$(sed -n 4p "$work/expected") raw=P5 tupletype=GRAYSCALE ;;
        P3) type=PPM depth=3 maxval=$(sed -n 4p "$work/expected") raw=P6 tupletype=RGB ;;
        *) fail "$expected begins with '$magic', not a plain magic" ;;
    esac
    case $form in
        PLAIN) wantMagic=$magic ;;
        RAW) wantMagic=$raw ;;
        *) fail "manifest names form '$form' for $file" ;;
    esac
    gotMagic=$(head -c 2 "$path")
    [ "$gotMagic" = "$wantMagic" ] || fail "$file begins with '$gotMagic', not '$wantMagic'"

    # netpbm: every sample, unscaled.
    plainOf "$path" "$height" >"$work/plain" 2>"$work/stderr" ||
        fail "netpbm cannot decode $file: $(cat "$work/stderr")"
    tokens "$work/plain" >"$work/decoded"
    cmp -s "$work/expected" "$work/decoded" ||
        fail "netpbm decodes $file differently from $expected: $(firstDifference "$work/expected" "$work/decoded" "token (header included)")"
    if [ "$height" -eq 0 ]; then
        checked=$((checked + 1))
        continue
    fi

    # netpbm: the header as pamfile reads it, and exactly one image (nothing left over).
    description=$(pamfile -machine <"$path" 2>"$work/stderr") ||
        fail "pamfile refuses $file: $(cat "$work/stderr")"
    description=${description#*: }
    wantDescription="$type $form $width $height $depth $maxval $tupletype"
    [ "$description" = "$wantDescription" ] ||
        fail "pamfile describes $file as '$description', not '$wantDescription'"
    count=$(pamfile -count <"$path" 2>"$work/stderr") || fail "pamfile -count refuses $file: $(cat "$work/stderr")"
    [ "${count#*:	}" = "1 images" ] || fail "pamfile counts '${count#*:	}' in $file, not one image"

    # ImageMagick: the size and type, and a pixel list of the right length.
    identity=$("$magick_identify" -format '%w %h %m' "$path" 2>"$work/stderr") ||
        fail "ImageMagick's identify refuses $file: $(cat "$work/stderr")"
    [ "$identity" = "$width $height $type" ] ||
        fail "ImageMagick's identify describes $file as '$identity', not '$width $height $type'"
    "$magick_convert" "$path" txt:- >"$work/magick" 2>"$work/stderr" ||
        fail "ImageMagick's convert refuses $file: $(cat "$work/stderr")"
    enumeration=$(head -n 1 "$work/magick")
    case $enumeration in
        "# ImageMagick pixel enumeration: $width,$height,"*) ;;
        *) fail "ImageMagick reads $file as '$enumeration', not $width by $height" ;;
    esac
    pixels=$(($(wc -l <"$work/magick") - 1))
    [ "$pixels" -eq $((width * height)) ] ||
        fail "ImageMagick lists $pixels pixels of $file, not $((width * height))"

    # ImageMagick scales samples to its own range: they stay raw only at a maximum of 255, and a
    # bitmap's black and white are 0 and 255 (1 and 0 in the file).
    if [ "$type" = PBM ] || [ "$maxval" = 255 ]; then
        awk -v channels="$depth" -v bitmap="$([ "$type" = PBM ] && echo 1 || echo 0)" '
            NR == 1 { next }
            {
                tuple = $2
                gsub(/[()]/, "", tuple)
                split(tuple, value, ",")
                for (c = 1; c <= channels; ++c) {
                    v = value[c]
                    if (bitmap) v = v == 255 ? 0 : v == 0 ? 1 : "?" v
                    print v
                }
            }' "$work/magick" >"$work/magick.samples"
        header=$([ "$type" = PBM ] && echo 3 || echo 4)
        tail -n +"$((header + 1))" "$work/expected" >"$work/expected.samples"
        cmp -s "$work/expected.samples" "$work/magick.samples" ||
            fail "ImageMagick reads $file differently from $expected: $(firstDifference "$work/expected.samples" "$work/magick.samples" sample)"
    fi
    checked=$((checked + 1))
done <"$manifest"

[ "$checked" -gt 0 ] || fail "$manifest lists no files"
echo "$0: netpbm and ImageMagick agree on all $checked files in $dir"
