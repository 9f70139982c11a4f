#!/usr/bin/env bash
# Builds the static Windows libraries the cross-build links (expat, Nettle,
# ISA-L, GoogleTest) into <build-dir>/deps/, from Debian 12's own sources.
#
#   scripts/build-windows-deps.sh <64|32> <build-dir>
#
# The sources are Debian's source packages of the versions below (the .dsc's
# version is checked, and the upstream tarball's SHA-256), unpacked with
# their Debian patches; GoogleTest comes from /usr/src/googletest
# (libgtest-dev). Each library is built once: a stamp under deps/stamps/
# names what was built, and a run that finds every stamp does nothing.
set -euo pipefail

usage() { echo "usage: $0 <64|32> <build-dir>" >&2; exit 2; }
[ $# -eq 2 ] || usage
width=$1
case "$width" in
  64) triplet=x86_64-w64-mingw32 ;;
  32) triplet=i686-w64-mingw32 ;;
  *) usage ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$2"
deps=$(cd "$2" && pwd)/deps
toolchain=$root/cmake/toolchain-mingw$width.cmake
jobs=${JOBS:-$(nproc)}

# Source package, the versions taken (first one the archive still has), the
# upstream tarball and its SHA-256. expat's newest security update comes
# first; a mirror that no longer carries its sources falls back to the point
# release's (same upstream tarball, fewer of Debian's security patches).
expat_versions="2.5.0-1+deb12u5 2.5.0-1+deb12u2"
expat_orig=expat_2.5.0.orig.tar.gz
expat_sha256=ab00ee05c7067fd10a35c5d2a4922ebba746ddd50ff83b79c828da17bbdf1757
nettle_versions="3.8.1-2"
nettle_orig=nettle_3.8.1.orig.tar.gz
nettle_sha256=364f3e2b77cd7dcde83fd7c45219c834e54b0c75e428b6f894a23d12dd41cbfe
libisal_versions="2.30.0-5"
libisal_orig=libisal_2.30.0.orig.tar.xz
libisal_sha256=f363f1be3d657d5676cef5253ee2233e60116e2fa9c9de86881185bf81e0e4b8
googletest_version="1.12.1-0.2"

mkdir -p "$deps/stamps" "$deps/downloads" "$deps/src" "$deps/include" "$deps/lib"
log=$deps/build.log

stamp() { echo "$deps/stamps/$1"; }

# apt-get source needs deb-src lines; Debian 12's default sources have none.
ensure_deb_src() {
  if apt-cache showsrc nettle 2>/dev/null | grep -q '^Package:'; then
    return
  fi
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "adding Debian's deb-src lines (/etc/apt/sources.list.d/zumt-deb-src.sources)" >&2
  $sudo tee /etc/apt/sources.list.d/zumt-deb-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $sudo apt-get update -q >/dev/null
}

# fetch_source <package> <versions> <orig> <sha256>: downloads the first of
# the versions the archive has, checks it, unpacks it with its patches and
# sets src_dir and src_version to the folder and the version taken.
fetch_source() {
  local package=$1 versions=$2 orig=$3 sha=$4 version dir dsc
  ensure_deb_src
  for version in $versions; do
    dsc=$deps/downloads/${package}_${version#*:}.dsc
    if [ ! -f "$dsc" ]; then
      (cd "$deps/downloads" &&
        apt-get -q -o APT::Sandbox::User=root source --download-only "$package=$version" >>"$log" 2>&1) || continue
    fi
    [ -f "$dsc" ] || continue
    if ! grep -qx "Version: $version" "$dsc"; then
      echo "$dsc: not version $version" >&2
      exit 1
    fi
    if ! echo "$sha  $deps/downloads/$orig" | sha256sum --quiet -c -; then
      echo "$orig: SHA-256 differs from $sha" >&2
      exit 1
    fi
    dir=$deps/src/$package-$version
    rm -rf "$dir"
    dpkg-source -q -x "$dsc" "$dir" >>"$log" 2>&1
    src_dir=$dir
    src_version=$version
    return
  done
  echo "none of the source versions $versions of $package could be downloaded (see $log)" >&2
  exit 1
}

build_expat() {
  local s=expat-$triplet
  [ -f "$(stamp "$s")" ] && return
  fetch_source expat "$expat_versions" "$expat_orig" "$expat_sha256"
  local dir=$src_dir version=$src_version
  echo "expat $version" >&2
  # The upstream tarball is the whole repository; the library is in expat/.
  # Debian's security patches test "XML_DTD == 1" as its autotools header
  # defines it; the CMake header's template defines it empty unless told.
  sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$dir/expat/expat_config.h.cmake"
  cmake -S "$dir/expat" -B "$dir/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$deps" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
    -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
    -DEXPAT_BUILD_FUZZERS=OFF >>"$log" 2>&1
  cmake --build "$dir/build" -j "$jobs" >>"$log" 2>&1
  cmake --install "$dir/build" >>"$log" 2>&1
  echo "$version" >"$(stamp "$s")"
}

build_nettle() {
  local s=nettle-$triplet
  [ -f "$(stamp "$s")" ] && return
  fetch_source nettle "$nettle_versions" "$nettle_orig" "$nettle_sha256"
  local dir=$src_dir version=$src_version
  echo "nettle $version" >&2
  # Only libnettle (hashes, ciphers, base64): the public-key half would need GMP.
  (cd "$dir" &&
    ./configure --host="$triplet" CC="$triplet-gcc-posix" --prefix="$deps" \
      --disable-shared --enable-static --disable-public-key --disable-documentation \
      --disable-openssl >>"$log" 2>&1 &&
    make -j "$jobs" libnettle.a >>"$log" 2>&1 &&
    make install-headers >>"$log" 2>&1)
  cp "$dir/libnettle.a" "$deps/lib/"
  echo "$version" >"$(stamp "$s")"
}

# ISA-L's own makefile for mingw assembles its x86-64 kernels with yasm. It
# has no 32-bit x86 kernels at all: on x86_32 its build takes the C base
# functions (igzip_base_aliases.c, crc_base_aliases.c), and so does this one.
build_isal() {
  local s=libisal-$triplet
  [ -f "$(stamp "$s")" ] && return
  fetch_source libisal "$libisal_versions" "$libisal_orig" "$libisal_sha256"
  local dir=$src_dir version=$src_version
  echo "isa-l $version" >&2
  local arch_args
  if [ "$width" = 64 ]; then
    arch_args=(arch=mingw host_cpu=x86_64)
  else
    # Its unaligned.h names a byte swap for 64-bit Windows only.
    arch_args=(arch=noarch host_cpu=base_aliases
      "D=isal_bswap16=__builtin_bswap16 isal_bswap32=__builtin_bswap32 isal_bswap64=__builtin_bswap64")
  fi
  make -C "$dir" -f Makefile.unx -j "$jobs" units=igzip "${arch_args[@]}" \
    CC="$triplet-gcc-posix" AR="$triplet-ar" DEBUG= lib >>"$log" 2>&1
  mkdir -p "$deps/include/isa-l"
  cp "$dir"/include/*.h "$deps/include/isa-l/"
  cp "$dir/bin/isa-l.a" "$deps/lib/libisal.a"
  echo "$version" >"$(stamp "$s")"
}

build_googletest() {
  local s=googletest-$triplet
  [ -f "$(stamp "$s")" ] && return
  local have
  have=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || true)
  if [ "$have" != "$googletest_version" ]; then
    echo "googletest $googletest_version expected in /usr/src/googletest, found '${have:-none}'" >&2
    exit 1
  fi
  echo "googletest $have" >&2
  local b=$deps/src/googletest-build
  cmake -S /usr/src/googletest -B "$b" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON >>"$log" 2>&1
  cmake --build "$b" -j "$jobs" >>"$log" 2>&1
  cmake --install "$b" >>"$log" 2>&1
  echo "$have" >"$(stamp "$s")"
}

# nlohmann/json is headers only: Debian's copy (nlohmann-json3-dev) is placed
# in deps/include, since the cross-build must not search /usr/include.
install_json_headers() {
  local s=nlohmann-json
  [ -f "$(stamp "$s")" ] && return
  rm -rf "$deps/include/nlohmann"
  cp -r /usr/include/nlohmann "$deps/include/"
  local version upstream cmakedir=$deps/lib/cmake/nlohmann_json
  version=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)
  upstream=${version%%-*}
  mkdir -p "$cmakedir"
  cat >"$cmakedir/nlohmann_jsonConfig.cmake" <<'CONFIG'
# nlohmann/json, headers only, in the folder of the Windows libraries.
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  get_filename_component(_nlohmann_include "${CMAKE_CURRENT_LIST_DIR}/../../../include" ABSOLUTE)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_nlohmann_include}")
endif()
CONFIG
  cat >"$cmakedir/nlohmann_jsonConfigVersion.cmake" <<VERSION
set(PACKAGE_VERSION $upstream)
if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION OR NOT PACKAGE_FIND_VERSION_MAJOR EQUAL ${upstream%%.*})
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
VERSION
  echo "$version" >"$(stamp "$s")"
}

build_expat
build_nettle
build_isal
build_googletest
install_json_headers
for s in "$deps"/stamps/*; do
  printf '%s %s\n' "$(basename "$s")" "$(cat "$s")"
done >"$deps/versions.txt"
