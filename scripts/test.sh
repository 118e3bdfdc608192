#!/usr/bin/env bash
# Builds everything and runs every test through CTest.
#   scripts/test.sh [release|debug|sanitize] [ctest arguments...]
# The preset (default release) names the build and its folder; further arguments go to ctest.
# Standard output gets the test summary, with the output of each test that failed and the reason each skipped test
# gave; each step is a line on standard error, and the full output goes to test.log in the build folder. CORVEL_JOBS
# caps the parallel jobs (default: every core); CI=true turns warnings into errors and shows the whole output of a
# failed step.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/dependencies.sh"
source "$root/scripts/steps.sh"
preset=release
case "${1:-}" in
release | debug | sanitize)
    preset="$1"
    shift
    ;;
esac
declare -A folders=([release]=build [debug]=build-debug [sanitize]=build-sanitize)
folder="$root/${folders[$preset]}"
jobs="${CORVEL_JOBS:-$(nproc)}"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

corvel_log_start "$folder/test.log"
corvel_install_missing "${corvel_test_packages[@]}"
corvel_step "Configuring (preset $preset, warnings as errors $werror)" \
    cmake --preset "$preset" -S "$root" -DCORVEL_TESTS=ON -DCORVEL_WERROR="$werror"
corvel_counted "Building" step cmake --build "$folder" -j "$jobs"
start=$SECONDS
corvel_run_counted "Testing" test ctest --test-dir "$folder" --output-on-failure -j "$jobs" "$@"
outcome="Testing: $corvel_total tests in $(corvel_duration $((SECONDS - start)))"
[ "$corvel_failed" -gt 0 ] && outcome+=", $corvel_failed did not pass"
echo "$outcome" >&2

# The output of every test that did not pass, then CTest's closing lines; all of its output when it has none.
tail -n "+$((corvel_from + 1))" "$corvel_log" | awk '
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { failed = /\*\*\*/ && !/\*\*\*Skipped/ }
    /^ *Start +[0-9]+: / { failed = 0 }
    /^[0-9]+% tests passed/ { summary = 1 }
    summary || failed { shown = shown $0 "\n" }
    { all = all $0 "\n" }
    END { printf "%s", summary ? shown : all }
'

# CTest names a skipped test but not its reason, which the test printed into the log of the run as a line of its own
# that starts with "Skipped: " (after "-- " when a CMake script printed it).
skipped=$(tail -n "+$((corvel_from + 1))" "$corvel_log" | sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .*\*\*\*Skipped.*/\1/p')
if [ -n "$skipped" ]; then
    echo "Why each test that did not run was skipped:"
    awk -v names="${skipped//$'\n'/ }" '
        BEGIN { n = split(names, list, " "); for (i = 1; i <= n; ++i) wanted[list[i]] = 1 }
        /^[0-9]+\/[0-9]+ Test: / { name = $3; reason = ""; next }
        name != "" && reason == "" && /^(-- )?Skipped: / { reason = $0; sub(/^(-- )?Skipped: /, "", reason) }
        /^<end of output>$/ && (name in wanted) && !(name in shown) {
            print "   " name ": " (reason == "" ? "no reason given" : reason)
            shown[name] = 1
        }
    ' "$folder/Testing/Temporary/LastTest.log"
fi
echo "Full output: $corvel_log" >&2
exit "$corvel_status"
