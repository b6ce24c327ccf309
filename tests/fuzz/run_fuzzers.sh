#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer (under AddressSanitizer
# and UndefinedBehaviorSanitizer) in BUILD, and runs them side by side for
# SECONDS each, starting from their seed corpora. New inputs go to
# BUILD/corpus/<target>, findings to BUILD/findings/. Fails when any target
# found a fault, naming the input that shows it.
#   run_fuzzers.sh [BUILD] [SECONDS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build-fuzz}"
seconds="${2:-20}"

source "$root/scripts/quietly.sh"
mkdir -p "$build"
quietly "$build/configure.log" cmake -S "$root" -B "$build" \
  -DCMAKE_CXX_COMPILER=clang++ -DCLAIMPAD_FUZZ=ON -DCLAIMPAD_TESTS=OFF -DCLAIMPAD_BENCH=OFF \
  -DCLAIMPAD_WERROR=OFF
quietly "$build/build.log" cmake --build "$build" -j"$(nproc)" --target claimpad_fuzzers

# The targets are the ones CMake knows.
mapfile -t targets < <(sed -n 's/^claimpad_fuzz_target(\([a-z0-9_]*\).*/\1/p' "$here/CMakeLists.txt")
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets" >&2; exit 1; }

mkdir -p "$build/findings"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  # -timeout: an input that takes longer than this is a hang, and a finding.
  "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
    "$build/corpus/$target" "$here/corpus/$target" >"$build/$target.log" 2>&1 &
  pids+=($!)
done

status=0
failed=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  if wait "${pids[$i]}"; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$target.log")"
    echo "fuzz $target: no fault in ${runs:-?} inputs (${seconds} s)"
  else
    status=1
    failed=$((failed + 1))
    echo "fuzz $target: FOUND A FAULT; the end of $build/$target.log:" >&2
    tail -n 30 "$build/$target.log" >&2
    echo "Replay it with: $build/tests/fuzz/$target <input>; once fixed, add the input" \
         "to $here/corpus/$target/" >&2
  fi
done
echo "fuzz: $((${#targets[@]} - failed)) passed, $failed failed"
exit $status
