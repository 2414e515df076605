/*
 * Turns the program's arguments into one CommandLine in two steps. read_command_line walks the
 * arguments once and records what it meets in OptionsSeen; requested then weighs the whole record,
 * so order matters only where a first or a last one is kept. Refusals are results too: the request
 * says which rule was broken, and the views beside it name the arguments for the message. Many of
 * those views point into the argument strings, which must therefore outlive the CommandLine.
 * method_meant stands apart and finds the method that a refused argument resembles.
 */
#include "console/command_line.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "console/same_letters.hpp"
#include "fuzzy/crisp_level.hpp"

namespace console {
namespace {

constexpr std::string_view end_of_options = "--";

struct OptionsSeen {
  bool help = false;
  bool version = false;
  bool explain = false;
  bool exact = false;
  bool csv = false;
  bool table = false;
  bool full_precision = false;
  bool keep_columns = false;
  bool crisp = false;
  fuzzy::CrispMethod method = fuzzy::CrispMethod::centroid;
  bool all_methods = false;
  std::string_view crisp_argument; // the first --crisp as given
  // Holds a whole argument, which starts with --crisp, so empty can stand for none and no flag is
  // needed.
  std::string_view other_method;   // a later --crisp that names another method
  std::string_view unknown_method; // the first method that is none of crisp_methods
  // A flag of its own, since the name after --crisp= may be empty, which unknown_method alone
  // could not tell from none.
  bool any_unknown_method = false;
  std::string_view stray; // the first argument that is no option of the program
  // Needed because an empty argument is a stray too, and its view looks like none given.
  bool any_stray = false;
  bool check = false;
  bool cogs = false;           // --crisp=cogs
  bool rules = false;          // --rules, with or without its file
  std::string_view rules_file; // the last --rules' file
  bool rules_without_file = false;
  bool method_named = false; // --crisp=METHOD, not --crisp alone
};

constexpr std::string_view crisp_option = "--crisp";
constexpr std::string_view all_methods_name = "all";

// What --crisp=NAME chooses: one method, or all of them.
struct MethodChoice {
  bool known;
  bool all;
  fuzzy::CrispMethod method;
};

// The methods by the names of IEC 61131-7 (COG, COA, MM or MOM, LM, RM), in
// any case, as a rule file writes them.
struct StandardName {
  std::string_view name;
  fuzzy::CrispMethod method;
};

// Both mm and mom give mom, while lm gives som and rm gives lom, so --crisp=LM chooses som.
constexpr std::array<StandardName, 6> standard_names{{{"cog", fuzzy::CrispMethod::centroid},
                                                      {"coa", fuzzy::CrispMethod::bisector},
                                                      {"mm", fuzzy::CrispMethod::mom},
                                                      {"mom", fuzzy::CrispMethod::mom},
                                                      {"lm", fuzzy::CrispMethod::som},
                                                      {"rm", fuzzy::CrispMethod::lom}}};

// Tries all first, then the standard names, then the program's own names, which must match
// exactly. The centroid beside an unknown name is a filler, so callers must look at known before
// method.
MethodChoice method_choice(std::string_view name) noexcept {
  if (name == all_methods_name) {
    return {true, true, fuzzy::CrispMethod::centroid};
  }
  for (const StandardName &standard : standard_names) {
    if (same_letters(name, standard.name)) {
      return {true, false, standard.method};
    }
  }
  const auto *const known =
      std::find_if(fuzzy::crisp_methods.begin(), fuzzy::crisp_methods.end(),
                   [&](const fuzzy::CrispMethodName &m) { return m.name == name; });
  if (known == fuzzy::crisp_methods.end()) {
    return {false, false, fuzzy::CrispMethod::centroid};
  }
  return {true, false, known->method};
}

// --crisp alone is the centroid; --crisp=METHOD names one, --crisp=all all.
void note_crisp(std::string_view argument, OptionsSeen &seen) noexcept {
  // is_crisp_option lets through --crisp itself or --crisp= with or without a name, so any extra
  // length starts with the equals sign that substr steps over.
  const bool named = argument.size() > crisp_option.size();
  const std::string_view name = named ? argument.substr(crisp_option.size() + 1) : "centroid";
  // Once set it stays: --crisp=mom --crisp counts as named, though the second names nothing.
  seen.method_named = seen.method_named || named;
  if (same_letters(name, "cogs")) {
    // Only a rule file has singletons; a second method is refused as any is.
    if (seen.crisp && !seen.cogs && seen.other_method.empty()) {
      seen.other_method = argument;
    } else if (!seen.crisp) {
      seen.crisp = true;
      // method keeps its default here, as cogs is told by its own flag; a later --crisp=centroid
      // still counts as another method through that flag.
      seen.cogs = true;
      seen.crisp_argument = argument;
    }
    return;
  }
  const MethodChoice choice = method_choice(name);
  // An unknown method leaves crisp and method as they were; requested refuses it before it reads
  // either.
  if (!choice.known) {
    if (!seen.any_unknown_method) {
      seen.unknown_method = name;
      seen.any_unknown_method = true;
    }
    return;
  }
  if (!seen.crisp) {
    seen.crisp = true;
    seen.method = choice.method;
    seen.all_methods = choice.all;
    seen.crisp_argument = argument;
    return;
  }
  // The choice all carries the centroid as its method, so --crisp=all after --crisp=centroid
  // differs in the all flag alone. The same method under another name, such as mm after mom, is no
  // conflict.
  const bool another = seen.cogs || choice.method != seen.method || choice.all != seen.all_methods;
  if (another && seen.other_method.empty()) {
    seen.other_method = argument;
  }
}

// The index stays in bounds: the first test has taken the argument of equal length, so one that
// starts with --crisp here has at least one more character. That character must be the equals
// sign, so --crispy is no option.
bool is_crisp_option(std::string_view argument) noexcept {
  return argument == crisp_option ||
         (argument.starts_with(crisp_option) && argument[crisp_option.size()] == '=');
}

// Pairs an option's text with the flag it sets, so a plain option needs an entry in the table and
// no branch in note_option.
struct Option {
  std::string_view name;
  bool OptionsSeen::*seen;
};

constexpr std::array<Option, 9> options{{
    {"--check", &OptionsSeen::check},
    {"--help", &OptionsSeen::help},
    {"--version", &OptionsSeen::version},
    {"--explain", &OptionsSeen::explain},
    {"--exact", &OptionsSeen::exact},
    {"--csv", &OptionsSeen::csv},
    {"--table", &OptionsSeen::table},
    {"--full-precision", &OptionsSeen::full_precision},
    {"--keep-columns", &OptionsSeen::keep_columns},
}};

constexpr std::string_view rules_option = "--rules";

// False when `argument` is no option of the program.
bool note_option(std::string_view argument, OptionsSeen &seen) noexcept {
  // Takes the --rules=FILE form; the loop in read_command_line handles --rules on its own, as it
  // needs the argument after it.
  if (argument.starts_with(rules_option) && argument.size() > rules_option.size() &&
      argument[rules_option.size()] == '=') {
    seen.rules = true;
    seen.rules_file = argument.substr(rules_option.size() + 1);
    // Set afresh each time, so the last --rules decides: --rules= followed by --rules=a.fcl is
    // accepted.
    seen.rules_without_file = seen.rules_file.empty();
    return true;
  }
  if (is_crisp_option(argument)) {
    note_crisp(argument, seen);
    return true;
  }
  const auto *const option = std::find_if(options.begin(), options.end(),
                                          [&](const Option &o) { return o.name == argument; });
  if (option == options.end()) {
    return false;
  }
  // The arrow binds tighter than .*, so this fetches the member pointer from the table entry and
  // then sets that flag in seen.
  seen.*option->seen = true;
  return true;
}

struct Conflict {
  bool OptionsSeen::*first;
  bool OptionsSeen::*second;
  std::string_view first_name;
  std::string_view second_name;
};

// Checked in this order; the first that applies is the one named. --crisp
// evaluates at the values already, so --exact beside it changes nothing.
constexpr std::array<Conflict, 4> conflicts{{
    {&OptionsSeen::explain, &OptionsSeen::table, "--explain", "--table"},
    {&OptionsSeen::exact, &OptionsSeen::table, "--exact", "--table"},
    {&OptionsSeen::csv, &OptionsSeen::table, "--csv", "--table"},
    {&OptionsSeen::explain, &OptionsSeen::csv, "--explain", "--csv"},
}};

// What --rules, --check and --crisp=cogs refuse: --rules without its file,
// the others without --rules, and the modes a rule file has not.
std::optional<CommandLine> rules_refusal(const OptionsSeen &seen) noexcept {
  if (seen.rules_without_file) {
    return CommandLine{.request = Request::needs_file, .refused_argument = rules_option};
  }
  // requested looks at two methods only after this, so --crisp=cogs --crisp=mom without --rules is
  // refused here, whereas --crisp=mom --crisp=cogs never sets cogs and ends as a conflict.
  if (!seen.rules && (seen.check || seen.cogs)) {
    return CommandLine{.request = Request::needs_rules,
                       .refused_argument =
                           seen.check ? std::string_view("--check") : seen.crisp_argument};
  }
  if (seen.rules && seen.table) {
    return CommandLine{.request = Request::table_of_rules};
  }
  if (seen.rules && seen.keep_columns) {
    return CommandLine{.request = Request::conflicting_options,
                       .conflict_first = "--keep-columns",
                       .conflict_second = rules_option};
  }
  return std::nullopt;
}

// The order of the tests is the rule: the first that applies decides, and later ones build on what
// earlier ones have excluded. Members that a return does not name keep their defaults.
CommandLine requested(const OptionsSeen &seen) noexcept {
  if (seen.help) {
    return {Request::help};
  }
  if (seen.version) {
    return {Request::version};
  }
  if (seen.any_stray) {
    return {.request = Request::unexpected_argument, .refused_argument = seen.stray};
  }
  if (seen.any_unknown_method) {
    return {.request = Request::unknown_method, .refused_argument = seen.unknown_method};
  }
  if (seen.full_precision && !seen.csv && !seen.table) {
    return {.request = Request::needs_csv_or_table, .refused_argument = "--full-precision"};
  }
  if (seen.keep_columns && !seen.csv) {
    return {.request = Request::needs_csv, .refused_argument = "--keep-columns"};
  }
  if (const std::optional<CommandLine> refused = rules_refusal(seen)) {
    return *refused;
  }
  if (!seen.other_method.empty()) {
    return {.request = Request::conflicting_options,
            .conflict_first = seen.crisp_argument,
            .conflict_second = seen.other_method};
  }
  for (const Conflict &conflict : conflicts) {
    // The entry is recognised by its member pointer: --exact --table is refused, but with --crisp
    // added it passes.
    if (conflict.first == &OptionsSeen::exact && seen.crisp) {
      continue;
    }
    if (seen.*conflict.first && seen.*conflict.second) {
      return {.request = Request::conflicting_options,
              .conflict_first = conflict.first_name,
              .conflict_second = conflict.second_name};
    }
  }
  // Only the file goes along with a check. --table cannot be set here, since a check requires
  // --rules, and --rules with --table was refused above.
  if (seen.check) {
    return {.request = Request::session, .rules_file = seen.rules_file, .check = true};
  }
  if (seen.table) {
    return {.request = Request::table,
            .crisp = seen.crisp,
            .method = seen.method,
            .all_methods = seen.all_methods,
            .full_precision = seen.full_precision};
  }
  return {.request = seen.csv ? Request::csv : Request::session,
          .explained = seen.explain,
          .exact = seen.exact,
          .crisp = seen.crisp,
          .method = seen.method,
          .all_methods = seen.all_methods,
          .keep_columns = seen.keep_columns,
          .full_precision = seen.full_precision,
          .singletons = seen.cogs,
          .method_named = seen.method_named,
          .rules_file = seen.rules_file};
}

} // namespace

// Strips every leading dash, however many. The result is the program's own spelling, not the
// argument's, so it does not point into the argument.
std::string_view method_meant(std::string_view argument) noexcept {
  while (argument.starts_with('-')) {
    argument.remove_prefix(1);
  }
  for (const fuzzy::CrispMethodName &m : fuzzy::crisp_methods) {
    if (same_letters(argument, m.name)) {
      return m.name;
    }
  }
  return same_letters(argument, all_methods_name) ? all_methods_name : std::string_view{};
}

CommandLine read_command_line(std::span<const char *const> arguments) noexcept {
  OptionsSeen seen;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!options_ended && argument == end_of_options) {
      options_ended = true;
    } else if (!options_ended && argument == rules_option) {
      // The file is the next argument, whatever it looks like: "--rules -x.fcl".
      seen.rules = true;
      seen.rules_without_file = i + 1 >= arguments.size();
      // Stepping i keeps the file name away from the loop, so in --rules --help the second
      // argument is the file and no help is asked for.
      seen.rules_file = seen.rules_without_file ? std::string_view{} : arguments[++i];
    } else if ((options_ended || !note_option(argument, seen)) && !seen.any_stray) {
      // note_option runs before any_stray is tested, so options after a stray are still recorded
      // and "x --help" shows the help. After "--" it is not called, so --help there is a stray.
      seen.stray = argument;
      seen.any_stray = true;
    }
  }
  return requested(seen);
}

} // namespace console
