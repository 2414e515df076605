# Warnings every target of the project is built with (CI adds -Werror through CXXFLAGS).
add_library(fuzzy_brake_warnings INTERFACE)
target_compile_options(fuzzy_brake_warnings INTERFACE -Wall -Wextra -Wpedantic -Wconversion
                                                      -Wsign-conversion -Wshadow)
