#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan), runs the
# whole test suite, then the soak run, with LeakSanitizer on for both.
#   tools/test-sanitized.sh            suite and soak
#   tools/test-sanitized.sh --no-soak  suite only
# VELMORA_JOBS sets how many builds and tests run at once (all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON >/dev/null
jobs=${VELMORA_JOBS:-$(nproc)}
cmake --build build-asan -j"$jobs"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=suppressions=$PWD/tools/asan.supp:detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan -j"$jobs" --output-on-failure --timeout 900
if [ "${1:-}" != "--no-soak" ]; then
  # A small quarantine: freed blocks held back for reuse checks would otherwise make
  # resident memory climb over identical runs, which the soak takes for a leak.
  ASAN_OPTIONS=$ASAN_OPTIONS:quarantine_size_mb=16 build-asan/tests/velmora_soak
fi
