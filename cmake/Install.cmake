# `cmake --install BUILD --prefix P`: the toolkit and the unit's two editions (shared libraries
# with versioned sonames) with their headers, a CMake package (find_package(hgm): hgm::vcl30,
# hgm::hgm, hgm::hgm_basic) and pkg-config files, the two packages beside libvcl30 (their run
# path is $ORIGIN), and the programs.
include(CMakePackageConfigHelpers)

set(HGM_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/hgm)
set(HGM_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS vcl30 hgm_shared_full hgm_shared_basic EXPORT hgmTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/vcl/include/vcl ${PROJECT_SOURCE_DIR}/hgm/include/hgm
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")

install(TARGETS hgmpanel hgmbasic LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

# The programs find libvcl30 in the installed lib folder, wherever the prefix is.
file(RELATIVE_PATH HGM_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
set_target_properties(hgm vcl-designer PROPERTIES INSTALL_RPATH "$ORIGIN/${HGM_BIN_TO_LIB}")
install(TARGETS hgm vcl-designer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(EXPORT hgmTargets NAMESPACE hgm:: DESTINATION ${HGM_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/hgmConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/hgmConfig.cmake INSTALL_DESTINATION ${HGM_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/hgmConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/hgmConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/hgmConfigVersion.cmake
        DESTINATION ${HGM_INSTALL_CMAKEDIR})

# pkg-config: prefix is found from the .pc file's own place, so the tree can be moved.
file(RELATIVE_PATH HGM_PKGCONFIG_TO_PREFIX /${HGM_INSTALL_PKGCONFIGDIR} /)
string(REGEX REPLACE "/$" "" HGM_PKGCONFIG_TO_PREFIX "${HGM_PKGCONFIG_TO_PREFIX}")
foreach(edition full basic)
  if(edition STREQUAL "full")
    set(HGM_PC_NAME hgm)
    set(HGM_PC_LIB hgm)
    set(HGM_PC_EDITION 1)
    set(HGM_PC_EDITION_NAME "full edition")
  else()
    set(HGM_PC_NAME hgm_basic)
    set(HGM_PC_LIB hgm_basic)
    set(HGM_PC_EDITION 0)
    set(HGM_PC_EDITION_NAME "basic edition")
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/hgm.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${HGM_PC_NAME}.pc
                 @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${HGM_PC_NAME}.pc DESTINATION ${HGM_INSTALL_PKGCONFIGDIR})
endforeach()
