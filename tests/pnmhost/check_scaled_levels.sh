#!/usr/bin/env bash
# pnmhost convert --scale-levels against netpbm's own scaling: graymaps and pixmaps of maxima
# below 255 that netpbm makes, plain and raw, converted by pnmhost with --scale-levels into
# their own variant and by netpbm's pamdepth to the maximum 255, must give the same samples one
# for one; a graymap of a small maximum made a bitmap must give the pixels of netpbm's
# threshold at half the maximum.
#
#   check_scaled_levels.sh BUILD_DIR DIR [WINE_RUN]
#
# With WINE_RUN (the windows-x86 build) the program is pnmhost.exe under wine. Everything stays
# in DIR, which is made afresh and removed when the check passes.
set -euo pipefail

. "$(dirname "$0")/check_start.sh" "$@"

for tool in pamdepth pnmtopnm pgmramp ppmpat pamditherbw pnmnoraw; do
    command -v "$tool" >/dev/null 2>&1 || fail "'$tool' is missing (scripts/setup installs netpbm)"
done

# The samples of a PNM file as netpbm's plain form gives them, header included but comments
# dropped (pnmhost writes one).
samples() {
    pnmtopnm -plain "$1" | tr -s ' \n' '\n\n'
}

rm -rf "$dir"
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
cd "$dir"

checked=0
for maximum in 1 2 3 7 15 100 200 254; do
    # pamdepth says that it makes a graymap of the bitmap pgmramp's maximum of 1 gives.
    pgmramp -lr 37 3 | pamdepth "$maximum" >"g$maximum.pgm" 2>>netpbm.log
    ppmpat -g2 23 5 | pamdepth "$maximum" >"p$maximum.ppm" 2>>netpbm.log
    pnmnoraw "g$maximum.pgm" >"gp$maximum.pgm"
    pnmnoraw "p$maximum.ppm" >"pp$maximum.ppm"
    for in in "g$maximum.pgm" "gp$maximum.pgm" "p$maximum.ppm" "pp$maximum.ppm"; do
        pnmhost convert "$in" "scaled-$in" --scale-levels >"$in.out" 2>"$in.log" ||
            fail "pnmhost convert $in: $(cat "$in.log")"
        [ ! -s "$in.log" ] || fail "pnmhost convert $in --scale-levels said: $(cat "$in.log")"
        pamdepth 255 "$in" >"netpbm-$in"
        [ "$(samples "scaled-$in")" = "$(samples "netpbm-$in")" ] ||
            fail "$in: pnmhost's scaled samples differ from pamdepth's"
        checked=$((checked + 1))
    done
    # A bitmap from the graymap: white from half the maximum on, as the host's threshold of 128
    # and netpbm's of one half take it, where no level of 255 sits on the edge.
    pnmhost convert "g$maximum.pgm" "bits$maximum.pbm" --scale-levels >"bits$maximum.log" 2>&1 ||
        fail "pnmhost convert g$maximum.pgm to a bitmap: $(cat "bits$maximum.log")"
    pamditherbw -threshold -value 0.5 "g$maximum.pgm" >"netpbm-bits$maximum.pbm"
    [ "$(samples "bits$maximum.pbm")" = "$(samples "netpbm-bits$maximum.pbm")" ] ||
        fail "g$maximum.pgm: pnmhost's bitmap differs from pamditherbw's threshold"
done

cd /
rm -rf "$dir"
echo "scaled levels of $checked files agree with pamdepth"
