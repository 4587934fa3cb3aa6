#!/usr/bin/env bash
# pnmhost.exe under wine stopped by Ctrl-C while it works: wine turns a SIGINT into the console's
# Ctrl-C event, whose handler removes what pnmhost made before it ends. Run natively, since only
# a process outside wine can send the signal:
#
#   check_interrupted_wine.sh BUILD_DIR DIR WINE_RUN
#
# Each case signals pnmhost once its private folder is there (the save or the copy has begun),
# then wants the status of a console program ended by Ctrl-C (STATUS_CONTROL_C_EXIT, 58 as its
# low byte), nothing of pnmhost's beside the OUTs nor in its temporary folder, and every OUT old
# or new byte for byte. Wine gives a SIGTERM or SIGHUP no event: pnmhost never learns of those.
# Everything stays in DIR, made afresh and removed when the check passes, except for the
# temporary files: wine gives a program the prefix's temporary folder whatever TMP says, so there
# only the names that were not there before count.
set -euo pipefail
set -m  # background runs take a SIGINT: without job control the shell would have them ignore it

if [ $# -ne 3 ]; then
    echo "usage: $0 BUILD_DIR DIR WINE_RUN" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
dir=$2
wine_run=$3
controlCExit=58

fail() {
    echo "$0: FAILED: $*" >&2
    exit 1
}

rm -rf "$dir"
mkdir -p "$dir/in"
dir=$(cd "$dir" && pwd)
cd "$dir"
# The prefix every wine run of the tests uses, made if this is the first.
WINEPREFIX=$("$wine_run" --prefix) || fail "no wine prefix"
export WINEPREFIX
tmp=$WINEPREFIX/drive_c/users/$(id -un)/Temp
[ -d "$tmp" ] || fail "no temporary folder at $tmp"

# pnmhost's names in FOLDER, one a line.
ownNames() {
    (cd "$1" && compgen -G '.pnmhost-*' || true) | sort
}

# Run as a command, not a function: a run in the background is then wine itself, which takes
# the signal, not a shell around it.
pnmhost=("$wine_run" "$build/pnmhost.exe")

# A graymap of WIDTH x HEIGHT whose samples follow from SEED.
graymap() {
    python3 -c "import sys; w,h,s=map(int,sys.argv[1:]); sys.stdout.buffer.write(b'P5\n%d %d\n255\n'%(w,h)+bytes((i*7+s)%251 for i in range(w*h)))" "$@"
}

# Waits (with a deadline) until FOLDER holds a name of pnmhost's own that BEFORE (ownNames) did
# not, then sends SIGINT to PID and wants the Ctrl-C status.
interruptOnceBegun() {
    local pid=$1 folder=$2 before=$3
    local begun=
    for _ in $(seq 1 3000); do
        if [ -n "$(comm -13 <(echo "$before") <(ownNames "$folder"))" ]; then begun=yes; break; fi
        kill -0 "$pid" 2>/dev/null || fail "pnmhost ended before its save began"
        sleep 0.01
    done
    [ -n "$begun" ] || fail "no private folder in $folder in time"
    kill -INT "$pid"
    local status=0
    wait "$pid" || status=$?
    [ "$status" = "$controlCExit" ] || fail "status $status after Ctrl-C, not $controlCExit: $(cat ./*.log)"
}

# Nothing of pnmhost's in FOLDER that BEFORE did not hold.
nothingLeft() {
    local folder=$1 before=$2
    local left
    left=$(comm -13 <(echo "$before") <(ownNames "$folder"))
    [ -z "$left" ] || fail "left in $folder: $left"
}

# A batch of 8 threads, half of its OUTs old.
for i in $(seq 1 16); do graymap 1500 1000 "$i" >"in/$i.pgm"; done
mkdir whole
"${pnmhost[@]}" convert --jobs 8 --out-dir whole --to P3 in/*.pgm >whole.log
mkdir out
for i in $(seq 1 2 16); do echo old >"out/$i.ppm"; done
tmpBefore=$(ownNames "$tmp")
"${pnmhost[@]}" convert --jobs 8 --out-dir out --to P3 in/*.pgm >batch.log 2>&1 &
interruptOnceBegun $! out ""
nothingLeft out ""
nothingLeft "$tmp" "$tmpBefore"
for i in $(seq 1 16); do
    if [ -f "out/$i.ppm" ] && ! cmp -s "out/$i.ppm" "whole/$i.ppm"; then
        [ $((i % 2)) = 1 ] && [ "$(cat "out/$i.ppm")" = old ] || fail "out/$i.ppm is neither old nor new"
    fi
    [ $((i % 2)) = 0 ] || [ -f "out/$i.ppm" ] || fail "out/$i.ppm, an old OUT, is gone"
done

# The copy of standard input, fed slowly: pnmhost is still copying when the signal comes.
echo old >copied.pgm
graymap 1500 1000 1 >slow.pgm
mkfifo input
tmpBefore=$(ownNames "$tmp")
"${pnmhost[@]}" convert - copied.pgm <input >stdin.log 2>&1 &
pid=$!
exec 3>input
head -c 100000 slow.pgm >&3
interruptOnceBegun $pid "$tmp" "$tmpBefore"
exec 3>&-
nothingLeft . ""
nothingLeft "$tmp" "$tmpBefore"
[ "$(cat copied.pgm)" = old ] || fail "copied.pgm is not the old OUT"

# The save for standard output, among the temporary files.
tmpBefore=$(ownNames "$tmp")
"${pnmhost[@]}" convert in/1.pgm - --to P3 >stdout.pgm 2>stdout.log &
interruptOnceBegun $! "$tmp" "$tmpBefore"
nothingLeft . ""
nothingLeft "$tmp" "$tmpBefore"

cd /
rm -rf "$dir"
echo "$0: passed"
