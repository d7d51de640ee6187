#!/bin/sh
# The engine's folders as a ladder: no source file includes a folder above its
# own or a folder beside it on its rung, and no object file of a folder
# refers to a symbol that such a folder defines. Arguments: the engine's
# source folder, then its object files (each in a folder named after its
# source folder; without them only the includes are checked).
set -e
src="$1"
shift
# Rungs bottom up; folders side by side on one rung are joined by commas.
rungs="platform core pdf draw text barcode,chart forms jobs"
folders=$(echo "$rungs" | tr ',' ' ')
rank() {
    n=0
    for r in $rungs; do
        n=$((n + 1))
        case ",$r," in *",$1,"*) echo $n && return ;; esac
    done
    echo 0
}

found=0
for from in $folders; do
    [ -d "$src/$from" ] || continue
    for to in $(grep -ho '^#include "[a-z]*/' "$src/$from"/* | sed 's/#include "//; s/\///' | sort -u); do
        [ "$to" = "$from" ] && continue
        if [ "$(rank "$to")" -ge "$(rank "$from")" ]; then
            what="a higher folder"
            [ "$(rank "$to")" -eq "$(rank "$from")" ] && what="a folder beside it"
            grep -l "^#include \"$to/" "$src/$from"/* | sed "s|^|includes $what ($to): |"
            found=1
        fi
    done
done

if [ $# -gt 0 ]; then
    # Defined global symbols (strong ones: inline and template code is
    # emitted weak wherever it is used) and undefined references, one line
    # each with the object file's path.
    symbols=$(mktemp)
    trap 'rm -f "$symbols"' EXIT
    {
        nm -A -g --defined-only "$@" | awk '$(NF-1) ~ /^[TDBR]$/ { print "D", $1, $NF }'
        nm -A -u "$@" | awk '{ print "U", $1, $NF }'
    } >"$symbols"
    awk -v rungs="$rungs" '
        function folder(path,   n, parts) {
            n = split(path, parts, "/")
            return parts[n - 1]
        }
        BEGIN {
            n = split(rungs, names, " ")
            for (i = 1; i <= n; i++) {
                m = split(names[i], side, ",")
                for (j = 1; j <= m; j++) level[side[j]] = i
            }
        }
        $1 == "D" { definer[$3] = folder($2) }
        $1 == "U" { use[NR] = $2 " " $3 }
        END {
            bad = 0
            for (k in use) {
                split(use[k], u, " ")
                from = folder(u[1]); to = definer[u[2]]
                if (to != "" && to != from && level[to] >= level[from]) {
                    print "refers to " (level[to] > level[from] ? "a higher folder" : "a folder beside it") \
                        " (" to "): " u[1] " " u[2]
                    bad = 1
                }
            }
            exit bad
        }' "$symbols" || found=1
fi

[ "$found" = 0 ] && echo "the folders form a ladder: $rungs"
exit "$found"
