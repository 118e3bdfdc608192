#!/usr/bin/env bash
# Checks that the includes keep the layers that the CMakeLists.txt files add in order, lowest first:
# - a folder includes nothing from a layer added after it, nor from test/;
# - inside a folder, a sub-folder includes nothing from a sub-folder after it in the table below;
# - a target's DEPENDS name only targets of earlier layers;
# - every header that a target's sources include from another target is reachable through its dependencies, or
#   that folder's sources are compiled in (the include path is the whole tree, so such an include compiles and
#   fails only at link time, or later).
# Prints each fault and exits 1 if there is one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# Sub-layers inside one target, lowest first; folders on one line form one layer. "." is the folder itself.
# The optimiser weighs constants by their gas and the gas meter tracks the optimiser's known state: one layer.
sublayers='
liborvixasm: . | optimiser gas
libplix: inlineasm | backends/orvix
libcorvel/codegen: abi | .
'

# Prints the folders that a CMakeLists.txt adds with foreach(layer ...), expanding those that add layers of their own.
layers() {
    local dir=$1 sub path
    for sub in $(sed -n 's/^foreach(layer \(.*\))$/\1/p' "$dir/CMakeLists.txt"); do
        path=${dir}/${sub}
        path=${path#./}
        [ -f "$path/CMakeLists.txt" ] || continue
        if grep -q '^foreach(layer ' "$path/CMakeLists.txt"; then
            layers "$path"
        else
            echo "$path"
        fi
    done
}

# Prints "TARGET folder name dependency..." for the target a folder's CMakeLists.txt defines, if any.
target() {
    local dir=$1 text name deps
    [ -f "$dir/CMakeLists.txt" ] || return 0
    text=$(tr '\n' ' ' <"$dir/CMakeLists.txt")
    if [[ $text =~ corvel_library\(([^\)]*)\) ]]; then
        read -r name deps <<<"${BASH_REMATCH[1]}"
    elif [[ $text =~ corvel_unit_test\(([^\)]*)\) ]]; then
        read -r name deps <<<"${BASH_REMATCH[1]}"
        name=unit-$name
    elif [[ $text =~ target_link_libraries\(([^\)]*)\) ]]; then
        read -r name deps <<<"${BASH_REMATCH[1]}"
    else
        return 0
    fi
    [[ $name == *'$'* ]] && name=$dir # one target for each file of the folder
    echo "TARGET $dir $name $deps"
    # Sources of another folder compiled into this folder's targets.
    grep -o '${PROJECT_SOURCE_DIR}/[^ )]*/[^/ )]*\.cpp' <<<"$text" | sed 's#^${PROJECT_SOURCE_DIR}/\(.*\)/[^/]*$#\1#' |
        sort -u | sed "s#^#SOURCES $dir #" || true
}

{
    rank=0
    for dir in $(layers .); do
        echo "LAYER $dir $rank"
        rank=$((rank + 1))
        target "$dir"
    done
    echo "$sublayers" | awk -F': ' 'NF == 2 { n = split($2, ranks, "[|]"); for (r = 1; r <= n; ++r) {
        m = split(ranks[r], subs, " "); for (s = 1; s <= m; ++s) print "SUB", $1, subs[s], r } }'
    for dir in test/* test/unit/*; do
        [ -d "$dir" ] && target "$dir"
    done
    find libcore liborvixasm libsource libplix libcorvel corvelc test examples \( -name '*.h' -o -name '*.cpp' \) -print 2>/dev/null |
        LC_ALL=C sort | xargs grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' | sed 's/^/INCLUDE /'
} | awk '
function folderOf(path,   best, f) {
    best = ""
    for (f in isFolder)
        if ((path == f || index(path, f "/") == 1) && length(f) > length(best))
            best = f
    return best
}
function subOf(folder, dir,   rest, best, s, key) {
    rest = (dir == folder) ? "." : substr(dir, length(folder) + 2)
    best = ""
    for (key in subRank) {
        split(key, s, SUBSEP)
        if (s[1] == folder && (s[2] == "." || rest == s[2] || index(rest, s[2] "/") == 1))
            if (best == "" || length(s[2]) > length(best))
                best = s[2]
    }
    return best
}
function dirname(path) { sub(/\/[^\/]*$/, "", path); return path }
function normalise(path,   parts, n, i, out, k) {
    n = split(path, parts, "/")
    k = 0
    for (i = 1; i <= n; ++i) {
        if (parts[i] == "." || parts[i] == "") continue
        if (parts[i] == ".." && k > 0) { --k; continue }
        out[++k] = parts[i]
    }
    path = ""
    for (i = 1; i <= k; ++i) path = path (i > 1 ? "/" : "") out[i]
    return path
}
function fault(text) { print text; ++faults }
$1 == "LAYER" { layerRank[$2] = $3; isFolder[$2] = 1; next }
$1 == "SUB" { subRank[$2, $3] = $4; next }
$1 == "TARGET" {
    isFolder[$2] = 1; targetOf[$2] = $3; folderOfTarget[$3] = $2
    for (i = 4; i <= NF; ++i)
        if ($i != "DEPENDS" && $i != "PRIVATE" && $i != "PUBLIC" && $i !~ /::|\$/)
            direct[$3, $i] = depends[$3, $i] = 1
    next
}
$1 == "SOURCES" { compiledIn[$2, $3] = 1; next }
$1 == "INCLUDE" {
    line = substr($0, 9)
    file = line; sub(/:.*/, "", file)
    where = line; sub(/^[^:]*:/, "", where); sub(/:.*/, "", where)
    text = line; sub(/^[^:]*:[0-9]+:/, "", text)
    if (match(text, /<[^>]*>/)) {
        inc = substr(text, RSTART + 1, RLENGTH - 2)
        if (inc !~ /^(libcore|liborvixasm|libsource|libplix|libcorvel|corvelc|test)\//) next
    } else if (match(text, /"[^"]*"/)) {
        inc = normalise(dirname(file) "/" substr(text, RSTART + 1, RLENGTH - 2))
        if (system("test -f \"" inc "\"") != 0) next
    } else next
    includes[++count] = file SUBSEP where SUBSEP inc
    next
}
END {
    # Closure of the dependencies, to a fixed point.
    do {
        grown = 0
        for (key in depends) {
            split(key, d, SUBSEP)
            for (other in depends) {
                split(other, e, SUBSEP)
                if (e[1] == d[2] && !((d[1], e[2]) in depends)) { depends[d[1], e[2]] = 1; grown = 1 }
            }
        }
    } while (grown)
    for (t in folderOfTarget) {
        folder = folderOfTarget[t]
        if (!(folder in layerRank)) continue
        for (key in direct) {
            split(key, d, SUBSEP)
            if (d[1] != t || !(d[2] in folderOfTarget)) continue
            other = folderOfTarget[d[2]]
            if (!(other in layerRank) || layerRank[other] >= layerRank[folder])
                fault(folder "/CMakeLists.txt: " t " depends on " d[2] ", which is not a layer below it")
        }
    }
    for (i = 1; i <= count; ++i) {
        split(includes[i], x, SUBSEP)
        file = x[1]; at = file ":" x[2] ": includes " x[3]
        from = folderOf(file); to = folderOf(x[3])
        if (from == "" || to == "") continue
        if (from in layerRank) {
            if (!(to in layerRank))
                fault(at ", which is outside the layers")
            else if (layerRank[to] > layerRank[from])
                fault(at ", which is in a higher layer")
        }
        if (from == to) {
            a = subOf(from, dirname(file)); b = subOf(to, dirname(x[3]))
            if (a != "" && b != "" && subRank[from, b] > subRank[from, a])
                fault(at ", which is in a sub-folder layered above " (a == "." ? from : from "/" a))
            continue
        }
        if (!(from in targetOf) || !(to in targetOf)) continue
        if (from ~ /^test\/unit\// && to ~ /^test\/unit\//) continue  # shared fixtures are headers
        if (!((targetOf[from], targetOf[to]) in depends) && !((from, to) in compiledIn))
            fault(at ", but " targetOf[from] " does not depend on " targetOf[to])
    }
    if (faults) { print faults " layer fault(s)"; exit 1 }
    print "Layers are clean"
}'
