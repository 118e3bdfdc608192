#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, seeds their corpora from the tests and runs them side by side.
#   scripts/fuzz.sh [SECONDS] [BUILD_DIRECTORY]
# SECONDS (default 60) is the run time of each target; 0 only builds and seeds. The build directory (default
# build-fuzz) holds the targets in fuzz/, the corpora in corpus/TARGET, each run's log in TARGET.log and every
# input that failed as crash-*, timeout-* or oom-* in artifacts/TARGET. Fails when any input failed.
# CORVEL_JOBS caps the build's jobs; CORVEL_FUZZ_TARGETS names the targets to run (default: all three).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
build="$(realpath -m "${2:-$root/build-fuzz}")"
targets=(${CORVEL_FUZZ_TARGETS:-CorvelSourceFuzzer AssemblySourceFuzzer StandardJsonFuzzer})

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DCORVEL_FUZZERS=ON -DCORVEL_TESTS=OFF >/dev/null
cmake --build "$build" -j "${CORVEL_JOBS:-$(nproc)}" --target "${targets[@]}"

python3 "$root/scripts/fuzz_seeds.py" "$root" "$build/corpus"
[ "$seconds" -gt 0 ] || exit 0

# Each target runs from a copy, so that the build can be redone meanwhile; in fork mode a run goes on after a
# failure and keeps every failing input.
mkdir -p "$build/run"
pids=()
for target in "${targets[@]}"; do
    cp "$build/fuzz/$target" "$build/run/$target"
    mkdir -p "$build/artifacts/$target"
    "$build/run/$target" "$build/corpus/$target" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=65536 -dict="$build/corpus/$target.dict" \
        -artifact_prefix="$build/artifacts/$target/" >"$build/$target.log" 2>&1 &
    pids+=($!)
done
status=0
for index in "${!pids[@]}"; do
    wait "${pids[$index]}" || status=1
done
for target in "${targets[@]}"; do
    failures=$(find "$build/artifacts/$target" -type f | wc -l)
    echo "$target: $(grep -E '^#[0-9]+: cov' "$build/$target.log" | tail -1) failing inputs: $failures"
    [ "$failures" -eq 0 ] || status=1
done
exit $status
