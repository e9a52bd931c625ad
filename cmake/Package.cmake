# `cpack -G DEB` in a release build: one Debian package, hgm, of everything `cmake --install`
# puts in place (the libraries, the headers, the packages, the tool and the host, the manual
# page, the completions and the Python module), under /usr. dpkg-shlibdeps computes the
# libraries it needs from the binaries themselves, so the list follows the decoders; only the
# Python module's needs are named here, since nothing links them.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hgm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "HGM developers <hgm-dev@example.org>" CACHE STRING
    "The maintainer the Debian package names")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "colour analysis of raster images: tool, libraries, Python module")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "hgm measures the colours of pictures (BMP, PNG, JPEG, TIFF, WebP, GIF, PNM, HEIF, AVIF): \
histograms, statistics, distinct and most frequent colours, and a self-contained report page. \
The package holds the hgm tool, the libraries libvcl30, libhgm and libhgm_basic with their \
headers, CMake and pkg-config files, the design-time packages hgmpanel and hgmbasic with the \
vcl-designer host, the manual page, the bash and zsh completions and the Python module hgm.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds the package's own libraries by the binaries' run path ($ORIGIN/../lib)
# and leaves them out; the rest become the dependencies.
# The toolkit opens libheif only when a HEIF or AVIF picture comes (dlopen), so no binary names
# it for dpkg-shlibdeps to find.
set(hgm_package_depends libheif1)

if(HGM_BUILD_PYTHON)
  # The extension is built for this one Python and imports numpy; hgm.batch wants Dask.
  find_package(Python 3 REQUIRED COMPONENTS Interpreter)
  math(EXPR python_minor_next "${Python_VERSION_MINOR} + 1")
  list(APPEND hgm_package_depends
       "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}~)"
       "python3 (<< ${Python_VERSION_MAJOR}.${python_minor_next})" python3-numpy)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-dask, python3-distributed")
endif()
list(JOIN hgm_package_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)
