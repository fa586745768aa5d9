#!/usr/bin/env bash
# The real program under Xvfb, driven from the keyboard with xdotool:
#  1. type a member file and a target, pick the header line with an arrow key,
#     type a separator, tick a box, press Enter: the file has the bytes of
#     mitgliederexport-cli with the same options, and the program has ended;
#  2. a missing member file: the message box comes, the program keeps running
#     after it is closed, and Esc ends it without a file;
#  3. a member file named on the command line, as the file manager and the
#     menu entry pass it: Enter writes it beside the file with ".TXT" added;
#  4. the example MITGLIED.MGB with ";": two members hold it in a field, so a
#     warning names the count and a separator no field holds; the window
#     stays open and the target holds the export;
#  5. a member file whose name is not UTF-8 (Latin-1 "Müller"), as the file
#     manager passes it: the window exports it, as the command line does;
#  6. a target typed as M.xlsx with every column: the command line's workbook;
#  7. the example MITGLIED.MGB with the target typed as Mitglieder.xlsx, no
#     folder, in a window started elsewhere: the workbook lands beside the
#     member file, none in the window's working folder.
# Usage: EndToEnd.sh PROGRAM CLI EXAMPLES_FOLDER
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/Scenario.sh"
program=$(realpath "$1")
cli=$(realpath "$2")
examples=$(realpath "$3")

for tool in xvfb-run xdotool xwininfo xclip; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool fehlt / missing"; exit 77; }
done
if [ -z "${MGX_IN_XVFB:-}" ]; then
  exec env MGX_IN_XVFB=1 xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$0" "$@"
fi

title="Tolmarix-Mitgliederdatei exportieren"
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A window manager, as on a desktop; the test also runs without one. IceWM
# obeys the window's Motif hints, so it shows whether they are obeyed too.
wm=
if command -v icewm >/dev/null; then
  wm=icewm
  printf 'ShowTaskBar=0\n' >"$work/preferences"
  ICEWM_PRIVCFG=$work icewm >/dev/null 2>&1 &
elif command -v openbox >/dev/null; then
  wm=openbox
  openbox --sm-disable >/dev/null 2>&1 &
fi
if [ -n "$wm" ]; then
  pids+=($!)
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
fi

# Starts the program (with any arguments given) and waits for its window;
# sets app and window.
start() {
  QT_QPA_PLATFORM=xcb "$program" "$@" >"$work/out.log" 2>&1 &
  app=$!
  pids+=("$app")
  window=$(find_window "$title") || fail "kein Fenster / no window"
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
}

keys() { xdotool key --delay 30 "$@"; }
type_text() { xdotool type --delay 15 -- "$1"; }

cp "$examples/MITGLIED.MGL" "$work/MITGLIED.MGL"

# 1. A keyboard-only export.
start
info=$(xwininfo -id "$window")
grep -q "Width: 377" <<<"$info" || fail "client width: $info"
grep -q "Height: 249" <<<"$info" || fail "client height: $info"
# The frame: a title bar that allows moving only (functions MOVE) with border
# and title but no menu, minimise or maximise box (decorations BORDER|TITLE).
hints=$(xprop -id "$window" _MOTIF_WM_HINTS)
grep -qx '_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x4, 0xa, 0x0, 0x0' <<<"$hints" ||
  fail "Rahmen-Hinweise / frame hints: $hints"
if [ "$wm" = icewm ]; then
  actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
  grep -q '_NET_WM_ACTION_MOVE' <<<"$actions" || fail "nicht verschiebbar / not movable: $actions"
  ! grep -qE '_NET_WM_ACTION_(CLOSE|MINIMIZE|MAXIMIZE)' <<<"$actions" ||
    fail "Fensterknöpfe erlaubt / window buttons allowed: $actions"
fi
keyboard_export "$work/MITGLIED.MGL" "$work/ziel.txt"
wait_for_end "$app" "das Programm läuft nach dem Export weiter / still running after the export"
check_keyboard_export "$cli" "$work/MITGLIED.MGL" "$work/ziel.txt" "$work/cli.txt"

# 2. A missing member file.
start
type_names "$work/FEHLT.MGL" "$work/fehlt.txt"
keys Return
box=$(find_window 'Fehler!') || fail "keine Meldung / no message box"
kill -0 "$app" 2>/dev/null || fail "Programm beendet / program ended"
xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
keys Escape                       # closes the message box
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^Fehler!$' >/dev/null 2>&1 || break
  sleep 0.1
done
kill -0 "$app" 2>/dev/null || fail "Programm nach der Meldung beendet / ended after the message"
xdotool search --onlyvisible --name "^${title}\$" >/dev/null || fail "Fenster weg / window gone"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
keys Escape                       # Abbrechen
wait_for_end "$app" "Esc beendet das Programm nicht / Esc does not end the program"
[ ! -e "$work/fehlt.txt" ] || fail "Zieldatei trotz Fehler / target written despite the failure"

# 3. A member file given to the program, by a name relative to the folder.
mkdir "$work/ordner"
cp "$examples/MITGLIED.MGL" "$work/ordner/M.MGL"
cd "$work/ordner"
start M.MGL
cd - >/dev/null
keys Return                       # OK, with the proposed target
wait_for_end "$app" "das Programm läuft nach dem Export weiter / still running after the export"
[ -s "$work/ordner/M.MGL.TXT" ] || fail "keine Zieldatei neben der Mitgliederdatei / no M.MGL.TXT: $(ls "$work/ordner")"
"$cli" "$work/ordner/M.MGL" "$work/cli3.txt"
cmp "$work/ordner/M.MGL.TXT" "$work/cli3.txt" || fail "Datei aus dem Aufruf: Bytes verschieden / bytes differ"

# 4. Rows a spreadsheet would split: the warning, and the window stays.
cp "$examples/MITGLIED.MGB" "$examples/MITGLIED.BTR" "$work/"
start
type_names "$work/MITGLIED.MGB" "$work/geteilt.txt"
keys Return                       # OK, with the ";" the window starts with
box=$(find_window 'Warnung!') || fail "keine Warnung / no warning"
xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
# The box's text, clicked into, selected and copied.
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + 30)) click 1
keys ctrl+a ctrl+c
warning=
for _ in $(seq 50); do
  warning=$(timeout 5 xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null) && break
  sleep 0.1
done
[ -n "$warning" ] || fail "kein Text der Warnung / no warning text"
grep -q 'Bei 2 Mitgliedern enthalten Felder das Trennzeichen ";"' <<<"$warning" ||
  fail "Warnung ohne die Zahl 2 / warning without the count: $warning"
grep -q 'In keinem Feld kommt "|" vor' <<<"$warning" ||
  fail "Warnung ohne freies Trennzeichen / no suggested separator: $warning"
keys Return                       # closes the warning
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^Warnung!$' >/dev/null 2>&1 || break
  sleep 0.1
done
sleep 0.5
kill -0 "$app" 2>/dev/null || fail "Programm nach der Warnung beendet / ended after the warning"
xdotool search --onlyvisible --name "^${title}\$" >/dev/null || fail "Fenster weg / window gone"
"$cli" "$work/MITGLIED.MGB" "$work/cli4.txt" 2>/dev/null
cmp "$work/geteilt.txt" "$work/cli4.txt" || fail "Ziel nach der Warnung: Bytes verschieden / bytes differ"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
keys Escape                       # Abbrechen
wait_for_end "$app" "Esc beendet das Programm nicht / Esc does not end the program"

# 5. A name that is not UTF-8, given as the file manager gives it.
latin1=$(printf '%s/M\374ller.MGL' "$work")
cp "$examples/MITGLIED.MGL" "$latin1"
start "$latin1"
keys Return                       # OK, with the proposed target
wait_for_end "$app" "Name ohne UTF-8 nicht exportiert / a non-UTF-8 name was not exported"
[ -s "$latin1.TXT" ] || fail "keine Zieldatei für den Latin-1-Namen / no target: $(ls "$work")"
"$cli" "$latin1" "$work/cli5.txt"
cmp "$latin1.TXT" "$work/cli5.txt" || fail "Latin-1-Name: Bytes verschieden / bytes differ"

# 6. A target typed as .xlsx: the workbook the command line writes.
start
workbook_export "$work/MITGLIED.MGB" "$work/M.xlsx"
wait_for_end "$app" "das Programm läuft nach dem Export weiter / still running after the export"
check_workbook_export "$cli" "$work/MITGLIED.MGB" "$work/M.xlsx" "$work/cli.xlsx"

# 7. A target typed without a folder, as from the menu, whose working folder
# is another one.
mkdir "$work/Verein" "$work/anderswo"
cp "$examples/MITGLIED.MGB" "$examples/MITGLIED.BTR" "$work/Verein/"
cd "$work/anderswo"
start
cd - >/dev/null
workbook_export "$work/Verein/MITGLIED.MGB" Mitglieder.xlsx
wait_for_end "$app" "das Programm läuft nach dem Export weiter / still running after the export"
[ -z "$(ls -A "$work/anderswo")" ] ||
  fail "Arbeitsmappe im Arbeitsordner / workbook in the working folder: $(ls "$work/anderswo")"
check_workbook_export "$cli" "$work/Verein/MITGLIED.MGB" "$work/Verein/Mitglieder.xlsx" "$work/cli7.xlsx"
echo "Ende-zu-Ende-Test bestanden / end-to-end test passed"
