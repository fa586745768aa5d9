# The window driven from the keyboard, as every end-to-end test of a window
# does it: tests/qt/EndToEnd.sh (Qt on X11), tests/qt/Wayland.sh (Qt on
# Wayland) and tests/windows/EndToEnd.sh (the Windows window under Wine).
# Sourced by them. The caller says how keys reach the window:
#   keys KEY...      presses keys, named as X names them (Tab, Up, space, Return)
#   type_text TEXT   types a text
# and may name a file in program_log, which a failure shows.

fail() {
  echo "FEHLER / FAIL: $*" >&2
  if [ -n "${program_log:-}" ] && [ -s "$program_log" ]; then
    cat "$program_log" >&2
  fi
  exit 1
}

# wait_for_end PID MESSAGE [SECONDS]: waits until the process has ended (20 s
# unless told), and fails with MESSAGE if it has not.
wait_for_end() {
  local pid=$1 message=$2 seconds=${3:-20}
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" || true; return 0; }
    sleep 0.1
  done
  fail "$message"
}

# find_window TITLE [SECONDS]: waits (20 s unless told) for a visible X window
# with exactly this title and prints its id. A search ends with an X error
# when a window it looks at goes away meanwhile, as the window manager's and
# the toolkit's short-lived ones do: it is asked again.
find_window() {
  local id
  for _ in $(seq $((${2:-20} * 10))); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# type_names MEMBER TARGET: with the focus in Edit1, where it is at start,
# types the member file there and the target into Edit2, past Button1. Each
# name as the program takes it (a Windows program: in Windows' own form).
type_names() {
  type_text "$1"
  keys Tab Tab                      # Button1, Edit2
  type_text "$2"
}

# The options keyboard_export picks, as mitgliederexport-cli takes them.
keyboard_export_options=(-s , -H -p)

# keyboard_export MEMBER TARGET: a whole export from the keyboard in a window
# at start: the names, the header line picked with an arrow key, "," typed
# over the selected ";", the paid column ticked with Space, then Enter (OK).
keyboard_export() {
  type_names "$1" "$2"
  keys Tab Up                       # the radio pair: the header line
  keys Tab                          # Edit3, its ";" selected
  type_text ","
  keys Tab space                    # CheckBox1: the paid column
  keys Return                       # OK
}

# check_keyboard_export CLI MEMBER TARGET SCRATCH: TARGET, which the window
# wrote from MEMBER, holds the very bytes CLI writes to SCRATCH with the same
# options, the header line first.
check_keyboard_export() {
  local cli=$1 member=$2 target=$3 scratch=$4
  "$cli" "${keyboard_export_options[@]}" "$member" "$scratch"
  [ -s "$target" ] || fail "keine Zieldatei / no target written"
  cmp "$target" "$scratch" ||
    fail "Fenster und Kommandozeile schreiben verschiedene Bytes / bytes differ"
  head -c 9 "$target" | grep -q '^Nachname,' || fail "keine Kopfzeile / no header line"
}

# The options workbook_export picks, as mitgliederexport-cli takes them.
workbook_export_options=(-H -b -a -p)

# workbook_export MEMBER TARGET: an .MGB export with every column into a
# target typed as .xlsx: the header line, the paid column, then past OK and
# Abbrechen to both rate columns, then Enter (OK, the default button).
workbook_export() {
  type_names "$1" "$2"
  keys Tab Up                       # the radio pair: the header line
  keys Tab Tab space                # past Edit3 to CheckBox1: the paid column
  keys Tab Tab Tab space            # past OK and Abbrechen to CheckBox2: the rate's name
  keys Tab space                    # CheckBox3: the rate's amount
  keys Return                       # OK
}

# check_workbook_export CLI MEMBER TARGET SCRATCH: TARGET, the workbook the
# window wrote from MEMBER, holds the very bytes CLI writes to SCRATCH, a
# target named .xlsx too, with the same options.
check_workbook_export() {
  local cli=$1 member=$2 target=$3 scratch=$4
  "$cli" "${workbook_export_options[@]}" "$member" "$scratch"
  [ -s "$target" ] || fail "keine Arbeitsmappe / no workbook written"
  head -c 4 "$target" | grep -q '^PK' || fail "keine Arbeitsmappe, sondern Text / text, not a workbook"
  cmp "$target" "$scratch" ||
    fail "Fenster und Kommandozeile schreiben verschiedene Arbeitsmappen / workbooks differ"
}
