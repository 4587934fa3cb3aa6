#!/usr/bin/env bash
# The manual's batch over several machines, run as it stands with GNU parallel, the local
# machine as its one login (":", three jobs at once as three machines would run them):
#
#   check_parallel_batch.sh BUILD_DIR DIR [WINE_RUN]
#
# Each job takes a block of names on standard input into pnmhost convert --files-from -. With
# --keep-order the lines on standard output and on standard error, and the files written, must
# be those of one run over the whole list, and parallel's status the count of jobs that failed.
# parallel keeps its own files in HOME (~/.parallel) and TMPDIR, both inside DIR here. With
# WINE_RUN (the windows-x86 build) each job runs pnmhost.exe under wine.
set -euo pipefail

. "$(dirname "$0")/check_start.sh" "$@"

command -v parallel >/dev/null || fail "GNU parallel is missing (scripts/setup installs it)"

if [ -n "$wine_run" ]; then
    # The jobs get another HOME, where wine would make a new prefix: they keep the usual one.
    WINEPREFIX=$("$wine_run" --prefix)
    export WINEPREFIX
    program=("$wine_run" "$build/pnmhost.exe")
else
    program=("$build/pnmhost")
fi

rm -rf "$dir"
mkdir -p "$dir/home" "$dir/tmp" "$dir/scans/sub" "$dir/small"
dir=$(cd "$dir" && pwd)
cd "$dir"
for i in 1 2 3 4 5 6 7; do
    printf 'P6\n2 1\n255\n%b' "\\00$i\\01$i\\02$i\\03$i\\04$i\\05$i" >"scans/scan $i.ppm"
done
printf 'P3\n1 1\n255\n10 20 30\n' >scans/sub/colour.ppm
# Ends inside its raster: the job of its block fails, the others do not.
printf 'P6\n4 4\n255\nabc' >scans/cut.ppm
find scans -name '*.ppm' | LC_ALL=C sort >all.txt

set +e
"${program[@]}" convert --files-from - --out-dir small --to P5 --jobs 2 <all.txt >whole.out 2>whole.err
whole_status=$?
# The same folder name for both runs, so that their lines can be compared as they stand.
mv small whole
mkdir small
HOME=$dir/home TMPDIR=$dir/tmp \
    parallel --will-cite --pipe -N 3 --keep-order --sshlogin 3/: --workdir . \
    "${program[@]}" convert --files-from - --out-dir small --to P5 --jobs 2 <all.txt >jobs.out 2>jobs.err
jobs_status=$?
set -e

[ "$whole_status" -eq 1 ] || fail "the whole list gave status $whole_status: $(cat whole.err)"
# Nine names in blocks of three: the first block holds scans/cut.ppm, the only failure.
[ "$jobs_status" -eq 1 ] || fail "parallel gave status $jobs_status: $(cat jobs.err)"
for stream in out err; do
    diff <(tr -d '\r' <"whole.$stream") <(tr -d '\r' <"jobs.$stream") >/dev/null ||
        fail "standard $stream of the jobs differs from the whole list's:
$(diff <(tr -d '\r' <"whole.$stream") <(tr -d '\r' <"jobs.$stream"))"
done
[ "$(tr -d '\r' <jobs.out | wc -l)" -eq 8 ] || fail "the jobs said: $(cat jobs.out)"
diff -r whole small >/dev/null || fail "the jobs wrote other files than the whole list"
[ "$(ls small | wc -l)" -eq 8 ] || fail "the jobs wrote $(ls small)"

cd "$build"
rm -rf "$dir"
echo "9 names in 3 jobs of GNU parallel, as in one run"
