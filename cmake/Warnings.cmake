# Warning flags shared by every target of the tree.
add_library(hgm_warnings INTERFACE)
target_compile_options(hgm_warnings INTERFACE -Wall -Wextra)
if(HGM_WERROR)
  target_compile_options(hgm_warnings INTERFACE -Werror)
endif()
