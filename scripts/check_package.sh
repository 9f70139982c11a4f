#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh wrote, as an installation
# meets it: desktop-file-validate, appstreamcli and lintian on its files;
# then, unpacked into a scratch root, an unprivileged user with a fresh home
# runs zumt-verify on a form and starts zumt-a under Xvfb with a form to
# verify; both reports must land in that user's state folder, none beside
# the programs. Runs as root (it acts as another user); CI runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(ls -t dist/zumt_*.deb | head -n 1)
echo "checking $deb"

scratch=$(mktemp -d /tmp/zumt-package-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
chmod 755 "$scratch"
dpkg-deb -x "$deb" "$scratch/root"
bin="$scratch/root/usr/bin"
fail() {
  echo "package check: $*" >&2
  exit 1
}

echo "== desktop-file-validate"
desktop-file-validate "$scratch"/root/usr/share/applications/*.desktop && echo "passed"
echo "== appstreamcli validate"
appstreamcli validate --no-net "$scratch"/root/usr/share/metainfo/*.metainfo.xml
echo "== lintian"
status=0
tags=$(lintian --display-info --fail-on error,warning "$deb" 2>&1) || status=$?
grep -v '^running with root privileges' <<<"$tags" || true
[ "$status" -eq 0 ] || fail "lintian found errors or warnings"
echo "no errors, no warnings"

# A user id that no account uses, and a home of its own.
uid=61000
while getent passwd "$uid" >/dev/null || getent group "$uid" >/dev/null; do uid=$((uid + 1)); done
home="$scratch/home"
mkdir -p "$home" "$scratch/forms"
chown "$uid:$uid" "$home"
cp tests/fixtures/form_clean.xls "$scratch/forms/"
chmod -R a+rX "$scratch/forms"
# No xdg-open on PATH: the report is written but nothing is opened.
as_user() { setpriv --reuid="$uid" --regid="$uid" --clear-groups env -i HOME="$home" PATH=/nonexistent LANG=C.UTF-8 "$@"; }

echo "== zumt-verify as user $uid"
as_user "$bin/zumt-verify" --help | tail -n 1
as_user "$bin/zumt-verify" --edition B "$scratch/forms/form_clean.xls"
[ -f "$home/.local/state/zumt-b/Errors.txt" ] || fail "zumt-verify's report is not in ~/.local/state/zumt-b"
for dir in "$home/.local" "$home/.local/state" "$home/.local/state/zumt-b"; do
  [ "$(stat -c '%a %u' "$dir")" = "700 $uid" ] || fail "$dir is $(stat -c '%a %u' "$dir"), not 700 $uid"
done

echo "== zumt-a under Xvfb as user $uid"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -ac 3>"$scratch/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$scratch/display" ] && break; sleep 0.2; done
display=":$(cat "$scratch/display")"
as_user DISPLAY="$display" QT_QPA_PLATFORM=xcb "$bin/zumt-a" "$scratch/forms/form_clean.xls" 2>"$scratch/zumt-a.log" &
pids+=($!)
window=$(DISPLAY="$display" timeout 30 xdotool search --sync --onlyvisible --name 'Тавелин' | head -n 1) ||
  fail "zumt-a showed no window: $(cat "$scratch/zumt-a.log")"
echo "window $window: $(DISPLAY="$display" xdotool getwindowname "$window")"
# The form given at start is in the list, marked; the focus starts on the
# first button, two tabs away from "Проверка по ЗУРВЕ".
DISPLAY="$display" xdotool windowfocus --sync "$window" key --delay 100 Tab Tab space
report="$home/.local/state/zumt-a/Errors.txt"
for _ in $(seq 100); do [ -s "$report" ] && break; sleep 0.2; done
[ -s "$report" ] || fail "zumt-a's report is not in ~/.local/state/zumt-a"
head -n 1 "$report" | iconv -f CP1251 -t UTF-8
if ls "$bin"/Errors.txt 2>/dev/null; then fail "a report was written beside the programs"; fi
echo "package check passed"
