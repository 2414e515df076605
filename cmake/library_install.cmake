# What `cmake --install` puts in place for other C++ programs (the dev
# component, the Debian package libfuzzy-brake-dev): the library, its headers,
# a CMake package (find_package(fuzzy_brake CONFIG), target
# fuzzy_brake::fuzzy_brake) and a pkg-config file (fuzzy-brake).
include(CMakePackageConfigHelpers)

# Debian's multiarch folder (lib/x86_64-linux-gnu) under every prefix, not
# only /usr: the package is made from a tree configured for /usr/local, and
# find_package searches there under any prefix.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(FUZZY_BRAKE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(FUZZY_BRAKE_LIBDIR ${CMAKE_INSTALL_LIBDIR})
endif()
set(FUZZY_BRAKE_CMAKE_DIR ${FUZZY_BRAKE_LIBDIR}/cmake/fuzzy_brake)
set(FUZZY_BRAKE_PKGCONFIG_DIR ${FUZZY_BRAKE_LIBDIR}/pkgconfig)

install(TARGETS fuzzy_model EXPORT fuzzy_brake_targets
        ARCHIVE DESTINATION ${FUZZY_BRAKE_LIBDIR} COMPONENT dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/fuzzy/include/fuzzy_brake
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
install(EXPORT fuzzy_brake_targets NAMESPACE fuzzy_brake:: FILE fuzzy_brake-targets.cmake
        DESTINATION ${FUZZY_BRAKE_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/fuzzy_brake-config.cmake.in
                              ${PROJECT_BINARY_DIR}/fuzzy_brake-config.cmake
                              INSTALL_DESTINATION ${FUZZY_BRAKE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/fuzzy_brake-config-version.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/fuzzy_brake-config.cmake
              ${PROJECT_BINARY_DIR}/fuzzy_brake-config-version.cmake
        DESTINATION ${FUZZY_BRAKE_CMAKE_DIR} COMPONENT dev)

# The prefix is found from where the file lies, so that one file serves
# /usr, /usr/local and ~/.local alike.
file(RELATIVE_PATH FUZZY_BRAKE_PC_TO_PREFIX /${FUZZY_BRAKE_PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" FUZZY_BRAKE_PC_TO_PREFIX "${FUZZY_BRAKE_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/fuzzy-brake.pc.in ${PROJECT_BINARY_DIR}/fuzzy-brake.pc
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/fuzzy-brake.pc DESTINATION ${FUZZY_BRAKE_PKGCONFIG_DIR}
        COMPONENT dev)

# Each Debian package carries its own licence and changelog; an install into a
# prefix has them once already, beside the program, so these go only into the
# packages (a component's own install).
set(FUZZY_BRAKE_PACKAGE_DOCS ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog})
install(FILES ${FUZZY_BRAKE_PACKAGE_DOCS} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libfuzzy-brake-dev
        COMPONENT dev EXCLUDE_FROM_ALL)
if(FUZZY_BRAKE_PYTHON_MODULE)
  install(FILES ${FUZZY_BRAKE_PACKAGE_DOCS}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-fuzzy-brake
          COMPONENT python EXCLUDE_FROM_ALL)
endif()
