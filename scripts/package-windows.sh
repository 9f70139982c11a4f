#!/usr/bin/env bash
# Builds the Windows programs (64- and 32-bit) and packs each width into
# dist/zumt-<version>-win64.zip and dist/zumt-<version>-win32.zip: the
# folder zumt-<version>-win<width>/ with zumt-a.exe, zumt-b.exe,
# zumt-verify.exe (stripped, each standing alone) and the user manual
# beside them, where the programs look for it.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
version=$(sed -n 's/^project(zumt VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
manual="docs/manual/Руководство пользователя.doc"
mkdir -p dist

for width in 64 32; do
  build=build-win$width
  bash scripts/build-windows-deps.sh "$width" "$build"
  # A build folder configured before keeps its options (the tests' one may
  # have them built); configuring again picks up targets added since.
  if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" >/dev/null
  else
    cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-mingw$width.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUMT_BUILD_TESTS=OFF >/dev/null
  fi
  cmake --build "$build" -j "$jobs" --target zumt-verify zumt-a zumt-b
  case $width in
    64) strip=x86_64-w64-mingw32-strip ;;
    32) strip=i686-w64-mingw32-strip ;;
  esac
  name=zumt-$version-win$width
  stage=$build/package/$name
  rm -rf "$build/package"
  mkdir -p "$stage"
  for program in zumt-a zumt-b zumt-verify; do
    "$strip" -o "$stage/$program.exe" "$build/$program.exe"
  done
  cp "$manual" "$stage/"
  python3 scripts/windows_zip.py "dist/$name.zip" "$build/package" "$name"
  echo "dist/$name.zip"
done
