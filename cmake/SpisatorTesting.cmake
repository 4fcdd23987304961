# GoogleTest: the system's build on Linux; built from Debian's googletest sources when cross-building,
# since no MinGW build of it is packaged.
if(CMAKE_CROSSCOMPILING)
  set(SPISATOR_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources")
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory("${SPISATOR_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()

# How the cross-built tests meet Wine (scripts/wine-run.sh runs them). By default every test
# program has a Wine prefix and an Xvfb display of its own, copied from one prefix that the
# fixture test wine_prefix makes once per build folder, so the programs of a build run side by
# side and two builds share nothing. Off: every test runs in the caller's WINEPREFIX and on the
# caller's DISPLAY (to watch the tests on a display of one's own, say), one at a time.
option(SPISATOR_WINE_PER_TEST "Give each Windows test a Wine prefix and a display of its own" ON)
if(CMAKE_CROSSCOMPILING AND SPISATOR_WINE_PER_TEST)
  set(SPISATOR_WINE_TEMPLATE "${CMAKE_BINARY_DIR}/wine-template")
  add_test(NAME wine_prefix
           # Under tini, as the scripts that run Wine are (spisator_adopt_orphans).
           COMMAND tini -s -- bash -c ". \"$1/wine-env.sh\" && spisator_wine_template \"$2\""
                   wine_prefix "${PROJECT_SOURCE_DIR}/scripts" "${SPISATOR_WINE_TEMPLATE}")
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_template TIMEOUT 300 LABELS windows)
endif()

# Wine's side of a cross-built test: its own prefix and display, or the lock of the shared ones.
function(spisator_wine_test name)
  if(NOT CMAKE_CROSSCOMPILING)
    return()
  endif()
  # Every program run under Wine carries the label, whatever it tests (scripts/soak.sh runs them).
  set_property(TEST ${name} APPEND PROPERTY LABELS wine)
  if(SPISATOR_WINE_PER_TEST)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT SPISATOR_WINE_TEMPLATE=${SPISATOR_WINE_TEMPLATE})
    set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED wine_template)
  else()
    # One wineserver (the single-instance mutex, the registry's DPI) and one display (the
    # clipboard, focus, the pointer) for every test.
    set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK wine_server_and_display)
  endif()
endfunction()

# A fixture test that changes the Wine prefix of the tests after it (a drive mapped, a share
# mounted): it changes the template their prefixes are copied from, once it is made, or the
# caller's prefix, and the tests that need it say so by FIXTURES_REQUIRED.
function(spisator_wine_fixture name)
  if(CMAKE_CROSSCOMPILING AND SPISATOR_WINE_PER_TEST)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT SPISATOR_WINE_TEMPLATE=${SPISATOR_WINE_TEMPLATE})
    set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED wine_template)
  elseif(CMAKE_CROSSCOMPILING)
    set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK wine_server_and_display)
  endif()
endfunction()

# spisator_add_test(NAME SOURCES ... LIBS ... [TIMEOUT s] [LABELS ...] [OWN_MAIN])
# One test binary is one ctest test: every Wine start costs, so the binary runs its cases in one go.
# A cross-built one runs under Wine as spisator_wine_test says.
function(spisator_add_test name)
  cmake_parse_arguments(ARG "OWN_MAIN" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest spisator_warnings)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  # GCC 12 at -O3 reports tables of test cases as maybe-uninitialized, and string concatenations
  # as overlapping copies, where they are not.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized -Wno-restrict>)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
  spisator_wine_test(${name})
endfunction()
