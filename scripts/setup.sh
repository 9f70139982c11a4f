#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing need.
# Run as root (or through sudo). Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nettle-dev libisal-dev zlib1g-dev libexpat1-dev
  nlohmann-json3-dev
  python3-xlrd python3-msoffcrypto-tool python3-openpyxl python3-xlwt python3-xlsxwriter
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins qt6-translations-l10n fonts-liberation2 libxcb1-dev
  xdg-utils xvfb xauth
  openbox xdotool x11-utils imagemagick faketime librsvg2-bin
  dbus-daemon at-spi2-core python3-pyatspi
  file dpkg-dev lintian desktop-file-utils appstream
  locales
  clang libfuzzer-14-dev libclang-rt-14-dev
  # The Windows edition: mingw-w64 cross-compilers and zlib, the tools that
  # build its libraries from Debian's sources (scripts/build-windows-deps.sh:
  # m4 for Nettle's assembly, yasm for ISA-L's) and wine to run it.
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev
  m4 yasm
  wine wine64 wine32:i386
)
# `setup.sh --bench` adds what the benchmark (bench/run.sh) needs: openpyxl and
# Gnumeric make its corpus, LibreOffice Calc saves its forms as .xlsx and
# .ods, openpyxl reads the .xlsx side, Node.js and npm run the SheetJS side;
# python3-uno lets tests/formula/make_catalogue.py have LibreOffice recalculate
# the formula catalogue; python3-xlsxwriter writes the stale-result forms of
# tests/fixtures/make_ods_formula_fixtures.py.
if [ "${1:-}" = "--bench" ]; then
  packages+=(python3-openpyxl gnumeric libreoffice-calc-nogui python3-uno python3-xlsxwriter)
  # A machine that already has Node.js with npm (from another source than
  # Debian, whose nodejs then conflicts with Debian's npm) keeps its own.
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    packages+=(nodejs npm)
  fi
fi

# wine32 is a package of the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO dpkg --add-architecture i386
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The regional-format tests need these locales.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU.utf8$' || ! locale -a 2>/dev/null | grep -qi '^en_US.utf8$'; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO sed -i -E 's/^# *(ru_RU.UTF-8 UTF-8|en_US.UTF-8 UTF-8)/\1/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi
