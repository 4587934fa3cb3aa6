# The start the pnmhost checks that take BUILD_DIR DIR [WINE_RUN] share, sourced first thing:
#
#   . "$(dirname "$0")/check_start.sh" "$@"
#
# It sets `build` (absolute), `dir` and `wine_run` (empty for a native build) and defines `fail`,
# which says what failed and ends the check with status 1; wrong arguments end it with status 2,
# and `pnmhost`, which runs the build's pnmhost (under wine with WINE_RUN, its lines then without
# the CR a Windows program ends them with) and answers its status.
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 BUILD_DIR DIR [WINE_RUN]" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
dir=$2
wine_run=${3:-}

fail() {
    echo "$0: FAILED: $*" >&2
    exit 1
}

pnmhost() {
    if [ -n "$wine_run" ]; then
        "$wine_run" "$build/pnmhost.exe" "$@" | tr -d '\r'
        return "${PIPESTATUS[0]}"
    fi
    "$build/pnmhost" "$@"
}
