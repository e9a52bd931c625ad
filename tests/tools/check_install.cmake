# Installs the build into a fresh prefix and checks that the manual page and the completions are
# where man, bash-completion and zsh look for them.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path share/man/man1/hgm.1 share/bash-completion/completions/hgm
             share/zsh/site-functions/_hgm)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "cmake --install did not install ${path}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
