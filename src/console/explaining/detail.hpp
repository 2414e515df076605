// How much a session writes for each query, for the built-in rule base and a
// rule file's alike.
#pragma once

#include <iosfwd>

namespace console {

enum class Detail {
  degree,    // the result line alone
  explained, // the result line and how it came about
};

// True when an explanation is to follow a result line that `out` took. The
// line's flush may leave errno set, as a check for a terminal does: cleared,
// so that a failure of the explanation does not borrow it.
bool may_explain(const std::ostream &out, Detail detail) noexcept;

} // namespace console
