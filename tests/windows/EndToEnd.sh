#!/usr/bin/env bash
# The Windows window under Wine, driven from the keyboard with xdotool like
# the Linux one (tests/qt/EndToEnd.sh):
#  1. type a member file and a target, pick the header line with an arrow key,
#     type a separator, tick a box with Space, press Enter: the file has the
#     bytes of the Linux mitgliederexport-cli with the same options, and the
#     program has ended;
#  2. a missing member file: the message box comes, Enter closes it, the
#     window is still there, and Esc ends the program without a file;
#  3. the browse button from the keyboard: the system's file dialog takes a
#     typed name, Edit1 and Edit2 get it, Enter in Edit2 exports;
#  4. a target typed as M.xlsx with every column: the Linux command line's
#     workbook, byte for byte;
#  5. the example MITGLIED.MGB with the target typed as Mitglieder.xlsx, no
#     folder, in a window started elsewhere: the workbook lands beside the
#     member file, none in the window's working folder.
# Runs inside tests/windows/wine-window, which gives the display and the
# prefix. Usage: EndToEnd.sh PROGRAM.exe LINUX_CLI EXAMPLES_FOLDER
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/Scenario.sh"
program=$(realpath "$1")
cli=$(realpath "$2")
examples=$(realpath "$3")
: "${MGX_WINE_RUN:?runs inside wine-window}" "${WINEPREFIX:?runs inside wine-window}"
command -v xdotool >/dev/null || { echo "SKIP: xdotool fehlt / missing"; exit 77; }

title="Tolmarix-Mitgliederdatei exportieren"
work=$(mktemp -d)
# The same folder as Wine names it: drive Z: is the root of the file system.
winwork="Z:${work//\//\\}"
app=
cleanup() {
  [ -z "$app" ] || kill "$app" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits (up to 30 s, Wine is slower) until the program has ended; fails
# otherwise.
wait_for_program() {
  wait_for_end "$app" "$1" 30
  app=
}

start() {
  "$MGX_WINE_RUN" "$WINEPREFIX" "$program" >"$work/out.log" 2>&1 &
  app=$!
  window=$(find_window "$title" 60) || fail "kein Fenster / no window"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  sleep 0.3
}

keys() { xdotool key --delay 40 "$@"; }
type_text() { xdotool type --delay 20 -- "$1"; }

cp "$examples/MITGLIED.MGL" "$work/MITGLIED.MGL"

# 1. A keyboard-only export.
start
keyboard_export "$winwork\\MITGLIED.MGL" "$winwork\\ziel.txt"
wait_for_program "das Programm läuft nach dem Export weiter / still running after the export"
check_keyboard_export "$cli" "$work/MITGLIED.MGL" "$work/ziel.txt" "$work/cli.txt"

# 2. A missing member file.
start
type_names "$winwork\\FEHLT.MGL" "$winwork\\fehlt.txt"
keys Return
box=$(find_window 'Fehler!' 60) || fail "keine Meldung / no message box"
kill -0 "$app" 2>/dev/null || fail "Programm beendet / program ended"
keys Return                        # OK of the message box
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^Fehler!$' >/dev/null 2>&1 || break
  sleep 0.1
done
! xdotool search --onlyvisible --name '^Fehler!$' >/dev/null 2>&1 || fail "Meldung bleibt / box stays"
kill -0 "$app" 2>/dev/null || fail "Programm nach der Meldung beendet / ended after the message"
xdotool search --onlyvisible --name "^${title}\$" >/dev/null || fail "Fenster weg / window gone"
keys Escape                        # Abbrechen
wait_for_program "Esc beendet das Programm nicht / Esc does not end the program"
[ ! -e "$work/fehlt.txt" ] || fail "Zieldatei trotz Fehler / target written despite the failure"

# 3. The system's file dialog.
start
before=$(xdotool search --onlyvisible --name . 2>/dev/null | sort)
keys Tab Return                    # Button1
dialog=
for _ in $(seq 300); do
  dialog=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name . 2>/dev/null | sort) | head -1)
  [ -n "$dialog" ] && break
  sleep 0.1
done
[ -n "$dialog" ] || fail "kein Dateidialog / no file dialog"
sleep 0.5
type_text "$winwork\\MITGLIED.MGL"  # the dialog's name field has the focus
keys Return
for _ in $(seq 100); do
  xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$dialog" || break
  sleep 0.1
done
keys Tab Return                    # Edit2, holding the proposed name; OK
wait_for_program "das Programm läuft nach dem Export weiter / still running after the export"
"$cli" "$work/MITGLIED.MGL" "$work/cli-standard.txt"
cmp "$work/MITGLIED.MGL.TXT" "$work/cli-standard.txt" ||
  fail "Export nach dem Dateidialog weicht ab / bytes differ after the file dialog"

# 4. A target typed as M.xlsx: the Linux command line's workbook.
cp "$examples/MITGLIED.MGB" "$examples/MITGLIED.BTR" "$work/"
start
workbook_export "$winwork\\MITGLIED.MGB" "$winwork\\M.xlsx"
wait_for_program "das Programm läuft nach dem Export weiter / still running after the export"
check_workbook_export "$cli" "$work/MITGLIED.MGB" "$work/M.xlsx" "$work/cli.xlsx"

# 5. A target typed without a folder, in a window whose working folder is
# another one, as when Explorer starts it from a shortcut.
mkdir "$work/Verein" "$work/anderswo"
cp "$examples/MITGLIED.MGB" "$examples/MITGLIED.BTR" "$work/Verein/"
cd "$work/anderswo"
start
cd - >/dev/null
workbook_export "$winwork\\Verein\\MITGLIED.MGB" Mitglieder.xlsx
wait_for_program "das Programm läuft nach dem Export weiter / still running after the export"
[ -z "$(ls -A "$work/anderswo")" ] ||
  fail "Arbeitsmappe im Arbeitsordner / workbook in the working folder: $(ls "$work/anderswo")"
check_workbook_export "$cli" "$work/Verein/MITGLIED.MGB" "$work/Verein/Mitglieder.xlsx" "$work/cli5.xlsx"

echo "Ende-zu-Ende-Test (Windows) bestanden / end-to-end test (Windows) passed"
