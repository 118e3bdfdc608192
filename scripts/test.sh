#!/usr/bin/env bash
# Builds everything and runs every test through CTest. Extra arguments go to ctest.
# CI=true turns warnings into errors.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/dependencies.sh"
corvel_ensure_packages
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake --preset release -S "$root" -DCORVEL_TESTS=ON -DCORVEL_WERROR="$werror"
cmake --build "$root/build" -j "${CORVEL_JOBS:-$(nproc)}"
ctest --test-dir "$root/build" --output-on-failure -j "${CORVEL_JOBS:-$(nproc)}" "$@"
