#!/usr/bin/env bash
# Builds corvelc if needed and runs it with the given arguments in the caller's directory.
# Build output goes to standard error, so standard output is the compiler's alone.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/dependencies.sh"
corvel_ensure_packages
{
    [ -f "$root/build/CMakeCache.txt" ] || cmake --preset release -S "$root" -DCORVEL_TESTS=OFF
    cmake --build "$root/build" --target corvelc
} >&2
exec "$root/build/bin/corvelc" "$@"
