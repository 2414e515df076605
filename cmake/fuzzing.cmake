# The libFuzzer build: clang, coverage on every target, and the sanitizers.
option(FUZZY_BRAKE_FUZZ "Build the libFuzzer target (needs clang)" OFF)

if(FUZZY_BRAKE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FUZZY_BRAKE_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(FUZZY_BRAKE_SANITIZE ON CACHE BOOL "" FORCE)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
