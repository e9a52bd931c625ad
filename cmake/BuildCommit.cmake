# `hgm --version` names the commit the tool was built from. The header is rewritten on every
# build but only touched when the commit (or the tree's cleanliness) changed, so a build at the
# same commit recompiles nothing.
set(HGM_BUILD_COMMIT_DIR ${CMAKE_BINARY_DIR}/generated)
add_custom_target(hgm_build_commit
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DOUTPUT=${HGM_BUILD_COMMIT_DIR}/hgm_build_commit.h
          -P ${CMAKE_CURRENT_LIST_DIR}/WriteBuildCommit.cmake
  BYPRODUCTS ${HGM_BUILD_COMMIT_DIR}/hgm_build_commit.h
  VERBATIM)
add_library(hgm_build_commit_header INTERFACE)
target_include_directories(hgm_build_commit_header INTERFACE ${HGM_BUILD_COMMIT_DIR})
add_dependencies(hgm_build_commit_header hgm_build_commit)
target_link_libraries(hgm PRIVATE hgm_build_commit_header)
