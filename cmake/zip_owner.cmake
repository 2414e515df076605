# Run by cpack after it has made the Windows .zip (CPACK_POST_BUILD_SCRIPTS):
# every entry records the building user's uid and gid, which
# packaging/zip_owner.py sets to 0, so that the .zip is the same whoever builds it.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND ${CPACK_FUZZY_BRAKE_PYTHON} ${CPACK_FUZZY_BRAKE_ZIP_OWNER} ${package}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not set the owner recorded in ${package}")
  endif()
endforeach()
