#!/bin/sh
# Runs a command on GNOME's compositor, headless, in a D-Bus session and a runtime folder of its own,
# with a keyboard added to its seat by the remote-keyboard helper.
# Usage: run-on-mutter.sh REMOTE_KEYBOARD COMMAND [ARGUMENTS...]
# Exits 77 (skipped) when mutter is not installed; otherwise with the command's status.
set -u
if ! command -v mutter >/dev/null 2>&1; then
    echo "mutter is not installed: nothing to run on"
    exit 77
fi
if [ -z "${TORVANEL_OWN_BUS:-}" ]; then
    TORVANEL_OWN_BUS=1 exec dbus-run-session -- sh "$0" "$@"
fi
keyboard=$1
shift

runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
display=torvanel-test
mutter_pid=
keyboard_pid=
cleanup() {
    [ -n "$keyboard_pid" ] && kill "$keyboard_pid" 2>/dev/null
    [ -n "$mutter_pid" ] && kill "$mutter_pid" 2>/dev/null
    wait
    rm -rf "$runtime"
}
trap cleanup EXIT

mutter --headless --virtual-monitor 1280x1024 --no-x11 --wayland-display "$display" >"$runtime/mutter.log" 2>&1 &
mutter_pid=$!
waited=0
until [ -S "$runtime/$display" ]; do
    if ! kill -0 "$mutter_pid" 2>/dev/null || [ "$waited" -ge 150 ]; then
        echo "mutter did not start:"
        cat "$runtime/mutter.log"
        exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
done

"$keyboard" >"$runtime/keyboard.log" 2>&1 &
keyboard_pid=$!
waited=0
until grep -q ready "$runtime/keyboard.log" 2>/dev/null; do
    if ! kill -0 "$keyboard_pid" 2>/dev/null || [ "$waited" -ge 100 ]; then
        echo "no keyboard for the compositor's seat:"
        cat "$runtime/keyboard.log"
        exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
done

export WAYLAND_DISPLAY="$display" QT_QPA_PLATFORM=wayland
unset DISPLAY
"$@"
status=$?
exit $status
