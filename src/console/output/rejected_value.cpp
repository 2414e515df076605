/*
 * Adds a name, the quoted token and a reason picked from the Reading to a line the caller has
 * begun; no line end is added here.
 */
#include "console/output/rejected_value.hpp"

#include "console/output/quoted_token.hpp"

namespace console {
namespace {

std::string_view rejection_reason(Reading reading) noexcept {
  switch (reading) {
  case Reading::out_of_range:
    return " is out of range for a double";
  case Reading::too_long:
    return " is too long to be a number";
  // A number falls through to the last text as well, so callers pass only readings that failed.
  case Reading::number:
  case Reading::not_a_number:
    break;
  }
  return " is not a number";
}

} // namespace

void append_rejected_value(Diagnostic &line, std::string_view name, std::string_view token,
                           Reading reading) noexcept {
  append(line, name);
  append(line, ": ");
  append(line, quoted_text(quote_token(token)));
  append(line, rejection_reason(reading));
}

} // namespace console
