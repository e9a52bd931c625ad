# ASan + UBSan for the whole tree; UBSan findings abort so that ctest sees them.
if(HGM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer cannot share a process with ASan, so it has a build of its own (preset tsan).
# That preset builds only the test programs holding threaded tests (vcl_tests, hgm_tool_tests):
# clang links the TSan runtime statically, and its operator new clashes with the replacement in
# the unit's allocation-failure tests; g++'s TSan refuses the copy-on-write fence instead.
if(HGM_TSAN)
  if(HGM_SANITIZE)
    message(FATAL_ERROR "HGM_TSAN and HGM_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
