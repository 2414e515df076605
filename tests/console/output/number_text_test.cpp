/*
 * Checks two number formatters that write into a caller's buffer and return the end of what they
 * wrote. The helpers put and put_exact run one formatter each in a buffer prefilled with '#',
 * check the length and the untouched filler, and hand the text back as a string. The first
 * formatter is held against a default output stream, on chosen values and on many random ones. The
 * second is held against fixed texts, then against strtod, which has to give back the same bits.
 */
#include "console/output/number_text.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>

namespace {

// The oracle: what an output stream in its default format writes.
std::string streamed(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

std::string put(double value) {
  // The eight spare bytes give a short overrun a place inside the array, where the filler check
  // can see it.
  std::array<char, console::longest_number_text + 8> buffer{};
  buffer.fill('#');
  // The returned end is the only measure of the length. A terminating '\0' after the number would
  // fail the filler check below.
  const char *end = console::put_number_text(buffer.data(), value);
  const auto length = static_cast<std::size_t>(end - buffer.data());
  EXPECT_LE(length, static_cast<std::size_t>(console::longest_number_text)) << value;
  // Nothing is written past the number itself.
  for (std::size_t i = length; i < buffer.size(); ++i) {
    EXPECT_EQ(buffer[i], '#') << value;
  }
  return {buffer.data(), length};
}

class NumberTextTest : public testing::TestWithParam<double> {};

TEST_P(NumberTextTest, IsWhatTheStreamWrites) { EXPECT_EQ(put(GetParam()), streamed(GetParam())); }

constexpr double inf = std::numeric_limits<double>::infinity();

// Whole numbers on either side of where %g turns to an exponent, the signs of
// zero, halves that round, the smallest and largest doubles, and the degrees
// of the grid.
INSTANTIATE_TEST_SUITE_P(
    Values, NumberTextTest,
    testing::Values(0.0, -0.0, 1.0, 4.0, 40.0, 1000.0, 999999.0, 1e6, 1000001.0, 4294967295.0,
                    4294967296.0, 1e10, -1.0, -999999.0, 0.5, 0.25, 0.4975, 0.0025, 0.995, 0.005,
                    0.125, 0.05, 0.75, 1.0 / 3.0, 2.0 / 3.0, 1e-4, 1e-5, 0.00012345678, 123456.5,
                    123457.5, 999999.5, 999999.4, 0.1, 24.9, -24.9,
                    std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                    std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                    -std::numeric_limits<double>::denorm_min(), inf, -inf));

// Every kind of double, drawn from its bits, and whole numbers around the
// fast path's bounds.
TEST(NumberText, AgreesWithTheStreamOnManyDoubles) {
  // A fixed seed makes this engine give the same bits on each run, so a failing value comes up
  // again.
  std::mt19937_64 bits(20261219);
  for (int i = 0; i < 200000; ++i) {
    const auto value = std::bit_cast<double>(bits());
    // NaN is left out, but infinities drawn from the bits are compared too.
    if (!std::isnan(value)) {
      ASSERT_EQ(put(value), streamed(value)) << std::bit_cast<std::uint64_t>(value);
    }
  }
  // The range reaches past one million on both sides, where the stream's six digits no longer hold
  // each whole number: 1000001 is written as 1e+06.
  std::uniform_int_distribution<std::int64_t> whole(-2000000, 2000000);
  for (int i = 0; i < 100000; ++i) {
    const auto value = static_cast<double>(whole(bits));
    ASSERT_EQ(put(value), streamed(value));
  }
}

std::string put_exact(double value) {
  std::array<char, console::longest_exact_number_text + 8> buffer{};
  buffer.fill('#');
  const char *end = console::put_exact_number_text(buffer.data(), value);
  const auto length = static_cast<std::size_t>(end - buffer.data());
  EXPECT_LE(length, static_cast<std::size_t>(console::longest_exact_number_text)) << value;
  for (std::size_t i = length; i < buffer.size(); ++i) {
    EXPECT_EQ(buffer[i], '#') << value;
  }
  return {buffer.data(), length};
}

struct ExactCase {
  double value;
  const char *text;
};

// GoogleTest prints a failing parameter through this operator.
std::ostream &operator<<(std::ostream &out, const ExactCase &c) { return out << c.text; }

class ExactNumberTextTest : public testing::TestWithParam<ExactCase> {};

TEST_P(ExactNumberTextTest, IsTheShortestFormThatReadsBack) {
  EXPECT_EQ(put_exact(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ExactNumberTextTest,
    testing::Values(ExactCase{24, "24"}, ExactCase{26.7, "26.7"}, ExactCase{1e10, "1e+10"},
                    ExactCase{-0.5, "-0.5"}, ExactCase{0.0, "0"}, ExactCase{-0.0, "-0"},
                    ExactCase{1000, "1000"}, ExactCase{10000, "10000"}, ExactCase{1e5, "1e+05"},
                    ExactCase{24.123456789, "24.123456789"}, ExactCase{0.1, "0.1"},
                    ExactCase{1e-300, "1e-300"},
                    ExactCase{-std::numeric_limits<double>::min(), "-2.2250738585072014e-308"},
                    ExactCase{std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
                    ExactCase{std::numeric_limits<double>::denorm_min(), "5e-324"}));

// Whatever the double, its text reads back as exactly that double.
TEST(NumberText, ExactTextReadsBackAsTheSameDouble) {
  std::mt19937_64 bits(21);
  for (int i = 0; i < 200000; ++i) {
    const auto value = std::bit_cast<double>(bits());
    // Unlike the test against the stream, this one skips infinities as well as NaN.
    if (std::isfinite(value)) {
      const std::string text = put_exact(value);
      // Bits are compared because == would take 0.0 and -0.0 for equal and miss a lost sign.
      ASSERT_EQ(std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)),
                std::bit_cast<std::uint64_t>(value))
          << text;
    }
  }
}

} // namespace
