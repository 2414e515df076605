#include "console/input/number_token.hpp"

#include <gtest/gtest.h>

#include "printable.hpp"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using console::Reading;

// The double a token reads as, or why it is refused.
struct ParseCase {
  std::string token;
  Reading reading;
  double value = 0.0; // for a number
};

ParseCase number(std::string token, double value) {
  return {std::move(token), Reading::number, value};
}
ParseCase refused(std::string token, Reading why) { return {std::move(token), why}; }

std::ostream &operator<<(std::ostream &out, const ParseCase &c) {
  return out << test_support::printable(c.token) << "_" << c.token.size();
}

void expect_parsed(const ParseCase &c) {
  const console::ParsedNumber parsed = console::parse_number(c.token);
  EXPECT_EQ(parsed.reading, c.reading) << c;
  if (c.reading == Reading::number) {
    EXPECT_EQ(parsed.value, c.value) << c;
    EXPECT_EQ(std::signbit(parsed.value), std::signbit(c.value)) << c;
  }
}

class ParseNumberTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberTest, AcceptsOnlyWholeDecimalNumbers) {
  const ParseCase &c = GetParam();
  expect_parsed(c);
  EXPECT_EQ(console::is_decimal_number(c.token),
            c.reading == Reading::number || c.reading == Reading::out_of_range);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, ParseNumberTest,
    testing::Values(
        number("24", 24), number("+24", 24), number("-0.5", -0.5), number("24.9", 24.9),
        number("600.", 600), number(".5", 0.5), number("1e3", 1000), number("1E3", 1000),
        number("1e+3", 1000), number("25e-1", 2.5), number("-.5e1", -5), number("007", 7),
        number("1e-400", 0), number("4e-320", 4e-320), number("1e308", 1e308), number("1e10", 1e10),
        refused("abc", Reading::not_a_number), refused("24abc", Reading::not_a_number),
        refused("1,5", Reading::not_a_number), refused("nan", Reading::not_a_number),
        refused("inf", Reading::not_a_number), refused("-inf", Reading::not_a_number),
        refused("infinity", Reading::not_a_number), refused("0x10", Reading::not_a_number),
        refused("1e400", Reading::out_of_range), refused("-1e309", Reading::out_of_range),
        refused("", Reading::not_a_number), refused("+", Reading::not_a_number),
        refused("-", Reading::not_a_number), refused(".", Reading::not_a_number),
        refused("e5", Reading::not_a_number), refused("1e", Reading::not_a_number),
        refused("1e+", Reading::not_a_number), refused("1.2.3", Reading::not_a_number),
        refused("+-1", Reading::not_a_number), refused("--1", Reading::not_a_number),
        refused("1e5.5", Reading::not_a_number), refused("24\x01", Reading::not_a_number),
        // Too large for a double as far as it goes, but no number as a whole.
        refused("1e99999x", Reading::not_a_number),
        refused("1e400-9-9-9-9-9-9-9-9-9-9-9-9-9-9-9-9-9-9-9", Reading::not_a_number),
        refused("-1e99999e", Reading::not_a_number), refused("1e-99999.5", Reading::not_a_number),
        refused("+.", Reading::not_a_number), refused("-+1", Reading::not_a_number),
        refused("+nan", Reading::not_a_number), refused("-infinity", Reading::not_a_number),
        refused(".e5", Reading::not_a_number), refused("1_000", Reading::not_a_number)));

TEST(ParseNumber, ReadsTheSameDoubleAsFormattedExtraction) {
  for (const char *token : {"0.1", "24.9", "600.7", "699.99999999999999", "2.5e-3",
                            "123456789.123456789", "4.9e-324"}) {
    std::istringstream in(token);
    double extracted = 0;
    in >> extracted;
    expect_parsed(number(token, extracted));
  }
}

// The limit is part of what users are told: 1024 bytes are read, 1025 are not,
// whatever they hold.
TEST(ParseNumber, ReadsUpTo1024BytesAndNoMore) {
  const std::string at_limit = "24." + std::string(1021, '0');
  ASSERT_EQ(at_limit.size(), 1024U);
  expect_parsed(number(at_limit, 24.0));
  expect_parsed(refused(at_limit + "0", Reading::too_long));
  expect_parsed(refused(std::string(1025, 'x'), Reading::too_long));
  expect_parsed(refused(std::string(1024, 'x'), Reading::not_a_number));
}

// The parser reads exactly the bytes it is given: here each token is followed
// in memory by a digit that would change its value if it were read too.
TEST(ParseNumber, ReadsNoByteBeyondTheToken) {
  const std::string longest = std::string(1018, '0') + "1e-300";
  ASSERT_EQ(longest.size(), console::max_number_length);
  for (const std::string &token : {std::string("1e30"), std::string("24"), longest}) {
    const std::string memory = token + "0";
    const std::string_view view(memory.data(), token.size());
    std::istringstream in(token);
    double extracted = 0;
    in >> extracted;
    const console::ParsedNumber parsed = console::parse_number(view);
    EXPECT_EQ(parsed.reading, Reading::number) << token.substr(0, 8);
    EXPECT_EQ(parsed.value, extracted) << token.substr(0, 8);
  }
}

// Too large for a double is out of range, however it is written; too small is
// 0 of its sign. The magnitude is told from the digits and the exponent
// together, in either case of exponent mark, whatever their length.
class OutOfRangeTest : public testing::TestWithParam<ParseCase> {};

TEST_P(OutOfRangeTest, TellsOverflowFromUnderflowByMagnitude) { expect_parsed(GetParam()); }

const std::string zeros_400(400, '0');
const std::string zeros_1010(1010, '0');
const std::string nines_40(40, '9');

INSTANTIATE_TEST_SUITE_P(
    Magnitudes, OutOfRangeTest,
    testing::Values(
        refused("1" + zeros_400, Reading::out_of_range),
        refused("-1" + zeros_400, Reading::out_of_range),
        refused("1" + zeros_400 + "e-10", Reading::out_of_range),
        number("0." + zeros_400 + "1e50", 0.0), number("0." + zeros_400 + "1e10", 0.0),
        number("-0." + zeros_400 + "1", -0.0), number("1e-99999999999999999999", 0.0),
        refused("1e99999999999999999999", Reading::out_of_range), number("0.1e309", 1e308),
        refused("10e308", Reading::out_of_range), number("0.01e-322", 0.0), number("1e-324", 0.0),
        number("3e-324", 4.9406564584124654e-324),
        // An upper-case mark is an exponent all the same.
        number("1E-400", 0.0), number("-1E-400", -0.0), refused("1E400", Reading::out_of_range),
        refused("-25E+308", Reading::out_of_range), number("1E-99999", 0.0),
        // A long mantissa whose digits pull far against a written
        // exponent beyond any double: only the two together tell.
        refused("0." + zeros_1010 + "1e1400", Reading::out_of_range),
        refused("0." + zeros_1010 + "1E1400", Reading::out_of_range),
        number("1" + zeros_1010 + "e-1400", 0.0), number("1" + zeros_1010 + "E-1400", 0.0),
        refused("0." + zeros_1010 + "1e999999", Reading::out_of_range),
        refused("0." + zeros_1010 + "1e1000001", Reading::out_of_range),
        number("1" + zeros_1010 + "e-999999", 0.0), number("1" + zeros_1010 + "e-1000001", 0.0),
        // Exponents far longer than any integer type holds.
        number("1e-" + nines_40, 0.0), number("1" + zeros_400 + "e-" + nines_40, 0.0),
        refused("1e" + nines_40, Reading::out_of_range),
        refused("0." + zeros_400 + "1e+" + nines_40, Reading::out_of_range)));

} // namespace
