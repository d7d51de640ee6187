# Sourced by the set-up scripts: as_root runs a command as root, directly
# when the script already runs as root (a fresh machine has no sudo), else
# through sudo. Without root and without sudo the command is left out with a
# note, and the script goes on (the packages may be there already).
as_root() {
    if [ "$(id -u)" = 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "$0: not root and no sudo: skipped: $*" >&2
    fi
}
