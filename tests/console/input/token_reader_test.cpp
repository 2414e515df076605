/*
 * Checks how tokens are taken from a stream buffer and how the rest of a rejected token's line is
 * dropped, looking after each step at what is left unread. read_token fills a TokenBuffer that the
 * caller owns and leaves the byte that ended the token in the stream, so discard_rest_of_line,
 * called next, still finds the line end there. A token longer than max_number_length is cut one
 * byte past it, and that extra byte marks it as overlong.
 */
#include "console/input/token_reader.hpp"

#include <gtest/gtest.h>

#include "printable.hpp"

#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> all_tokens(std::streambuf &in) {
  std::vector<std::string> tokens;
  // One buffer serves every call, so each token is copied out as a string before the next read.
  console::TokenBuffer token{};
  while (console::read_token(in, token)) {
    tokens.emplace_back(console::token_text(token));
  }
  return tokens;
}

TEST(ReadToken, SplitsOnEveryKindOfWhiteSpace) {
  std::stringbuf in(" 24\t600\n4\r\n\v\f-1e3  abc");
  EXPECT_EQ(all_tokens(in), (std::vector<std::string>{"24", "600", "4", "-1e3", "abc"}));
}

TEST(ReadToken, GivesNothingAtEndOfInputOrOnlyWhiteSpace) {
  std::stringbuf empty("");
  EXPECT_TRUE(all_tokens(empty).empty());
  std::stringbuf blank(" \n\t ");
  EXPECT_TRUE(all_tokens(blank).empty());
}

TEST(ReadToken, KeepsNulAndNonAsciiBytesInsideAToken) {
  // The length of 6 carries the NUL into the input; without it the string would end after "a".
  std::stringbuf in(std::string("a\0b \xc3\xa9", 6));
  EXPECT_EQ(all_tokens(in), (std::vector<std::string>{std::string("a\0b", 3), "\xc3\xa9"}));
}

TEST(ReadToken, LeavesTheEndingWhiteSpaceUnread) {
  std::stringbuf in("24\nrest");
  console::TokenBuffer token{};
  ASSERT_TRUE(console::read_token(in, token));
  EXPECT_EQ(in.sgetc(), '\n');
}

// Of 5002 bytes, 1025 are taken (1024 and one more), so 3975 sevens, the blank and the 1 stay:
// 3977 in all.
TEST(ReadToken, StopsOneBytePastTheLongestNumber) {
  const std::string overlong(5000, '7');
  std::stringbuf in(overlong + " 1");
  console::TokenBuffer token{};
  ASSERT_TRUE(console::read_token(in, token));
  EXPECT_EQ(token.length, console::max_number_length + 1);
  EXPECT_TRUE(console::is_overlong(token));
  EXPECT_EQ(console::token_text(token), overlong.substr(0, console::max_number_length + 1));
  // The rest is left unread, for the caller to drop with its line.
  EXPECT_EQ(in.in_avail(), static_cast<std::streamsize>(5000 - 1025 + 2));
}

TEST(ReadToken, TellsTheLongestNumberFromOneByteMore) {
  for (const std::size_t length : {console::max_number_length, console::max_number_length + 1}) {
    std::stringbuf in(std::string(length, '5') + "\n");
    console::TokenBuffer token{};
    ASSERT_TRUE(console::read_token(in, token));
    EXPECT_EQ(token.length, length);
    EXPECT_EQ(console::is_overlong(token), length > console::max_number_length);
    EXPECT_EQ(in.sgetc(), '\n') << length; // the line end is still there to be dropped
  }
}

// Never ends and never has a blank, as /dev/zero: counts what it hands out.
// Its state lives outside it, since GCC warns on speculative calls of an
// override that touches members.
std::array<char, 64> endless_chunk{};
std::size_t handed_out = 0;

struct EndlessToken : std::streambuf {
  int_type underflow() override {
    endless_chunk.fill('0');
    handed_out += endless_chunk.size();
    setg(endless_chunk.data(), endless_chunk.data(), endless_chunk.data() + endless_chunk.size());
    // The read position stays on this '0', as underflow returns the next byte without consuming
    // it.
    return '0';
  }
};

TEST(ReadToken, ReturnsFromAnEndlessTokenOnceItIsTooLong) {
  // The count is a global, so it has to start from zero here.
  handed_out = 0;
  EndlessToken endless;
  console::TokenBuffer token{};
  ASSERT_TRUE(console::read_token(endless, token));
  EXPECT_TRUE(console::is_overlong(token));
  // Reading 1025 bytes takes 17 chunks of 64, which is 1088; an 18th would make 1152 and break the
  // bound of 1089.
  EXPECT_LT(handed_out, console::max_number_length + 65);
}

TEST(DiscardRestOfLine, StopsAfterTheLineEnd) {
  std::stringbuf in("abc 1 2\n3 4");
  console::TokenBuffer token{};
  ASSERT_TRUE(console::read_token(in, token));
  console::discard_rest_of_line(in);
  EXPECT_EQ(all_tokens(in), (std::vector<std::string>{"3", "4"}));
}

// If read_token had consumed the LF, the discard would run on and drop the 3 as well.
TEST(DiscardRestOfLine, ConsumesOnlyTheLineEndThatEndedTheToken) {
  std::stringbuf in("abc\n3");
  console::TokenBuffer token{};
  ASSERT_TRUE(console::read_token(in, token));
  console::discard_rest_of_line(in);
  EXPECT_EQ(all_tokens(in), (std::vector<std::string>{"3"}));
}

// No token is read first and no line end follows, so the discard has to return on end of input
// alone.
TEST(DiscardRestOfLine, StopsAtEndOfInput) {
  std::stringbuf in("abc 1 2");
  console::discard_rest_of_line(in);
  EXPECT_TRUE(all_tokens(in).empty());
}

struct LineEndCase {
  const char *input; // a rejected token's line, then what follows it
  std::vector<std::string> after;
};

std::ostream &operator<<(std::ostream &out, const LineEndCase &c) {
  return out << test_support::printable(c.input);
}

class LineEndTest : public testing::TestWithParam<LineEndCase> {};

// CR, LF and CR LF each end the line being dropped; a CR LF counts once.
TEST_P(LineEndTest, EndsTheDroppedLine) {
  std::stringbuf in(GetParam().input);
  console::TokenBuffer token{};
  ASSERT_TRUE(console::read_token(in, token));
  console::discard_rest_of_line(in);
  EXPECT_EQ(all_tokens(in), GetParam().after);
}

// The vertical tab and form feed are white space but end no line, so the 2 after them is dropped
// too. With two CR LF in a row the drop ends after the first, and read_token skips the second as
// white space.
INSTANTIATE_TEST_SUITE_P(Ends, LineEndTest,
                         testing::Values(LineEndCase{"abc 1\n2 3", {"2", "3"}},
                                         LineEndCase{"abc 1\r2 3", {"2", "3"}},
                                         LineEndCase{"abc 1\r\n2 3", {"2", "3"}},
                                         LineEndCase{"abc\r24\r600\r4\r", {"24", "600", "4"}},
                                         LineEndCase{"abc\r\n\r\n2", {"2"}},
                                         LineEndCase{"abc 1 \v\f 2\n3", {"3"}},
                                         LineEndCase{"abc", {}}));

} // namespace
