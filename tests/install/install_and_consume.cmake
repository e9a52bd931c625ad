# cmake -P: installs the build tree BUILD_DIR into a fresh prefix under WORK_DIR, moves the
# prefix (everything installed must find its parts relative to itself), checks what is there,
# then builds the consumer project against it twice, by find_package(hgm) and by pkg-config,
# and runs it; runs the installed tool, the host and the Python module too.
# Variables: BUILD_DIR, WORK_DIR, SOURCE_DIR (the consumer), GENERATOR, CXX, CXX_FLAGS,
# VERSION, PYTHON_ENV (NAME=VALUE;... for the Python of a sanitizer build).
cmake_minimum_required(VERSION 3.25)

# ARGN is a list: an argument must not hold a semicolon.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${status}): ${command}\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(expect_output pattern)
  if(NOT out MATCHES "${pattern}")
    message(FATAL_ERROR "expected output matching '${pattern}', got:\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/staged)
file(RENAME ${WORK_DIR}/staged ${WORK_DIR}/prefix)
set(prefix ${WORK_DIR}/prefix)

string(REGEX MATCH "^[0-9]+" major "${VERSION}")
foreach(file
    lib/libvcl30.so lib/libvcl30.so.${major} lib/libvcl30.so.${VERSION}
    lib/libhgm.so lib/libhgm.so.${major} lib/libhgm.so.${VERSION}
    lib/libhgm_basic.so lib/libhgm_basic.so.${major} lib/libhgm_basic.so.${VERSION}
    lib/hgmpanel.so lib/hgmbasic.so
    include/hgm/picture_analysis.h include/vcl/bitmap.h
    lib/cmake/hgm/hgmConfig.cmake lib/cmake/hgm/hgmConfigVersion.cmake
    lib/pkgconfig/hgm.pc lib/pkgconfig/hgm_basic.pc
    bin/hgm bin/vcl-designer share/man/man1/hgm.1
    share/bash-completion/completions/hgm share/zsh/site-functions/_hgm
    lib/python3/dist-packages/hgm/__init__.py lib/python3/dist-packages/hgm/batch.py)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
foreach(library vcl30 hgm hgm_basic)
  run(readelf -d ${prefix}/lib/lib${library}.so.${VERSION})
  expect_output("SONAME[^\n]*lib${library}\\.so\\.${major}\\]")
endforeach()

foreach(way package pkgconfig)
  set(build ${WORK_DIR}/${way})
  if(way STREQUAL "package")
    set(ENV{PKG_CONFIG_PATH} "")
    set(find -DCMAKE_PREFIX_PATH=${prefix})
  else()
    set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
    set(find -DHGM_BY_PKGCONFIG=ON)
  endif()
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Debug
      -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
      "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}" ${find})
  run(${CMAKE_COMMAND} --build ${build})
  run(readelf -d ${build}/consumer)
  expect_output("NEEDED[^\n]*libhgm\\.so\\.${major}\\]")
  run(${build}/consumer ${build})
  expect_output("edition 1: 6 pixels, 3 colours, top #808080 x3")
  expect_output("failure: [^\n]*missing.png: cannot open")
  run(${build}/consumer_basic ${build})
  expect_output("edition 0: 6 pixels")
  message(STATUS "${way}: ${out}")
endforeach()

# What a user types without any build system: the flags pkg-config gives are all it takes (the
# headers need C++20, which the flags say).
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run(pkg-config --cflags --libs hgm)
string(STRIP "${out}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(sanitizer UNIX_COMMAND "${CXX_FLAGS}")
run(${CXX} ${SOURCE_DIR}/main.cpp -DEXPECTED_FULL_EDITION=1 ${flags} ${sanitizer}
    -Wl,-rpath,${prefix}/lib
    -o ${WORK_DIR}/by-hand)
run(${WORK_DIR}/by-hand ${WORK_DIR}/package)
expect_output("edition 1: 6 pixels")

run(${prefix}/bin/hgm colors --json ${WORK_DIR}/package/consumer.png)
expect_output("\"colors\":3")
run(${prefix}/bin/vcl-designer palette ${prefix}/lib/hgmpanel.so)
expect_output("THistoGramControl")

if(EXISTS ${prefix}/lib/python3/dist-packages/hgm)
  run(${CMAKE_COMMAND} -E env ${PYTHON_ENV} PYTHONPATH=${prefix}/lib/python3/dist-packages
      /usr/bin/python3 -c
      "import hgm\nprint(hgm.__file__)\nprint(hgm.top_colors('${WORK_DIR}/package/consumer.png', 1))")
  expect_output("${prefix}/lib/python3/dist-packages/hgm/__init__.py")
  expect_output("'colors': 3, 'top': \\[{'color': '#808080', 'count': 3")
endif()
