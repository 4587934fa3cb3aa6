#!/usr/bin/env bash
# Storage that refuses what is written to it, for the tests of saves that cannot reach their
# file. Run natively by ctest around the test programs that need it (the Windows build's run
# under wine, which can neither make a device node nor mount anything):
#
#   full_storage.sh setup DIR     DIR/full: a private full device (mknod DIR/full c 1 7), never
#                                 the system's own; DIR/small: a 64 KiB tmpfs, with the file
#                                 DIR/small/mounted to say that it is one
#   full_storage.sh cleanup DIR   unmounts DIR/small and removes DIR
#
# Both need root, and a file system that allows device nodes. Where something cannot be made,
# the setup says so and succeeds all the same: the tests that need it skip with a message.
set -uo pipefail

if [ $# -ne 2 ] || { [ "$1" != setup ] && [ "$1" != cleanup ]; }; then
    echo "usage: $0 setup|cleanup DIR" >&2
    exit 2
fi
action=$1
dir=$2

# A mount left behind by an interrupted run goes before anything beneath it is touched.
if mountpoint -q "$dir/small" 2>/dev/null; then
    umount "$dir/small" || { echo "$0: cannot unmount $dir/small" >&2; exit 1; }
fi
rm -rf "$dir"
[ "$action" = cleanup ] && exit 0

mkdir -p "$dir/small" || exit 1
if ! mknod "$dir/full" c 1 7 2>"$dir/mknod.err"; then
    echo "$0: no full device: mknod: $(cat "$dir/mknod.err")"
fi
rm -f "$dir/mknod.err"
if mount -t tmpfs -o size=64k,mode=0755 tmpfs "$dir/small" 2>"$dir/mount.err"; then
    : >"$dir/small/mounted"
else
    echo "$0: no small file system: mount: $(cat "$dir/mount.err")"
fi
rm -f "$dir/mount.err"
exit 0
