/*
 * Checks how a token is quoted for display: in double quotes, with unprintable bytes escaped and
 * long tokens cut. Each test passes a token through quote_token and reads the result with
 * quoted_text. Chosen tokens come first, then each byte value alone, then the longest possible
 * result.
 */
#include "console/output/quoted_token.hpp"

#include <gtest/gtest.h>

#include "printable.hpp"

#include <array>
#include <cstdio>
#include <string>

namespace {

struct QuoteCase {
  std::string token;
  std::string quoted;
};

std::ostream &operator<<(std::ostream &out, const QuoteCase &c) {
  return out << test_support::printable(c.token);
}

class QuoteTokenTest : public testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTokenTest, EscapesEveryByteThatCouldDriveATerminal) {
  EXPECT_EQ(console::quoted_text(console::quote_token(GetParam().token)), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, QuoteTokenTest,
    testing::Values(
        QuoteCase{"abc", R"("abc")"}, QuoteCase{"", R"("")"}, QuoteCase{"\x1b[2J", R"("\x1b[2J")"},
        QuoteCase{std::string("a\0b", 3), R"("a\x00b")"},
        QuoteCase{"\x7f\x80\xff", R"("\x7f\x80\xff")"},
        QuoteCase{"caf\xc3\xa9", R"("caf\xc3\xa9")"}, QuoteCase{"say\"hi\\", R"("say\"hi\\")"},
        QuoteCase{std::string(40, 'x'), std::string("\"").append(40, 'x').append("\"")},
        QuoteCase{std::string(41, 'x'), std::string("\"").append(40, 'x').append("\"...")}));

// Every byte value on its own: shown as \xHH exactly when it is a control byte,
// DEL or not ASCII; a quote and a backslash get a backslash; the rest as itself.
TEST(QuoteToken, ShowsEachOfThe256ByteValuesSafely) {
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    std::string shown;
    // The test uses the int, since a plain char may be signed and 0xff would then compare as
    // negative.
    if (value < 0x20 || value >= 0x7f) {
      // Five bytes hold a backslash, an x, two digits and the terminator snprintf adds.
      std::array<char, 5> hex{};
      std::snprintf(hex.data(), hex.size(), "\\x%02x", value);
      shown = hex.data();
    } else if (byte == '"' || byte == '\\') {
      shown = std::string("\\") + byte;
    } else {
      shown = std::string(1, byte);
    }
    EXPECT_EQ(console::quoted_text(console::quote_token(std::string(1, byte))), "\"" + shown + "\"")
        << "byte " << value;
  }
}

TEST(QuoteToken, FillsItsBufferExactlyAtTheWorstCase) {
  // Of the 41 bytes, 40 are shown at four characters each: 160, plus two quotes and three dots,
  // makes 165.
  const std::string worst(41, '\xff');
  const console::QuotedToken quoted = console::quote_token(worst);
  EXPECT_EQ(quoted.length, console::max_quoted_length);
  // Eight characters are one whole escape, the closing quote and the dots, so the cut never splits
  // an escape.
  EXPECT_EQ(console::quoted_text(quoted).substr(quoted.length - 8), R"(\xff"...)");
}

} // namespace
