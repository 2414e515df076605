# AddressSanitizer and UndefinedBehaviorSanitizer for every target, with any report fatal.
option(FUZZY_BRAKE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(FUZZY_BRAKE_SANITIZE)
  set(sanitizer_flags -fsanitize=address,undefined,float-cast-overflow
                      -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${sanitizer_flags})
  add_link_options(${sanitizer_flags})
  # Bounds checks in the standard containers: an overrun of a std::array by one
  # byte can land in padding, where AddressSanitizer does not look.
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()
