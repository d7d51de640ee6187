#!/bin/sh
# The ladder check on small trees of its own: a tree whose folders include
# only those below passes; a chart file that includes forms/, a barcode file
# that includes chart/ and a chart file that includes barcode/ each fail it.
# Argument: the ladder check.
check="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A tree of one file a folder, each including the folder below it.
tree() {
    rm -rf "$work/engine"
    below=""
    for f in platform core pdf draw text barcode chart forms jobs; do
        mkdir -p "$work/engine/$f"
        {
            [ -n "$below" ] && echo "#include \"$below/a.h\""
            echo "int $f;"
        } >"$work/engine/$f/a.cpp"
        case "$f" in barcode) ;; *) below="$f" ;; esac
    done
}

expect() { # expect pass|fail what
    if sh "$check" "$work/engine" >"$work/out" 2>&1; then got=pass; else got=fail; fi
    if [ "$got" != "$1" ]; then
        echo "$2: the check should $1, it gave:"
        cat "$work/out"
        failures=$((failures + 1))
    fi
}

tree
expect pass "a tree that steps only down"
tree
echo '#include "forms/a.h"' >>"$work/engine/chart/a.cpp"
expect fail "a chart file including forms/"
tree
echo '#include "chart/a.h"' >>"$work/engine/barcode/a.cpp"
expect fail "a barcode file including chart/"
tree
echo '#include "barcode/a.h"' >>"$work/engine/chart/a.cpp"
expect fail "a chart file including barcode/"
exit "$failures"
