#!/usr/bin/env bash
# Sets up, builds (normal and ASan+UBSan) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -DZUMT_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs"
# Both desktop programs in a real X server with a window manager, driven by
# the keyboard (screenshots of a failing step in build/e2e-shots).
bash tests/e2e/desktop_e2e.sh build

# The Debian package from that build, checked as an installation meets it.
bash scripts/package.sh >/dev/null
bash scripts/check_package.sh

cmake -S . -B build-asan -DZUMT_SANITIZE=ON -DZUMT_WERROR=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan --output-on-failure -j "$jobs"

# A short fuzzing run of the reader and the query engine.
bash scripts/fuzz.sh 60

# The Windows edition, cross-built with mingw-w64: the 64-bit build with its
# GoogleTest suites run under wine64, then zumt-verify.exe of both widths
# compared with the Linux build's zumt-verify, report and JSON, on every
# fixture and the shared corpus (tests/windows/compare_reports.py). One
# wine prefix under build-win64/ serves both widths; its server is kept
# running for the whole part and stopped at the end.
for width in 64 32; do
  bash scripts/build-windows-deps.sh "$width" "build-win$width"
done
cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DZUMT_WERROR=ON >/dev/null
cmake --build build-win64 -j "$jobs"
cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake -DZUMT_WERROR=ON \
  -DZUMT_BUILD_TESTS=OFF >/dev/null
cmake --build build-win32 -j "$jobs" --target zumt-verify
export WINEPREFIX=$PWD/build-win64/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true' EXIT
mkdir -p "$WINEPREFIX"
# The suites and the comparisons in one wine session, in a virtual display
# of its own since the window's tests make windows: wine's server and a
# warm-up process first, or each program pays for starting wine. The server
# stays up until both comparisons are done (a server stopped and started
# again between them left the first 32-bit programs waiting for ever). The
# reports' dates and times take the user's regional settings, which wine
# takes from the locale a program starts in: Russian for the suites, as the
# program's users'; the comparisons leave the clock out.
corpus=""
[ -d ../shared/corpus ] && corpus=../shared/corpus
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -e
  wineserver -p
  /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true
  LC_ALL=ru_RU.UTF-8 ctest --test-dir build-win64 --output-on-failure -j "$1"
  python3 tests/windows/compare_reports.py --linux build/zumt-verify --windows build-win32/zumt-verify.exe \
    --wine /usr/lib/wine/wine --jobs "$1" tests/fixtures $2
  python3 tests/windows/compare_reports.py --linux build/zumt-verify --windows build-win64/zumt-verify.exe \
    --wine /usr/lib/wine/wine64 --jobs "$1" tests/fixtures $2
  wineserver -k' windows-tests "$jobs" "$corpus"
# The 64-bit window driven as a user drives it, in a display of its own with
# a window manager; its screenshots are kept in build-win64/e2e-shots.
bash tests/windows/window_e2e.sh build-win64 build
