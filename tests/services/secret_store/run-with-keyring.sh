#!/bin/sh
# Runs a command against a real secret service: a private D-Bus session with its own
# gnome-keyring (secrets component only), in a throw-away home folder, unlocked with a
# random password. Both are gone when the command ends. Works as root with no keyring.
# The keyring never sees a display; GRS_KEYRING_KEEP_DISPLAY=1 hands the command the
# caller's display (for tests that open windows).
#   sh run-with-keyring.sh <command> [args...]
set -eu

if [ -z "${GRS_KEYRING_SESSION:-}" ]; then
    GRS_KEYRING_SESSION=1 exec dbus-run-session -- sh "$0" "$@"
fi

# GLib is not built with ThreadSanitizer: a sanitized build run without suppressions of the
# caller's (scripts/test.sh gives them) reads the project's, which cover it.
case "${TSAN_OPTIONS:-}" in
    *suppressions=*) ;;
    *) export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")/../.." && pwd)/tsan.supp" ;;
esac

home=$(mktemp -d)
export HOME="$home"
export XDG_DATA_HOME="$home/.local/share"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
caller_display="${DISPLAY:-}"
unset DISPLAY WAYLAND_DISPLAY || true

password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
printf '%s' "$password" | gnome-keyring-daemon --unlock --components=secrets --foreground \
    >"$home/keyring.log" 2>&1 &
keyring=$!

tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
        echo "run-with-keyring: the secret service did not start" >&2
        cat "$home/keyring.log" >&2
        kill "$keyring" 2>/dev/null || true
        rm -rf "$home"
        exit 1
    fi
    sleep 0.1
done

set +e
if [ "${GRS_KEYRING_KEEP_DISPLAY:-0}" = 1 ] && [ -n "$caller_display" ]; then
    DISPLAY="$caller_display" "$@"
else
    "$@"
fi
status=$?
kill "$keyring" 2>/dev/null
wait "$keyring" 2>/dev/null
rm -rf "$home"
exit "$status"
