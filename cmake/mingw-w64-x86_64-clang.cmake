# Cross-build for 64-bit Windows with clang: clang++ --target=x86_64-w64-mingw32 over the same
# MinGW-w64 headers and libraries as the GCC build and GCC's libstdc++ (posix threads flavour),
# linked by the MinGW-w64 linker. The same program, checked by a second compiler.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SPISATOR_MINGW_PREFIX x86_64-w64-mingw32)
# GoogleTest's sources, built here, are a C and C++ project.
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${SPISATOR_MINGW_PREFIX})
set(CMAKE_C_FLAGS_INIT "-pthread")
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${SPISATOR_MINGW_PREFIX})
set(CMAKE_RC_COMPILER ${SPISATOR_MINGW_PREFIX}-windres)
set(CMAKE_SYSROOT /usr/${SPISATOR_MINGW_PREFIX})

# Clang 14 does not find Debian's MinGW GCC in its "12-posix" folder by itself: its C++ headers and
# libraries are named here, the newest posix-threads GCC there is.
file(GLOB SPISATOR_MINGW_GCC_DIRS LIST_DIRECTORIES true /usr/lib/gcc/${SPISATOR_MINGW_PREFIX}/*-posix)
list(SORT SPISATOR_MINGW_GCC_DIRS COMPARE NATURAL ORDER DESCENDING)
list(GET SPISATOR_MINGW_GCC_DIRS 0 SPISATOR_MINGW_GCC_DIR)
set(SPISATOR_LIBSTDCXX ${SPISATOR_MINGW_GCC_DIR}/include/c++)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${SPISATOR_LIBSTDCXX}
    ${SPISATOR_LIBSTDCXX}/${SPISATOR_MINGW_PREFIX} ${SPISATOR_LIBSTDCXX}/backward)
# The standard threads of libstdc++ need winpthread, as with GCC's posix flavour.
set(CMAKE_CXX_FLAGS_INIT "-pthread")

set(CMAKE_FIND_ROOT_PATH /usr/${SPISATOR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Nothing but the .exe is needed to run: the C++ runtime and winpthread are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -pthread -L${SPISATOR_MINGW_GCC_DIR}")

# ctest runs the cross-built binaries under Wine, with a time limit and the project's prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh")
