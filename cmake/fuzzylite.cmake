# fuzzylite (Debian's libfuzzylite-dev), the peer library the benchmarks
# measure this program against: an imported target where it is found.
find_path(FUZZYLITE_INCLUDE_DIR fl/Headers.h)
find_library(FUZZYLITE_LIBRARY fuzzylite)
if(FUZZYLITE_INCLUDE_DIR AND FUZZYLITE_LIBRARY AND NOT TARGET fuzzylite::fuzzylite)
  add_library(fuzzylite::fuzzylite UNKNOWN IMPORTED)
  # Its headers are not ours to warn about.
  set_target_properties(fuzzylite::fuzzylite PROPERTIES
    IMPORTED_LOCATION ${FUZZYLITE_LIBRARY}
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${FUZZYLITE_INCLUDE_DIR}
    INTERFACE_INCLUDE_DIRECTORIES ${FUZZYLITE_INCLUDE_DIR})
endif()
