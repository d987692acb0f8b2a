#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a fixed time.
#   fuzz/run.sh [SECONDS_PER_TARGET] [BUILD_DIR]
# Findings (crash-*, leak-*, timeout-*) land in BUILD_DIR/findings and make the
# script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=${2:-build-fuzz}
jobs=$(nproc)

CXX=clang++ cmake -S . -B "$build" -DKMF2PL_FUZZ=ON -DBUILD_TESTING=OFF -DKMF2PL_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs" --target kmf_fuzz options_fuzz

mkdir -p "$build/findings" "$build/corpus/kmf" "$build/corpus/options"
cp fuzz/corpus/kmf/* examples/*.kmf "$build/corpus/kmf/" 2>/dev/null || true
cp fuzz/corpus/options/* "$build/corpus/options/" 2>/dev/null || true

status=0
for target in kmf_fuzz options_fuzz; do
  corpus="$build/corpus/${target%_fuzz}"
  echo "== $target for ${seconds}s"
  if ! "$build/fuzz/$target" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=8192 -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
      2>"$build/$target.log"; then
    status=1
  fi
  grep -E "^(stat::|#[0-9]+ *DONE)|ERROR|SUMMARY" "$build/$target.log" | tail -12 || true
done
if ((status)); then
  echo "fuzzing found a problem; see $build/findings and $build/*.log"
fi
exit $status
