#!/usr/bin/env bash
# A batch split over several machines as docs/pnmhost.md shows it: each share of one list, taken with
# split -n l/K/N (lines or NUL-separated) or sed -n 'K~Np' as a job array's task takes it, goes to
# its own pnmhost process on standard input, all of them at once into one output folder:
#
#   check_file_shares.sh BUILD_DIR DIR [WINE_RUN]
#
# Together they must write what one run over the whole list writes, each file once. With WINE_RUN
# (the windows-x86 build) the program is pnmhost.exe under wine, fed through a pipe from here.
# Everything stays in DIR, which is made afresh and removed when the check passes.
set -euo pipefail

. "$(dirname "$0")/check_start.sh" "$@"

rm -rf "$dir"
mkdir -p "$dir/in/sub" "$dir/whole"
dir=$(cd "$dir" && pwd)
cd "$dir"
for i in 1 2 3 4 5 6 7; do
    printf 'P5\n3 1\n255\n%b' "\\00$i\\01$i\\02$i" >"in/scan $i.pgm"
done
printf 'P3\n1 1\n255\n10 20 30\n' >"in/sub/colour.ppm"
find in -type f | LC_ALL=C sort >all.txt
find in -type f -print0 | LC_ALL=C sort -z >all0.txt
count=$(wc -l <all.txt)

pnmhost convert --files-from all.txt --out-dir whole --to P5 >whole.log ||
    fail "the whole list: $(cat whole.log)"
[ "$(ls whole | wc -l)" -eq "$count" ] || fail "the whole list wrote $(ls whole)"

# Three tasks at once, each with its own share, as three machines would run them.
run_shares() {
    local name=$1 options=$2 take=$3
    mkdir -p "$name"
    local pids=()
    for k in 1 2 3; do
        # shellcheck disable=SC2086
        (eval "$take" | pnmhost convert --files-from - $options --out-dir "$name" --to P5) \
            >"$name.$k.log" 2>&1 &
        pids+=($!)
    done
    for k in 1 2 3; do
        wait "${pids[$((k - 1))]}" || fail "$name share $k: $(cat "$name.$k.log")"
    done
    [ "$(cat "$name".?.log | wc -l)" -eq "$count" ] || fail "$name: $(cat "$name".?.log)"
    diff -r whole "$name" >/dev/null || fail "$name wrote other files than the whole list"
}
run_shares lines "" 'split -n l/$k/3 all.txt'
run_shares nul_separated "-0" "split -t '\\0' -n l/\$k/3 all0.txt"
run_shares every_third "" 'sed -n "$k~3p" all.txt'

# More tasks than names: some share is empty, which pnmhost refuses as a usage error.
set +e
message=$(split -n l/3/12 all.txt | pnmhost convert --files-from - --out-dir whole --to P5 2>&1)
status=$?
set -e
message=${message//$'\r'/}
[ "$status" -eq 2 ] || fail "an empty share gave status $status: $message"
[ "${message%%$'\n'*}" = "pnmhost: the file list on standard input names no file" ] ||
    fail "an empty share said: $message"

cd "$build"
rm -rf "$dir"
echo "$count files in three shares at once, as in one run"
