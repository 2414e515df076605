# The example rule files, installed with the README that names them.
set(FUZZY_BRAKE_EXAMPLE_FILES ${PROJECT_SOURCE_DIR}/examples/braking.fcl
    ${PROJECT_SOURCE_DIR}/examples/climate.fcl ${PROJECT_SOURCE_DIR}/examples/dosing.fcl
    ${PROJECT_SOURCE_DIR}/examples/tipper.fcl)
# What `cmake --install` and the Debian package put in place: the program, its
# manual page (compressed, as man expects it), the licence, the changelog, and
# the README with the pictures it shows, at the same relative paths so that its
# links work: the runtime component, the Debian package fuzzy-brake.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME runtime)

# The README as shipped, its links made to work where it lies (see
# cmake/shipped_readme.cmake); `licence` is what the licence is called there.
function(fuzzy_brake_shipped_readme licence variable)
  set(output ${PROJECT_BINARY_DIR}/shipped/README.md)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/README.md
                             -DOUTPUT=${output} -DLICENCE=${licence}
                             -P ${PROJECT_SOURCE_DIR}/cmake/shipped_readme.cmake
                     DEPENDS ${PROJECT_SOURCE_DIR}/README.md
                             ${PROJECT_SOURCE_DIR}/cmake/shipped_readme.cmake VERBATIM)
  add_custom_target(shipped_readme ALL DEPENDS ${output})
  set(${variable} ${output} PARENT_SCOPE)
endfunction()

if(WIN32)
  # The Windows .zip, one folder as a Windows user unpacks it: the program, the
  # README with its picture, the licence, and the manual page rendered as text.
  find_program(FUZZY_BRAKE_GROFF groff REQUIRED)
  set(manual_text ${PROJECT_BINARY_DIR}/fuzzy_brake.txt)
  add_custom_command(OUTPUT ${manual_text}
                     COMMAND ${FUZZY_BRAKE_GROFF} -t -man -Tascii -P-cbou -rLL=78n
                             ${PROJECT_SOURCE_DIR}/docs/fuzzy_brake.1 > ${manual_text}
                     DEPENDS ${PROJECT_SOURCE_DIR}/docs/fuzzy_brake.1 VERBATIM)
  add_custom_target(manual_text ALL DEPENDS ${manual_text})
  fuzzy_brake_shipped_readme(LICENSE.txt readme)
  # What is installed beside the program is built with it, so that an install
  # after building the program alone finds every file.
  add_dependencies(fuzzy_brake manual_text shipped_readme)
  install(TARGETS fuzzy_brake RUNTIME DESTINATION .)
  install(FILES ${readme} ${manual_text} DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/rule_base.svg ${PROJECT_SOURCE_DIR}/docs/control_surface.svg
          DESTINATION docs)
  install(FILES ${FUZZY_BRAKE_EXAMPLE_FILES} DESTINATION examples)
  return()
endif()

set(FUZZY_BRAKE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/fuzzy-brake)

# Compressed with gzip -9n (no name or time stamp in the header, so the same on
# every build) where gzip is found, as it is on every Debian system; installed
# as it is elsewhere.
find_program(FUZZY_BRAKE_GZIP gzip)
function(fuzzy_brake_compressed source variable)
  get_filename_component(name ${source} NAME)
  if(NOT FUZZY_BRAKE_GZIP)
    set(${variable} ${source} PARENT_SCOPE)
    return()
  endif()
  set(output ${PROJECT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${FUZZY_BRAKE_GZIP} -9n --stdout ${source} > ${output}
                     DEPENDS ${source} VERBATIM)
  add_custom_target(compress_${name} ALL DEPENDS ${output})
  set(${variable} ${output} PARENT_SCOPE)
endfunction()

fuzzy_brake_compressed(${PROJECT_SOURCE_DIR}/docs/fuzzy_brake.1 manual_page)
fuzzy_brake_compressed(${PROJECT_SOURCE_DIR}/packaging/changelog changelog)

fuzzy_brake_shipped_readme(copyright readme)

# What is installed beside the program is built with it, so that an install
# after building the program alone (the README's build-and-run line) finds
# every file.
foreach(installed IN ITEMS compress_fuzzy_brake.1 compress_changelog shipped_readme)
  if(TARGET ${installed})
    add_dependencies(fuzzy_brake ${installed})
  endif()
endforeach()
install(TARGETS fuzzy_brake RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog} ${readme}
        DESTINATION ${FUZZY_BRAKE_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/rule_base.svg ${PROJECT_SOURCE_DIR}/docs/control_surface.svg
        DESTINATION ${FUZZY_BRAKE_DOC_DIR}/docs)
# The rule files the README names, beside it.
install(FILES ${FUZZY_BRAKE_EXAMPLE_FILES} DESTINATION ${FUZZY_BRAKE_DOC_DIR}/examples)
