#!/bin/sh
# Writes tests/data/colouring/*.ref anew from what the colouring gives now, after
# a deliberate change to it. Review the diff (git diff tests/data/colouring)
# before committing. Usage: tools/refresh-colouring-refs.sh [build folder]
set -e
build=${1:-build}
cmake --build "$build" --target test_coding
VELMORA_REFRESH_REFS=1 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  "$build/tests/test_coding" --gtest_filter='ColouringRefs.*'
git diff --stat -- tests/data/colouring
