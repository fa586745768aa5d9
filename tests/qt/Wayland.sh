#!/usr/bin/env bash
# The real program on Wayland, under a headless sway, driven with wtype:
#  1. the window opens with the app_id of the desktop entry and draws;
#  2. a keyboard-only export writes the bytes of mitgliederexport-cli with
#     the same options, and the program ends;
#  3. a close request from the compositor ends it without a file.
# sway refuses to run as root, so as root the compositor and the program run
# as the unprivileged user "nobody" (or a system user made for it).
# Usage: Wayland.sh PROGRAM CLI EXAMPLES_FOLDER
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/Scenario.sh"
program=$(realpath "$1")
cli=$(realpath "$2")
examples=$(realpath "$3")

skip() { echo "SKIP: $*"; exit 77; }
for tool in sway swaymsg wtype grim convert setpriv; do
  command -v "$tool" >/dev/null || skip "$tool fehlt / missing"
done

work=$(mktemp -d)
chmod 755 "$work"
sway_pid=
app=
# Ends a process started here, and its child (timeout's command), within 5 s.
end_process() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  pkill -KILL -P "$1" 2>/dev/null || true
  kill -KILL "$1" 2>/dev/null || true
}
cleanup() {
  end_process "$app"
  end_process "$sway_pid"
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Who runs the compositor and the program.
if [ "$(id -u)" -eq 0 ]; then
  user=nobody
  if ! id "$user" >/dev/null 2>&1; then
    user=mgx-test
    id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
  fi
  as_user=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups)
else
  user=$(id -un)
  as_user=()
fi
# Its own home, runtime folder and copy of the program, whatever the
# permissions of the build folder.
mkdir -m 700 "$work/home" "$work/run"
mkdir -m 755 "$work/data"
cp "$program" "$work/mitgliederexport"
cp "$examples/MITGLIED.MGL" "$work/data/MITGLIED.MGL"
printf 'output HEADLESS-1 resolution 1024x768\n' >"$work/sway.conf"
chown -R "$user" "$work/home" "$work/run" "$work/data"
runtime=$work/run
display=none # sway picks the name of its socket

# A command as that user with nothing from the caller's environment: run
# waits for it, in_background starts it and sets bg_pid to the process
# itself (not to a subshell), so it can be ended.
as_user_env() {
  user_env=("${as_user[@]}" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/home"
    XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$display" SWAYSOCK="$runtime/sway.sock"
    LANG=C.UTF-8)
}
run() { as_user_env; "${user_env[@]}" "$@"; }
in_background() {
  local log=$1
  shift
  as_user_env
  "${user_env[@]}" "$@" >"$log" 2>&1 &
  bg_pid=$!
}

# The compositor, without a screen, a GPU or input devices.
in_background "$work/sway.log" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
  WLR_RENDERER=pixman timeout 110 sway -c "$work/sway.conf"
sway_pid=$bg_pid
for _ in $(seq 100); do
  socket=$(find "$runtime" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -1)
  [ -n "$socket" ] && run timeout 5 swaymsg -t get_version >/dev/null 2>&1 && display=$socket && break
  kill -0 "$sway_pid" 2>/dev/null || break
  sleep 0.1
done
if [ "$display" = none ]; then
  tail -20 "$work/sway.log"
  skip "sway startet nicht / the compositor cannot start here (log above)"
fi

# Starts the program and waits until sway shows and focuses its window.
start() {
  in_background "$work/out.log" QT_QPA_PLATFORM=wayland timeout 60 "$work/mitgliederexport"
  app=$bg_pid
  for _ in $(seq 200); do
    run timeout 5 swaymsg -t get_tree 2>/dev/null | grep -q '"app_id": "mitgliederexport"' && return 0
    kill -0 "$app" 2>/dev/null || { cat "$work/out.log"; fail "Programm beendet / program ended"; }
    sleep 0.1
  done
  cat "$work/out.log"
  fail "kein Fenster mit app_id mitgliederexport / no window"
}

# wtype loses the first key of a call unless it pauses before it.
keys() {
  local args=()
  for k in "$@"; do args+=(-k "$k"); done
  run timeout 10 wtype -s 300 "${args[@]}"
}
type_text() { run timeout 20 wtype -s 300 -- "$1"; }

data=$work/data

# 1. The window opens and draws.
start
sleep 0.5
run timeout 10 grim "$data/shot.png"
colours=$(convert "$data/shot.png" -format %k info:)
[ "$colours" -ge 20 ] || fail "das Fenster zeichnet nicht / nothing drawn ($colours colours)"
run timeout 5 swaymsg -t get_tree | grep -q '"name": "Tolmarix-Mitgliederdatei exportieren"' ||
  fail "Fenstertitel / window title"

# 2. A keyboard-only export.
program_log=$work/out.log
keyboard_export "$data/MITGLIED.MGL" "$data/ziel.txt"
wait_for_end "$app" "das Programm läuft nach dem Export weiter / still running after the export"
check_keyboard_export "$cli" "$data/MITGLIED.MGL" "$data/ziel.txt" "$work/cli.txt"

# 3. A close request from the compositor ends the program like Abbrechen.
start
type_names "$data/MITGLIED.MGL" "$data/zu.txt"
run timeout 5 swaymsg '[app_id=mitgliederexport] kill' >/dev/null
wait_for_end "$app" "Schließen beendet das Programm nicht / a close request does not end it"
[ ! -e "$data/zu.txt" ] || fail "Zieldatei trotz Schließen / target written on close"
echo "Wayland-Test bestanden / Wayland test passed"
