# The libraries of the Windows cross-build, found in the folder that
# scripts/build-windows-deps.sh fills (static, built from Debian's sources)
# and in mingw-w64's own tree (zlib), under the names that the Linux build's
# pkg-config gives them, so that the targets link the same way on both.
set(ZUMT_WINDOWS_DEPS ${PROJECT_BINARY_DIR}/deps CACHE PATH
  "Folder of the static Windows libraries (scripts/build-windows-deps.sh)")
if(NOT EXISTS ${ZUMT_WINDOWS_DEPS}/versions.txt)
  message(FATAL_ERROR "No Windows libraries in ${ZUMT_WINDOWS_DEPS}: run "
    "scripts/build-windows-deps.sh <64|32> ${PROJECT_BINARY_DIR} first")
endif()

# zumt_windows_library(<name> <archive> [<definitions>...])
function(zumt_windows_library name archive)
  add_library(PkgConfig::${name} STATIC IMPORTED GLOBAL)
  set_target_properties(PkgConfig::${name} PROPERTIES
    IMPORTED_LOCATION ${ZUMT_WINDOWS_DEPS}/lib/${archive}
    INTERFACE_INCLUDE_DIRECTORIES ${ZUMT_WINDOWS_DEPS}/include
    INTERFACE_COMPILE_DEFINITIONS "${ARGN}")
endfunction()

zumt_windows_library(NETTLE libnettle.a)
zumt_windows_library(ISAL libisal.a)
# A static expat's header must not declare its functions as DLL imports.
zumt_windows_library(EXPAT libexpat.a XML_STATIC)

# zlib only writes the tests' zips (libz-mingw-w64-dev).
find_library(ZUMT_MINGW_ZLIB NAMES libz.a z REQUIRED)
add_library(PkgConfig::ZLIB STATIC IMPORTED GLOBAL)
set_target_properties(PkgConfig::ZLIB PROPERTIES IMPORTED_LOCATION ${ZUMT_MINGW_ZLIB})

# GoogleTest and nlohmann/json through their CMake packages in the folder.
set(GTest_DIR ${ZUMT_WINDOWS_DEPS}/lib/cmake/GTest CACHE PATH "" FORCE)
set(nlohmann_json_DIR ${ZUMT_WINDOWS_DEPS}/lib/cmake/nlohmann_json CACHE PATH "" FORCE)
