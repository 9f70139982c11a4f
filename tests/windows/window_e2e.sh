#!/usr/bin/env bash
# Drives zumt-a.exe under wine in a virtual display as a user would, twice:
# once with keys only ("Выбор файлов", a workbook typed into the file dialog,
# its mark set with the space bar in the list, "Проверка по ЗУРВЕ", then
# "Завершить работу" answered with Enter, Yes), once with the mouse (the same
# buttons clicked, the entry's check box clicked in the list). The pointer
# and the keys are real X input (XTEST), as a user's would be. The Errors.txt
# that each run writes beside the program must be the report that the Linux
# zumt-verify writes for the same workbook (the path shown the Windows way,
# the clock's lines left out, as tests/windows/compare_reports.py compares
# them).
#
#   tests/windows/window_e2e.sh WINDOWS_BUILD LINUX_BUILD [WORKBOOK]
#
# WINDOWS_BUILD holds zumt-a.exe (build-win64, or build-win32 with
# WINE=/usr/lib/wine/wine), LINUX_BUILD holds zumt-verify; WORKBOOK defaults
# to tests/fixtures/form_failed.xls. Needs Xvfb, openbox and xdotool. The
# wine prefix is $WINEPREFIX, else WINDOWS_BUILD/wineprefix. A screenshot of
# each step is kept in WINDOWS_BUILD/e2e-shots, or in the work folder when
# something fails.
# Exit code 0 when the reports agree, 1 when they differ or a step fails.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
windows_build=$(cd "${1:?WINDOWS_BUILD}" && pwd)
linux_build=$(cd "${2:?LINUX_BUILD}" && pwd)
workbook=$(realpath "${3:-$root/tests/fixtures/form_failed.xls}")
wine=${WINE:-/usr/lib/wine/wine64}
export WINEPREFIX=${WINEPREFIX:-$windows_build/wineprefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Russian texts in wine's own parts of the boxes and the dialog.
export LC_ALL=ru_RU.UTF-8

work=$(mktemp -d "${TMPDIR:-/tmp}/zumt-window-e2e.XXXXXX")
pids=()
ok=0
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if ((ok)); then
    # The steps' screenshots stay beside the build, to be looked at.
    rm -rf "$windows_build/e2e-shots" && mkdir -p "$windows_build/e2e-shots"
    cp "$work"/*.png "$windows_build/e2e-shots/" 2>/dev/null || true
    rm -rf "$work"
  else
    echo "window_e2e: the run's files and screenshots are in $work" >&2
  fi
}
trap cleanup EXIT

step=0
shot() { step=$((step + 1)); import -window root "$work/step$step-$1.png" 2>/dev/null || true; }
fail() { shot failed; echo "window_e2e: $*" >&2; exit 1; }
# Waits (up to $2 seconds) for a visible window whose name matches $1; prints its id.
window() {
  local id
  for ((i = 0; i < $2 * 5; i++)); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1 || true)
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
keys() { xdotool key --delay 150 "$@"; sleep 0.5; }

# A display of its own: the first free number from 70 on.
display=70
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
export DISPLAY=:$display
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for ((i = 0; i < 50; i++)); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)

# The buttons' centres and the first entry's check box, in pixels of the
# window's client area at 96 dots per inch, as the window lays them out.
declare -A at=([choice]="80 64" [verify]="80 104" [quit]="80 144" [firstbox]="168 17")
click() { xdotool mousemove --window "$main" ${at[$1]} click 1; sleep 0.7; }

# The Linux report of the workbook, which each run's report must match.
"$linux_build/zumt-verify" --report "$work/linux.txt" --jobs 1 "$workbook" >/dev/null 2>&1 || true
shown="Z:${workbook//\//\\}"

# One run of the program by `mode` (keys or mouse), in a folder of its own
# beside which its report goes.
drive() {
  local mode=$1 folder="$work/$1"
  mkdir -p "$folder"
  cp "$windows_build/zumt-a.exe" "$folder/"
  (cd "$folder" && exec "$wine" zumt-a.exe >"$folder/wine.log" 2>&1) &
  app=$!
  pids+=("$app")
  main=$(window 'Тавелин' 120) || fail "$mode: the main window did not show"
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  sleep 1
  shot "$mode-started"

  if [[ $mode == keys ]]; then
    # The focus starts on "Заполнить форму"; Tab reaches "Выбор файлов".
    keys Tab Return
  else
    click choice
  fi
  dialog=$(window '^(Открыть|Open)$' 30) || fail "$mode: the file dialog did not open"
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  xdotool type --delay 20 "$shown"
  shot "$mode-typed"
  keys Return
  for ((i = 0; i < 50; i++)); do xdotool search --onlyvisible --name '^(Открыть|Open)$' >/dev/null 2>&1 || break; sleep 0.2; done
  if [[ $mode == keys ]]; then
    # Back on "Выбор файлов": "Проверка по ЗУРВЕ", "Завершить работу", then
    # the list, where the space bar marks the current (only) entry.
    keys Tab Tab Tab space
    shot "$mode-marked"
    keys shift+Tab shift+Tab Return
  else
    click firstbox
    shot "$mode-marked"
    click verify
  fi

  report="$folder/Errors.txt"
  for ((i = 0; i < 300; i++)); do
    [[ -s $report ]] && grep -q "Проверка завершена" <(iconv -f cp1251 -t utf-8 "$report" 2>/dev/null) && break
    sleep 0.2
  done
  [[ -s $report ]] || fail "$mode: no Errors.txt beside the program"
  shot "$mode-verified"

  # Closing: the shell's viewer of the report may have taken the focus.
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  sleep 0.5
  if [[ $mode == keys ]]; then
    keys Tab Return
  else
    click quit
  fi
  window '^Сообщение$' 20 >/dev/null || fail "$mode: closing did not ask"
  keys Return
  for ((i = 0; i < 100; i++)); do kill -0 "$app" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$app" 2>/dev/null && fail "$mode: the program did not end after Yes"

  python3 - "$here" "$workbook" "$shown" "$work/linux.txt" "$report" "$mode" <<'PY' || fail "$mode: the reports differ"
import difflib, sys
sys.path.insert(0, sys.argv[1])
from compare_reports import normalised
workbook, shown, linux_path, windows_path, mode = sys.argv[2:7]
def read(path):
    with open(path, "rb") as f:
        return f.read()
expected = normalised(0, read(linux_path), None, workbook, workbook)[1:-1]
got = normalised(0, read(windows_path), None, workbook, shown)[1:-1]
if expected != got:
    print("\n".join(difflib.unified_diff(expected, got, "linux", "window", lineterm="")))
    sys.exit(1)
print(f"window_e2e ({mode}): the window's Errors.txt for {workbook} is the Linux report ({len(got)} lines)")
PY
}

drive keys
drive mouse
ok=1
