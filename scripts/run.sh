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
# A configure that did not finish leaves a cache but no build files, which no build can start from. The folder is
# the one the README's other commands use, so the tests keep their default (on) for them; only corvelc is built.
if [ ! -f "$root/build/CMakeCache.txt" ] || { [ ! -f "$root/build/build.ninja" ] && [ ! -f "$root/build/Makefile" ]; }; then
    corvel_step "Configuring the build (preset release)" cmake --preset release -S "$root"
fi
jobs=()
[ -n "${CORVEL_JOBS:-}" ] && jobs=(-j "$CORVEL_JOBS")
corvel_counted "Building corvelc" step cmake --build "$root/build" --target corvelc "${jobs[@]}"
[ "$corvel_steps" -gt 0 ] && echo "Full output: $corvel_log" >&2
exec "$root/build/bin/corvelc" "$@"
