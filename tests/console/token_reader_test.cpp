/*
 * Tests how console input is split into tokens and how the rest of a bad line is skipped. The two
 * functions share a stream buffer: read_token stops in front of the white space that ends a token,
 * and discard_rest_of_line relies on finding a line end still there. Each test feeds a string
 * buffer and checks the tokens or the next unread character.
 */
#include "console/token_reader.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// One buffer serves all the reads, so each token is copied out before the next read overwrites it.
std::vector<std::string> all_tokens(std::streambuf &in) {
  std::vector<std::string> tokens;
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
  // The length is given because a plain literal would end at the NUL; the 6 bytes include the two
  // of the accented letter.
  std::stringbuf in(std::string("a\0b \xc3\xa9", 6));
  EXPECT_EQ(all_tokens(in), (std::vector<std::string>{std::string("a\0b", 3), "\xc3\xa9"}));
}

TEST(ReadToken, LeavesTheEndingWhiteSpaceUnread) {
  std::stringbuf in("24\nrest");
  console::TokenBuffer token{};
  ASSERT_TRUE(console::read_token(in, token));
  EXPECT_EQ(in.sgetc(), '\n');
}

TEST(ReadToken, CountsAnOverlongTokenWholeButKeepsOnlyItsStart) {
  const std::string overlong(5000, '7');
  std::stringbuf in(overlong + " 1");
  console::TokenBuffer token{};
  ASSERT_TRUE(console::read_token(in, token));
  // The length counts all 5000 characters, but the text stops one past the longest number allowed.
  // The next read gives 1, so the surplus was consumed.
  EXPECT_EQ(token.length, 5000U);
  EXPECT_TRUE(console::is_overlong(token));
  EXPECT_EQ(console::token_text(token), overlong.substr(0, console::max_number_length + 1));
  ASSERT_TRUE(console::read_token(in, token));
  EXPECT_EQ(console::token_text(token), "1");
  EXPECT_FALSE(console::is_overlong(token));
}

TEST(DiscardRestOfLine, StopsAfterTheLineEnd) {
  std::stringbuf in("abc 1 2\n3 4");
  console::TokenBuffer token{};
  ASSERT_TRUE(console::read_token(in, token));
  console::discard_rest_of_line(in);
  EXPECT_EQ(all_tokens(in), (std::vector<std::string>{"3", "4"}));
}

TEST(DiscardRestOfLine, ConsumesOnlyTheLineEndThatEndedTheToken) {
  std::stringbuf in("abc\n3");
  console::TokenBuffer token{};
  ASSERT_TRUE(console::read_token(in, token));
  // Had read_token taken the line end, this call would swallow the 3 on the next line.
  console::discard_rest_of_line(in);
  EXPECT_EQ(all_tokens(in), (std::vector<std::string>{"3"}));
}

TEST(DiscardRestOfLine, StopsAtEndOfInput) {
  std::stringbuf in("abc 1 2");
  console::discard_rest_of_line(in);
  EXPECT_TRUE(all_tokens(in).empty());
}

} // namespace
