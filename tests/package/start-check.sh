#!/bin/sh
# Starts a velmora program with a document and a code list given (--check: it opens
# them as the window would, reports where its files are, then quits) and checks that
# both loaded and that the fixed files were found in the expected folder. Every run
# goes without a display, as over ssh or in a script: --help, --version and --check
# need none. A faulty code list and a file that is no document fail the check.
# Usage: start-check.sh PROGRAM FIXED-FILES-FOLDER DOCUMENT CODELIST [EXPECT...]
# Each EXPECT is a further line the report must hold.
set -eu
program=$1 fixed=$2 doc=$3 codes=$4
shift 4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
noscreen() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"
}
fail() {
  echo "FAIL: $*"
  exit 1
}

version=$(noscreen "$program" --version 2>&1) || { echo "$version"; fail "$program --version ended with an error"; }
echo "$version"
printf '%s\n' "$version" | grep -qxE 'Velmora [0-9]+(\.[0-9]+)*' || fail "--version printed \"$version\""
help=$(noscreen "$program" --help 2>&1) || { echo "$help"; fail "$program --help ended with an error"; }
printf '%s\n' "$help" | grep -q -- '--check' || { echo "$help"; fail "--help does not list --check"; }

# The check leaves the user's settings (recent files, the window's layout) alone.
config="$scratch/config"
mkdir -p "$config"
out=$(XDG_CONFIG_HOME="$config" noscreen "$program" --check "$doc" "$codes" 2>&1) || {
  echo "$out"
  fail "$program --check ended with an error"
}
[ -z "$(ls -A "$config")" ] || fail "--check wrote the user's settings: $(find "$config" -type f)"
echo "$out"
expect() {
  printf '%s\n' "$out" | grep -qxF -- "$1" || fail "no line \"$1\""
}
expect "default.ico: $fixed/default.ico"
expect "result.tpl: $fixed/result.tpl"
expect "panels: Doc | $(basename "$codes") | $doc"
for line in "$@"; do
  expect "$line"
done

# What must fail: a code list whose pattern is faulty, one that is missing, and a
# report named as if it were a document (it is refused, never shown as one).
printf '[Broken]\nbegin=<b>\nend=</b>\nregExpr=(\n' >"$scratch/broken.ini"
printf '<html><body>report</body></html>\n' >"$scratch/result.htm"
fails() {
  if out=$(noscreen "$program" --check "$@" 2>&1); then
    echo "$out"
    fail "--check $* ended without an error"
  fi
}
# Without a display the window cannot start; it says so instead of aborting.
if out=$(noscreen "$program" "$doc" 2>&1); then fail "$program started without a display"; fi
printf '%s\n' "$out" | grep -q 'needs a display' || { echo "$out"; fail "no word about the display"; }
fails "$doc" "$scratch/broken.ini"
fails "$doc" "$scratch/missing.ini"
fails "$scratch/result.htm"
printf '%s\n' "$out" | grep -qF "\"$scratch/result.htm\" is not opened" || { echo "$out"; fail "the report was not refused"; }
echo "start-check: OK"
