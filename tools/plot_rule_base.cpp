// plot_rule_base: draws the braking model as SVG, straight from the model's own
// sets and rule tables: the six membership functions, and Total_Mui over
// speed x distance at every brake level where a rule fires; or, with
// --control-surface, the crisp brake level (the centroid) over speed x distance.
//
// Usage: plot_rule_base [--control-surface] [OUT.svg]   (standard output without OUT.svg)
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fuzzy/crisp_level.hpp"
#include "fuzzy/grid.hpp"
#include "fuzzy/rule_base.hpp"
#include "fuzzy/rule_tables.hpp"

namespace {

constexpr int canvas_width = 1080;
constexpr int canvas_height = 720;
constexpr const char *rule1_colour = "#1f5fa8";
constexpr const char *rule2_colour = "#d0452b";

// printf-style formatting into a string; every number in the file goes through
// here, so the output is the same on every machine.
template <typename... Args> std::string format(const char *pattern, Args... args) {
  const int length = std::snprintf(nullptr, 0, pattern, args...);
  if (length <= 0) {
    return {};
  }
  std::string formatted(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(formatted.data(), formatted.size(), pattern, args...);
  formatted.pop_back();
  return formatted;
}

// A plot area on the canvas and the data ranges it shows.
struct Panel {
  double left;
  double top;
  double width;
  double height;
  double x_min;
  double x_max;
  double y_min;
  double y_max;
};

double to_x(const Panel &p, double x) {
  return p.left + (x - p.x_min) / (p.x_max - p.x_min) * p.width;
}
double to_y(const Panel &p, double y) {
  return p.top + p.height - (y - p.y_min) / (p.y_max - p.y_min) * p.height;
}

std::string text(double x, double y, const std::string &content, const char *anchor = "middle",
                 int size = 13, const char *extra = "") {
  return format(R"(<text x="%.1f" y="%.1f" font-size="%d" text-anchor="%s"%s>%s</text>)", x, y,
                size, anchor, extra, content.c_str()) +
         "\n";
}

std::string line(double x1, double y1, double x2, double y2, const char *stroke = "#333") {
  return format(R"(<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="%s"/>)", x1, y1, x2, y2,
                stroke) +
         "\n";
}

// min, min + step, ... up to max, counted in integers so no rounding drift adds a point.
std::vector<double> steps_from(double min, double max, double step) {
  std::vector<double> values;
  const long count = std::lround((max - min) / step);
  for (long i = 0; i <= count; ++i) {
    values.push_back(min + static_cast<double>(i) * step);
  }
  return values;
}

// Both axes with ticks, tick labels and titles.
std::string axes(const Panel &p, double x_step, double y_step, const std::string &x_title,
                 const std::string &y_title) {
  std::string svg;
  const double bottom = p.top + p.height;
  svg += line(p.left, bottom, p.left + p.width, bottom);
  svg += line(p.left, p.top, p.left, bottom);
  for (const double x : steps_from(p.x_min, p.x_max, x_step)) {
    svg += line(to_x(p, x), bottom, to_x(p, x), bottom + 5);
    svg += text(to_x(p, x), bottom + 18, format("%g", x), "middle", 11);
  }
  for (const double y : steps_from(p.y_min, p.y_max, y_step)) {
    svg += line(p.left - 5, to_y(p, y), p.left, to_y(p, y));
    svg += text(p.left - 8, to_y(p, y) + 4, format("%g", y), "end", 11);
  }
  svg += text(p.left + p.width / 2, bottom + 36, x_title);
  svg +=
      text(p.left - 38, p.top + p.height / 2, y_title, "middle", 13,
           format(R"svg( transform="rotate(-90 %.1f %.1f)")svg", p.left - 38, p.top + p.height / 2)
               .c_str());
  return svg;
}

struct SetCurve {
  const fuzzy::TriangularSet *set;
  const char *colour;
  const char *label_anchor; // keeps the two labels of a panel apart
};

constexpr std::array<const char *, 2> rule_colours{rule1_colour, rule2_colour};

// The sets both rules have for one variable, in the order of their peaks: the
// lower peak's label stands to its left, the higher one's to its right.
std::array<SetCurve, 2> curves_for(fuzzy::TriangularSet fuzzy::Rule::*variable) {
  std::array<SetCurve, 2> curves{};
  for (std::size_t r = 0; r < curves.size(); ++r) {
    curves[r] = {&(fuzzy::rule_base[r].*variable), rule_colours[r], ""};
  }
  if (curves[1].set->peak < curves[0].set->peak) {
    std::swap(curves[0], curves[1]);
  }
  curves[0].label_anchor = "end";
  curves[1].label_anchor = "start";
  return curves;
}

// "speed_20 and distance_700 give brake_4", from the model.
std::string rule_text(const fuzzy::Rule &rule) {
  return std::string(rule.speed_set.name) + " and " + std::string(rule.distance_set.name) +
         " give " + std::string(rule.brake_set.name);
}

// "min(speed_20, distance_700) x brake_4", from the model.
std::string rule_formula(const fuzzy::Rule &rule) {
  return "min(" + std::string(rule.speed_set.name) + ", " + std::string(rule.distance_set.name) +
         ") x " + std::string(rule.brake_set.name);
}

std::string membership_panel(const Panel &p, const std::string &title, double sample_step,
                             double x_tick, const std::array<SetCurve, 2> &sets) {
  std::string svg =
      text(p.left + p.width / 2, p.top - 30, title, "middle", 14, R"( font-weight="bold")");
  svg += axes(p, x_tick, 0.5, title, "degree (0 to 1)");
  for (const SetCurve &curve : sets) {
    std::string points;
    for (const double x : steps_from(p.x_min, p.x_max, sample_step)) {
      points += format("%.1f,%.1f ", to_x(p, x), to_y(p, fuzzy::membership(*curve.set, x)));
    }
    points.pop_back();
    svg += format(R"(<polyline fill="none" stroke="%s" stroke-width="2.5" points="%s"/>)",
                  curve.colour, points.c_str()) +
           "\n";
    svg += text(to_x(p, curve.set->peak), p.top - 8, std::string(curve.set->name),
                curve.label_anchor, 12, format(R"( fill="%s")", curve.colour).c_str());
  }
  return svg;
}

// A perceptually even ramp from dark violet (0) to yellow (1).
std::string heat_colour(double degree) {
  constexpr std::array<std::array<double, 3>, 5> stops{
      {{68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}, {253, 231, 37}}};
  const double at = std::clamp(degree, 0.0, 1.0) * (stops.size() - 1);
  const auto low = std::min(static_cast<std::size_t>(at), stops.size() - 2);
  const double t = at - static_cast<double>(low);
  std::array<int, 3> rgb{};
  for (std::size_t c = 0; c < 3; ++c) {
    rgb[c] = static_cast<int>(std::lround(stops[low][c] + t * (stops[low + 1][c] - stops[low][c])));
  }
  return format("#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
}

// Degrees are drawn to the nearest hundredth, so neighbouring cells of one
// colour merge into one rectangle and the file stays small.
constexpr int colour_levels = 100;
constexpr int distance_cell = 10;

std::string heat_map_panel(const Panel &p, const fuzzy::RuleTables &tables, int brake) {
  std::string svg = text(p.left + p.width / 2, p.top - 10, format("brake = %d", brake), "middle",
                         14, R"( font-weight="bold")");
  // Crisp edges, or anti-aliasing draws a hairline between every two rows.
  svg += R"(<g shape-rendering="crispEdges">)";
  svg += "\n";
  for (int s = 0; s < fuzzy::SPEED_STEPS; ++s) {
    int run_start = 0;
    long run_level = -1;
    auto close_run = [&](int end) {
      const double x0 = to_x(p, std::max(0.0, run_start - distance_cell / 2.0));
      const double x1 = to_x(p, std::min(1000.0, end - distance_cell / 2.0));
      svg += format(R"(<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="%s"/>)", x0,
                    to_y(p, s + 1), x1 - x0, to_y(p, s) - to_y(p, s + 1),
                    heat_colour(static_cast<double>(run_level) / colour_levels).c_str()) +
             "\n";
    };
    for (int d = 0; d < fuzzy::DISTANCE_STEPS; d += distance_cell) {
      const double degree = tables.total_mui[fuzzy::grid_index(s, d, brake)];
      const long level = std::lround(degree * colour_levels);
      if (level != run_level) {
        if (run_level >= 0) {
          close_run(d);
        }
        run_start = d;
        run_level = level;
      }
    }
    // The last cell is centred on distance 1000; its run ends a cell past it.
    const int past_the_last_cell = fuzzy::DISTANCE_STEPS - 1 + distance_cell;
    close_run(past_the_last_cell);
  }
  svg += "</g>\n";
  svg += axes(p, 250, 10, "distance", "speed");
  return svg;
}

// A vertical ramp labelled from p.y_min to p.y_max in quarters.
std::string colour_scale(const Panel &p, const std::string &title = "Total_Mui") {
  std::string svg = R"(<defs><linearGradient id="scale" x1="0" y1="1" x2="0" y2="0">)";
  for (int i = 0; i <= 4; ++i) {
    svg +=
        format(R"(<stop offset="%.2f" stop-color="%s"/>)", i / 4.0, heat_colour(i / 4.0).c_str());
  }
  svg += "</linearGradient></defs>\n";
  svg += format(R"svg(<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="url(#scale)"/>)svg",
                p.left, p.top, p.width, p.height) +
         "\n";
  for (int i = 0; i <= 4; ++i) {
    const double y = p.top + p.height - i / 4.0 * p.height;
    svg += line(p.left + p.width, y, p.left + p.width + 5, y);
    svg += text(p.left + p.width + 8, y + 4, format("%g", p.y_min + i / 4.0 * (p.y_max - p.y_min)),
                "start", 11);
  }
  svg += text(p.left + p.width / 2, p.top - 10, title, "middle", 12);
  return svg;
}

// Brake levels at which some point of either rule has a non-zero output.
std::vector<int> firing_brake_levels(const fuzzy::RuleTables &tables) {
  std::vector<int> levels;
  for (int b = 0; b < fuzzy::BRAKE_STEPS; ++b) {
    bool fires = false;
    for (int s = 0; s < fuzzy::SPEED_STEPS && !fires; ++s) {
      for (int d = 0; d < fuzzy::DISTANCE_STEPS && !fires; ++d) {
        fires = tables.total_mui[fuzzy::grid_index(s, d, b)] > 0;
      }
    }
    if (fires) {
      levels.push_back(b);
    }
  }
  return levels;
}

std::string rule_base_svg() {
  fuzzy::RuleTables tables = fuzzy::build_rule_tables().value();
  fuzzy::aggregate_total_mui(tables);

  std::string svg = format(R"(<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" )"
                           R"(viewBox="0 0 %d %d" font-family="DejaVu Sans, Arial, sans-serif">)",
                           canvas_width, canvas_height, canvas_width, canvas_height) +
                    "\n";
  svg +=
      format(R"(<rect width="%d" height="%d" fill="white"/>)", canvas_width, canvas_height) + "\n";
  svg += text(canvas_width / 2.0, 28, "fuzzy_brake: the two rules and their combined degree",
              "middle", 18, R"( font-weight="bold")");
  svg += text(canvas_width / 2.0, 50,
              "Rule 1: " + rule_text(fuzzy::rule_base[0]) +
                  ".   Rule 2: " + rule_text(fuzzy::rule_base[1]) +
                  ".   (The model's variables carry no physical units.)",
              "middle", 12, R"( fill="#444")");

  // The three membership panels share a row; each spans its variable's range.
  const auto membership_area = [](double left, double x_max) {
    return Panel{.left = left,
                 .top = 120,
                 .width = 270,
                 .height = 150,
                 .x_min = 0,
                 .x_max = x_max,
                 .y_min = 0,
                 .y_max = 1};
  };
  svg += membership_panel(membership_area(80, 40), "speed", 1, 10,
                          curves_for(&fuzzy::Rule::speed_set));
  svg += membership_panel(membership_area(430, 1000), "distance", 10, 250,
                          curves_for(&fuzzy::Rule::distance_set));
  svg += membership_panel(membership_area(780, 10), "brake level", 1, 2,
                          curves_for(&fuzzy::Rule::brake_set));

  const double map_top = 400;
  svg += text(canvas_width / 2.0, map_top - 45,
              "Total_Mui = max(" + rule_formula(fuzzy::rule_base[0]) + ", " +
                  rule_formula(fuzzy::rule_base[1]) + ")",
              "middle", 14, R"( font-weight="bold")");
  const std::vector<int> levels = firing_brake_levels(tables);
  const double map_width = 180;
  const double gap = 60;
  double left = 80;
  for (const int brake : levels) {
    svg += heat_map_panel(Panel{.left = left,
                                .top = map_top,
                                .width = map_width,
                                .height = 220,
                                .x_min = 0,
                                .x_max = 1000,
                                .y_min = 0,
                                .y_max = 41},
                          tables, brake);
    left += map_width + gap;
  }
  svg += colour_scale(Panel{.left = left - gap + 30,
                            .top = map_top,
                            .width = 16,
                            .height = 220,
                            .x_min = 0,
                            .x_max = 1,
                            .y_min = 0,
                            .y_max = 1});
  svg += text(canvas_width / 2.0, canvas_height - 20,
              "Each cell is one speed step by ten distance steps of the grid; every other brake "
              "level has Total_Mui 0 everywhere.",
              "middle", 12, R"( fill="#444")");
  svg += "</svg>\n";
  return svg;
}

double tenths(double x) { return std::round(x * 10) / 10; }

// The centroid's range where a rule fires: the peaks of the two brake sets.
constexpr double lowest_level = 4;
constexpr double highest_level = 5;
constexpr const char *no_rule_colour = "#e4e4e4";

// The crisp level over speed x distance: one cell per speed step and distance
// step, neighbouring cells of one colour (to a hundredth of the range) merged.
std::string control_surface_panel(const Panel &p) {
  std::string svg = R"(<g shape-rendering="crispEdges">)";
  svg += "\n";
  for (int s = 0; s < fuzzy::SPEED_STEPS; ++s) {
    int run_start = 0;
    long run_level = -2; // -1: no rule fires
    auto close_run = [&](int end) {
      // Edges rounded as written, so that neighbouring cells share them and no
      // hairline of the background shows between two.
      const double x0 = tenths(to_x(p, std::max(0.0, run_start - 0.5)));
      const double x1 = tenths(to_x(p, std::min(1000.0, end - 0.5)));
      const double y0 = tenths(to_y(p, s + 1));
      const double y1 = tenths(to_y(p, s));
      const std::string fill = run_level < 0
                                   ? no_rule_colour
                                   : heat_colour(static_cast<double>(run_level) / colour_levels);
      svg += format(R"(<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="%s"/>)", x0, y0,
                    x1 - x0, y1 - y0, fill.c_str()) +
             "\n";
    };
    for (int d = 0; d < fuzzy::DISTANCE_STEPS; ++d) {
      const std::optional<double> level = fuzzy::brake_level(s, d);
      const long quantised = level ? std::lround((*level - lowest_level) /
                                                 (highest_level - lowest_level) * colour_levels)
                                   : -1;
      if (quantised != run_level) {
        if (run_level >= -1) {
          close_run(d);
        }
        run_start = d;
        run_level = quantised;
      }
    }
    close_run(fuzzy::DISTANCE_STEPS);
  }
  svg += "</g>\n";
  svg += axes(p, 100, 5, "distance", "speed");
  return svg;
}

std::string control_surface_svg() {
  constexpr int width = 880;
  constexpr int height = 600;
  std::string svg = format(R"(<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" )"
                           R"(viewBox="0 0 %d %d" font-family="DejaVu Sans, Arial, sans-serif">)",
                           width, height, width, height) +
                    "\n";
  svg += format(R"(<rect width="%d" height="%d" fill="white"/>)", width, height) + "\n";
  svg += text(width / 2.0, 28, "fuzzy_brake: the control surface, the crisp brake level", "middle",
              18, R"( font-weight="bold")");
  svg += text(width / 2.0, 50,
              "The centroid of max(" + rule_formula(fuzzy::rule_base[0]) + ", " +
                  rule_formula(fuzzy::rule_base[1]) + ") over brake 0 to 10",
              "middle", 12, R"( fill="#444")");
  const Panel surface{.left = 80,
                      .top = 80,
                      .width = 660,
                      .height = 440,
                      .x_min = 0,
                      .x_max = 1000,
                      .y_min = 0,
                      .y_max = 41};
  svg += control_surface_panel(surface);
  svg += colour_scale(Panel{.left = 770,
                            .top = 80,
                            .width = 16,
                            .height = 440,
                            .x_min = 0,
                            .x_max = 1,
                            .y_min = lowest_level,
                            .y_max = highest_level},
                      "brake");
  svg += format(R"(<rect x="80" y="%d" width="14" height="14" fill="%s"/>)", height - 42,
                no_rule_colour) +
         "\n";
  svg += text(100, height - 30,
              "no rule fires: no crisp level. Each cell is one speed step by one distance step "
              "of the grid.",
              "start", 12, R"( fill="#444")");
  svg += "</svg>\n";
  return svg;
}

} // namespace

int main(int argc, char **argv) {
  const std::span<char *> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
  const bool surface = !arguments.empty() && std::string(arguments[0]) == "--control-surface";
  const std::span<char *> paths = surface ? arguments.subspan(1) : arguments;
  const std::string svg = surface ? control_surface_svg() : rule_base_svg();
  if (paths.empty()) {
    std::cout << svg;
    return std::cout ? 0 : 1;
  }
  std::ofstream out(paths[0], std::ios::binary);
  out << svg;
  out.close();
  if (!out) {
    std::cerr << "plot_rule_base: cannot write " << paths[0] << '\n';
    return 1;
  }
  return 0;
}
