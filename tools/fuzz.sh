#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan + UBSan) and runs them all at once for
# the given number of seconds each (default 600). Seeds come from tests/data/fuzz;
# new inputs go to build-fuzz/corpus/<target>, findings to build-fuzz/findings/<target>.
#   tools/fuzz.sh [seconds] [target ...]     targets: rtf ini textfile regexpr template report
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(rtf ini textfile regexpr template report)
tools/install-deps.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_FUZZ=ON -DVELMORA_SANITIZE=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
pids=()
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t findings=build-fuzz/findings/$t
  mkdir -p "$corpus" "$findings"
  build-fuzz/fuzz/fuzz_"$t" "$corpus" tests/data/fuzz/"$t" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
    -artifact_prefix="$findings/" -print_final_stats=1 >build-fuzz/fuzz_"$t".log 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then r=ok; else r=FINDING; status=1; fi
  t=${targets[$i]}
  echo "$t: $r; $(grep -E '^#[0-9]+.*(DONE|cov:)' build-fuzz/fuzz_"$t".log | tail -1)"
  grep -E 'stat::number_of_executed_units' build-fuzz/fuzz_"$t".log || true
done
[ $status -eq 0 ] || echo "Findings are in build-fuzz/findings/; logs in build-fuzz/fuzz_<target>.log"
exit $status
