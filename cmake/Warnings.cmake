# Warning flags shared by every target of the tree.
add_library(hgm_warnings INTERFACE)
target_compile_options(hgm_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wnon-virtual-dtor
  -Woverloaded-virtual -Wimplicit-fallthrough -Wsuggest-override)
# g++'s -Wmissing-declarations finds a function defined without a prior declaration (one that
# belongs in an anonymous namespace); clang's flag of that name checks something else, and its
# -Wmissing-prototypes is the same check.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(hgm_warnings INTERFACE -Wmissing-declarations)
else()
  target_compile_options(hgm_warnings INTERFACE -Wmissing-declarations -Wmissing-prototypes)
endif()
if(HGM_WERROR)
  target_compile_options(hgm_warnings INTERFACE -Werror)
endif()
