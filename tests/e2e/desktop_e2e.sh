#!/usr/bin/env bash
# The desktop programs as a person uses them: each edition runs in a private
# X server (Xvfb) under a real window manager (openbox) and is driven with
# the keyboard through xdotool. The path of a workbook (in a folder whose
# name holds ";") is typed into the file dialog and confirmed with Enter
# while the dialog's completion list is open; then, without Escape, Tab to
# the list, Space to mark, Tab back to "Проверка по ЗУРВЕ" and Enter. Checked:
# the frame is centred on the desktop, the report beside the program is
# right (Windows-1251, CR LF, the hour without a leading zero), and the
# desktop's opener (a stand-in xdg-open that records its argument) got the
# report's UTF-8 rendering. Screenshots of the failing step are left in
# BUILD_DIR/e2e-shots.
#
# Usage: tests/e2e/desktop_e2e.sh BUILD_DIR
set -euo pipefail

build="$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
fixtures="$source_dir/tests/fixtures"
shots="$build/e2e-shots"
width=1280 height=800

for tool in Xvfb openbox xdotool xprop xwininfo import iconv faketime; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb_pid="" wm_pid="" app_pid=""
cleanup() {
  for pid in "$app_pid" "$wm_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  [ -n "${ZUMT_E2E_KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

step="start"
fail() {
  mkdir -p "$shots"
  local shot="$shots/${edition:-none}-${step// /_}.png"
  import -window root "$shot" 2>/dev/null || true
  echo "e2e FAILED (edition ${edition:-?}, step: $step): $*" >&2
  [ -s "$work/app-${edition:-}.log" ] && sed 's/^/e2e: program: /' "$work/app-$edition.log" >&2
  echo "e2e: screenshot $shot" >&2
  exit 1
}

# Waits up to $1 tenths of a second for the command that follows to succeed.
wait_for() {
  local tenths="$1"
  shift
  for ((i = 0; i < tenths; ++i)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# A free display of our own: Xvfb picks it and writes its number.
Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for 100 test -s "$work/display" || { cat "$work/xvfb.log" >&2; echo "e2e: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
wait_for 100 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"

# The opener that a desktop would run, recording what it is given.
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<'EOF'
#!/bin/sh
printf '%s\n' "$1" >"$ZUMT_E2E_OPENED.part" && mv "$ZUMT_E2E_OPENED.part" "$ZUMT_E2E_OPENED"
EOF
chmod +x "$work/bin/xdg-open"

locale=C.UTF-8
locale -a 2>/dev/null | grep -qi '^ru_RU.utf8$' && locale=ru_RU.UTF-8

run_edition() {
  edition="$1" fixture="$2" title_line="$3"
  local app="$work/app-$edition" runtime="$work/run-$edition" opened="$work/opened-$edition"
  local docs="$work/docs-$edition/semi;dir"
  mkdir -p "$app" "$docs" "$work/home"
  mkdir -m 700 "$runtime"
  cp "$build/zumt-$edition" "$app/"
  cp "$fixtures/$fixture" "$docs/form.xls"
  local document="$docs/form.xls"

  step="launch"
  # The clock starts at 09:05:00 on 5 March 2026 and runs on.
  env PATH="$work/bin:$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$runtime" ZUMT_E2E_OPENED="$opened" \
    LC_ALL="$locale" QT_QPA_PLATFORM=xcb FAKETIME_DONT_FAKE_MONOTONIC=1 \
    faketime -f '@2026-03-05 09:05:00' "$app/zumt-$edition" >"$work/app-$edition.log" 2>&1 &
  app_pid=$!
  local window
  window="$(timeout 20 xdotool search --sync --onlyvisible --pid "$app_pid" --name . | head -n1)" ||
    fail "the main window did not appear"

  step="frame centred"
  local x y w h left right top bottom
  centred() {
    local info extents
    info="$(xwininfo -id "$window")"
    x="$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")"
    y="$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")"
    w="$(awk '/Width:/ {print $2}' <<<"$info")"
    h="$(awk '/Height:/ {print $2}' <<<"$info")"
    extents="$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')"
    IFS=, read -r left right top bottom <<<"$extents"
    [ -n "$bottom" ] || return 1
    local fw=$((w + left + right)) fh=$((h + top + bottom))
    local ex=$(((width - fw) / 2)) ey=$(((height - fh) / 2))
    ((ex < 0)) && ex=0
    ((ey < 0)) && ey=0
    [ $((x - left)) -eq "$ex" ] && [ $((y - top)) -eq "$ey" ]
  }
  wait_for 50 centred ||
    fail "frame $((w + left + right))x$((h + top + bottom)) at $((x - left)),$((y - top)), not centred on ${width}x${height}"

  step="choose by typing"
  xdotool key Tab Return  # focus starts on "Заполнить форму"; Tab to "Выбор файлов", Enter presses it
  wait_for 100 sh -c "[ \"\$(xdotool getactivewindow)\" != $window ]" || fail "the file dialog did not open"
  xdotool type --delay 30 "$document"
  sleep 1  # the completion list opens over the name box
  xdotool key Return
  wait_for 100 sh -c "[ \"\$(xdotool getactivewindow)\" = $window ]" || fail "the file dialog did not close"

  step="mark and verify"
  xdotool key Tab Tab Tab space shift+Tab shift+Tab Return
  wait_for 150 test -s "$opened" || fail "nothing was handed to the desktop's opener"

  step="report"
  local report="$app/Errors.txt" rendering="$runtime/zumt-$edition/Errors.txt"
  [ "$(cat "$opened")" = "$rendering" ] || fail "the opener got '$(cat "$opened")', not $rendering"
  [ -f "$report" ] || fail "no report beside the program"
  local text
  text="$(iconv -f CP1251 -t UTF-8 "$report")" || fail "the report is not Windows-1251"
  [ "$(tr -d '\r' <"$report" | wc -l)" -eq "$(grep -c $'\r$' "$report")" ] || fail "a line of the report lacks CR LF"
  local line1 line2 line3
  line1="$(sed -n 1p <<<"$text" | tr -d '\r')"
  line2="$(sed -n 2p <<<"$text" | tr -d '\r')"
  line3="$(sed -n 3p <<<"$text" | tr -d '\r')"
  [ "$line1" = "Файл: $document" ] || fail "first line '$line1'"
  [[ "$line2" =~ ^Дата:\ 05\.03\.2026\ \ \ 9:0[5-9]:[0-5][0-9]$ ]] || fail "date line '$line2'"
  [ "$line3" = "$title_line" ] || fail "title line '$line3'"
  grep -q "Неизвестный документ" <<<"$text" && fail "the document was not recognised"
  cmp -s <(iconv -f CP1251 -t UTF-8 "$report" | sed 's/\r$//') "$rendering" ||
    fail "the rendering differs from the report's lines in UTF-8"

  step="close"
  xdotool key Tab Return  # "Завершить работу", then Enter at the question: Yes
  sleep 0.5
  xdotool key Return
  wait_for 50 sh -c "! kill -0 $app_pid" || fail "the program did not end"
  wait "$app_pid" || true
  app_pid=""
  echo "e2e: edition $edition passed"
}

run_edition a form_failed.xls "Сведения о работе организации за 2009 год"
run_edition b form_b_only.xls "Форма Б за 2009 год"
echo "e2e: passed"
