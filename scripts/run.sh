#!/usr/bin/env bash
# Builds corvelc if needed and runs it with the given arguments in the caller's directory.
# Standard output is the compiler's alone: what the set-up does is a line a step on standard error, and its full
# output goes to build/run.log. CORVEL_JOBS caps the parallel build jobs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/dependencies.sh"
source "$root/scripts/steps.sh"

corvel_log_start "$root/build/run.log"
corvel_install_missing
if [ ! -f "$root/build/CMakeCache.txt" ]; then
    corvel_step "Configuring the build (preset release, no tests)" cmake --preset release -S "$root" -DCORVEL_TESTS=OFF
fi
jobs=()
[ -n "${CORVEL_JOBS:-}" ] && jobs=(-j "$CORVEL_JOBS")
corvel_counted "Building corvelc" step cmake --build "$root/build" --target corvelc "${jobs[@]}"
[ "$corvel_steps" -gt 0 ] && echo "Full output: $corvel_log" >&2
exec "$root/build/bin/corvelc" "$@"
