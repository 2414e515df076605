// Reading rule files: what the reader takes, the shorthands it expands and
// every refusal, each at its line and column with the word it found.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fuzzy/rules/fcl_reader.hpp"

namespace {

using fuzzy::read_rule_text;

// A small rule base that reads without an error; each case below breaks one thing.
constexpr const char *small_file = R"(FUNCTION_BLOCK f
VAR_INPUT
  a : REAL;
END_VAR
VAR_OUTPUT
  z : REAL;
END_VAR
FUZZIFY a
  RANGE := (0 .. 10);
  TERM low := (0, 1) (10, 0);
  TERM high := (0, 0) (10, 1);
END_FUZZIFY
DEFUZZIFY z
  RANGE := (0 .. 1);
  TERM small := (0, 1) (1, 0);
  TERM big := (0, 0) (1, 1);
  METHOD : COG;
END_DEFUZZIFY
RULEBLOCK r
  RULE 1 : IF a IS low THEN z IS small;
  RULE 2 : IF a IS high THEN z IS big;
END_RULEBLOCK
END_FUNCTION_BLOCK
)";

std::vector<std::string> messages(const fuzzy::RuleFileReading &reading) {
  std::vector<std::string> lines;
  for (const fuzzy::RuleFileError &e : reading.errors) {
    lines.push_back(std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.message);
  }
  return lines;
}

// One edit of small_file and the complete list of errors it must give. Follow-on errors belong in
// the list too: misspelling VAR_OUTPUT also leaves z undeclared, so DEFUZZIFY and both rules
// report it as well.
struct BrokenFile {
  // Shown in failure output to tell the cases apart; it takes no part in the reading.
  const char *name;
  const char *replaced; // in small_file; null: the whole file
  const char *with;
  // In the order the reader reports them; the comparison fails on a missing, extra or reordered
  // error.
  std::vector<std::string> errors;
};

const std::vector<BrokenFile> broken_files{
    {"an unknown keyword",
     "VAR_OUTPUT",
     "VAR_OUTPT",
     {"5:1: unknown keyword 'VAR_OUTPT' (VAR_INPUT, VAR_OUTPUT, FUZZIFY, DEFUZZIFY, RULEBLOCK or "
      "END_FUNCTION_BLOCK)",
      "13:11: DEFUZZIFY names 'z', which is not declared in VAR_INPUT or VAR_OUTPUT",
      "20:29: the variable 'z' is not declared", "21:30: the variable 'z' is not declared"}},
    {"a block without its END",
     "END_FUZZIFY\nDEFUZZIFY",
     "DEFUZZIFY",
     {"12:1: FUZZIFY (line 8) has no END_FUZZIFY, found 'DEFUZZIFY'"}},
    {"a variable declared twice",
     "  a : REAL;\nEND_VAR",
     "  a : REAL;\n  A : REAL;\nEND_VAR",
     {"4:3: the variable 'A' is declared twice (first at line 3)"}},
    {"FUZZIFY of an undeclared name",
     "FUZZIFY a",
     "FUZZIFY b",
     {"3:3: the variable 'a' is declared but has no FUZZIFY block",
      "8:9: FUZZIFY names 'b', which is not declared in VAR_INPUT or VAR_OUTPUT"}},
    {"a rule on an undeclared variable",
     "IF a IS low",
     "IF b IS low",
     {"20:15: the variable 'b' is not declared"}},
    {"terms given twice",
     "DEFUZZIFY z",
     "FUZZIFY a\n  TERM x := (0, 1);\nEND_FUZZIFY\nDEFUZZIFY z",
     {"13:9: the terms of 'a' are given twice (first at line 8)"}},
    {"a term defined twice",
     "  TERM high := (0, 0) (10, 1);",
     "  TERM high := (0, 0) (10, 1);\n  TERM HIGH := (0, 0) (10, 1);",
     {"12:8: the term 'HIGH' is defined twice"}},
    {"a rule on an undefined term",
     "a IS high",
     "a IS medium",
     {"21:20: the term 'medium' is not defined for 'a'"}},
    {"a degree above 1",
     "(10, 1);",
     "(10, 1.5);",
     {"11:28: the degree 1.5 of the term 'high' is outside 0 to 1"}},
    {"x values that decrease",
     "TERM low := (0, 1) (10, 0);",
     "TERM low := (5, 1) (2, 0);",
     {"10:23: the x values of the term 'low' decrease: 2 after 5"}},
    {"a number too large",
     "(10, 0);",
     "(1e999, 0);",
     {"10:23: a point's x '1e999' is not a finite number"}},
    {"NAN as a corner",
     "(10, 0);",
     "(NAN, 0);",
     {"10:23: a point's x 'NAN' is not a finite number"}},
    {"a reversed RANGE",
     "RANGE := (0 .. 10);",
     "RANGE := (10 .. 0);",
     {"9:13: the RANGE (10 .. 0) of 'a' is reversed"}},
    {"an empty RANGE",
     "RANGE := (0 .. 10);",
     "RANGE := (5 .. 5);",
     {"9:13: the RANGE (5 .. 5) of 'a' is empty"}},
    {"a weight above 1",
     "THEN z IS big;",
     "THEN z IS big WITH 1.5;",
     {"21:44: the weight 1.5 is outside 0 to 1"}},
    {"COGS of point lists",
     "METHOD : COG;",
     "METHOD : COGS;",
     {"13:11: the output 'z' is COGS, but its term 'small' is not a singleton"}},
    {"a singleton without COGS",
     "TERM big := (0, 0) (1, 1);",
     "TERM big := 1;",
     {"13:11: the term 'big' of 'z' is a singleton, which only METHOD : COGS takes"}},
    {"a curved shape",
     "TERM high := (0, 0) (10, 1);",
     "TERM high := GAUSS 5 2;",
     {"11:16: the term 'high' is 'GAUSS', which is not piecewise linear; only point lists, TRIAN, "
      "TRAPE and their like are evaluated"}},
    {"a rule that reads an output",
     "IF a IS high",
     "IF z IS big",
     {"21:15: the rule reads the output 'z', which this program does not evaluate"}},
    {"a hedge",
     "IF a IS high",
     "IF a IS very high",
     {"21:20: the hedge 'very' before 'high' is not evaluated"}},
    {"an unknown method",
     "METHOD : COG;",
     "METHOD : MEDIAN;",
     {"17:12: unknown METHOD 'MEDIAN' (COG, COA, MM, MOM, LM, RM, COGS)"}},
    {"an unknown operator",
     "RULEBLOCK r",
     "RULEBLOCK r\n  AND : TIMES;",
     {"20:9: unknown AND 'TIMES' (MIN, PROD, BDIF)"}},
    {"no END_FUNCTION_BLOCK",
     "END_FUNCTION_BLOCK",
     "",
     {"24:1: FUNCTION_BLOCK (line 1) has no END_FUNCTION_BLOCK"}},
    {"THEN on an input", "THEN z IS small", "THEN a IS low", {"20:29: THEN names 'a', an input"}},
    {"a comment left open",
     "RULEBLOCK r",
     "(* never closed\nRULEBLOCK r",
     {"19:1: the comment is never closed"}},
    {"a character no word starts with",
     "RULE 1 :",
     "RULE 1 # :",
     {"20:10: expected ':' after the rule's number, found '#'"}},
    {"a type other than REAL",
     "a : REAL;",
     "a : INT;",
     {"3:7: the variable 'a' is of type 'INT'; variables are REAL"}},
    {"a rule that ends in neither ; nor RULE",
     "  RULE 1 : IF a IS low THEN z IS small;",
     "  RULE 1 : IF a IS low THEN z IS small)",
     {"20:39: expected ';' after the rule, found ')'"}},
    {"TRIAN's corners out of order",
     "TERM high := (0, 0) (10, 1);",
     "TERM high := TRIAN 5 3 9;",
     {"11:24: the corners of 'TRIAN' decrease: 3 after 5"}},
    {"TRIAN with two numbers",
     "TERM high := (0, 0) (10, 1);",
     "TERM high := TRIAN 5 9;",
     {"11:16: 'TRIAN' takes 3 numbers, found 2"}},
    {"no rules",
     "  RULE 1 : IF a IS low THEN z IS small;\n  RULE 2 : IF a IS high THEN z IS big;\n",
     "",
     {"22:1: the rule base has no RULE"}},
    {"a second FUNCTION_BLOCK",
     "END_FUNCTION_BLOCK",
     "END_FUNCTION_BLOCK\nFUNCTION_BLOCK g",
     {"24:1: a second FUNCTION_BLOCK: a file holds one"}},
    {"an unknown shape",
     "TERM high := (0, 0) (10, 1);",
     "TERM high := Wedge 1 2;",
     {"11:16: unknown term shape 'Wedge' (a point list, TRIAN, TRAPE, Triangle, Trapezoid, "
      "Rectangle, Ramp or Discrete)"}},
    {"a negated consequent",
     "THEN z IS small",
     "THEN z IS NOT small",
     {"20:34: a consequent cannot be negated: 'z' IS NOT"}},
    {"two ACCU that differ",
     "  METHOD : COG;\nEND_DEFUZZIFY\n",
     "  METHOD : COG;\n  ACCU : BSUM;\nEND_DEFUZZIFY\nRULEBLOCK s\n  ACCU : MAX;\n  RULE 3 : IF a "
     "IS low THEN z IS big;\nEND_RULEBLOCK\n",
     {"21:3: ACCU MAX for 'z' differs from ACCU BSUM at line 18"}},
    {"several errors",
     "(10, 1);",
     "(10, 2);\n  TERM mid := (0, -1) (3, 2);",
     {"11:28: the degree 2 of the term 'high' is outside 0 to 1",
      "12:19: the degree -1 of the term 'mid' is outside 0 to 1",
      "12:27: the degree 2 of the term 'mid' is outside 0 to 1"}},
    {"a control character", "RULE 1", "RULE\x01 1", {"20:7: not a text file: a control character"}},
    {"an empty file", nullptr, "", {"1:1: expected FUNCTION_BLOCK, found the end of the file"}},
    {"a singleton in FUZZIFY",
     "TERM high := (0, 0) (10, 1);",
     "TERM high := 5;",
     {"11:16: the singleton 'high' stands in a FUZZIFY block; inputs take point lists"}},
    {"a missing :=",
     "TERM low := (0, 1)",
     "TERM low (0, 1)",
     {"10:12: expected ':=' after the term's name, found '('"}},
    {"a rule's missing THEN",
     "IF a IS low THEN",
     "IF a IS low",
     {"20:24: expected THEN after the condition, found 'z'"}},
    {"an unclosed parenthesis",
     "IF a IS low THEN",
     "IF (a IS low THEN",
     {"20:25: expected ')' to close the condition's '(', found 'THEN'"}},
    {"a variable without terms",
     "VAR_OUTPUT\n",
     "VAR_OUTPUT\n  y : REAL;\n",
     {"6:3: the variable 'y' is declared but has no DEFUZZIFY block"}},
};

// The baseline for the broken files: while this passes, an error in one of them comes from its
// edit and not from small_file itself.
TEST(FclReader, TheSmallFileReads) {
  const fuzzy::RuleFileReading reading = read_rule_text(small_file);
  EXPECT_TRUE(reading.errors.empty()) << ::testing::PrintToString(messages(reading));
  // These stop the test on a wrong count, whereas the rule count below is checked last and needs
  // no stop.
  ASSERT_EQ(reading.controller.inputs.size(), 1U);
  ASSERT_EQ(reading.controller.outputs.size(), 1U);
  EXPECT_EQ(reading.controller.rules.size(), 2U);
}

TEST(FclReader, EachBrokenFileGetsItsLineColumnAndMessage) {
  for (const BrokenFile &broken : broken_files) {
    std::string text;
    // Only the empty file takes this branch. Searching for a null pointer would be undefined, so
    // the null has to be tested before find.
    if (broken.replaced == nullptr) {
      text = broken.with;
    } else {
      // A fresh copy for each case, so that one case's damage does not carry over into the next.
      text = small_file;
      // Finds the first occurrence only, so a case's text must be long enough to single out its
      // place: "IF a IS high" reaches rule 2, while "IF a" would hit rule 1.
      const std::size_t at = text.find(broken.replaced);
      // Catches a case whose text no longer occurs in small_file; replace at npos would throw.
      // Being an assertion, it ends the whole test, so the cases after it do not run.
      ASSERT_NE(at, std::string::npos) << broken.name;
      text.replace(at, std::string(broken.replaced).size(), broken.with);
    }
    // A mismatch here does not stop the loop, so one run shows all the cases that differ.
    EXPECT_EQ(messages(read_rule_text(text)), broken.errors) << broken.name;
  }
}

TEST(FclReader, StopsAtTwentyErrors) {
  std::string text = small_file;
  std::string bad_terms;
  for (int i = 0; i < 30; ++i) {
    // Each term has one fault, a degree of 2, and a name of its own, so that no "defined twice"
    // error mixes into the count.
    bad_terms += "  TERM t" + std::to_string(i) + " := (0, 2);\n";
  }
  // Replacing zero characters inserts. The search text includes the two leading spaces, so the new
  // lines go in at the start of high's line and high keeps its indent.
  text.replace(text.find("  TERM high"), 0, bad_terms);
  const fuzzy::RuleFileReading reading = read_rule_text(text);
  // Must hold before back() is called below, which is undefined on an empty list.
  ASSERT_EQ(reading.errors.size(), fuzzy::most_reported_errors);
  EXPECT_EQ(messages(reading).back(), "30:19: the degree 2 of the term 't19' is outside 0 to 1");
}

// The shorthands, as point lists.
struct ShapeCase {
  // What stands between ':=' and ';' in a TERM line; the ';' stays in small_file.
  const char *shape;
  // The corners in the order the reader must store them, with x never decreasing. Two corners may
  // share an x, as the upright sides of Rectangle do.
  std::vector<fuzzy::TermPoint> points;
};

// Puts each shape in place of the points of the term high and compares the stored corners. "Ramp 5
// 2" shows that the order of its numbers gives the direction: it falls from 1 at x = 2 to 0 at x =
// 5, and its points still come out with x ascending.
TEST(FclReader, ShorthandsAreTheirPointLists) {
  const std::vector<ShapeCase> cases{
      {"TRIAN 1 2 3", {{1, 0}, {2, 1}, {3, 0}}},
      {"Triangle 1 2 3", {{1, 0}, {2, 1}, {3, 0}}},
      {"trape 1 2 3 4", {{1, 0}, {2, 1}, {3, 1}, {4, 0}}},
      {"Trapezoid 1 2 3 4", {{1, 0}, {2, 1}, {3, 1}, {4, 0}}},
      {"Rectangle 2 3", {{2, 0}, {2, 1}, {3, 1}, {3, 0}}},
      {"Ramp 2 5", {{2, 0}, {5, 1}}},
      {"Ramp 5 2", {{2, 1}, {5, 0}}},
      {"Discrete 0 0.5 4 1", {{0, 0.5}, {4, 1}}},
      {"(0, 0.25) (1e1, 1) (+1.2e1, 0)", {{0, 0.25}, {10, 1}, {12, 0}}},
      {"(-3, 1) (-.5, 0)", {{-3, 1}, {-0.5, 0}}},
  };
  for (const ShapeCase &c : cases) {
    std::string text = small_file;
    // 14 is the length of "(0, 0) (10, 1)", which occurs only in the term high; the output term
    // big ends in (1, 1) instead.
    text.replace(text.find("(0, 0) (10, 1)"), 14, c.shape);
    const fuzzy::RuleFileReading reading = read_rule_text(text);
    ASSERT_TRUE(reading.errors.empty()) << c.shape << ::testing::PrintToString(messages(reading));
    // terms[1] is high, since low is declared before it. The reference points into reading, which
    // lives until the end of this pass.
    const std::vector<fuzzy::TermPoint> &got = reading.controller.inputs[0].terms[1].points;
    // The loop indexes c.points by got's size, so the sizes must agree first.
    ASSERT_EQ(got.size(), c.points.size()) << c.shape;
    for (std::size_t i = 0; i < got.size(); ++i) {
      // Compared exactly, with no tolerance: a number such as +1.2e1 must be read as 12 itself.
      EXPECT_EQ(got[i].x, c.points[i].x) << c.shape;
      EXPECT_EQ(got[i].y, c.points[i].y) << c.shape;
    }
  }
}

// As the exporting tool writes a file: lower-case keywords, no block name, no
// ';' after a rule, AND between consequents, DEFAULT := nan, singletons.
constexpr const char *exported_file = R"(//Code automatically generated with fuzzylite 6.0.

FUNCTION_BLOCK tipper

VAR_INPUT
  service: REAL;
END_VAR

VAR_OUTPUT
  tip: REAL;
  v: REAL;
END_VAR

FUZZIFY service
  RANGE := (0.000 .. 10.000);
  TERM poor := Triangle 0.000 2.500 5.000;
  TERM good := Trapezoid 2.500 5.000 7.500 10.000;
END_FUZZIFY

DEFUZZIFY tip
  RANGE := (0.000 .. 30.000);
  TERM cheap := Triangle 0.000 5.000 10.000;
  METHOD : COG;
  ACCU : MAX;
  DEFAULT := nan;
END_DEFUZZIFY

DEFUZZIFY v
  RANGE := (0.000 .. 30.000);
  TERM c := 5.000;
  METHOD : COGS;
  DEFAULT := 3.000;
END_DEFUZZIFY

RULEBLOCK 
  AND : MIN;
  OR : MAX;
  ACT : PROD;
  RULE 1 : if service is poor or service is good then tip is cheap with 0.5
  RULE 2 : if service is not poor then tip is cheap and v is c
END_RULEBLOCK

END_FUNCTION_BLOCK
)";

// Rule 1 has no ';', so its end shows only at the next RULE, and rule 2's only at END_RULEBLOCK.
// Outputs are indexed in the order of their declaration: tip is 0 and v is 1.
TEST(FclReader, ReadsTheExportingToolsDialect) {
  const fuzzy::RuleFileReading reading = read_rule_text(exported_file);
  ASSERT_TRUE(reading.errors.empty()) << ::testing::PrintToString(messages(reading));
  const fuzzy::Controller &c = reading.controller;
  EXPECT_EQ(c.name, "tipper");
  ASSERT_EQ(c.rules.size(), 2U);
  EXPECT_EQ(c.rules[0].weight, 0.5);
  // ACT is given once for the block, but each rule carries its activation itself.
  EXPECT_EQ(c.rules[0].activation, fuzzy::Activation::prod);
  // The "and" after "then" joins two consequents, tip is cheap and v is c; it adds nothing to the
  // condition.
  EXPECT_EQ(c.rules[1].consequent_count, 2U);
  EXPECT_FALSE(c.outputs[0].has_default); // nan is NC
  EXPECT_TRUE(c.outputs[1].has_default);
  EXPECT_EQ(c.outputs[1].default_value, 3.0);
  EXPECT_EQ(c.outputs[1].method, fuzzy::Defuzzifier::cogs);
  // A bare number after ':=' makes a singleton, which is accepted here because v's METHOD is COGS.
  EXPECT_TRUE(c.outputs[1].variable.terms[0].singleton);
}

// Changes the case of keywords, variables and terms where they are used, and leaves the
// declarations alone. The names read back must be the declared "a" and "low", not the "A" and
// "LOW" of the later uses.
TEST(FclReader, NamesAreComparedWithoutCaseAndShownAsDeclared) {
  std::string text = small_file;
  // 27 is the length of the text searched for; a different count would leave part of the old rule
  // behind or cut into its ';'.
  text.replace(text.find("IF a IS low THEN z IS small"), 27, "if A is LOW then Z is Small");
  text.replace(text.find("FUZZIFY a"), 9, "fuzzify A");
  const fuzzy::RuleFileReading reading = read_rule_text(text);
  ASSERT_TRUE(reading.errors.empty()) << ::testing::PrintToString(messages(reading));
  EXPECT_EQ(reading.controller.inputs[0].name, "a");
  EXPECT_EQ(reading.controller.inputs[0].terms[0].name, "low");
}

// Comments stand before and after a keyword, and one runs across a line break. The last ends with
// its line, so the declaration of a on the next line must still be read; otherwise FUZZIFY a would
// name an undeclared variable.
TEST(FclReader, CommentsOfEachKindArePassedOver) {
  std::string text = small_file;
  text.replace(text.find("VAR_INPUT"), 9, "(* one *) VAR_INPUT /* two\n lines */ // three");
  const fuzzy::RuleFileReading reading = read_rule_text(text);
  EXPECT_TRUE(reading.errors.empty()) << ::testing::PrintToString(messages(reading));
}

// AND binds tighter than OR; parentheses and NOT as written.
TEST(FclReader, ConditionsKeepTheirPrecedence) {
  std::string text = small_file;
  // Must group as low OR (high AND NOT (low OR NOT high)). 16 is the length of the text replaced,
  // THEN included, which is why the new text ends in THEN too.
  text.replace(text.find("IF a IS low THEN"), 16,
               "IF a IS low OR a IS high AND NOT (a IS low OR a IS NOT high) THEN");
  const fuzzy::RuleFileReading reading = read_rule_text(text);
  ASSERT_TRUE(reading.errors.empty()) << ::testing::PrintToString(messages(reading));
  using S = fuzzy::ConditionStep;
  std::vector<S> steps;
  const fuzzy::ControllerRule &rule = reading.controller.rules[0];
  // The controller holds the nodes in one list, and a rule owns node_count of them from first_node
  // on. They are in postfix order, operands before their operator. Had OR and AND been taken left
  // to right, an "either" would follow directly on the first two "is" steps.
  for (std::size_t i = 0; i < rule.node_count; ++i) {
    steps.push_back(reading.controller.nodes[rule.first_node + i].step);
  }
  // low, high, low, high, not, or, not, and, or
  EXPECT_EQ(steps, (std::vector<S>{S::is, S::is, S::is, S::is, S::negate, S::either, S::negate,
                                   S::both, S::either}));
}

// Adds an AND line and no OR line, then checks the operator stored on rule 1. That rule's
// condition contains no OR, so the pairing must be settled for the rule whether or not it uses
// one.
TEST(FclReader, OrIsTheAndsPairWhereOnlyAndIsGiven) {
  for (const auto &[and_word, or_operator] :
       std::vector<std::pair<std::string, fuzzy::OrOperator>>{{"MIN", fuzzy::OrOperator::max},
                                                              {"PROD", fuzzy::OrOperator::asum},
                                                              {"BDIF", fuzzy::OrOperator::bsum}}) {
    std::string text = small_file;
    text.replace(text.find("RULEBLOCK r"), 11, "RULEBLOCK r\n  AND : " + and_word + ";");
    const fuzzy::RuleFileReading reading = read_rule_text(text);
    ASSERT_TRUE(reading.errors.empty());
    EXPECT_EQ(reading.controller.rules[0].or_operator, or_operator) << and_word;
  }
}

// Writes text to a file in the test's temporary directory and returns the path; the caller removes
// the file. Binary mode keeps the bytes as given, without newline translation, since the tests
// below depend on exact sizes and on control bytes.
std::string written(const std::string &name, const std::string &text) {
  std::string path = testing::TempDir() + name;
  std::FILE *file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr);
  EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
  std::fclose(file);
  return path;
}

// Checks both sides of the size limit, then a file with control bytes. Errors about the file as a
// whole stand at 0:0, since lines and columns in the text count from 1.
TEST(FclReader, AFileTooLargeOrNotTextIsRefusedWhole) {
  // One byte over the limit. The content is blank, so the size message alone shows that it was
  // refused before being read as rules.
  const std::string large = written("large.fcl", std::string(fuzzy::largest_rule_file + 1, ' '));
  const fuzzy::RuleFileReading too_large = fuzzy::read_rule_file(large);
  EXPECT_EQ(messages(too_large),
            std::vector<std::string>{"0:0: too large: a rule file holds at most 16 MiB"});
  std::remove(large.c_str());
  // At the limit it is read, and found to hold nothing.
  const std::string at_limit = written("limit.fcl", std::string(fuzzy::largest_rule_file, ' '));
  EXPECT_EQ(
      messages(fuzzy::read_rule_file(at_limit)),
      std::vector<std::string>{"1:16777217: expected FUNCTION_BLOCK, found the end of the file"});
  std::remove(at_limit.c_str());
  const std::string binary = written("binary.fcl", std::string("FUNCTION_BLOCK\n\0\x01", 17));
  EXPECT_EQ(messages(fuzzy::read_rule_file(binary)),
            std::vector<std::string>{"2:1: not a text file: a control character"});
  std::remove(binary.c_str());
}

// A file that cannot be opened comes back as a reading with one error, in the same form as a fault
// in the text. The message is the system's own wording for a missing file, so this check depends
// on the platform's text.
TEST(FclReader, AFileThatIsMissingSaysSo) {
  const fuzzy::RuleFileReading reading = fuzzy::read_rule_file("/nonexistent/rules.fcl");
  ASSERT_EQ(reading.errors.size(), 1U);
  EXPECT_EQ(reading.errors[0].line, 0U);
  EXPECT_EQ(reading.errors[0].message, "No such file or directory");
}

} // namespace
