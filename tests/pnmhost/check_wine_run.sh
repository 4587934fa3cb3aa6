#!/usr/bin/env bash
# scripts/wine-run on a machine that has never run wine for this user, as a fresh CI machine:
#
#   check_wine_run.sh BUILD_DIR DIR WINE_RUN
#
# With no WINEPREFIX and an empty cache folder (XDG_CACHE_HOME in DIR), two Windows programs
# started at once must both run, on one prefix made in the cache folder, and nothing of wine's may
# appear beside the programs. Everything stays in DIR, which is made afresh and removed when the
# check passes (after the prefix's wine server has ended).
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 BUILD_DIR DIR WINE_RUN" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
dir=$2
wine_run=$3

fail() {
    echo "$0: FAILED: $*" >&2
    exit 1
}

rm -rf "$dir"
mkdir -p "$dir/programs" "$dir/cache"
dir=$(cd "$dir" && pwd)
cp "$build/pnmhost.exe" "$build/pnmfilter.dll" "$build/imgkernel.dll" "$dir/programs/"
unset WINEPREFIX
export XDG_CACHE_HOME=$dir/cache
prefix=$XDG_CACHE_HOME/pnmfilter/wine32

cd "$dir"
"$wine_run" "$dir/programs/pnmhost.exe" --version >first.out 2>first.err &
first=$!
"$wine_run" "$dir/programs/pnmhost.exe" --version >second.out 2>second.err &
second=$!
wait "$first" || fail "the first program on a fresh cache failed: $(cat first.err)"
wait "$second" || fail "the second program on a fresh cache failed: $(cat second.err)"
for run in first second; do
    [ "$(tr -d '\r' <"$run.out")" = "pnmhost 1.0" ] || fail "the $run program said: $(cat "$run.out")"
done
[ -f "$prefix/system.reg" ] || fail "no prefix in the cache folder: $(find "$dir/cache" -maxdepth 3)"
beside=$(cd "$dir/programs" && ls -A | LC_ALL=C sort | tr '\n' ' ')
[ "$beside" = "imgkernel.dll pnmfilter.dll pnmhost.exe " ] || fail "beside the programs: $beside"

# The prefix's server writes its registry as it ends: only then may its folder go.
WINEPREFIX=$prefix wineserver --kill || true
WINEPREFIX=$prefix wineserver --wait || true
cd /
rm -rf "$dir"
echo "wine-run made its prefix in the cache folder and ran two programs at once on it"
