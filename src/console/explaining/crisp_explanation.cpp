/*
 * Shows a learner how a crisp brake level comes out of the two rules, or why there is none.
 * write_crisp_explanation goes from the rule strengths to the combined set B, then to each
 * method's arithmetic, then to a plot with a mark for each level. The levels are worked out by the
 * caller and only shown here, so levels[i] must belong to methods[i]. write_no_rule_fires serves
 * the other case, where both strengths are 0. Write failures stay in the stream's state for the
 * caller to find.
 */
#include "console/explaining/crisp_explanation.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <string_view>

#include "console/output/number_text.hpp"
#include "fuzzy/rule_base.hpp"
#include "fuzzy/variables.hpp"

namespace console {
namespace {

// A number written into a buffer of its own, so that an explanation allocates
// nothing: in full (the values as read) or as the stream's default format
// writes it (every other number).
struct NumberText {
  std::array<char, longest_exact_number_text> chars{};
  std::size_t length = 0;
  // The view points into this object's own array, so it must not outlive the object; a temporary
  // lasts until the end of the statement that prints it.
  std::string_view view() const noexcept { return {chars.data(), length}; }
};

NumberText exactly(double value) noexcept {
  NumberText text;
  text.length =
      static_cast<std::size_t>(put_exact_number_text(text.chars.data(), value) - text.chars.data());
  return text;
}

NumberText as_written(double value) noexcept {
  NumberText text;
  text.length =
      static_cast<std::size_t>(put_number_text(text.chars.data(), value) - text.chars.data());
  return text;
}

std::ostream &operator<<(std::ostream &out, const NumberText &text) { return out << text.view(); }

// A set's feet, as a message shows them: " (12 to 28)".
struct Feet {
  double left;
  double right;
};

std::ostream &operator<<(std::ostream &out, const Feet &feet) {
  return out << " (" << as_written(feet.left) << " to " << as_written(feet.right) << ')';
}

void write_repeated(std::ostream &out, char c, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out.put(c);
  }
}

// The strength is taken from the evaluation, not worked out again: degrees 0.4 and 0.7 give a line
// that ends in "= 0.4".
void write_strength(std::ostream &out, int number, const fuzzy::Rule &rule,
                    const fuzzy::RuleStrength &strength) {
  out << "  rule " << number << ": min(" << rule.speed_set.name << ' ' << strength.mui_speed << ", "
      << rule.distance_set.name << ' ' << strength.mui_distance << ") = " << strength.mui_rule
      << '\n';
}

void write_corners(std::ostream &out, const fuzzy::CombinedSet &set) {
  out << "  corners of B:";
  for (std::size_t i = 0; i < set.point_count; ++i) {
    if (fuzzy::is_corner(set, i)) {
      out << " (" << set.points[i].x << ", " << set.points[i].mui << ')';
    }
  }
  out << '\n';
}

// True when B stays at its height all the way from its first to its last
// highest point, rather than dipping between two peaks.
bool is_plateau(const fuzzy::CombinedSet &set, const fuzzy::Maximum &m) noexcept {
  for (std::size_t i = 0; i < set.point_count; ++i) {
    const fuzzy::SetPoint &point = set.points[i];
    // The two ends are left out, being highest by definition. Only stored points are tested, which
    // relies on B not dipping between two neighbouring ones.
    if (point.x > m.smallest_x && point.x < m.largest_x && point.mui != m.mui) {
      return false;
    }
  }
  return true;
}

// mom is the mean of som and lom, which need not be a highest point itself:
// between two peaks of the same height B is lower.
void write_middle_of_maximum(std::ostream &out, const fuzzy::CombinedSet &set, double level) {
  const fuzzy::Maximum m = fuzzy::set_maximum(set);
  // Three wordings for three shapes. With highest points at 2 and 6, mom is 4: on a plateau B is
  // at its height there too, but between two peaks the text adds the lower degree B has at 4.
  if (m.smallest_x == m.largest_x) {
    out << "B is largest, " << m.mui << ", at " << m.smallest_x << " alone, so mom is " << level
        << '\n';
  } else if (is_plateau(set, m)) {
    out << "B is largest, " << m.mui << ", from " << m.smallest_x << " to " << m.largest_x
        << "; midway is " << level << '\n';
  } else {
    out << "B peaks at " << m.mui << " at " << m.smallest_x << " and " << m.largest_x
        << "; midway, " << level << ", B is only " << fuzzy::combined_mui(set, level) << '\n';
  }
}

void write_arithmetic(std::ostream &out, const fuzzy::CombinedSet &set, fuzzy::CrispMethod method,
                      double level) {
  out << "  " << fuzzy::method_name(method) << ": ";
  // There is no default case: a method added to the enum would print its name alone, without a
  // line end, until it gets a case here.
  switch (method) {
  case fuzzy::CrispMethod::centroid:
    out << "moment " << fuzzy::set_moment(set) << " / area " << fuzzy::set_area(set) << " = "
        << level << '\n';
    return;
  case fuzzy::CrispMethod::bisector:
    // Where the running area reaches half is what the learner checks; the
    // point of B it was reached after is the arithmetic's, not the answer's.
    out << "the area " << fuzzy::set_area(set) << " splits into halves of "
        << fuzzy::bisect(set).half_area << " at " << level << '\n';
    return;
  case fuzzy::CrispMethod::mom:
    write_middle_of_maximum(out, set, level);
    return;
  case fuzzy::CrispMethod::som:
    out << "B is largest, " << fuzzy::set_maximum(set).mui << ", first at " << level << '\n';
    return;
  case fuzzy::CrispMethod::lom:
    out << "B is largest, " << fuzzy::set_maximum(set).mui << ", last at " << level << '\n';
    return;
  }
}

constexpr int plot_rows = 8;
// Sizes the row buffer, while plot_columns bounds the loop that fills it. A wider brake range or
// more columns per unit needs a larger width here, or write_plot_row runs past its array.
constexpr std::size_t plot_width = 51; // one column for every 0.2 from 0 to 10
constexpr int columns_per_unit = 5;
// The extra column lets both ends of the range have one: 10 units of 5 columns make 50 steps and
// 51 columns.
constexpr int plot_columns =
    static_cast<int>(fuzzy::brake_variable.highest - fuzzy::brake_variable.lowest) *
        columns_per_unit +
    1;

// Column 12 stands for 0 + 12 / 5 = 2.4; the cast keeps the division from dropping the fraction.
double column_x(int column) noexcept {
  return fuzzy::brake_variable.lowest + static_cast<double>(column) / columns_per_unit;
}

// A row of the plot: '#' where B reaches the row's middle, without trailing blanks.
void write_plot_row(std::ostream &out, const fuzzy::CombinedSet &set, double height, int row) {
  // With a height of 0.8 the top row, 7, tests 0.8 * 7.5 / 8 = 0.75 and row 0 tests 0.05. The
  // height must be above 0, since at 0 a degree of 0 would reach every row.
  const double level = height * (static_cast<double>(row) + 0.5) / plot_rows;
  std::array<char, plot_width> cells{};
  std::size_t used = 0;
  for (int column = 0; column < plot_columns; ++column) {
    const bool reached = fuzzy::combined_mui(set, column_x(column)) >= level;
    cells[static_cast<std::size_t>(column)] = reached ? '#' : ' ';
    // One past the last '#' so far, so blanks between two peaks are kept and those after the last
    // are cut.
    used = reached ? static_cast<std::size_t>(column) + 1 : used;
  }
  out << std::string_view(cells.data(), used);
}

void write_tick_labels(std::ostream &out) {
  std::size_t at = 0;
  for (int column = 0; column < plot_columns; column += columns_per_unit) {
    // A label must end before the next tick's column, or this unsigned difference wraps. After "0"
    // in column 0, at is 1 and 4 blanks lead to column 5.
    write_repeated(out, ' ', static_cast<std::size_t>(column) - at);
    const NumberText label = as_written(column_x(column));
    out << label;
    at = static_cast<std::size_t>(column) + label.length;
  }
}

} // namespace

// Wraps the one method and its level as lists of one, so both forms draw the same plot; the lists
// point at locals that last for the call.
void write_set_plot(std::ostream &out, const fuzzy::CombinedSet &set, fuzzy::CrispMethod method,
                    double level) {
  const fuzzy::CrispMethodName name{method, fuzzy::method_name(method)};
  write_set_plot(out, set, MethodList(&name, 1), std::span<const double>(&level, 1));
}

void write_set_plot(std::ostream &out, const fuzzy::CombinedSet &set, MethodList methods,
                    std::span<const double> levels) {
  // The plot is scaled to B's own height, so its highest point reaches the top row however weak
  // the rules are.
  const double height = fuzzy::set_maximum(set).mui;
  const NumberText top = as_written(height);
  for (int row = plot_rows - 1; row >= 0; --row) {
    out << "  ";
    if (row == plot_rows - 1) {
      out << top;
    } else {
      write_repeated(out, ' ', top.length);
    }
    out << " |";
    write_plot_row(out, set, height, row);
    out << '\n';
  }
  out << "  ";
  // One blank fewer than the label's length puts the 0 under the label's last character and the
  // plus sign under the row bars.
  write_repeated(out, ' ', top.length - 1);
  out << "0 +";
  write_repeated(out, '-', static_cast<std::size_t>(plot_columns));
  out << "\n  ";
  write_repeated(out, ' ', top.length + 2);
  write_tick_labels(out);
  out << '\n';
  for (std::size_t i = 0; i < methods.size(); ++i) {
    // The mark goes to the nearest column, while the text keeps the level itself: 4.25 gives
    // 21.25, so column 21, which stands for 4.2. The level must not lie below the brake range, as
    // a negative column would wrap in the cast below.
    const long marked = std::lround((levels[i] - fuzzy::brake_variable.lowest) * columns_per_unit);
    out << "  ";
    write_repeated(out, ' ', top.length + 2 + static_cast<std::size_t>(marked));
    out << "^ " << methods[i].name << ' ' << levels[i] << '\n';
  }
}

void write_crisp_explanation(std::ostream &out, double speed, double distance,
                             const fuzzy::CombinedSet &set, MethodList methods,
                             std::span<const double> levels) {
  out << "  at speed " << exactly(speed) << ", distance " << exactly(distance) << '\n';
  write_strength(out, 1, fuzzy::rule_1, set.rule1);
  write_strength(out, 2, fuzzy::rule_2, set.rule2);
  // B scales each brake set by its rule's strength instead of cutting it off: strength 0.5 and
  // degree 0.8 give 0.4, where a minimum would give 0.5.
  out << "  B(x) = max(" << set.rule1.mui_rule << " * " << fuzzy::rule_1.brake_set.name << "(x), "
      << set.rule2.mui_rule << " * " << fuzzy::rule_2.brake_set.name << "(x))\n";
  write_corners(out, set);
  for (std::size_t i = 0; i < methods.size(); ++i) {
    write_arithmetic(out, set, methods[i].method, levels[i]);
  }
  write_set_plot(out, set, methods, levels);
  out.flush();
}

void write_no_rule_fires(std::ostream &out, double speed, double distance,
                         const fuzzy::CombinedSet &set) {
  struct Reason {
    std::string_view variable;
    double value;
    const fuzzy::TriangularSet *set;
  };
  // Each rule's first antecedent that is 0.
  const auto reason = [&](const fuzzy::Rule &rule, const fuzzy::RuleStrength &strength) {
    // Relies on the rule having strength 0: if the speed's degree is above 0, the distance's must
    // be the one that is 0. When both are 0, the speed is named.
    return strength.mui_speed > 0.0 ? Reason{"distance", distance, &rule.distance_set}
                                    : Reason{"speed", speed, &rule.speed_set};
  };
  // A value at a foot lies inside the set's span, yet its degree is 0 there:
  // "not inside" would leave a learner wondering.
  const auto at_foot = [](const Reason &r) {
    return r.value == r.set->left_foot || r.value == r.set->right_foot;
  };
  const auto where = [](std::ostream &o, const Reason &r, bool foot) -> std::ostream & {
    o << (foot ? "at a foot of " : "not inside ") << r.set->name
      << Feet{r.set->left_foot, r.set->right_foot};
    return foot ? o << ", where its degree is 0" : o;
  };
  const Reason first = reason(fuzzy::rule_1, set.rule1);
  const Reason second = reason(fuzzy::rule_2, set.rule2);
  const bool first_foot = at_foot(first);
  const bool second_foot = at_foot(second);
  out << "no crisp value: no rule fires, as " << first.variable << ' ' << exactly(first.value)
      << " is ";
  where(out, first, first_foot);
  // With the same variable in both reasons its value is not repeated, and two plain misses share
  // one "not inside", joined by "or". A foot in either needs its own wording, so the second reason
  // is then written out.
  if (first.variable != second.variable) {
    out << " and " << second.variable << ' ' << exactly(second.value) << ' ';
    where(out, second, second_foot);
  } else if (first_foot || second_foot) {
    out << ", and ";
    where(out, second, second_foot);
  } else {
    out << " or " << second.set->name << Feet{second.set->left_foot, second.set->right_foot};
  }
  out << std::endl;
}

} // namespace console
