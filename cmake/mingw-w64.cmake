# Cross-building for 64-bit Windows with Debian's mingw-w64 (the POSIX
# threads flavour, which std::thread needs). Used by scripts/build-windows.sh;
# the programs and tests run here under wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RAMULET_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RAMULET_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RAMULET_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${RAMULET_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${RAMULET_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: no libstdc++/libgcc/winpthread DLLs to carry
# along (or to point wine at).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Debian's wine64 keeps its loader out of PATH when the "wine" wrapper
# package is missing.
find_program(RAMULET_WINE64 NAMES wine64 wine PATHS /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine NO_CMAKE_FIND_ROOT_PATH)
if(RAMULET_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${RAMULET_WINE64})
endif()
