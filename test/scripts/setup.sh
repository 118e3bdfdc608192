#!/usr/bin/env bash
# Runs scripts/run.sh in a copy of the scripts, with stand-ins for apt-get, apt-cache, dpkg-query, sudo and cmake
# first on the path, and checks what it says and what it calls:
# - with everything installed it says nothing about the set-up and calls neither apt-get nor sudo, run after run,
#   even though apt-cache writes far more than a pipe holds;
# - missing package lists are read, and a missing package is installed;
# - a configure that failed is run again by the next run, and a build that fails before its first step says so
#   without a count of steps.
#   setup.sh SOURCE-ROOT WORK-DIR
set -euo pipefail
source_root=$1 work=$2
rm -rf "$work"
mkdir -p "$work/bin" "$work/tree/scripts"
cp "$source_root/scripts/run.sh" "$source_root/scripts/dependencies.sh" "$source_root/scripts/steps.sh" "$work/tree/scripts/"
tree=$work/tree calls=$work/calls
: >"$calls"

stub() { # name, body
    printf '#!/usr/bin/env bash\n%s\n' "$2" >"$work/bin/$1"
    chmod +x "$work/bin/$1"
}
# Every entry of the real `apt-cache show cmake` is a few kilobytes; here the answer is a megabyte, so that a reader
# that stops at "Filename:" leaves the writer to die of SIGPIPE, as apt-cache does.
stub apt-cache "[ \"\$1\" = show ] || exit 1
[ -e '$work/no-lists' ] || printf 'Package: cmake\nFilename: pool/main/c/cmake/cmake.deb\n'
yes 'Description-en: a line of the long description' | head -n 30000"
stub dpkg-query "pkg=\${*: -1}
if [ -e '$work/missing-'\"\$pkg\" ]; then echo 'unknown ok not-installed'; else echo 'install ok installed'; fi"
stub apt-get "echo \"apt-get \$*\" >>'$calls'"
stub sudo "echo \"sudo \$*\" >>'$calls'"
# A configure writes the cache first and the build files last, so one that fails leaves the cache alone.
stub cmake "echo \"cmake \$*\" >>'$calls'
if [ \"\$1\" = --preset ]; then
    mkdir -p '$tree/build' && touch '$tree/build/CMakeCache.txt'
    [ -e '$work/fail-configure' ] && { echo 'CMake Error: boom'; exit 1; }
    touch '$tree/build/build.ninja'
    exit 0
fi
[ -e '$tree/build/build.ninja' ] || { echo \"ninja: error: loading 'build.ninja': No such file or directory\"; exit 1; }
[ -e '$work/fail-build' ] && { echo 'ninja: error: manifest is broken'; exit 1; }
[ -e '$tree/build/bin/corvelc' ] && { echo 'ninja: no work to do.'; exit 0; }
echo '[1/1] Linking CXX executable bin/corvelc'
mkdir -p '$tree/build/bin' && printf '#!/bin/sh\necho \"corvelc \$*\"\n' >'$tree/build/bin/corvelc' && chmod +x '$tree/build/bin/corvelc'"
export PATH="$work/bin:$PATH"

failures=0
fail() {
    echo "$1"
    failures=$((failures + 1))
}
run() { # expected exit status, arguments...
    local expected=$1 status=0
    shift
    : >"$calls"
    "$tree/scripts/run.sh" "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
    [ "$status" = "$expected" ] || fail "run.sh $* exited with $status, not $expected; standard error: $(cat "$work/err")"
}
said() { grep -qF -- "$1" "$work/err"; }
called() { grep -qF -- "$1" "$calls"; }

run 0 --version
said "Configuring the build" || fail "The first run did not configure."
for i in $(seq 30); do
    run 0 --version
    [ "$(cat "$work/out")" = "corvelc --version" ] || fail "Run $i printed: $(cat "$work/out")"
    [ ! -s "$work/err" ] || fail "Run $i, with everything installed, said: $(cat "$work/err")"
    if called apt-get || called sudo; then fail "Run $i, with everything installed, called: $(cat "$calls")"; fi
done

touch "$work/no-lists"
run 0 --version
if ! said "Reading the package lists" || ! called "apt-get update"; then
    fail "Missing package lists were not read: $(cat "$work/err")"
fi
rm "$work/no-lists"
touch "$work/missing-ccache"
run 0 --version
called "apt-get install -y ccache" || fail "A missing package was not installed: $(cat "$calls")"
rm "$work/missing-ccache"

rm -rf "$tree/build"
touch "$work/fail-configure"
run 1 --version
said "Configuring the build (preset release) failed" || fail "The failed configure was not reported: $(cat "$work/err")"
rm "$work/fail-configure"
run 0 --version
said "Configuring the build" || fail "The run after a failed configure did not configure again: $(cat "$work/err")"
[ "$(cat "$work/out")" = "corvelc --version" ] || fail "The run after a failed configure printed: $(cat "$work/out")"

touch "$work/fail-build"
run 1 --version
said "Building corvelc failed (exit status 1)" || fail "A build that failed at once was reported as: $(cat "$work/err")"

[ "$failures" -eq 0 ] || exit 1
echo "run.sh set up as it should"
