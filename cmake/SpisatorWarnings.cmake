# One warning set for every target of the project.
add_library(spisator_warnings INTERFACE)
target_compile_options(spisator_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
  $<$<BOOL:${SPISATOR_WERROR}>:-Werror>)
