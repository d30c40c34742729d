#!/bin/bash
# The program itself on GNOME's compositor, driven from a keyboard as a person would: sign in, find the
# account, Copy Password, let a terminal take the keyboard, and read the clipboard back with wl-paste.
# Run by run-on-mutter.sh. Usage: program-clipboard.sh REMOTE_KEYBOARD MAKE_VAULT PROGRAM
set -u
keyboard=$1 make_vault=$2 program=$3
work=$(mktemp -d)
program_pid= typist_pid= terminal_pid=
cleanup() {
    exec 3>&- 2>/dev/null
    for pid in $terminal_pid $program_pid $typist_pid; do kill "$pid" 2>/dev/null; done
    wait
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    cat "$work/program.log"
    exit 1
}

mkdir -m 700 "$work/vault"
"$make_vault" "$work/vault" || fail "no vault"
mkfifo "$work/keys"
"$keyboard" --type <"$work/keys" >"$work/typist.log" 2>&1 &
typist_pid=$!
exec 3>"$work/keys"
for _ in $(seq 100); do grep -q ready "$work/typist.log" && break; sleep 0.1; done

# evdev key codes
key() { echo "d $1" >&3; sleep 0.05; echo "u $1" >&3; sleep 0.1; }
ctrl() { echo "d 29" >&3; sleep 0.05; key "$1"; echo "u 29" >&3; sleep 0.1; }
type_word() { for code in "$@"; do key "$code"; done; }
clipboard() { wl-paste --no-newline 2>/dev/null; }

XDG_CONFIG_HOME="$work/config" "$program" --data-dir "$work/vault" >"$work/program.log" 2>&1 &
program_pid=$!
sleep 3
key 42 # the first key of a new keyboard only wakes it
type_word 30 38 23 46 18 # alice
key 15
type_word 31 18 46 19 18 20 # secret
key 28
sleep 3
ctrl 33 # Ctrl+F: the search box
type_word 50 30 23 38 # mail
sleep 1
key 108 # Down: the first row found
sleep 0.5
ctrl 46 # Ctrl+C: Copy Password
sleep 1
[ "$(clipboard)" = "Pw-E2E-42" ] || fail "the password was not copied: '$(clipboard)'"
wl-paste --list-types | grep -qx x-kde-passwordManagerHint || fail "the copy is not marked secret"

foot sleep 60 >/dev/null 2>&1 &
terminal_pid=$!
sleep 22
[ -z "$(clipboard)" ] || fail "still on the clipboard 22 s after the copy, another window in front"
sleep 2
[ -z "$(clipboard)" ] || fail "put back on the clipboard after it was cleared"

kill "$terminal_pid"
wait "$terminal_pid" 2>/dev/null
terminal_pid=
sleep 1
ctrl 46 # the list has the keyboard again
sleep 1
[ "$(clipboard)" = "Pw-E2E-42" ] || fail "the password was not copied again: '$(clipboard)'"
foot sleep 60 >/dev/null 2>&1 &
terminal_pid=$!
sleep 2
kill -TERM "$program_pid"
wait "$program_pid"
status=$?
program_pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
sleep 1
[ -z "$(clipboard)" ] || fail "still on the clipboard after the program ended, another window in front"
echo "PASS"
