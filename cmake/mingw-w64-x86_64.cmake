# Cross-build for 64-bit Windows with Debian's MinGW-w64 (posix threads flavour).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SPISATOR_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SPISATOR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SPISATOR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${SPISATOR_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SPISATOR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Nothing but the .exe is needed to run: the C++ runtime and winpthread are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest runs the cross-built binaries under Wine, with a time limit and the project's prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh")
