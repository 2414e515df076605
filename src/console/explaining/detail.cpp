/*
 * Allows an explanation only when the detail asks for it and the stream has not failed.
 */
#include "console/explaining/detail.hpp"

#include <cerrno>
#include <ostream>

namespace console {

bool may_explain(const std::ostream &out, Detail detail) noexcept {
  if (detail != Detail::explained || !out) {
    return false;
  }
  errno = 0;
  return true;
}

} // namespace console
