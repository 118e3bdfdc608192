# Sourced by run.sh and test.sh: each step is one line on standard error, and its full output goes to a log.
#   corvel_log_start FILE               starts the log
#   corvel_step TEXT COMMAND...         runs the command into the log and says how long it took
#   corvel_counted TEXT UNIT COMMAND... the same for a build or a test run, counting "UNIT k of n" from the
#                                       progress of Ninja ("[k/n] ...") or CTest ("k/n Test #...")
#   corvel_run_counted TEXT UNIT COMMAND... the count alone, for a caller that reports the outcome itself
# On a terminal the line of a running step is rewritten in place. A step that fails shows the end of its output
# (all of it under CI=true) and the log's path, and returns the command's status.

corvel_log=/dev/null
corvel_steps=0 # the steps that did something
corvel_tty=false
[ -t 2 ] && corvel_tty=true

corvel_log_start() {
    corvel_log=$1
    mkdir -p "$(dirname "$corvel_log")"
    : >"$corvel_log"
}

corvel_duration() { # seconds
    if [ "$1" -lt 60 ]; then
        echo "$1 s"
    else
        echo "$(($1 / 60)) min $(($1 % 60)) s"
    fi
}

corvel_log_lines() {
    wc -l <"$corvel_log"
}

# Shows what the step that began after line $1 of the log wrote.
corvel_show_failure() {
    echo "---- its output ends:" >&2
    if [ "${CI:-}" = "true" ]; then
        tail -n "+$(($1 + 1))" "$corvel_log" >&2
    else
        tail -n "+$(($1 + 1))" "$corvel_log" | tail -n 40 >&2
    fi
    echo "---- full output: $corvel_log" >&2
}

corvel_step() {
    local text=$1 start=$SECONDS from status=0
    shift
    from=$(corvel_log_lines)
    $corvel_tty && printf '%s ...' "$text" >&2
    "$@" >>"$corvel_log" 2>&1 </dev/null || status=$?
    $corvel_tty && printf '\r\033[K' >&2
    if [ $status -ne 0 ]; then
        echo "$text failed (exit status $status)" >&2
        corvel_show_failure "$from"
        return $status
    fi
    echo "$text: done in $(corvel_duration $((SECONDS - start)))" >&2
    corvel_steps=$((corvel_steps + 1))
}

# Runs a counted step into the log and leaves its exit status in corvel_status, its last count in corvel_count,
# corvel_total and corvel_failed (CTest's results other than passed and skipped), and the log line where it began
# in corvel_from. Nothing is shown when there was nothing to count (a build that is up to date).
corvel_run_counted() {
    local text=$1 unit=$2 line end=$'\x01exit status ' failures=""
    shift 2
    corvel_from=$(corvel_log_lines) corvel_status=1 corvel_count=0 corvel_total=0 corvel_failed=0
    while IFS= read -r line; do
        if [[ $line == "$end"* ]]; then
            corvel_status=${line#"$end"}
            break
        fi
        printf '%s\n' "$line" >>"$corvel_log"
        # Ninja's "[0/n]" is a check before the work, not a step of it.
        if [[ $line =~ ^\ *\[?([0-9]+)/([0-9]+)(\]|\ Test\ ) ]] && [ "${BASH_REMATCH[1]}" -gt 0 ]; then
            corvel_count=${BASH_REMATCH[1]} corvel_total=${BASH_REMATCH[2]}
            [[ $line == *"***"* && $line != *"***Skipped"* ]] && corvel_failed=$((corvel_failed + 1))
            [ $corvel_failed -gt 0 ] && failures=", $corvel_failed failed"
            $corvel_tty && printf '\r\033[K%s: %s %d of %d%s' "$text" "$unit" "$corvel_count" "$corvel_total" "$failures" >&2
        fi
    done < <(
        set +e
        "$@" 2>&1 </dev/null
        echo "$end$?"
    )
    $corvel_tty && [ "$corvel_total" -gt 0 ] && printf '\r\033[K' >&2
    [ "$corvel_total" -gt 0 ] && corvel_steps=$((corvel_steps + 1))
    return 0
}

corvel_counted() {
    local text=$1 unit=$2 start=$SECONDS
    corvel_run_counted "$@"
    if [ "$corvel_status" != 0 ]; then
        local where=""
        [ "$corvel_total" -gt 0 ] && where=" at $unit $corvel_count of $corvel_total"
        echo "$text failed$where (exit status $corvel_status)" >&2
        corvel_show_failure "$corvel_from"
        return "$corvel_status"
    fi
    [ "$corvel_total" -gt 0 ] && echo "$text: $corvel_total ${unit}s in $(corvel_duration $((SECONDS - start)))" >&2
    return 0
}
