#!/usr/bin/env bash
# pnmhost writing into a pipe whose reader has gone away, which no test program can arrange under
# wine; run natively for every build:
#
#   check_broken_pipe.sh BUILD_DIR DIR [WINE_RUN]
#
# The pipe is a FIFO that this shell opens for reading and writing, then for writing, and whose
# reading end it closes before pnmhost starts: every write into it fails at once, on every system
# as "Broken pipe". Lines lost so are a write error (status 1); an image on standard output is a
# save that failed. With WINE_RUN (the windows-x86 build) the program is pnmhost.exe under wine.
# Everything stays in DIR, which is made afresh and removed when the check passes.
set -uo pipefail

. "$(dirname "$0")/check_start.sh" "$@"

pnmhost() {
    if [ -n "$wine_run" ]; then
        "$wine_run" "$build/pnmhost.exe" "$@"
    else
        "$build/pnmhost" "$@"
    fi
}

rm -rf "$dir"
mkdir -p "$dir/out" "$dir/tmp"
dir=$(cd "$dir" && pwd)
cd "$dir"
# The save for standard output is made among the temporary files: here.
export TMPDIR=$dir/tmp
printf 'P2\n1 1\n255\n9\n' >a.pgm
printf 'P2\n1 1\n255\n7\n' >b.pgm
mkfifo pipe

# Runs pnmhost with its standard output into the pipe without a reader; standard error into
# `errors`, without a Windows program's CRs. Sets `status`.
into_broken_pipe() {
    exec 5<>pipe 6>pipe 5<&-
    pnmhost "$@" >&6 2>errors.crlf
    status=$?
    exec 6>&-
    tr -d '\r' <errors.crlf >errors
}

lost='pnmhost: write error: Broken pipe'
for command in "info a.pgm b.pgm" "info --json a.pgm" "check a.pgm" "convert a.pgm out/single.pgm" \
    "convert --jobs 2 --out-dir out --to P5 a.pgm b.pgm"; do
    # shellcheck disable=SC2086 # the command's words
    into_broken_pipe $command
    [ "$status" -eq 1 ] || fail "$command: status $status"
    [ "$(cat errors)" = "$lost" ] || fail "$command: $(cat errors)"
done
# The work was done all the same.
for file in out/single.pgm out/a.pgm out/b.pgm; do
    [ -s "$file" ] || fail "$file was not saved"
done

into_broken_pipe convert a.pgm - --to P5
[ "$status" -eq 1 ] || fail "convert a.pgm -: status $status"
[ "$(cat errors)" = "-: not saved: cannot write: Broken pipe" ] || fail "convert a.pgm -: $(cat errors)"

cd /
rm -rf "$dir"
