# Cross-builds the 64-bit Windows edition with mingw-w64 (x86_64).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZUMT_MINGW_TRIPLET x86_64-w64-mingw32)
set(ZUMT_WINE_LOADER /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
