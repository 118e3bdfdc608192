#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the sources of a configured build, or over the named files.
# Usage: scripts/tidy.sh BUILD_DIR [SOURCE...]
# The build must have been configured with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON (the presets do).
# CORVEL_JOBS sets how many files are checked at once (default: the cores). Prints each finding once, exits 1 if any.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: scripts/tidy.sh BUILD_DIR [SOURCE...]}" && pwd)"
shift
command -v clang-tidy >/dev/null || { echo "clang-tidy is not installed" >&2; exit 1; }
[ -f "$build/compile_commands.json" ] || { echo "$build has no compile_commands.json" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The build's precompiled headers are in the compiler's own format, which clang cannot read; without them each
# source must include what it uses, which is checked here too.
sed -e 's# -Winvalid-pch##g' -e 's# -include [^ ]*cmake_pch\.hxx##g' "$build/compile_commands.json" \
    >"$work/compile_commands.json"

if [ $# -gt 0 ]; then
    printf '%s\n' "$@" >"$work/sources"
else
    sed -n 's#^ *"file": "\(.*\)",\?$#\1#p' "$work/compile_commands.json" | grep -F "$root/" | LC_ALL=C sort -u >"$work/sources"
fi

status=0
xargs -P "${CORVEL_JOBS:-$(nproc)}" -I{} sh -c 'clang-tidy --quiet -p "$1" "$2" >"$1/$(echo "$2" | tr / _).out" 2>&1' \
    _ "$work" {} <"$work/sources" || status=1
# A finding in a header shows once for each source that includes it.
grep -h -E '^[^ ].*:[0-9]+:[0-9]+: (warning|error):' "$work"/*.out | LC_ALL=C sort -u || true
if [ $status -ne 0 ]; then
    grep -h -E 'error:|Error while processing' "$work"/*.out | grep -v -E '^[^ ].*:[0-9]+:[0-9]+: (warning|error):' |
        LC_ALL=C sort -u >&2 || true
    exit 1
fi
echo "clang-tidy found nothing in $(wc -l <"$work/sources") sources"
