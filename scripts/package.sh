#!/usr/bin/env bash
# Builds the Debian package dist/zumt_<version>_<architecture>.deb from the
# normal build (build/, made or brought up to date here): CPack packs what
# the install rules install under /usr, with Depends from dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)"
rm -rf build/package
if ! cpack --config build/CPackConfig.cmake -G DEB -B build/package >build/package.log 2>&1; then
  cat build/package.log >&2
  exit 1
fi
mkdir -p dist
for deb in build/package/*.deb; do
  cp "$deb" dist/
  echo "written: dist/$(basename "$deb")"
done
