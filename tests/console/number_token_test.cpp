/*
 * Checks how text becomes a double through parse_number, and how is_decimal_number judges the same
 * text by its form. A table pairs tokens with the expected value, or with nullopt where the token
 * must be refused. The later tests take stream extraction as the reference for rounding, then
 * probe the length limit, the end of the view and both ends of the double range.
 */
#include "console/number_token.hpp"

#include <gtest/gtest.h>

#include "printable.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct ParseCase {
  const char *token;
  std::optional<double> expected;
};

// GoogleTest prints a parameter with this operator. One token ends in the control byte 0x01, so
// the text goes through printable first.
std::ostream &operator<<(std::ostream &out, const ParseCase &c) {
  return out << test_support::printable(c.token);
}

class ParseNumberTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberTest, AcceptsOnlyWholeDecimalNumbers) {
  const ParseCase &c = GetParam();
  EXPECT_EQ(console::parse_number(c.token), c.expected);
  // The two functions part ways on overflow: "1e400" and "-1e309" are well formed, so
  // is_decimal_number accepts them though parse_number gives nullopt. The std::string wrapping
  // makes == compare characters, not pointers.
  EXPECT_EQ(console::is_decimal_number(c.token), c.expected.has_value() ||
                                                     std::string(c.token) == "1e400" ||
                                                     std::string(c.token) == "-1e309");
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, ParseNumberTest,
    testing::Values(ParseCase{"24", 24}, ParseCase{"+24", 24}, ParseCase{"-0.5", -0.5},
                    ParseCase{"24.9", 24.9}, ParseCase{"600.", 600}, ParseCase{".5", 0.5},
                    ParseCase{"1e3", 1000}, ParseCase{"1E3", 1000}, ParseCase{"1e+3", 1000},
                    ParseCase{"25e-1", 2.5}, ParseCase{"-.5e1", -5}, ParseCase{"007", 7},
                    ParseCase{"1e-400", 0}, ParseCase{"4e-320", 4e-320}, ParseCase{"1e308", 1e308},
                    ParseCase{"1e10", 1e10}, ParseCase{"abc", std::nullopt},
                    ParseCase{"24abc", std::nullopt}, ParseCase{"1,5", std::nullopt},
                    ParseCase{"nan", std::nullopt}, ParseCase{"inf", std::nullopt},
                    ParseCase{"-inf", std::nullopt}, ParseCase{"infinity", std::nullopt},
                    ParseCase{"0x10", std::nullopt}, ParseCase{"1e400", std::nullopt},
                    ParseCase{"-1e309", std::nullopt}, ParseCase{"", std::nullopt},
                    ParseCase{"+", std::nullopt}, ParseCase{"-", std::nullopt},
                    ParseCase{".", std::nullopt}, ParseCase{"e5", std::nullopt},
                    ParseCase{"1e", std::nullopt}, ParseCase{"1e+", std::nullopt},
                    ParseCase{"1.2.3", std::nullopt}, ParseCase{"+-1", std::nullopt},
                    ParseCase{"--1", std::nullopt}, ParseCase{"1e5.5", std::nullopt},
                    ParseCase{"24\x01", std::nullopt}));

// Inexact decimals show whether both ways round alike: 699.99999999999999 lies nearer to 700 than
// to the next double below, and 4.9e-324 lands on the smallest subnormal.
TEST(ParseNumber, ReadsTheSameDoubleAsFormattedExtraction) {
  for (const char *token : {"0.1", "24.9", "600.7", "699.99999999999999", "2.5e-3",
                            "123456789.123456789", "4.9e-324"}) {
    std::istringstream in(token);
    double extracted = 0;
    in >> extracted;
    EXPECT_EQ(console::parse_number(token), extracted) << token;
  }
}

// The limit is part of what users are told: 1024 bytes are read, 1025 are not.
TEST(ParseNumber, ReadsUpTo1024BytesAndNoMore) {
  const std::string at_limit = "24." + std::string(1021, '0');
  ASSERT_EQ(at_limit.size(), 1024U);
  EXPECT_EQ(console::parse_number(at_limit), 24.0);
  // The extra zero leaves the value at 24, so only the length can cause the refusal.
  EXPECT_EQ(console::parse_number(at_limit + "0"), std::nullopt);
}

// The parser reads exactly the bytes it is given: here each token is followed
// in memory by a digit that would change its value if it were read too.
TEST(ParseNumber, ReadsNoByteBeyondTheToken) {
  // 1018 zeros and the six bytes of "1e-300" make 1024, the longest token allowed. Reading one
  // more 0 would give 1e-3000, which is 0; likewise 1e30 would become 1e300, and 24 would become
  // 240.
  const std::string longest = std::string(1018, '0') + "1e-300";
  ASSERT_EQ(longest.size(), console::max_number_length);
  for (const std::string &token : {std::string("1e30"), std::string("24"), longest}) {
    const std::string memory = token + "0";
    const std::string_view view(memory.data(), token.size());
    std::istringstream in(token);
    double extracted = 0;
    in >> extracted;
    EXPECT_EQ(console::parse_number(view), extracted) << token.substr(0, 8);
  }
}

// Too large for a double is no number, however it is written; too small is 0.
TEST(ParseNumber, TellsOverflowFromUnderflowByMagnitude) {
  const std::string zeros(400, '0');
  // The written exponent alone settles nothing: 1 with 400 zeros and e-10 is still 1e390, too
  // large, while 0.1e309 is 1e308 and fits. At the low end the border is half the smallest
  // subnormal, about 2.47e-324, so 1e-324 goes to 0 and 3e-324 rounds up.
  for (const auto &[token, expected] : std::vector<std::pair<std::string, std::optional<double>>>{
           {"1" + zeros, std::nullopt},
           {"1" + zeros + "e-10", std::nullopt},
           {"0." + zeros + "1e50", 0.0},
           {"0." + zeros + "1e10", 0.0},
           {"-0." + zeros + "1", -0.0},
           {"1e-99999999999999999999", 0.0},
           {"1e99999999999999999999", std::nullopt},
           {"0.1e309", 1e308},
           {"10e308", std::nullopt},
           {"0.01e-322", 0.0},
           {"1e-324", 0.0},
           {"3e-324", 4.9406564584124654e-324},
       }) {
    const std::optional<double> parsed = console::parse_number(token);
    EXPECT_EQ(parsed, expected) << token.substr(0, 12) << "..." << token.size();
    // -0.0 == 0.0 holds, so the comparison above can't see a lost minus sign; signbit can.
    if (parsed && expected) {
      EXPECT_EQ(std::signbit(*parsed), std::signbit(*expected)) << token.substr(0, 12);
    }
  }
}

} // namespace
