#!/usr/bin/env bash
# Wine's desktop for a test run of the Windows build, started before every test and ended after
# the last (tests/support/desktop_keeper.cpp says why). Run natively by ctest:
#
#   wine_desktop.sh start DIR WINE_RUN KEEPER   runs KEEPER under WINE_RUN in DIR, its streams on
#                                               files there, and waits until the desktop is up
#   wine_desktop.sh stop DIR                    ends that keeper and removes DIR
#
# The keeper runs in the prefix WINE_RUN picks, the one the tests run in.
set -uo pipefail

usage() {
    echo "usage: $0 start DIR WINE_RUN KEEPER | stop DIR" >&2
    exit 2
}
[ $# -ge 2 ] || usage
action=$1
dir=$2
start_seconds=240
stop_seconds=30

# Ends the keeper that DIR names, if it still runs, then removes DIR.
stop() {
    if [ -f "$dir/pid" ]; then
        pid=$(cat "$dir/pid")
        rm -f "$dir/running"
        for ((i = 0; i < stop_seconds * 10; i++)); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$pid" 2>/dev/null; then
            echo "$0: the keeper (process $pid) did not end; killing it" >&2
            kill "$pid"
        fi
    fi
    rm -rf "$dir"
}

case $action in
stop)
    [ $# -eq 2 ] || usage
    stop
    exit 0
    ;;
start)
    [ $# -eq 4 ] || usage
    ;;
*)
    usage
    ;;
esac
wine_run=$3
keeper=$4

stop
mkdir -p "$dir" || exit 1
cd "$dir" || exit 1
: >running
: >no_input
# A session of its own, and no stream or other descriptor of ctest's (its log, say): the keeper
# and the desktop it starts outlive this script.
(
    for fd in /proc/self/fd/*; do
        fd=${fd##*/}
        [ "$fd" -gt 2 ] && eval "exec $fd>&-"
    done
    exec setsid "$wine_run" "$keeper" <no_input >keeper.log 2>&1
) &
echo $! >pid
for ((i = 0; i < start_seconds * 10; i++)); do
    if [ -f ready ]; then
        echo "wine's desktop is up, started by the keeper (process $(cat pid))"
        exit 0
    fi
    if ! kill -0 "$(cat pid)" 2>/dev/null; then
        echo "$0: the keeper ended before the desktop was up: $(cat keeper.log)" >&2
        exit 1
    fi
    sleep 0.1
done
echo "$0: no desktop after $start_seconds seconds: $(cat keeper.log)" >&2
exit 1
