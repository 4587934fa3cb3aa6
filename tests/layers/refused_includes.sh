#!/bin/bash
# Copies the layered folders into WORK (inside the build tree), adds one include against the
# layer table per case (taken out again after it; a case in a new subfolder makes its file there
# and removes the folder after it), and requires check_layers to refuse exactly that include
# with exit 1. The untouched copy must pass. WORK is removed at the end.
# Usage: refused_includes.sh SOURCE_ROOT WORK
set -euo pipefail
source_root=$1
work=$2
check=$source_root/scripts/check_layers
failures=0

rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# Every source of the layered folders, subfolders included, at the same place in the copy.
mkdir -p "$work/tree"
for folder in platform abi runtime filter pnm toolkit/kernel toolkit/host tools/pnmhost; do
    (cd "$source_root" && find "$folder" -type f \( -name '*.h' -o -name '*.cpp' \) -print0) |
        (cd "$source_root" && xargs -0 -r cp --parents -t "$work/tree/")
done
if ! bash "$check" "$work/tree" >"$work/out" 2>&1; then
    echo "the untouched copy was refused:"
    cat "$work/out"
    failures=1
fi

# file to put the include into | the header it includes
cases=(
    "platform/platform.h|runtime/context.h"
    "abi/host_bitmap.h|filter/protocol.h"
    "abi/kernel.h|platform/platform.h"
    "runtime/thread_context.cpp|filter/protocol.h"
    "filter/info_entry.cpp|pnm/codec.h"
    "filter/load_entry.cpp|platform/platform.h"
    "pnm/read_header.cpp|toolkit/kernel/imgkernel.h"
    "pnm/variant_table.cpp|filter/protocol.h"
    # Of platform/, the codec and the host stand-in may include the processor probe alone.
    "pnm/read_strip.cpp|platform/platform.h"
    "toolkit/host/host_convert.cpp|platform/platform.h"
    "tools/pnmhost/main.cpp|platform/processor_features.h"
    "toolkit/kernel/kernel_memory.cpp|runtime/context.h"
    "toolkit/host/host_load.cpp|runtime/context.h"
    "toolkit/host/host_load.cpp|filter/protocol.h"
    "tools/pnmhost/main.cpp|runtime/kernel.h"
    "tools/pnmhost/main.cpp|pnm/codec.h"
    # pnmhost's parts include only the parts below them: none the command line, none the engine,
    # the file layer no line above it, and the bottom nothing of pnmhost.
    "tools/pnmhost/engine/row_pipe.cpp|tools/pnmhost/command/usage_text.h"
    "tools/pnmhost/files/output_target.cpp|tools/pnmhost/engine/save_streams.h"
    "tools/pnmhost/lines/json_text.cpp|tools/pnmhost/files/pinned_input.h"
    "tools/pnmhost/header/header_scan.cpp|tools/pnmhost/lines/console_lines.h"
    "tools/pnmhost/system/system_files.cpp|tools/pnmhost/header/header_scan.h"
    "tools/pnmhost/system/file_name.cpp|tools/pnmhost/main.cpp"
    "tools/pnmhost/files/parts/x.h|tools/pnmhost/command/command_line.h"
    # A file in a subfolder that does not exist yet keeps to its folder's rule.
    "pnm/simd/x.cpp|tools/pnmhost/engine/row_pipe.h"
    "toolkit/kernel/parts/x.h|runtime/context.h"
)
for entry in "${cases[@]}"; do
    file=${entry%%|*}
    header=${entry#*|}
    made=
    if [[ $file == */x.* ]]; then
        # A new file, made here and removed with its folder afterwards.
        if [[ -d $work/tree/${file%/*} ]]; then
            echo "case $file: its folder exists already"
            failures=1
            continue
        fi
        mkdir -p "$work/tree/${file%/*}"
        : >"$work/tree/$file"
        made=${file%/*}
    elif [[ ! -f $work/tree/$file ]]; then
        echo "case $file: no such file in the sources"
        failures=1
        continue
    fi
    cp "$work/tree/$file" "$work/kept"
    printf '#include "%s"\n' "$header" >>"$work/tree/$file"
    line=$(wc -l <"$work/tree/$file")
    status=0
    bash "$check" "$work/tree" >"$work/out" 2>&1 || status=$?
    expected="$file:$line: includes $header, "
    if [[ $status -ne 1 ]]; then
        echo "case $file including $header: exit $status, not 1"
        failures=1
    elif [[ $(wc -l <"$work/out") -ne 1 ]] || ! grep -q -F -- "$expected" "$work/out"; then
        echo "case $file including $header: expected one line starting \"$expected\", got:"
        cat "$work/out"
        failures=1
    fi
    mv "$work/kept" "$work/tree/$file"
    if [[ -n $made ]]; then rm -rf "${work:?}/tree/$made"; fi
done

if [[ $failures -eq 0 ]]; then
    echo "every include against the table was refused (${#cases[@]} cases)"
fi
exit $failures
