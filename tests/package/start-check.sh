#!/bin/sh
# Starts a velmora program with a document and a code list given (--check: it opens
# them as the window would, reports where its files are, then quits) and checks that
# both loaded and that the fixed files were found in the expected folder.
# Usage: start-check.sh PROGRAM FIXED-FILES-FOLDER DOCUMENT CODELIST [EXPECT...]
# Each EXPECT is a further line the report must hold.
set -eu
program=$1 fixed=$2 doc=$3 codes=$4
shift 4
out=$(QT_QPA_PLATFORM=offscreen "$program" --check "$doc" "$codes" 2>&1) || {
  echo "$out"
  echo "FAIL: $program --check ended with an error"
  exit 1
}
echo "$out"
expect() {
  printf '%s\n' "$out" | grep -qxF -- "$1" || { echo "FAIL: no line \"$1\""; exit 1; }
}
expect "default.ico: $fixed/default.ico"
expect "result.tpl: $fixed/result.tpl"
expect "panels: Doc | $(basename "$codes") | $doc"
for line in "$@"; do
  expect "$line"
done
