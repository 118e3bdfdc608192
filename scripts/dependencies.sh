# Sourced by the other scripts: makes sure the build's packages are on the machine.
# On Debian missing packages are installed (through sudo when not root); elsewhere they are named.

# What only the tests need: the locale test compiles Turkish locales from the locale sources.
corvel_test_packages=(locales)

corvel_packages() {
    local boost=(libboost-dev libboost-program-options-dev libboost-filesystem-dev)
    # Debian 12's default Boost (1.74) miscompiles rational comparisons under C++20.
    if apt-cache show libboost1.81-dev >/dev/null 2>&1; then
        boost=(libboost1.81-dev libboost-program-options1.81-dev libboost-filesystem1.81-dev)
    fi
    echo cmake ninja-build g++ ccache libjsoncpp-dev libgtest-dev "${boost[@]}" "$@"
}

# Prints the packages (the build's and the arguments) that are not installed, blank-separated. Without apt the
# build's tools are looked for instead, and their absence is reported and fails.
corvel_missing_packages() {
    local missing=()
    if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
        local tool
        for tool in cmake ninja g++; do
            command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
        done
        if [ ${#missing[@]} -gt 0 ]; then
            echo "Missing: ${missing[*]}; also needed: Boost 1.75 or later (program_options, filesystem), JsonCpp, GoogleTest." >&2
            return 1
        fi
        return 0
    fi
    # The answers are read whole, never piped into a reader that stops early (`grep -q`): under the callers'
    # pipefail the writer's death by SIGPIPE would fail the test of a package that is there.
    local pkg status
    for pkg in $(corvel_packages "$@"); do
        status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null) || status=
        [[ $status == *"install ok installed"* ]] || missing+=("$pkg")
    done
    echo "${missing[*]}"
}

# Before the first `apt-get update`, as in a fresh container, apt knows only what is installed, and the choice of
# Boost above would fall on the default one. A package from a list has a "Filename".
corvel_package_lists_missing() {
    command -v apt-get >/dev/null 2>&1 || return 1
    local entry
    entry=$(apt-cache show cmake 2>/dev/null) || entry=
    [[ $'\n'$entry != *$'\n'Filename:* ]]
}

# Asks for the password of sudo before its output goes to a log, unless we are root.
corvel_become_root() {
    [ "$(id -u)" -eq 0 ] || sudo -v
}

corvel_apt_get() {
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "$@"
}

corvel_install_packages() {
    corvel_apt_get update && corvel_apt_get install -y "$@"
}

# For run.sh and test.sh: installs what is missing, with a line a step (steps.sh).
corvel_install_missing() {
    local missing
    if corvel_package_lists_missing; then
        corvel_become_root
        corvel_step "Reading the package lists" corvel_apt_get update
    fi
    missing=$(corvel_missing_packages "$@")
    [ -z "$missing" ] && return 0
    corvel_become_root
    # shellcheck disable=SC2086 # one word a package
    corvel_step "Installing $missing" corvel_install_packages $missing
}

# Installs what is missing with the package manager's output on standard error.
corvel_ensure_packages() {
    local missing
    if corvel_package_lists_missing; then
        corvel_apt_get update >&2 || return 1
    fi
    missing=$(corvel_missing_packages "$@") || return 1
    [ -z "$missing" ] && return 0
    echo "Installing: $missing" >&2
    # shellcheck disable=SC2086 # one word a package
    corvel_install_packages $missing >&2
}
