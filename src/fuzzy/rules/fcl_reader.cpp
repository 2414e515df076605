/*
 * Reads a rule file into a Controller and a list of errors with their places. Parsing is recursive
 * descent over a Parser that holds the current token, the controller so far and the errors; after
 * an error the text is skipped to the next statement or block, so one reading can report several.
 * Rules are kept as tokens until the file is read, then parsed resolves their names to indices,
 * settles each output's accumulation and checks the whole. read_rule_file loads the bytes and
 * passes them to read_rule_text, which also tells whether the result equals the built-in
 * controller.
 */
#include "fuzzy/rules/fcl_reader.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "builtin_rule_file.hpp"
#include "fuzzy/rules/controller_evaluation.hpp"
#include "fuzzy/rules/fcl_lexer.hpp"

namespace fuzzy {
namespace {

// The key under which variables and terms are compared, so that "Speed" and "SPEED" are one name.
// Only ASCII letters change; the spelling of the file is kept apart for messages and for the
// controller.
std::string folded(std::string_view name) {
  std::string key(name);
  for (char &c : key) {
    c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return key;
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string found(const Token &token) {
  return token.kind == TokenKind::end ? "the end of the file" : quoted(token.text);
}

// Seventeen significant digits tell any two doubles apart, so two values that differ never look
// equal in a message; 0.1 shows as 0.10000000000000001. The longest result, such as
// -1.2345678901234567e-308, has 24 characters and fits the buffer.
std::string number_text(double x) {
  std::array<char, 32> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%.17g", x);
  return buffer.data();
}

struct Where {
  std::size_t line = 0;
  std::size_t column = 0;
};

Where where(const Token &token) noexcept { return {token.line, token.column}; }

// A variable as the VAR blocks declare it, and where its terms were given.
struct Declared {
  std::string key; // folded
  bool output;
  std::size_t index; // into the controller's inputs or outputs
  Where declared;
  // Set as soon as a block takes the variable, even when its terms are then refused, so a second
  // block for it is an error and the rules that use it are still looked up.
  bool has_terms = false;
  Where terms_at;
  // Folded names, each at the same index as its term in the controller's variable; term_index
  // relies on the two growing together.
  std::vector<std::string> term_keys;
  std::optional<Accumulation> accumulation; // from a DEFUZZIFY
  Where accumulation_at;
};

// A rule's words, resolved to variables and terms once the file is read,
// since the blocks may come in any order.
struct RawIs {
  Token variable;
  Token term;
};

// One step of a condition in postfix order: operands come first, then the operator that joins
// them. The index has a meaning for an `is` step alone.
struct RawNode {
  ConditionStep step;
  std::size_t is = 0; // into RawRule::tests
};

struct RawRule {
  ControllerRule rule;
  std::vector<RawNode> nodes;
  std::vector<RawIs> tests;
  std::vector<RawIs> consequents;
  // An index into Parser::blocks, not a pointer, since that vector grows while later blocks are
  // read.
  std::size_t block;
};

// What a RULEBLOCK says of its operators. An empty optional means the block was silent, which
// resolve_rules and settle_accumulations must tell from a choice that happens to equal the
// default.
struct RawBlock {
  std::optional<AndOperator> and_operator;
  std::optional<OrOperator> or_operator;
  std::optional<Activation> activation;
  std::optional<Accumulation> accumulation;
  Where accumulation_at;
};

// The state the parse functions share. They look one token ahead: `token` is the word not yet
// taken, and the lexer already stands behind it. The tokens kept in `rules` view the lexer's text,
// so that text must live until the rules are resolved.
struct Parser {
  Lexer lexer;
  Token token{};
  std::vector<RuleFileError> errors;
  Controller controller;
  std::vector<Declared> declared;
  std::vector<RawRule> rules;
  std::vector<RawBlock> blocks;
  bool full = false; // as many errors as are reported
  // Counts the RULE keywords met, whether or not the rule after them could be read.
  std::size_t rules_seen = 0;
};

// Errors beyond the limit are dropped. The loops over blocks and statements watch p.full and end
// once it is set, so the errors kept are the first ones found, which need not be the first in the
// file.
void fail(Parser &p, Where at, std::string message) {
  if (p.errors.size() < most_reported_errors) {
    p.errors.push_back({at.line, at.column, std::move(message)});
  }
  p.full = p.errors.size() >= most_reported_errors;
}

void advance(Parser &p) {
  p.token = next_token(p.lexer);
  if (p.token.kind == TokenKind::bad &&
      (p.token.text.starts_with("(*") || p.token.text.starts_with("/*"))) {
    fail(p, where(p.token), "the comment is never closed");
    p.full = true; // the rest of the file is the comment's
    p.token.kind = TokenKind::end;
  }
}

bool at_keyword(const Parser &p, std::string_view keyword) noexcept {
  return is_keyword(p.token, keyword);
}

bool at_kind(const Parser &p, TokenKind kind) noexcept { return p.token.kind == kind; }

// True at a keyword that begins a block, or ends the function block: a
// block that meets one has lost its END_ keyword.
bool at_block_start(const Parser &p) noexcept {
  static constexpr std::array<std::string_view, 6> keywords{
      "VAR_INPUT", "VAR_OUTPUT", "FUZZIFY", "DEFUZZIFY", "RULEBLOCK", "END_FUNCTION_BLOCK"};
  return std::any_of(keywords.begin(), keywords.end(),
                     [&](std::string_view keyword) { return at_keyword(p, keyword); });
}

// Takes the mark or keyword expected; otherwise says what was found.
bool expect(Parser &p, TokenKind kind, std::string_view shown, std::string_view context) {
  if (at_kind(p, kind)) {
    advance(p);
    return true;
  }
  // The token that did not fit stays current, so that the caller can recover from it: it may be
  // the ';' or the keyword at which skip_statement should stop.
  fail(p, where(p.token),
       "expected " + std::string(shown) + " " + std::string(context) + ", found " + found(p.token));
  return false;
}

bool expect_keyword(Parser &p, std::string_view keyword, std::string_view context) {
  if (at_keyword(p, keyword)) {
    advance(p);
    return true;
  }
  fail(p, where(p.token),
       "expected " + std::string(keyword) + " " + std::string(context) + ", found " +
           found(p.token));
  return false;
}

// Passes to the end of the statement: past the next ';', or to a keyword
// that starts or ends a block.
void skip_statement(Parser &p, std::initializer_list<std::string_view> stops) {
  while (!at_kind(p, TokenKind::end)) {
    if (at_kind(p, TokenKind::semicolon)) {
      // The ';' is taken, but a stop word or block keyword below is left current, because the
      // caller's loop has to see it.
      advance(p);
      return;
    }
    for (const std::string_view stop : stops) {
      if (at_keyword(p, stop)) {
        return;
      }
    }
    // Block keywords stop the skipping whatever the caller passed, so a statement that lacks its
    // ';' cannot swallow the next block.
    if (at_block_start(p)) {
      return;
    }
    advance(p);
  }
}

// The finite number at the token, or none after an error is said. Text that is a number in form
// but not in value, such as 1e999 or nan, is taken; a token of another kind is left for the
// caller's recovery.
std::optional<double> number(Parser &p, std::string_view what) {
  if (at_kind(p, TokenKind::number)) {
    // Copied because advance overwrites p.token, and the message still needs the number's text and
    // place.
    const Token t = p.token;
    advance(p);
    if (!std::isfinite(t.value)) {
      fail(p, where(t), std::string(what) + " " + quoted(t.text) + " is not a finite number");
      return std::nullopt;
    }
    return t.value;
  }
  // The lexer gives these words as names, so without this they would be reported as a missing
  // number rather than as one that is not finite.
  if (is_keyword(p.token, "nan") || is_keyword(p.token, "inf") || is_keyword(p.token, "infinity")) {
    fail(p, where(p.token), std::string(what) + " " + found(p.token) + " is not a finite number");
    advance(p);
    return std::nullopt;
  }
  fail(p, where(p.token), "expected " + std::string(what) + ", found " + found(p.token));
  return std::nullopt;
}

bool is_name(const Token &token) noexcept { return token.kind == TokenKind::name; }

// The pointer lasts until p.declared next grows. A terms block may hold it throughout, since
// declarations are read between such blocks and not inside them.
Declared *find_declared(Parser &p, std::string_view name) {
  const std::string key = folded(name);
  for (Declared &d : p.declared) {
    if (d.key == key) {
      return &d;
    }
  }
  return nullptr;
}

// d.index counts inputs and outputs separately, so it means nothing without d.output.
ControllerVariable &variable_of(Parser &p, const Declared &d) {
  return d.output ? p.controller.outputs[d.index].variable : p.controller.inputs[d.index];
}

// ---- VAR_INPUT and VAR_OUTPUT ----

void parse_declarations(Parser &p, bool output) {
  // Kept for its line: a missing END_VAR is noticed far below, and the message leads back to where
  // the block began.
  const Token opening = p.token;
  advance(p);
  while (!at_keyword(p, "END_VAR") && !at_kind(p, TokenKind::end) && !at_block_start(p) &&
         !p.full) {
    const Token name = p.token;
    if (!is_name(name)) {
      fail(p, where(name), "expected a variable's name, found " + found(name));
      // The loop's condition has ruled out the end, END_VAR and the block keywords, so this passes
      // at least one token and the loop cannot stand still.
      skip_statement(p, {"END_VAR"});
      continue;
    }
    advance(p);
    if (!expect(p, TokenKind::colon, "':'", "after the variable's name")) {
      skip_statement(p, {"END_VAR"});
      continue;
    }
    if (!at_keyword(p, "REAL")) {
      fail(p, where(p.token),
           "the variable " + quoted(name.text) + " is of type " + found(p.token) +
               "; variables are REAL");
      skip_statement(p, {"END_VAR"}); // declared all the same, so that its uses say nothing more
    } else {
      advance(p);
      // The result is not used: a missing ';' is reported, but the variable is declared all the
      // same and the loop goes on from the current token.
      expect(p, TokenKind::semicolon, "';'", "after REAL");
    }
    // Looked up once the statement is behind, so that `continue` starts at the next one. The first
    // declaration stands, even when one is an input and the other an output, since they share one
    // set of names.
    if (const Declared *before = find_declared(p, name.text)) {
      fail(p, where(name),
           "the variable " + quoted(name.text) + " is declared twice (first at line " +
               std::to_string(before->declared.line) + ")");
      continue;
    }
    Declared d{folded(name.text), output, 0, where(name), false, {}, {}, std::nullopt, {}};
    if (output) {
      // The size before the append is the index the new variable gets.
      d.index = p.controller.outputs.size();
      p.controller.outputs.push_back({});
      p.controller.outputs.back().variable.name = std::string(name.text);
    } else {
      d.index = p.controller.inputs.size();
      p.controller.inputs.push_back({});
      p.controller.inputs.back().name = std::string(name.text);
    }
    p.declared.push_back(std::move(d));
  }
  if (!at_keyword(p, "END_VAR")) {
    // The loop may have ended because enough errors were found; that says nothing about END_VAR,
    // so nothing more is reported.
    if (p.full) {
      return;
    }
    fail(p, where(p.token),
         std::string(output ? "VAR_OUTPUT" : "VAR_INPUT") + " (line " +
             std::to_string(opening.line) + ") has no END_VAR, found " + found(p.token));
    return;
  }
  advance(p);
}

// ---- Terms ----

struct Shape {
  std::string_view name;
  std::size_t numbers; // 0: pairs, any number of them
};

// Compared without regard to case, so "trian" also fits the first. shape_points tests the same
// names folded, so a name added here needs its branch there, or it is read as pairs.
constexpr std::array<Shape, 7> point_shapes{{{"TRIAN", 3},
                                             {"Triangle", 3},
                                             {"TRAPE", 4},
                                             {"Trapezoid", 4},
                                             {"Rectangle", 2},
                                             {"Ramp", 2},
                                             {"Discrete", 0}}};

// Known names that cannot be written as corners. They are listed so that refuse_unknown_shape can
// say why such a term is refused instead of calling its name unknown.
constexpr std::array<std::string_view, 20> curved_shapes{
    "GAUSS",    "GBELL",    "SIGM",     "Gaussian", "GaussianProduct", "Bell",   "Sigmoid",
    "DSigmoid", "PSigmoid", "Cosine",   "Concave",  "SShape",          "ZShape", "PiShape",
    "Spike",    "Binary",   "Constant", "Linear",   "Function",        "SIGMOID"};

// `at` must have a place for each point. Every corner is checked rather than stopping at the first
// fault: (1, 0) (3, 2) (2, 0) gives one error for the degree 2 and one for the x value 2 after 3.
// Equal x values pass, since they make a vertical edge.
bool check_corners(Parser &p, const std::vector<TermPoint> &points, const std::vector<Where> &at,
                   std::string_view term) {
  bool good = true;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].y < 0.0 || points[i].y > 1.0) {
      fail(p, at[i],
           "the degree " + number_text(points[i].y) + " of the term " + quoted(term) +
               " is outside 0 to 1");
      good = false;
    }
    if (i > 0 && points[i].x < points[i - 1].x) {
      fail(p, at[i],
           "the x values of the term " + quoted(term) + " decrease: " + number_text(points[i].x) +
               " after " + number_text(points[i - 1].x));
      good = false;
    }
  }
  return good;
}

// The count must have been checked before, as v is indexed without a test. TRIAN 1 2 3 becomes (1,
// 0) (2, 1) (3, 0), and Rectangle 2 5 becomes (2, 0) (2, 1) (5, 1) (5, 0), whose repeated x values
// are its upright sides.
std::vector<TermPoint> shape_points(std::string_view shape, const std::vector<double> &v) {
  const std::string key = folded(shape);
  if (key == "trian" || key == "triangle") {
    return {{v[0], 0.0}, {v[1], 1.0}, {v[2], 0.0}};
  }
  if (key == "trape" || key == "trapezoid") {
    return {{v[0], 0.0}, {v[1], 1.0}, {v[2], 1.0}, {v[3], 0.0}};
  }
  if (key == "rectangle") {
    return {{v[0], 0.0}, {v[0], 1.0}, {v[1], 1.0}, {v[1], 0.0}};
  }
  if (key == "ramp") {
    // A ramp runs from degree 0 at its first number to 1 at its second. Ramp 5 2 therefore falls,
    // and its corners are swapped to (2, 1) (5, 0) so that x still increases.
    return v[0] <= v[1] ? std::vector<TermPoint>{{v[0], 0.0}, {v[1], 1.0}}
                        : std::vector<TermPoint>{{v[1], 1.0}, {v[0], 0.0}};
  }
  // Discrete: the numbers go in pairs, so 0 0 4 1 becomes (0, 0) (4, 1).
  std::vector<TermPoint> points;
  for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
    points.push_back({v[i], v[i + 1]});
  }
  return points;
}

// A term's corners and, for each, where it stands in the file.
struct TermShape {
  std::vector<TermPoint> points;
  std::vector<Where> at;
  // True for a lone number in a DEFUZZIFY block, stored as one corner of degree 1.
  bool singleton = false;
};

// `(x, y) (x, y) ...`; false once an error is said.
bool parse_point_list(Parser &p, TermShape &shape) {
  while (at_kind(p, TokenKind::open)) {
    advance(p);
    const Where point_at = where(p.token);
    const std::optional<double> x = number(p, "a point's x");
    if (!x || !expect(p, TokenKind::comma, "','", "between a point's x and its degree")) {
      return false;
    }
    const Where degree_at = where(p.token);
    const std::optional<double> y = number(p, "a point's degree");
    if (!y || !expect(p, TokenKind::close, "')'", "after a point's degree")) {
      return false;
    }
    shape.points.push_back({*x, *y});
    // The range of the degree is judged later, by check_corners; here only the place is chosen, so
    // that its message points at the degree when that is wrong and at the point when x is.
    shape.at.push_back(*y < 0.0 || *y > 1.0 ? degree_at : point_at);
  }
  return true;
}

// `5`, a singleton, which only an output takes.
bool parse_singleton(Parser &p, const Token &name, bool in_defuzzify, TermShape &shape) {
  const Where at = where(p.token);
  const std::optional<double> x = number(p, "a singleton's value");
  if (!x) {
    return false;
  }
  // Tested after the number is read, so that a value that is not finite is reported as such, and
  // in either kind of block.
  if (!in_defuzzify) {
    fail(p, at,
         "the singleton " + quoted(name.text) +
             " stands in a FUZZIFY block; inputs take point lists");
    return false;
  }
  shape.points.push_back({*x, 1.0});
  shape.at.push_back(at);
  shape.singleton = true;
  return true;
}

// Returns false in each case, so that the caller can return its result directly.
bool refuse_unknown_shape(Parser &p, const Token &name, const Token &shape) {
  const bool curved = std::any_of(curved_shapes.begin(), curved_shapes.end(),
                                  [&](std::string_view s) { return is_keyword(shape, s); });
  fail(p, where(shape),
       curved ? "the term " + quoted(name.text) + " is " + quoted(shape.text) +
                    ", which is not piecewise linear; only point lists, TRIAN, TRAPE and "
                    "their like are evaluated"
              : "unknown term shape " + quoted(shape.text) +
                    " (a point list, TRIAN, TRAPE, Triangle, Trapezoid, Rectangle, Ramp or "
                    "Discrete)");
  return false;
}

// The numbers after a shape's name, each with where it stands.
bool parse_shape_numbers(Parser &p, std::vector<double> &values, std::vector<Where> &at) {
  // The words nan and inf are let in so that number() can refuse them by name; ending the loop
  // there would report a wrong count of numbers instead.
  while (at_kind(p, TokenKind::number) || is_keyword(p.token, "nan") ||
         is_keyword(p.token, "inf")) {
    at.push_back(where(p.token));
    const std::optional<double> v = number(p, "a corner");
    if (!v) {
      return false;
    }
    values.push_back(*v);
  }
  return true;
}

bool check_shape_numbers(Parser &p, const Token &shape, const Shape &known,
                         const std::vector<double> &values, const std::vector<Where> &at) {
  const bool pairs = known.numbers == 0;
  // Pairs need at least one whole pair: Discrete with 3 numbers is refused, and so is Discrete
  // with none. The other shapes need exactly their count.
  if (pairs ? values.size() < 2 || values.size() % 2 != 0 : values.size() != known.numbers) {
    fail(p, where(shape),
         quoted(shape.text) + " takes " +
             (pairs ? std::string("pairs of x and degree")
                    : std::to_string(known.numbers) + " numbers") +
             ", found " + std::to_string(values.size()));
    return false;
  }
  // Equal neighbours pass, so TRIAN 1 1 3 has an upright left side. Pairs are left to
  // check_corners, because their numbers alternate between x and degree, and a Ramp may decrease,
  // which makes it a falling one.
  for (std::size_t i = 1; i < values.size() && !pairs; ++i) {
    if (values[i] < values[i - 1] && !is_keyword(shape, "Ramp")) {
      fail(p, at[i],
           "the corners of " + quoted(shape.text) + " decrease: " + number_text(values[i]) +
               " after " + number_text(values[i - 1]));
      return false;
    }
  }
  return true;
}

// `TRIAN 1 2 3` and the other shorthands, as their point lists.
bool parse_named_shape(Parser &p, const Token &name, TermShape &shape) {
  const Token shape_name = p.token;
  const auto *const known =
      std::find_if(point_shapes.begin(), point_shapes.end(),
                   [&](const Shape &s) { return is_keyword(shape_name, s.name); });
  // The name is taken before it is judged, so that after a refusal the skipping starts behind it.
  advance(p);
  if (known == point_shapes.end()) {
    return refuse_unknown_shape(p, name, shape_name);
  }
  std::vector<double> values;
  std::vector<Where> at;
  if (!parse_shape_numbers(p, values, at) ||
      !check_shape_numbers(p, shape_name, *known, values, at)) {
    return false;
  }
  shape.points = shape_points(shape_name.text, values);
  if (known->numbers == 0) {
    // Every second place is that of an x, giving one place for each corner.
    for (std::size_t i = 0; i + 1 < at.size(); i += 2) {
      shape.at.push_back(at[i]);
    }
  } else {
    // A corner here need not belong to one number, as a Rectangle makes four from two, so they
    // share the place of the shape's name.
    shape.at.assign(shape.points.size(), where(shape_name));
  }
  return true;
}

// The first token decides the form: '(' a point list, a number a singleton, a name a shorthand.
// Each of these adds at least one corner when it succeeds, which leaves an empty list free to mark
// a refused term.
bool parse_term_shape(Parser &p, const Token &name, bool in_defuzzify, TermShape &shape) {
  if (at_kind(p, TokenKind::open)) {
    return parse_point_list(p, shape);
  }
  if (at_kind(p, TokenKind::number)) {
    return parse_singleton(p, name, in_defuzzify, shape);
  }
  if (is_name(p.token)) {
    return parse_named_shape(p, name, shape);
  }
  fail(p, where(p.token), "expected the term's points, found " + found(p.token));
  return false;
}

// `TERM name := ...;` after TERM. A term refused is kept by name, with no
// corners, so that the rules that use it say nothing more.
void parse_term(Parser &p, Declared &d, bool in_defuzzify) {
  const Token name = p.token;
  if (!is_name(name)) {
    fail(p, where(name), "expected a term's name, found " + found(name));
    skip_statement(p, {"END_FUZZIFY", "END_DEFUZZIFY"});
    return;
  }
  advance(p);
  TermShape shape;
  // The steps run in order and stop at the first that fails, so what follows a syntax error in a
  // term is not judged. A singleton skips the corner check, as its one degree is fixed at 1.
  const bool good = expect(p, TokenKind::assign, "':='", "after the term's name") &&
                    parse_term_shape(p, name, in_defuzzify, shape) &&
                    (shape.singleton || check_corners(p, shape.points, shape.at, name.text));
  if (good) {
    expect(p, TokenKind::semicolon, "';'", "after the term");
  } else {
    skip_statement(p, {"END_FUZZIFY", "END_DEFUZZIFY"});
    // Corners read before the fault must go, since check_output_terms takes an empty list as the
    // sign of a term already reported.
    shape.points.clear();
  }
  const std::string key = folded(name.text);
  // The first definition stands. Returning before both appends keeps term_keys and the variable's
  // terms at equal lengths.
  if (std::find(d.term_keys.begin(), d.term_keys.end(), key) != d.term_keys.end()) {
    fail(p, where(name), "the term " + quoted(name.text) + " is defined twice");
    return;
  }
  d.term_keys.push_back(key);
  variable_of(p, d).terms.push_back(
      {std::string(name.text), std::move(shape.points), shape.singleton});
}

void parse_range(Parser &p, ControllerVariable &variable, bool &has_range) {
  const Token keyword = p.token;
  advance(p);
  // `good` carries the first failure through the steps below: once it is false no further token is
  // expected or read, so a malformed RANGE gives one error and skip_statement takes over from
  // there.
  bool good = expect(p, TokenKind::assign, "':='", "after RANGE") &&
              expect(p, TokenKind::open, "'('", "before the range");
  const Where low_at = where(p.token);
  const std::optional<double> low = good ? number(p, "the range's low end") : std::nullopt;
  good = good && low && expect(p, TokenKind::range, "'..'", "between the range's ends");
  const std::optional<double> high = good ? number(p, "the range's high end") : std::nullopt;
  good = good && high && expect(p, TokenKind::close, "')'", "after the range");
  if (!good) {
    skip_statement(p, {"END_FUZZIFY", "END_DEFUZZIFY"});
    return;
  }
  expect(p, TokenKind::semicolon, "';'", "after the range");
  // has_range is set only by a range that was accepted, so one given after a reversed range is
  // still taken, while one after a good range is refused and the first stays.
  if (has_range) {
    fail(p, where(keyword), "the RANGE of " + quoted(variable.name) + " is given twice");
    return;
  }
  // (5 .. 5) is empty and (5 .. 2) reversed; both leave the variable without a range.
  if (!(*low < *high)) {
    fail(p, low_at,
         "the RANGE (" + number_text(*low) + " .. " + number_text(*high) + ") of " +
             quoted(variable.name) + " is " + (*low == *high ? "empty" : "reversed"));
    return;
  }
  has_range = true;
  variable.has_range = true;
  variable.low = *low;
  variable.high = *high;
}

// `NAME : WORD;` where WORD is one of `words`, after NAME; its index, or none.
template <std::size_t n>
std::optional<std::size_t>
parse_choice(Parser &p, std::string_view what, const std::array<std::string_view, n> &words,
             std::string_view listed, std::initializer_list<std::string_view> stops) {
  // Passes NAME itself, whose keyword the caller has already recognised.
  advance(p);
  if (!expect(p, TokenKind::colon, "':'", "after " + std::string(what))) {
    skip_statement(p, stops);
    return std::nullopt;
  }
  const Token word = p.token;
  for (std::size_t i = 0; i < n; ++i) {
    if (is_keyword(word, words[i])) {
      advance(p);
      // A missing ';' is reported, but the choice still counts.
      expect(p, TokenKind::semicolon, "';'", "after " + std::string(word.text));
      return i;
    }
  }
  fail(p, where(word),
       "unknown " + std::string(what) + " " + found(word) + " (" + std::string(listed) + ")");
  // None is returned, and the callers then leave what was set before as it is.
  skip_statement(p, stops);
  return std::nullopt;
}

// The order matters: an index into this list is cast to Accumulation, and settle_accumulations
// casts back to find the word, so it must follow the enumerators.
constexpr std::array<std::string_view, 3> accumulation_words{"MAX", "BSUM", "NSUM"};

void parse_default(Parser &p, ControllerOutput &output) {
  advance(p);
  if (!expect(p, TokenKind::assign, "':='", "after DEFAULT")) {
    skip_statement(p, {"END_DEFUZZIFY"});
    return;
  }
  // Tested before number(), which would refuse NAN as not finite. Here both words are valid and
  // mean that the output has no default.
  if (is_keyword(p.token, "NC") || is_keyword(p.token, "NAN")) {
    advance(p);
    output.has_default = false;
  } else {
    const std::optional<double> value = number(p, "a number, NC or NAN");
    if (!value) {
      skip_statement(p, {"END_DEFUZZIFY"});
      return;
    }
    output.has_default = true;
    output.default_value = *value;
  }
  expect(p, TokenKind::semicolon, "';'", "after the default");
}

// The variable a FUZZIFY or DEFUZZIFY block names, when it may take terms
// there; null after an error is said.
Declared *terms_target(Parser &p, std::string_view block, bool defuzzify) {
  const Token name = p.token;
  if (!is_name(name)) {
    fail(p, where(name),
         "expected the variable's name after " + std::string(block) + ", found " + found(name));
    return nullptr;
  }
  advance(p);
  Declared *d = find_declared(p, name.text);
  if (d == nullptr) {
    fail(p, where(name),
         std::string(block) + " names " + quoted(name.text) +
             ", which is not declared in VAR_INPUT or VAR_OUTPUT");
    return nullptr;
  }
  // `defuzzify` tells which block this is: FUZZIFY takes inputs and DEFUZZIFY outputs.
  if (d->output != defuzzify) {
    fail(p, where(name),
         std::string(block) + " names " + quoted(name.text) + ", an " +
             (d->output ? "output: use DEFUZZIFY" : "input: use FUZZIFY"));
    return nullptr;
  }
  if (d->has_terms) {
    fail(p, where(name),
         "the terms of " + quoted(name.text) + " are given twice (first at line " +
             std::to_string(d->terms_at.line) + ")");
    return nullptr;
  }
  // Marked before the terms are read, so the mark stays whatever errors the block's contents hold.
  d->has_terms = true;
  d->terms_at = where(name);
  return d;
}

// What only a DEFUZZIFY holds: METHOD, DEFAULT and ACCU; false for another word.
bool parse_output_item(Parser &p, Declared *d, ControllerOutput &output) {
  const std::initializer_list<std::string_view> stops{"END_DEFUZZIFY"};
  if (at_keyword(p, "METHOD")) {
    // The two lists go in step: the index of the word picks the method. MOM is a second word for
    // the method MM names.
    static constexpr std::array<std::string_view, 7> words{"COG", "COA",  "MM", "LM",
                                                           "RM",  "COGS", "MOM"};
    static constexpr std::array<Defuzzifier, 7> methods{
        Defuzzifier::cog, Defuzzifier::coa,  Defuzzifier::mm, Defuzzifier::lm,
        Defuzzifier::rm,  Defuzzifier::cogs, Defuzzifier::mm};
    if (const auto i = parse_choice(p, "METHOD", words, "COG, COA, MM, MOM, LM, RM, COGS", stops)) {
      output.method = methods[*i];
    }
    return true;
  }
  if (at_keyword(p, "DEFAULT")) {
    parse_default(p, output);
    return true;
  }
  if (at_keyword(p, "ACCU")) {
    const Where at = where(p.token);
    const auto i = parse_choice(p, "ACCU", accumulation_words, "MAX, BSUM, NSUM", stops);
    // d is null in a refused block. The choice is kept with the declaration rather than in the
    // output, because rule blocks may name one too; settle_accumulations brings them together.
    if (i && d != nullptr) {
      d->accumulation = static_cast<Accumulation>(*i);
      d->accumulation_at = at;
    }
    return true;
  }
  return false;
}

// FUZZIFY or DEFUZZIFY, after its keyword.
void parse_terms_block(Parser &p, bool defuzzify) {
  const std::string_view end = defuzzify ? "END_DEFUZZIFY" : "END_FUZZIFY";
  const std::string_view block = defuzzify ? "DEFUZZIFY" : "FUZZIFY";
  const Token opening = p.token;
  advance(p);
  Declared *d = terms_target(p, block, defuzzify);
  // A block refused is read all the same, into these, for the errors it holds.
  ControllerVariable throwaway;
  ControllerOutput throwaway_output;
  // These references stay valid through the block because no variable is declared while it is
  // read.
  ControllerVariable &variable = d != nullptr ? variable_of(p, *d) : throwaway;
  ControllerOutput &output =
      d != nullptr && defuzzify ? p.controller.outputs[d->index] : throwaway_output;
  bool has_range = false;
  while (!at_keyword(p, end) && !at_kind(p, TokenKind::end) && !at_block_start(p) && !p.full) {
    if (at_keyword(p, "TERM")) {
      advance(p);
      if (d != nullptr) {
        parse_term(p, *d, defuzzify);
      } else {
        skip_statement(p, {end});
      }
    } else if (at_keyword(p, "RANGE")) {
      // The order of these tests counts: in a FUZZIFY block the last one does not try METHOD,
      // DEFAULT or ACCU, so they are reported there as unknown.
      parse_range(p, variable, has_range);
    } else if (!defuzzify || !parse_output_item(p, d, output)) {
      fail(p, where(p.token), "unknown keyword " + found(p.token) + " in " + std::string(block));
      // The unknown word is passed first, so the loop moves on. In "FOO : 1; TERM ..." the
      // skipping then ends behind the ';', and in "FOO TERM ..." it ends at TERM.
      advance(p);
      skip_statement(p, {end, "TERM", "RANGE"});
    }
  }
  if (at_keyword(p, end)) {
    advance(p);
  } else if (!p.full) {
    fail(p, where(p.token),
         std::string(block) + " (line " + std::to_string(opening.line) + ") has no " +
             std::string(end) + ", found " + found(p.token));
  }
}

// ---- Rules ----

constexpr std::array<std::string_view, 10> rule_words{"AND",           "OR", "THEN", "WITH", "RULE",
                                                      "END_RULEBLOCK", "IS", "NOT",  "IF",   "ACT"};

bool is_rule_word(const Token &token) noexcept {
  return std::any_of(rule_words.begin(), rule_words.end(),
                     [&](std::string_view w) { return is_keyword(token, w); });
}

// `var IS [NOT] term`, refusing a hedge.
bool parse_is(Parser &p, RawIs &is, bool &negated, bool consequent) {
  is.variable = p.token;
  if (!is_name(is.variable) || is_rule_word(is.variable)) {
    fail(p, where(p.token), "expected a variable's name, found " + found(p.token));
    return false;
  }
  advance(p);
  if (!expect_keyword(p, "IS", "after " + quoted(is.variable.text))) {
    return false;
  }
  negated = false;
  if (at_keyword(p, "NOT")) {
    if (consequent) {
      fail(p, where(p.token),
           "a consequent cannot be negated: " + quoted(is.variable.text) + " IS NOT");
      return false;
    }
    negated = true;
    advance(p);
  }
  is.term = p.token;
  if (!is_name(is.term) || is_rule_word(is.term)) {
    fail(p, where(p.token), "expected a term's name after IS, found " + found(p.token));
    return false;
  }
  advance(p);
  // A hedge is a word before the term; any other name there is a word
  // missing between, which the caller names.
  static constexpr std::array<std::string_view, 12> hedges{
      "very",   "somewhat", "extremely",    "seldom", "slightly", "rather",
      "fairly", "quite",    "more_or_less", "any",    "plus",     "minus"};
  // A term that is itself named like a hedge is still accepted: in "x IS quite THEN" the next word
  // is a rule word, while in "x IS quite hot" it is another name and the hedge is refused.
  const bool hedge = std::any_of(hedges.begin(), hedges.end(),
                                 [&](std::string_view h) { return is_keyword(is.term, h); });
  if (hedge && is_name(p.token) && !is_rule_word(p.token)) {
    fail(p, where(is.term),
         "the hedge " + quoted(is.term.text) + " before " + quoted(p.token.text) +
             " is not evaluated");
    return false;
  }
  return true;
}

// Declared ahead because parse_factor calls it for what stands in parentheses, while it reaches
// parse_factor through parse_conjunction.
bool parse_condition(Parser &p, RawRule &rule, std::size_t depth);

// A NOT, a condition in parentheses, or one test. Each appends its steps after those of its
// operands: "NOT (a IS x OR b IS y)" gives is, is, either, negate.
bool parse_factor(Parser &p, RawRule &rule, std::size_t depth) {
  // NOT and '(' each go one call deeper, so the limit keeps a long run of them from exhausting the
  // stack. Chains of AND and OR are loops and do not count.
  if (depth > 200) {
    fail(p, where(p.token), "the condition is nested too deeply");
    return false;
  }
  if (at_keyword(p, "NOT")) {
    advance(p);
    if (!parse_factor(p, rule, depth + 1)) {
      return false;
    }
    rule.nodes.push_back({ConditionStep::negate});
    return true;
  }
  if (at_kind(p, TokenKind::open)) {
    advance(p);
    return parse_condition(p, rule, depth + 1) &&
           expect(p, TokenKind::close, "')'", "to close the condition's '('");
  }
  RawIs is;
  bool negated = false;
  if (!parse_is(p, is, negated, false)) {
    return false;
  }
  // The index is the size before the append on the next line, so these two must keep their order.
  rule.nodes.push_back({ConditionStep::is, rule.tests.size()});
  rule.tests.push_back(is);
  // "a IS NOT x" gives the same steps as "NOT a IS x".
  if (negated) {
    rule.nodes.push_back({ConditionStep::negate});
  }
  return true;
}

// Appends `both` after each further operand, so "a AND b AND c" becomes a, b, both, c, both,
// grouped from the left.
bool parse_conjunction(Parser &p, RawRule &rule, std::size_t depth) {
  if (!parse_factor(p, rule, depth)) {
    return false;
  }
  while (at_keyword(p, "AND")) {
    advance(p);
    if (!parse_factor(p, rule, depth)) {
      return false;
    }
    rule.nodes.push_back({ConditionStep::both});
  }
  return true;
}

// The operands are whole conjunctions, which makes AND bind tighter than OR: "a OR b AND c"
// becomes a, b, c, both, either.
bool parse_condition(Parser &p, RawRule &rule, std::size_t depth) {
  if (!parse_conjunction(p, rule, depth)) {
    return false;
  }
  while (at_keyword(p, "OR")) {
    advance(p);
    if (!parse_conjunction(p, rule, depth)) {
      return false;
    }
    rule.nodes.push_back({ConditionStep::either});
  }
  return true;
}

// `RULE n : IF ... THEN ... [WITH w] [;]`, after RULE.
void parse_rule(Parser &p, std::size_t block) {
  RawRule rule{};
  rule.block = block;
  // The line of the rule's number or name, which need not be that of the word RULE.
  rule.rule.line = p.token.line;
  const Token id = p.token;
  const auto give_up = [&] { skip_statement(p, {"RULE", "END_RULEBLOCK"}); };
  if (id.kind != TokenKind::number && !is_name(id)) {
    fail(p, where(id), "expected the rule's number or name, found " + found(id));
    give_up();
    return;
  }
  rule.rule.name = std::string(id.text);
  advance(p);
  // The steps stop at the first failure, so a broken rule gives one error here before the rest of
  // it is skipped.
  if (!expect(p, TokenKind::colon, "':'", "after the rule's number") ||
      !expect_keyword(p, "IF", "to begin the rule") || !parse_condition(p, rule, 0) ||
      !expect_keyword(p, "THEN", "after the condition")) {
    give_up();
    return;
  }
  // Repeats while a comma or AND follows; the condition passes that separator with the comma
  // operator and is then true. A rule so has at least one consequent.
  do {
    RawIs is;
    bool negated = false;
    if (!parse_is(p, is, negated, true)) {
      give_up();
      return;
    }
    rule.consequents.push_back(is);
  } while ((at_kind(p, TokenKind::comma) || at_keyword(p, "AND")) && (advance(p), true));
  if (at_keyword(p, "WITH")) {
    advance(p);
    const Where at = where(p.token);
    const std::optional<double> weight = number(p, "a weight");
    if (!weight) {
      give_up();
      return;
    }
    if (*weight < 0.0 || *weight > 1.0) {
      // Reported, but the rule is kept, so that its names are still resolved and their errors said
      // in the same reading.
      fail(p, at, "the weight " + number_text(*weight) + " is outside 0 to 1");
    }
    rule.rule.weight = *weight;
  }
  if (at_kind(p, TokenKind::semicolon)) {
    // The ';' may be left out before the next RULE or END_RULEBLOCK, where the rule's end is
    // plain.
    advance(p);
  } else if (!at_keyword(p, "RULE") && !at_keyword(p, "END_RULEBLOCK")) {
    fail(p, where(p.token), "expected ';' after the rule, found " + found(p.token));
    give_up();
    return;
  }
  p.rules.push_back(std::move(rule));
}

// AND, OR, ACT or ACCU in a RULEBLOCK; false for another word.
bool parse_block_operator(Parser &p, RawBlock &b) {
  const std::initializer_list<std::string_view> stops{"END_RULEBLOCK", "RULE"};
  if (at_keyword(p, "AND")) {
    static constexpr std::array<std::string_view, 3> words{"MIN", "PROD", "BDIF"};
    if (const auto i = parse_choice(p, "AND", words, "MIN, PROD, BDIF", stops)) {
      b.and_operator = static_cast<AndOperator>(*i);
    }
  } else if (at_keyword(p, "OR")) {
    static constexpr std::array<std::string_view, 3> words{"MAX", "ASUM", "BSUM"};
    if (const auto i = parse_choice(p, "OR", words, "MAX, ASUM, BSUM", stops)) {
      b.or_operator = static_cast<OrOperator>(*i);
    }
  } else if (at_keyword(p, "ACT")) {
    static constexpr std::array<std::string_view, 2> words{"MIN", "PROD"};
    if (const auto i = parse_choice(p, "ACT", words, "MIN, PROD", stops)) {
      b.activation = static_cast<Activation>(*i);
    }
  } else if (at_keyword(p, "ACCU")) {
    const Where at = where(p.token);
    if (const auto i = parse_choice(p, "ACCU", accumulation_words, "MAX, BSUM, NSUM", stops)) {
      b.accumulation = static_cast<Accumulation>(*i);
      b.accumulation_at = at;
    }
  } else {
    return false;
  }
  return true;
}

void parse_rule_block(Parser &p) {
  const Token opening = p.token;
  advance(p);
  // The block's name is optional: the exporting tool leaves it out.
  if (is_name(p.token) && !at_keyword(p, "AND") && !at_keyword(p, "OR") && !at_keyword(p, "ACT") &&
      !at_keyword(p, "ACCU") && !at_keyword(p, "RULE") && !at_keyword(p, "END_RULEBLOCK")) {
    advance(p);
  }
  // The rules read below store this index to find their block's operators. Since they are resolved
  // after the file is read, an operator given below a rule still applies to it.
  const std::size_t block = p.blocks.size();
  p.blocks.push_back({});
  while (!at_keyword(p, "END_RULEBLOCK") && !at_kind(p, TokenKind::end) && !at_block_start(p) &&
         !p.full) {
    if (parse_block_operator(p, p.blocks[block])) {
      continue;
    }
    if (at_keyword(p, "RULE")) {
      advance(p);
      ++p.rules_seen;
      parse_rule(p, block);
    } else {
      fail(p, where(p.token), "unknown keyword " + found(p.token) + " in RULEBLOCK");
      // Passing the word first keeps the loop moving, as in parse_terms_block.
      advance(p);
      skip_statement(p, {"END_RULEBLOCK", "RULE"});
    }
  }
  if (at_keyword(p, "END_RULEBLOCK")) {
    advance(p);
  } else if (!p.full) {
    fail(p, where(p.token),
         "RULEBLOCK (line " + std::to_string(opening.line) + ") has no END_RULEBLOCK, found " +
             found(p.token));
  }
}

// ---- Resolving the rules ----

std::optional<std::size_t> term_index(const Declared &d, const Token &term) {
  const std::string key = folded(term.text);
  for (std::size_t i = 0; i < d.term_keys.size(); ++i) {
    if (d.term_keys[i] == key) {
      return i;
    }
  }
  return std::nullopt;
}

// Indices into the controller: the input or output, and the term within it.
struct Resolved {
  std::size_t variable;
  std::size_t term;
};

// `output` says which side of the rule the words stand on: true for a consequent, false for a
// condition. A name declared for the other side is refused even though it exists.
std::optional<Resolved> resolve(Parser &p, const RawIs &is, bool output) {
  const Declared *d = find_declared(p, is.variable.text);
  if (d == nullptr) {
    fail(p, where(is.variable), "the variable " + quoted(is.variable.text) + " is not declared");
    return std::nullopt;
  }
  if (d->output != output) {
    fail(p, where(is.variable),
         output ? "THEN names " + quoted(is.variable.text) + ", an input"
                : "the rule reads the output " + quoted(is.variable.text) +
                      ", which this program does not evaluate");
    return std::nullopt;
  }
  if (!d->has_terms) {
    return std::nullopt; // said once, at its declaration
  }
  const std::optional<std::size_t> term = term_index(*d, is.term);
  if (!term) {
    fail(p, where(is.term),
         "the term " + quoted(is.term.text) + " is not defined for " + quoted(is.variable.text));
    return std::nullopt;
  }
  return Resolved{d->index, *term};
}

// A rule's condition into the controller's nodes; false when a name is unknown.
bool resolve_condition(Parser &p, const RawRule &raw, ControllerRule &rule) {
  Controller &c = p.controller;
  // The rules share one list of nodes. Each rule owns a run of it, from first_node for node_count
  // entries, so the nodes of one rule must be appended together.
  rule.first_node = c.nodes.size();
  bool good = true;
  for (const RawNode &node : raw.nodes) {
    if (node.step == ConditionStep::is) {
      const std::optional<Resolved> r = resolve(p, raw.tests[node.is], false);
      // The loop goes on after a failure, so that each unknown name in the condition is reported.
      good = good && r.has_value();
      // An unresolved test holds zeros merely to keep its place; `good` is false by then, so the
      // rule is not added.
      c.nodes.push_back({ConditionStep::is, r ? r->variable : 0, r ? r->term : 0});
    } else {
      c.nodes.push_back({node.step});
    }
  }
  rule.node_count = c.nodes.size() - rule.first_node;
  return good;
}

bool resolve_consequents(Parser &p, const RawRule &raw, ControllerRule &rule) {
  Controller &c = p.controller;
  // Consequents are stored like nodes, as a run in a list shared by the rules. An unresolved one
  // is left out here, since no later step counts on its place.
  rule.first_consequent = c.consequents.size();
  bool good = true;
  for (const RawIs &is : raw.consequents) {
    const std::optional<Resolved> r = resolve(p, is, true);
    good = good && r.has_value();
    if (r) {
      c.consequents.push_back({r->variable, r->term});
    }
  }
  rule.consequent_count = c.consequents.size() - rule.first_consequent;
  return good;
}

// Turns the raw rules into the controller's, with the operators of their block filled in. It runs
// after the file is read, when the variables, terms and operators are known.
void resolve_rules(Parser &p) {
  for (const RawRule &raw : p.rules) {
    const RawBlock &block = p.blocks[raw.block];
    ControllerRule rule = raw.rule;
    rule.and_operator = block.and_operator.value_or(AndOperator::min);
    // Where only AND is given, OR is its pair.
    static constexpr std::array<OrOperator, 3> pairs{OrOperator::max, OrOperator::asum,
                                                     OrOperator::bsum};
    // The and_operator just set is the index, so PROD alone brings ASUM and BDIF alone brings
    // BSUM; with neither given, MIN brings MAX.
    rule.or_operator =
        block.or_operator.value_or(pairs[static_cast<std::size_t>(rule.and_operator)]);
    rule.activation = block.activation.value_or(Activation::min);
    const bool condition = resolve_condition(p, raw, rule);
    // The consequents are resolved before `condition` is tested, so their errors are said even
    // when the condition has failed; the other order would skip the call. A refused rule leaves
    // its nodes behind, but the reading then has errors.
    if (resolve_consequents(p, raw, rule) && condition) {
      p.controller.rules.push_back(std::move(rule));
    }
  }
}

// ---- What the whole file must hold ----

void settle_accumulations(Parser &p) {
  for (Declared &d : p.declared) {
    if (!d.output) {
      continue;
    }
    std::optional<Accumulation> chosen = d.accumulation;
    Where chosen_at = d.accumulation_at;
    for (const RawRule &raw : p.rules) {
      const RawBlock &block = p.blocks[raw.block];
      // A block counts for an output only through a rule that writes to it, so two blocks with
      // different ACCU words may stand side by side when they serve different outputs.
      const bool on_output =
          std::any_of(raw.consequents.begin(), raw.consequents.end(),
                      [&](const RawIs &is) { return folded(is.variable.text) == d.key; });
      if (!on_output || !block.accumulation) {
        continue;
      }
      if (chosen && *chosen != *block.accumulation) {
        fail(p, block.accumulation_at,
             "ACCU " +
                 std::string(accumulation_words[static_cast<std::size_t>(*block.accumulation)]) +
                 " for " + quoted(p.controller.outputs[d.index].variable.name) +
                 " differs from ACCU " +
                 std::string(accumulation_words[static_cast<std::size_t>(*chosen)]) + " at line " +
                 std::to_string(chosen_at.line));
        // One disagreement is reported for an output, however many blocks differ.
        break;
      }
      chosen = block.accumulation;
      chosen_at = block.accumulation_at;
    }
    p.controller.outputs[d.index].accumulation = chosen.value_or(Accumulation::max);
  }
}

// An output's terms all singletons under COGS, and none otherwise; its
// domain of some width.
void check_output_terms(Parser &p, const Declared &d) {
  const ControllerOutput &out = p.controller.outputs[d.index];
  const ControllerVariable &v = out.variable;
  // The same flag is wanted of each term: singletons when it is true and point lists when it is
  // false, which is why the test below is a plain inequality.
  const bool cogs = out.method == Defuzzifier::cogs;
  // A term refused already has no corners, and nothing more to say of it.
  const auto unfit = std::find_if(v.terms.begin(), v.terms.end(), [&](const Term &t) {
    return !t.points.empty() && t.singleton != cogs;
  });
  if (unfit != v.terms.end()) {
    fail(p, d.terms_at,
         cogs ? "the output " + quoted(v.name) + " is COGS, but its term " + quoted(unfit->name) +
                    " is not a singleton"
              : "the term " + quoted(unfit->name) + " of " + quoted(v.name) +
                    " is a singleton, which only METHOD : COGS takes");
  }
  const Domain domain = output_domain(out);
  const bool refused_term =
      std::any_of(v.terms.begin(), v.terms.end(), [](const Term &t) { return t.points.empty(); });
  // Refused terms have no corners to add to the span, so a narrow domain may only be their doing
  // and is not reported. COGS is left out, as its singletons need no width.
  if (!cogs && !refused_term && !(domain.low < domain.high)) {
    fail(p, d.terms_at,
         "the output " + quoted(v.name) + " has no RANGE and its terms span no width");
  }
}

// Runs last, because it looks at what is absent. For each variable at most one of the three tests
// applies: no block, a block without terms, or an output whose terms need checking.
void check_whole(Parser &p) {
  for (const Declared &d : p.declared) {
    if (!d.has_terms) {
      fail(p, d.declared,
           "the variable " + quoted(variable_of(p, d).name) + " is declared but has no " +
               (d.output ? "DEFUZZIFY" : "FUZZIFY") + " block");
    } else if (variable_of(p, d).terms.empty()) {
      fail(p, d.terms_at, "the variable " + quoted(variable_of(p, d).name) + " has no terms");
    } else if (d.output) {
      check_output_terms(p, d);
    }
  }
  if (!p.errors.empty()) {
    return; // an empty rule base is then most likely what those errors left
  }
  if (p.controller.inputs.empty()) {
    // These faults have no place of their own, so they are given that of the last token, the end
    // of the file.
    fail(p, {p.token.line, p.token.column}, "the rule base has no VAR_INPUT variable");
  }
  if (p.controller.outputs.empty()) {
    fail(p, {p.token.line, p.token.column}, "the rule base has no VAR_OUTPUT variable");
  }
  if (p.rules_seen == 0) {
    fail(p, {p.token.line, p.token.column}, "the rule base has no RULE");
  }
}

// After END_FUNCTION_BLOCK: nothing but comments.
void finish_file(Parser &p) {
  advance(p);
  if (!at_kind(p, TokenKind::end)) {
    fail(p, where(p.token),
         at_keyword(p, "FUNCTION_BLOCK") ? "a second FUNCTION_BLOCK: a file holds one"
                                         : "text after END_FUNCTION_BLOCK: " + found(p.token));
  }
}

// Reads the file from its first word, which must be FUNCTION_BLOCK. The blocks may come in any
// order, save that a variable must be declared above the block that gives its terms, where
// terms_target looks it up.
void parse_file(Parser &p) {
  advance(p);
  if (!at_keyword(p, "FUNCTION_BLOCK")) {
    fail(p, where(p.token), "expected FUNCTION_BLOCK, found " + found(p.token));
    return;
  }
  const Token opening = p.token;
  advance(p);
  // The name is optional, so a declaring keyword right after FUNCTION_BLOCK is left for the loop
  // instead of being taken as one.
  if (is_name(p.token) && !at_keyword(p, "VAR_INPUT") && !at_keyword(p, "VAR_OUTPUT")) {
    p.controller.name = std::string(p.token.text);
    advance(p);
  }
  while (!at_keyword(p, "END_FUNCTION_BLOCK") && !at_kind(p, TokenKind::end) && !p.full) {
    if (at_keyword(p, "VAR_INPUT") || at_keyword(p, "VAR_OUTPUT")) {
      parse_declarations(p, at_keyword(p, "VAR_OUTPUT"));
    } else if (at_keyword(p, "FUZZIFY") || at_keyword(p, "DEFUZZIFY")) {
      parse_terms_block(p, at_keyword(p, "DEFUZZIFY"));
    } else if (at_keyword(p, "RULEBLOCK")) {
      parse_rule_block(p);
    } else {
      fail(p, where(p.token),
           "unknown keyword " + found(p.token) +
               " (VAR_INPUT, VAR_OUTPUT, FUZZIFY, DEFUZZIFY, RULEBLOCK or END_FUNCTION_BLOCK)");
      // Passes the unknown word, then everything up to a block's keyword, so that a stretch of
      // stray text gives one error rather than one for each word.
      do {
        advance(p);
      } while (!at_kind(p, TokenKind::end) && !at_block_start(p));
    }
  }
  if (p.full) {
    return;
  }
  if (!at_keyword(p, "END_FUNCTION_BLOCK")) {
    fail(p, where(p.token),
         "FUNCTION_BLOCK (line " + std::to_string(opening.line) + ") has no END_FUNCTION_BLOCK");
    return;
  }
  finish_file(p);
}

// A NUL or a control character other than blanks and line ends: the first.
std::optional<Where> not_text(std::string_view text) noexcept {
  std::size_t line = 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      start = i + 1;
    } else if ((c < 0x20 && c != '\t' && c != '\r' && c != '\f' && c != '\v') || c == 0x7F) {
      return Where{line, i - start + 1};
    }
  }
  return std::nullopt;
}

// Each pass needs what the one before left: the rules need the declarations and terms, and the
// last check needs the errors so far. Once p.full is set the remaining passes are skipped. The
// controller is returned even with errors, and may then be incomplete.
RuleFileReading parsed(std::string_view text) {
  Parser p;
  if (const std::optional<Where> at = not_text(text)) {
    p.errors.push_back({at->line, at->column, "not a text file: a control character"});
    return {std::move(p.controller), std::move(p.errors)};
  }
  p.lexer.text = text;
  parse_file(p);
  if (!p.full) {
    resolve_rules(p);
  }
  if (!p.full) {
    settle_accumulations(p);
  }
  if (!p.full) {
    check_whole(p);
  }
  // The later passes report places above those found while parsing, so the list is put in the
  // order of the file. The stable sort keeps errors at one place in the order they were found.
  std::stable_sort(p.errors.begin(), p.errors.end(),
                   [](const RuleFileError &a, const RuleFileError &b) {
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  return {std::move(p.controller), std::move(p.errors)};
}

// Values are compared exactly and terms in order, because nodes and consequents refer to terms by
// index. The same terms in another order therefore count as different.
bool same_terms(const ControllerVariable &a, const ControllerVariable &b) noexcept {
  if (a.has_range != b.has_range || a.low != b.low || a.high != b.high ||
      a.terms.size() != b.terms.size()) {
    return false;
  }
  for (std::size_t t = 0; t < a.terms.size(); ++t) {
    const Term &x = a.terms[t];
    const Term &y = b.terms[t];
    if (x.singleton != y.singleton || x.points.size() != y.points.size()) {
      return false;
    }
    for (std::size_t i = 0; i < x.points.size(); ++i) {
      if (x.points[i].x != y.points[i].x || x.points[i].y != y.points[i].y) {
        return false;
      }
    }
  }
  return true;
}

// The same function of the inputs: names, lines, methods and defaults aside.
bool same_function(const Controller &a, const Controller &b) noexcept {
  if (a.inputs.size() != b.inputs.size() || a.outputs.size() != b.outputs.size() ||
      a.nodes.size() != b.nodes.size() || a.consequents.size() != b.consequents.size() ||
      a.rules.size() != b.rules.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.inputs.size(); ++i) {
    if (!same_terms(a.inputs[i], b.inputs[i])) {
      return false;
    }
  }
  for (std::size_t o = 0; o < a.outputs.size(); ++o) {
    if (!same_terms(a.outputs[o].variable, b.outputs[o].variable) ||
        a.outputs[o].accumulation != b.outputs[o].accumulation) {
      return false;
    }
  }
  for (std::size_t n = 0; n < a.nodes.size(); ++n) {
    const ConditionNode &x = a.nodes[n];
    const ConditionNode &y = b.nodes[n];
    if (x.step != y.step || x.input != y.input || x.term != y.term) {
      return false;
    }
  }
  for (std::size_t c = 0; c < a.consequents.size(); ++c) {
    if (a.consequents[c].output != b.consequents[c].output ||
        a.consequents[c].term != b.consequents[c].term) {
      return false;
    }
  }
  for (std::size_t r = 0; r < a.rules.size(); ++r) {
    const ControllerRule &x = a.rules[r];
    const ControllerRule &y = b.rules[r];
    if (x.first_node != y.first_node || x.node_count != y.node_count ||
        x.first_consequent != y.first_consequent || x.consequent_count != y.consequent_count ||
        x.weight != y.weight || x.and_operator != y.and_operator ||
        x.or_operator != y.or_operator || x.activation != y.activation) {
      return false;
    }
  }
  return true;
}

} // namespace

// The built-in rules are parsed on the first reading without errors and kept for the later ones.
// This calls parsed and not itself, since entering the initialisation of the static again from
// within would be undefined.
RuleFileReading read_rule_text(std::string_view text) {
  RuleFileReading reading = parsed(text);
  if (reading.errors.empty()) {
    static const Controller builtin = parsed(builtin_rule_file).controller;
    reading.controller.builtin = same_function(reading.controller, builtin);
  }
  return reading;
}

RuleFileReading read_rule_file(const std::string &path) {
  RuleFileReading reading;
  // Binary mode, so that no line end is translated and the columns and the size are those of the
  // bytes on disk.
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    reading.errors.push_back({0, 0, std::strerror(errno)});
    return reading;
  }
  std::string text;
  std::array<char, 65536> buffer{};
  bool too_large = false;
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
    // Checked before the append, so that the text held never exceeds the limit, however long the
    // file or stream is.
    if (text.size() + n > largest_rule_file) {
      too_large = true;
      break;
    }
    text.append(buffer.data(), n);
    // A short read means the end or an error; ferror below tells which. A file whose size is a
    // multiple of the buffer's takes one more read, which gives 0.
    if (n < buffer.size()) {
      break;
    }
  }
  const bool failed = std::ferror(file) != 0;
  // Saved before fclose, which may change errno.
  const int error = errno;
  std::fclose(file);
  if (too_large) {
    reading.errors.push_back({0, 0,
                              "too large: a rule file holds at most " +
                                  std::to_string(largest_rule_file >> 20) + " MiB"});
    return reading;
  }
  if (failed) {
    reading.errors.push_back({0, 0, std::string("cannot read: ") + std::strerror(error)});
    return reading;
  }
  return read_rule_text(text);
}

} // namespace fuzzy
