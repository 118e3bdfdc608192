#!/usr/bin/env bash
# Builds everything and runs every test through CTest.
#   scripts/test.sh [release|debug|sanitize] [ctest arguments...]
# The preset (default release) names the build and its folder; further arguments go to ctest.
# CI=true turns warnings into errors.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/dependencies.sh"
corvel_ensure_packages
preset=release
case "${1:-}" in
release | debug | sanitize)
    preset="$1"
    shift
    ;;
esac
declare -A folders=([release]=build [debug]=build-debug [sanitize]=build-sanitize)
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake --preset "$preset" -S "$root" -DCORVEL_TESTS=ON -DCORVEL_WERROR="$werror"
cmake --build "$root/${folders[$preset]}" -j "${CORVEL_JOBS:-$(nproc)}"
ctest --test-dir "$root/${folders[$preset]}" --output-on-failure -j "${CORVEL_JOBS:-$(nproc)}" "$@"
