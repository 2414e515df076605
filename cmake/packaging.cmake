# The Debian package: `cmake --build build --target package` makes
# build/fuzzy-brake_<version>_<arch>.deb, installed under /usr. A Windows build
# makes fuzzy-brake-<version>-win64.zip instead.

include(cmake/source_date.cmake)
fuzzy_brake_changelog_epoch(${PROJECT_SOURCE_DIR}/packaging/changelog FUZZY_BRAKE_SOURCE_DATE_EPOCH)
# Read by cpack itself before it writes the archives, whose time stamps then
# come from the changelog instead of the clock.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/source_date_epoch.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
     "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
     "  set(ENV{SOURCE_DATE_EPOCH} ${FUZZY_BRAKE_SOURCE_DATE_EPOCH})\n"
     "endif()\n")
set(CPACK_PACKAGE_NAME fuzzy-brake) # a Debian package name has no underscore
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the fuzzy_brake authors")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "evaluate a two-rule fuzzy rule base for braking")
  set(CPACK_PACKAGE_FILE_NAME fuzzy-brake-${PROJECT_VERSION}-win64)
  set(CPACK_STRIP_FILES ON)
  # Each entry records the building user's uid and gid; a script after cpack
  # zeroes them, so that the .zip is the same whoever builds it, as the .deb is.
  find_package(Python3 QUIET COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    set(CPACK_FUZZY_BRAKE_PYTHON ${Python3_EXECUTABLE})
    set(CPACK_FUZZY_BRAKE_ZIP_OWNER ${PROJECT_SOURCE_DIR}/packaging/zip_owner.py)
    set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/zip_owner.cmake)
  else()
    message(STATUS "Python 3 not found: the .zip will record the uid of whoever builds it")
  endif()
  include(CPack)
  return()
endif()

# CPack needs `file` to tell the binary's type and dpkg-shlibdeps (dpkg-dev) to
# compute Depends; without them it would make a package that declares no
# dependencies, so the target says what to install instead.
find_program(FUZZY_BRAKE_FILE_PROGRAM file)
find_program(FUZZY_BRAKE_DPKG_SHLIBDEPS dpkg-shlibdeps)
set(missing_for_package "")
if(NOT FUZZY_BRAKE_FILE_PROGRAM)
  list(APPEND missing_for_package file)
endif()
if(NOT FUZZY_BRAKE_DPKG_SHLIBDEPS)
  list(APPEND missing_for_package dpkg-dev)
endif()
if(missing_for_package)
  list(JOIN missing_for_package " " missing_for_package)
  set(why "the Debian package needs ${missing_for_package}: apt-get install ${missing_for_package}, then configure again")
  message(STATUS "Package left out: ${why}")
  add_custom_target(package
                    COMMAND ${CMAKE_COMMAND} -E echo "fuzzy_brake: ${why}"
                    COMMAND ${CMAKE_COMMAND} -E false
                    VERBATIM)
  return()
endif()

set(CPACK_GENERATOR DEB)
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  # CPack would take the building machine's architecture.
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
set(CPACK_PACKAGE_CONTACT "the fuzzy_brake authors <fuzzy-brake@users.noreply.invalid>")
# The first line of each is the package's synopsis. CPack indents each line
# and writes an empty one as " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "evaluate a two-rule fuzzy rule base for braking
fuzzy_brake is an interactive console program for learning or checking a
small fuzzy controller. Its variables are speed, distance and brake level;
two rules of triangular sets are joined by the minimum, scaled by product
implication and combined by the maximum.

At start-up it tabulates both rules over every integer point of the grid.
It then asks, cycle after cycle, for a speed, a distance and a brake level
and prints the combined degree of the grid point they truncate to. It works
the same at a terminal and with queries piped in from a script.

It also gives the crisp brake level a controller applies at a speed and a
distance, exactly, and answers files of queries as CSV for scripts.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # dependencies from the binaries themselves
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# One package per component, each <name>_<version>_<arch>.deb: the program,
# the library for C++ programs, and the Python module where it is built.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME fuzzy-brake)
set(CPACK_DEBIAN_RUNTIME_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libfuzzy-brake-dev)
set(CPACK_DEBIAN_DEV_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "fuzzy braking rule base as a C++ library
A static C++20 library with the rule base of fuzzy_brake: its sets as data,
both rules and their maximum at any values, the crisp brake level, and the
integer grid's tables with the program's answers over them. Every answer is
the same double that the program prints in full.

It comes with a CMake package (find_package(fuzzy_brake CONFIG), target
fuzzy_brake::fuzzy_brake) and a pkg-config file (fuzzy-brake).")
if(FUZZY_BRAKE_PYTHON_MODULE)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-fuzzy-brake)
  set(CPACK_DEBIAN_PYTHON_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  # The module is built for this one Python, and on the C API of the numpy
  # it was built against: that version or later, of the same ABI.
  math(EXPR next_minor "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}~), python3 (<< ${Python_VERSION_MAJOR}.${next_minor}), python3-numpy (>= 1:${FUZZY_BRAKE_NUMPY_VERSION}~), python3-numpy-abi${FUZZY_BRAKE_NUMPY_ABI}")
  set(CPACK_COMPONENT_PYTHON_DESCRIPTION
      "fuzzy braking rule base for Python, on numpy arrays
The Python 3 module fuzzy_brake: the combined degree and both rules' outputs
of the fuzzy_brake rule base, on the integer grid or at any values, and the
crisp brake level, for numbers or numpy arrays broadcast together, and every
grid point as columns for pandas. Every answer is the same double that the
program fuzzy_brake prints in full.")
endif()
include(CPack)
