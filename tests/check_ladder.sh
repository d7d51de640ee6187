#!/bin/sh
# The engine's folders as a ladder: no source file includes a folder above its
# own, and no object file of a folder refers to a symbol that a folder above
# it defines. Arguments: the engine's source folder, then its object files
# (each in a folder named after its source folder).
set -e
src="$1"
shift
order="platform core pdf draw text barcode forms jobs"
rank() {
    n=0
    for f in $order; do
        n=$((n + 1))
        [ "$f" = "$1" ] && echo $n && return
    done
    echo 0
}

found=0
for from in $order; do
    for to in $(grep -ho '^#include "[a-z]*/' "$src/$from"/* | sed 's/#include "//; s/\///' | sort -u); do
        if [ "$(rank "$to")" -gt "$(rank "$from")" ]; then
            grep -l "^#include \"$to/" "$src/$from"/* | sed "s|^|includes a higher folder ($to): |"
            found=1
        fi
    done
done

# Defined global symbols (strong ones: inline and template code is emitted
# weak wherever it is used) and undefined references, one line each with the
# object file's path.
symbols=$(mktemp)
trap 'rm -f "$symbols"' EXIT
{
    nm -A -g --defined-only "$@" | awk '$(NF-1) ~ /^[TDBR]$/ { print "D", $1, $NF }'
    nm -A -u "$@" | awk '{ print "U", $1, $NF }'
} >"$symbols"
awk -v order="$order" '
    function folder(path,   n, parts) {
        n = split(path, parts, "/")
        return parts[n - 1]
    }
    BEGIN { n = split(order, names, " "); for (i = 1; i <= n; i++) level[names[i]] = i }
    $1 == "D" { definer[$3] = folder($2) }
    $1 == "U" { use[NR] = $2 " " $3 }
    END {
        bad = 0
        for (k in use) {
            split(use[k], u, " ")
            from = folder(u[1]); to = definer[u[2]]
            if (to != "" && level[to] > level[from]) {
                print "refers to a higher folder (" to "): " u[1] " " u[2]
                bad = 1
            }
        }
        exit bad
    }' "$symbols" || found=1

[ "$found" = 0 ] && echo "the folders form a ladder: $order"
exit "$found"
