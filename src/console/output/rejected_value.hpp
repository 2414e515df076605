// How a message names a typed value that cannot be read as a number, in a
// session and in a line of --csv alike: `speed: "abc" is not a number`.
#pragma once

#include <string_view>

#include "console/input/number_token.hpp"
#include "console/output/diagnostic.hpp"

namespace console {

// Appends the value's name, the token quoted (escaped and cut short) and why
// it was not read.
void append_rejected_value(Diagnostic &line, std::string_view name, std::string_view token,
                           Reading reading) noexcept;

} // namespace console
