# cmake -P: writes OUTPUT, a header defining HGM_BUILD_COMMIT as `git describe` of SOURCE_DIR
# ("-dirty" when the tree has changes). Outside a git checkout of its own (an archive, or a
# folder inside someone else's repository) it takes cmake/source-commit.txt, which
# `git archive` fills in, and else says "unknown".
cmake_minimum_required(VERSION 3.25)

set(commit "")
find_program(GIT git)
if(GIT)
  # No locks: builds of several presets may run in one tree at once.
  set(ENV{GIT_OPTIONAL_LOCKS} 0)
  execute_process(COMMAND ${GIT} rev-parse --show-toplevel WORKING_DIRECTORY ${SOURCE_DIR}
                  RESULT_VARIABLE status OUTPUT_VARIABLE top ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(REAL_PATH "${SOURCE_DIR}" source)
  if(status EQUAL 0)
    file(REAL_PATH "${top}" top)
  endif()
  if(status EQUAL 0 AND top STREQUAL source)
    execute_process(COMMAND ${GIT} describe --always --dirty WORKING_DIRECTORY ${SOURCE_DIR}
                    RESULT_VARIABLE status OUTPUT_VARIABLE described ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0)
      set(commit "${described}")
    endif()
  endif()
endif()
if(commit STREQUAL "" AND EXISTS ${SOURCE_DIR}/cmake/source-commit.txt)
  file(STRINGS ${SOURCE_DIR}/cmake/source-commit.txt archived LIMIT_COUNT 1)
  if(archived MATCHES "^[0-9a-f]+$")
    set(commit "${archived}")
  endif()
endif()
if(commit STREQUAL "")
  set(commit "unknown")
endif()

set(content "// Written by cmake/WriteBuildCommit.cmake at build time.\n"
            "#define HGM_BUILD_COMMIT \"${commit}\"\n")
string(CONCAT content ${content})
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL content)
  file(WRITE ${OUTPUT} "${content}")
endif()
