#!/usr/bin/env bash
# Differential run of the page outputs of two revisions:
#
#   scripts/differential-run.sh REV_A REV_B
#
# Builds the shared library of each revision (a detached worktree under
# $TMPDIR, RelWithDebInfo, only the kbrapi101 target), builds
# tools/differential/page_outputs.c of THIS tree against each library, runs
# it once per library in the same private environment and output path, and
# compares the two output folders file by file (result codes included, in
# results.txt). Prints "identical: N files" and exits 0, or lists every file
# that differs or exists on one side only and exits 1 (2 for a failed build
# or run). The worktrees and builds are removed at the end; the output
# folders are kept when they differ.
#
# The environment of both runs: no variables but these, fixed TZ (UTC) and
# locale (C.UTF-8), a private empty HOME, XDG_CONFIG_HOME (engine settings),
# XDG_RUNTIME_DIR (job store) and TMPDIR, and CUPS_SERVER naming a socket
# that does not exist, so no print server or real printer is reached (the
# default printer is then the built-in virtual printer, which writes to the
# files the program names). Both runs write to the same output path, which
# is then renamed: recordings keep the image and form paths they were given.
#
# Masked in the comparison, and nothing else: the 14 digits of the time
# stamp in "/CreationDate (D:YYYYMMDDHHMMSS" and "/ModDate (D:YYYYMMDDHHMMSS"
# in files that begin with "%PDF" (the engine's PDF writer puts the local
# time of the document's end there, the printer output's PDF writer its
# creation time, both to the second; neither has a setting or variable that
# fixes it). The digits are replaced by zeros in copies of equal length, so
# every other byte, cross-reference offsets included, is still compared.
# Encrypted PDFs are not among the outputs: their file identifier and keys
# are random on every run.
#
# Environment: KB_DIFF_JOBS (build jobs, 8), KB_DIFF_KEEP=1 keeps the output
# folders also when they are identical.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 REV_A REV_B" >&2
    exit 2
fi

repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
jobs=${KB_DIFF_JOBS:-8}
work=$(mktemp -d "${TMPDIR:-/tmp}/differential-run.XXXXXX")
worktrees=()
keep_outputs=0
started=$(date +%s)

cleanup() {
    for wt in "${worktrees[@]}"; do
        git -C "$repo" worktree remove --force "$wt" >/dev/null 2>&1 || true
    done
    git -C "$repo" worktree prune >/dev/null 2>&1 || true
    if [ "$keep_outputs" = 1 ]; then
        find "$work" -mindepth 1 -maxdepth 1 ! -name 'out-*' -exec rm -rf {} +
        echo "outputs kept in $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT

fail() {
    echo "$1" >&2
    [ -n "${2:-}" ] && [ -f "$2" ] && tail -n 30 "$2" >&2
    exit 2
}

# build TAG REV: the library of REV and the program linked against it.
build() {
    local tag=$1 rev=$2 sha src bld lib
    sha=$(git -C "$repo" rev-parse --verify --quiet "$rev^{commit}") || fail "not a revision: $rev"
    src="$work/src-$tag"
    bld="$work/build-$tag"
    git -C "$repo" worktree add --detach "$src" "$sha" >/dev/null 2>&1 || fail "worktree of $rev failed"
    worktrees+=("$src")
    echo "$tag: $rev ($(git -C "$repo" log -1 --format='%h %s' "$sha" | cut -c1-70))"
    cmake -S "$src" -B "$bld" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKB_BUILD_TESTS=OFF -DKB_BUILD_BENCH=OFF \
        -DKB_BUILD_FUZZ=OFF -DKB_BUILD_LAUNCHER=OFF -DKB_SANITIZE=OFF >"$work/configure-$tag.log" 2>&1 ||
        fail "$tag: configure failed" "$work/configure-$tag.log"
    cmake --build "$bld" --target kbrapi101 -j"$jobs" >"$work/build-$tag.log" 2>&1 ||
        fail "$tag: build failed" "$work/build-$tag.log"
    lib=$(find "$bld" -name libkbrapi101.so -print -quit)
    [ -n "$lib" ] || fail "$tag: no libkbrapi101.so in the build"
    cc -std=c11 -O1 -Wall -I"$repo/include" -I"$repo/tools/differential" \
        "$repo/tools/differential/page_outputs.c" -L"$(dirname "$lib")" -lkbrapi101 \
        -Wl,-rpath,"$(dirname "$lib")" -o "$work/page_outputs-$tag" >"$work/cc-$tag.log" 2>&1 ||
        fail "$tag: page_outputs did not compile" "$work/cc-$tag.log"
}

# run TAG: the program of TAG in the private environment, into out-TAG.
run() {
    local tag=$1 box="$work/box"
    rm -rf "$box"
    mkdir -p "$box/home" "$box/config" "$box/runtime" "$box/tmp"
    chmod 700 "$box/runtime"
    env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$box/home" XDG_CONFIG_HOME="$box/config" \
        XDG_RUNTIME_DIR="$box/runtime" TMPDIR="$box/tmp" TZ=UTC LANG=C.UTF-8 LC_ALL=C.UTF-8 \
        CUPS_SERVER="$box/no-print-server.sock" \
        "$work/page_outputs-$tag" "$box/out" "$repo" >"$work/run-$tag.log" 2>&1 ||
        fail "$tag: page_outputs failed" "$work/run-$tag.log"
    mv "$box/out" "$work/out-$tag"
    rm -rf "$box"
}

# The offset of the first byte that differs (or "end of the shorter one").
first_difference() {
    local at
    at=$(cmp "$1" "$2" 2>&1 | tr -d '\000' | sed -n 's/.* differ: byte \([0-9]*\).*/byte \1/p')
    echo "${at:-the end of the shorter one}"
}

is_pdf() { [ "$(head -c 4 "$1" | tr -d '\000')" = "%PDF" ]; }

# The copy of a PDF with the time stamps' digits zeroed (see above).
masked() {
    perl -0777 -pe 's{(/(?:CreationDate|ModDate) \(D:)[0-9]{14}}{$1 . ("0" x 14)}ge' "$1" >"$2"
}

build A "$1"
build B "$2"
built=$(date +%s)
run A
run B
ran=$(date +%s)

a="$work/out-A" b="$work/out-B"
(cd "$a" && find . -type f | sort) >"$work/files-A"
(cd "$b" && find . -type f | sort) >"$work/files-B"
identical=0 masked_count=0 differing=0
while read -r f; do
    echo "only in A: ${f#./}"
    differing=$((differing + 1))
done < <(comm -23 "$work/files-A" "$work/files-B")
while read -r f; do
    echo "only in B: ${f#./}"
    differing=$((differing + 1))
done < <(comm -13 "$work/files-A" "$work/files-B")
while read -r f; do
    if cmp -s "$a/$f" "$b/$f"; then
        identical=$((identical + 1))
        continue
    fi
    if is_pdf "$a/$f" && is_pdf "$b/$f"; then
        masked "$a/$f" "$work/masked-A" && masked "$b/$f" "$work/masked-B"
        if cmp -s "$work/masked-A" "$work/masked-B"; then
            identical=$((identical + 1))
            masked_count=$((masked_count + 1))
            continue
        fi
    fi
    echo "differs: ${f#./} (first at $(first_difference "$a/$f" "$b/$f"); $(stat -c %s "$a/$f") and $(stat -c %s "$b/$f") bytes)"
    differing=$((differing + 1))
done < <(comm -12 "$work/files-A" "$work/files-B")
rm -f "$work/masked-A" "$work/masked-B"

if ! cmp -s "$a/results.txt" "$b/results.txt"; then
    echo "results.txt, first differences (A <, B >):"
    diff "$a/results.txt" "$b/results.txt" | grep '^[<>]' | head -n 20 || true
fi
echo "builds $((built - started)) s, runs $((ran - built)) s"
if [ "$differing" -ne 0 ]; then
    echo "different: $differing files ($identical identical)"
    keep_outputs=1
    exit 1
fi
echo "identical: $identical files ($masked_count of them PDFs equal with their time stamps masked)"
[ "${KB_DIFF_KEEP:-0}" = 1 ] && keep_outputs=1
exit 0
