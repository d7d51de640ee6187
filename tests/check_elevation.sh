#!/bin/sh
# The set-up scripts' elevation: as root (a fresh machine, no sudo on PATH)
# a command runs directly; a user with sudo runs it through sudo; a user
# without sudo gets a note and the script goes on. `id` and `sudo` are
# stubs, so nothing is installed. Also: both set-up scripts install through
# as_root, and the README shows their commands without sudo.
set -e
top="$1"
work=$(mktemp -d /tmp/kb-elevation-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/plain" "$work/withsudo"
for dir in "$work/plain" "$work/withsudo"; do
    printf '#!/bin/sh\n[ "$1" = -u ] && echo "$FAKE_UID"\n' >"$dir/id"
    printf '#!/bin/sh\necho "ran $* as $FAKE_UID" >>"$LOG"\n' >"$dir/mark"
done
printf '#!/bin/sh\necho "sudo $*" >>"$LOG"\nFAKE_UID=0 exec "$@"\n' >"$work/withsudo/sudo"
chmod +x "$work"/plain/* "$work"/withsudo/*

# One case: the PATH folder, the uid `id -u` gives, the log expected.
check() {
    LOG="$work/log"; : >"$LOG"
    (PATH="$1" FAKE_UID="$2" LOG="$LOG"; export PATH FAKE_UID LOG
     . "$top/scripts/as-root.sh"; as_root mark install) 2>"$work/err" || fail "as_root failed ($3)"
    [ "$(cat "$LOG")" = "$4" ] || fail "$3: got '$(cat "$LOG")', expected '$4'"
}
check "$work/plain" 0 "root without sudo" "ran install as 0"
check "$work/withsudo" 0 "root with sudo" "ran install as 0"
check "$work/withsudo" 1000 "user with sudo" "sudo mark install
ran install as 0"
check "$work/plain" 1000 "user without sudo" ""
grep -q "no sudo" "$work/err" || fail "no note for a user without sudo"

# The real id of a root run, on a PATH without sudo.
if [ "$(id -u)" = 0 ]; then
    mkdir "$work/root"
    ln -s "$(command -v id)" "$work/root/id"
    cp "$work/plain/mark" "$work/root/mark"
    check "$work/root" 0 "real root" "ran install as 0"
fi

for script in run-example.sh run-tests.sh; do
    grep -q '^as_root sh scripts/install-deps.sh$' "$top/scripts/$script" || fail "$script installs without as_root"
done
grep -q '^    sh scripts/run-example.sh$' "$top/README.md" || fail "README: run-example.sh command"
grep -q '^    sh scripts/run-tests.sh$' "$top/README.md" || fail "README: run-tests.sh command"
! grep -q 'sudo sh scripts/run-' "$top/README.md" || fail "README still begins a set-up command with sudo"
echo "elevation: all cases passed"
