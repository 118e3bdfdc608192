#!/usr/bin/env bash
# Checks that sources shown to users compile and do what they say:
#   check-sources.sh CORVELC EXECUTION-DRIVER WORK-DIR FILE...
# A .cvl file is one source; a .md file gives one source for each block fenced by "```corvel" and "```".
# Every source must compile with --bin and print no diagnostic at all. A source with calls at its foot
# (after a "// ----" line, in the execution driver's format) is then run and its calls are checked.
# A source without a version pragma gets "pragma corvel ^0.4.24;" in front, so the guide's short blocks
# need none. A block whose first line is "// file: NAME" is saved as NAME in the work folder, where the
# blocks after it can import it; the sources are compiled there, in order.
# A "```text" block whose first line is "$ corvelc ARGUMENTS" shows a run: corvelc runs with those arguments
# (split at blanks) in the folder above the Markdown file's, and prints exactly the rest of the block.
set -uo pipefail
corvelc=$(realpath "$1") driver=$(realpath "$2") work=$3
shift 3
sources=()
for source in "$@"; do sources+=("$(realpath "$source")"); done
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2

failures=0
check() { # origin, file
    local origin=$1 file=$2
    if ! grep -q 'pragma corvel' "$file"; then
        { echo 'pragma corvel ^0.4.24;'; cat "$file"; } > "$file.tmp" && mv "$file.tmp" "$file"
    fi
    local diagnostics
    diagnostics=$("$corvelc" --bin "$file" 2>&1 >/dev/null)
    local status=$?
    if [ $status -ne 0 ] || [ -n "$diagnostics" ]; then
        echo "$origin: corvelc --bin exits with $status:"
        echo "$diagnostics"
        failures=$((failures + 1))
    elif grep -q '^// ----$' "$file" && ! "$driver" "$file"; then
        echo "$origin: the calls at its foot fail (above)"
        failures=$((failures + 1))
    fi
}

checkRun() { # origin, file with the arguments on its first line and the output after it
    local origin=$1 file=$2 arguments
    read -ra arguments < <(head -n 1 "$file")
    if ! diff -u <(tail -n +2 "$file") <(cd "$(dirname "$(dirname "${origin%:*}")")" && "$corvelc" "${arguments[@]}" 2>&1); then
        echo "$origin: corvelc ${arguments[*]} prints otherwise (above)"
        failures=$((failures + 1))
    fi
}

for source in "${sources[@]}"; do
    case "$source" in
    *.md)
        # Prints "LINE KIND NAME" for each block after writing it to NAME.
        while read -r line kind name; do
            if [ "$kind" = run ]; then checkRun "$source:$line" "$name"; else check "$source:$line" "$name"; fi
        done < <(awk '
            /^```corvel$/ { inside = "source"; start = NR + 1; name = "block" NR ".cvl"; text = ""; next }
            /^```text$/ { inside = "text"; start = NR + 1; name = "run" NR ".txt"; text = ""; next }
            inside && /^```$/ {
                if (inside == "source" || kind == "run") { printf "%s", text > name; close(name); print start, kind, name }
                inside = ""; next
            }
            inside == "source" {
                kind = "source"
                if (NR == start && match($0, /^\/\/ file: [^ ]+$/)) name = substr($0, 10)
                text = text $0 "\n"
            }
            inside == "text" {
                if (NR == start) kind = match($0, /^\$ corvelc /) ? "run" : "other"
                text = text (NR == start ? substr($0, 11) : $0) "\n"
            }' "$source")
        ;;
    *)
        cp "$source" . && check "$source" "$(basename "$source")"
        ;;
    esac
done
[ $failures -eq 0 ]
