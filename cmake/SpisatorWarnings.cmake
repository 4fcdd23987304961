# One warning set for every target of the project.
add_library(spisator_warnings INTERFACE)
target_compile_options(spisator_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
  # clang checks the locking that the capability annotations of shared state declare
  # (core/thread_annotations.h).
  $<$<CXX_COMPILER_ID:Clang>:-Wthread-safety>
  $<$<BOOL:${SPISATOR_WERROR}>:-Werror>)
