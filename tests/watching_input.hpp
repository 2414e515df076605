// Input handed out a byte at a time, noting what the screen showed at each
// read: for the tests that output is on the screen before the program waits.
#pragma once

#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "held_output.hpp"

namespace test_support {

// Hands out one byte at a time and notes what the screen showed at each read.
struct WatchingInput : std::streambuf {
  WatchingInput(std::string bytes, const test_support::HeldOutput &screen)
      : text(std::move(bytes)), out(screen) {}
  int_type underflow() override {
    shown_at_read.push_back(out.shown);
    if (at == text.size()) {
      return traits_type::eof();
    }
    setg(text.data() + at, text.data() + at, text.data() + at + 1);
    ++at;
    return traits_type::to_int_type(text[at - 1]);
  }
  std::string text;
  const test_support::HeldOutput &out;
  std::size_t at = 0;
  std::vector<std::string> shown_at_read;
};

} // namespace test_support
