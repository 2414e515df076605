// Which crisp levels a mode answers with: one method's, or, with --crisp=all,
// every method's side by side, for a learner who compares them.
#pragma once

#include <span>

#include "fuzzy/crisp_level.hpp"

namespace console {

using MethodList = std::span<const fuzzy::CrispMethodName>;

// The methods in the order they are written: the one asked for, or all five.
constexpr MethodList chosen_methods(fuzzy::CrispMethod method, bool all) noexcept {
  if (all) {
    return fuzzy::crisp_methods;
  }
  for (std::size_t i = 0; i < fuzzy::crisp_methods.size(); ++i) {
    if (fuzzy::crisp_methods[i].method == method) {
      return MethodList(fuzzy::crisp_methods).subspan(i, 1);
    }
  }
  return MethodList(fuzzy::crisp_methods).first(1);
}

} // namespace console
