#!/usr/bin/env bash
# Writes the seeds of fuzz_command_line into the folder given: command lines (arguments
# separated by NUL bytes) as users type them, and file lists as find and editors write them.
#   fuzz/make_argument_corpus.sh FOLDER
set -euo pipefail
out=${1:?usage: make_argument_corpus.sh FOLDER}
rm -rf "$out"
mkdir -p "$out"
seed() { printf -- "$2" >"$out/$1"; }

seed convert_pair      'a.ppm\000b.pgm\000--to\000P5'
seed convert_joined    '--to=P5\000--ascii\000a.ppm\000b.pgm'
seed batch             '--out-dir\000small\000--jobs=4\000--to\000P5\000scans/a.ppm\000../b.ppm'
seed list_option       '--files-from\000-\000-0\000--out-dir\000d'
seed dashes            '--\000-odd.pgm\000-\000--help'
seed lines             'a.pgm\nscans/b.ppm\n\n-\r\nlast'
seed lines_bom         '\357\273\277first.pgm\r\nsecond.pgm\r\n'
seed nul_list          'a b.pgm\000c\nd.pgm\000\000e.pgm'
seed folders           '/\000..\000x/\000a/../b\000.hidden'
