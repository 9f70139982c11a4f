# What both Windows toolchains share; toolchain-mingw64.cmake and
# toolchain-mingw32.cmake set ZUMT_MINGW_TRIPLET and the processor, then
# include this file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1)

# The posix-thread variants: std::thread, std::mutex and friends come from
# winpthreads, which the win32-thread variants of GCC 12 lack.
set(CMAKE_C_COMPILER ${ZUMT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZUMT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZUMT_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZUMT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 7 is the oldest Windows the programs run on; every Windows call is
# the wide (*W) one, so the generic names mean the wide ones too.
set(ZUMT_WINDOWS_DEFINES "-D_WIN32_WINNT=0x0601 -DWINVER=0x0601 -DNTDDI_VERSION=0x06010000 -DUNICODE -D_UNICODE")
set(CMAKE_C_FLAGS_INIT "${ZUMT_WINDOWS_DEFINES}")
set(CMAKE_CXX_FLAGS_INIT "${ZUMT_WINDOWS_DEFINES}")

# Every program stands alone: the C and C++ runtimes and winpthreads are
# linked in, so no mingw DLL has to travel with the .exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Programs whose entry point is wmain or wWinMain link with this option (the
# mingw start-up code then passes the command line as UTF-16).
set(ZUMT_UNICODE_ENTRY_OPTION -municode)

# Tests (and GoogleTest's discovery of them) run under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZUMT_WINE_LOADER})
