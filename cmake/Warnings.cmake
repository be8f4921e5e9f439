add_library(quillamore_warnings INTERFACE)
target_compile_options(quillamore_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
    $<$<BOOL:${QUILLAMORE_WERROR}>:-Werror>)
