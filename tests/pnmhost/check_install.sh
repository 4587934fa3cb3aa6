#!/usr/bin/env bash
# Installs the build tree into a prefix of its own and runs the installed pnmhost from elsewhere:
#
#   check_install.sh BUILD_DIR DIR CMAKE [WINE_RUN]
#
# With WINE_RUN (the windows-x86 build) the program is pnmhost.exe, run under wine, and its
# imports are checked: only system DLLs besides the kernel. A second install with --strip must
# strip every program and library it installs, the Windows ones with the mingw tools. Everything
# stays in DIR, which is made afresh and removed when the check passes; the install_manifest.txt
# that cmake --install writes into BUILD_DIR goes again unless one was there before.
set -euo pipefail

if [ $# -lt 3 ] || [ $# -gt 4 ]; then
    echo "usage: $0 BUILD_DIR DIR CMAKE [WINE_RUN]" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
dir=$2
cmake=$3
wine_run=${4:-}

fail() {
    echo "$0: FAILED: $*" >&2
    exit 1
}

rm -rf "$dir"
mkdir -p "$dir/elsewhere"
dir=$(cd "$dir" && pwd)
manifest=$build/install_manifest.txt
[ -e "$manifest" ] && manifest=""
"$cmake" --install "$build" --prefix "$dir/prefix" >"$dir/install.log" || fail "cmake --install failed"
"$cmake" --install "$build" --prefix "$dir/stripped" --strip >"$dir/install-strip.log" ||
    fail "cmake --install --strip failed"
[ -z "$manifest" ] || rm -f "$manifest"

if [ -n "$wine_run" ]; then
    program=bin/pnmhost.exe
    binaries=(bin/pnmhost.exe bin/pnmfilter.dll bin/imgkernel.dll)
    objdump=i686-w64-mingw32-objdump
else
    program=bin/pnmhost
    binaries=(bin/pnmhost lib/libpnmfilter.so lib/libimgkernel.so)
    objdump=objdump
fi
expected=("${binaries[@]}" share/man/man1/pnmhost.1)
for file in "${expected[@]}"; do
    [ -f "$dir/prefix/$file" ] || fail "cmake --install did not install $file"
done
# Nothing more than these: an import library is for building against the DLLs.
installed=$(cd "$dir/prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)" ] ||
    fail "cmake --install installed: $installed"

# The build carries debug information (RelWithDebInfo), the stripped install none of it.
debug_sections() {
    "$objdump" -h "$1" | awk '$2 ~ /^\.debug/ { n++ } END { print n + 0 }'
}
for file in "${binaries[@]}"; do
    [ "$(debug_sections "$dir/prefix/$file")" -gt 0 ] || fail "$file has no debug sections to strip"
    [ "$(debug_sections "$dir/stripped/$file")" -eq 0 ] || fail "cmake --install --strip left $file unstripped"
    [ "$(stat -c %s "$dir/stripped/$file")" -lt "$(stat -c %s "$dir/prefix/$file")" ] ||
        fail "cmake --install --strip left $file as large as it was"
done

# The prefix moved after installing, and pnmhost started from another folder: nothing of the
# build tree or the working directory may be what it finds.
mv "$dir/prefix" "$dir/moved"
cd "$dir/elsewhere"
printf 'P5\n2 1\n255\n\005\006' >a.pgm
installed_prefix=$dir/moved
run() {
    if [ -n "$wine_run" ]; then
        "$wine_run" "$installed_prefix/$program" "$@" | tr -d '\r'
    else
        env -u LD_LIBRARY_PATH "$installed_prefix/$program" "$@"
    fi
}
got=$(run info a.pgm) || fail "the installed pnmhost failed: $got"
[ "$got" = "a.pgm: P5 raw graymap, 2 x 1, maximum 255, 8 bits per pixel, image size 4" ] ||
    fail "the installed pnmhost said: $got"
got=$(run convert a.pgm b.ppm) || fail "the installed pnmhost could not convert: $got"
[ "$(head -c 2 b.ppm)" = P6 ] || fail "the installed pnmhost wrote no pixmap"
# Stripped, it runs the same.
installed_prefix=$dir/stripped
got=$(run info a.pgm) || fail "the stripped pnmhost failed: $got"
[ "$got" = "a.pgm: P5 raw graymap, 2 x 1, maximum 255, 8 bits per pixel, image size 4" ] ||
    fail "the stripped pnmhost said: $got"

# The loader looks for pnmhost's libraries beside it and in the prefix's lib only, never in the
# folder pnmhost runs in (an empty entry of its search path), where another user may have put a
# library of the same name: for the build's pnmhost, the installed one and the stripped one.
if [ -z "$wine_run" ]; then
    for program_path in "$build/pnmhost" "$dir/moved/$program" "$dir/stripped/$program"; do
        tried=$(env -u LD_LIBRARY_PATH LD_DEBUG=libs "$program_path" --version 2>&1 >/dev/null |
                sed -n 's/.*trying file=//p')
        [ -n "$tried" ] || fail "LD_DEBUG showed no library search of $program_path"
        while IFS= read -r file; do
            [[ $file == /* ]] || fail "$program_path looks for $file in the folder it runs in"
        done <<<"$tried"
    done
fi

if [ -n "$wine_run" ]; then
    # A Windows user copies the three files and nothing else: every other import is the system's.
    for file in pnmhost.exe pnmfilter.dll imgkernel.dll; do
        imports=$(i686-w64-mingw32-objdump -p "$dir/moved/bin/$file" | sed -n 's/^\tDLL Name: //p')
        for dll in $imports; do
            case "${dll,,}" in
                imgkernel.dll | kernel32.dll | user32.dll | msvcrt.dll | shell32.dll | advapi32.dll) ;;
                api-ms-win-*) ;;
                *) fail "$file imports $dll, which Windows does not have" ;;
            esac
        done
    done
fi

# The manual page renders without complaint.
if command -v groff >/dev/null; then
    warnings=$(groff -man -Tutf8 -ww -z "$dir/moved/share/man/man1/pnmhost.1" 2>&1)
    [ -z "$warnings" ] || fail "pnmhost.1: $warnings"
fi
rm -rf "$dir"
echo "installed pnmhost ran from a moved prefix"
