# Cross-builds the 32-bit Windows edition with mingw-w64 (i686).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZUMT_MINGW_TRIPLET i686-w64-mingw32)
set(ZUMT_WINE_LOADER /usr/lib/wine/wine)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
