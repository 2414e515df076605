// The program's entry behind main: reads the command line, then answers
// --help and --version, refuses what it does not take, or runs the mode asked
// for (a session, --csv or --table).
#include "console/program.hpp"

#include <initializer_list>
#include <string_view>

#include "console/command_line.hpp"
#include "console/exit_status.hpp"
#include "console/modes/crisp_table.hpp"
#include "console/modes/csv_queries.hpp"
#include "console/modes/grid_table.hpp"
#include "console/modes/query_loop.hpp"
#include "console/output/diagnostic.hpp"
#include "console/output/quoted_token.hpp"
#include "console/rules/rule_modes.hpp"
#include "console/rules_request.hpp"

#ifndef FUZZY_BRAKE_VERSION
#error "FUZZY_BRAKE_VERSION must name the project's version"
#endif

namespace console {
namespace {

#if defined(_WIN32)
// These stay string literals because help_text joins them to its neighbours at compile time; a
// variable would not compile there.
#define FUZZY_BRAKE_END_OF_INPUT "Ctrl-Z then Enter"
#define FUZZY_BRAKE_MANUAL "fuzzy_brake.txt, beside the program"
#else
#define FUZZY_BRAKE_END_OF_INPUT "Ctrl-D"
#define FUZZY_BRAKE_MANUAL "man fuzzy_brake"
#endif

// `parts` make up the reason, an argument shown in it included.
int refuse(const ConsoleStreams &streams, std::initializer_list<std::string_view> parts) {
  // Both lines in one write, so that they stay together on a shared stderr.
  Diagnostic line = start_diagnostic();
  for (const std::string_view part : parts) {
    append(line, part);
  }
  // The hint is a second line within the same message, so its prefix is appended by hand.
  append(line, "\n");
  append(line, diagnostic_prefix);
  append(line, "Try 'fuzzy_brake --help' for more information.");
  write_diagnostic(streams.err, line);
  return exit_usage;
}

// A failed write turns into exit_fault, so a script that sends the help or the version to a full
// disk does not see success.
int print(const ConsoleStreams &streams, std::string_view text) {
  return write_out(streams, text) ? exit_done : exit_fault;
}

// Runs a session on the built-in rule base; run_program gets here only after a rule file has been
// ruled out.
int run_session(const ConsoleStreams &streams, const CommandLine &command_line) {
  const Detail detail = command_line.explained ? Detail::explained : Detail::degree;
  // Tested before exact, which makes --exact beside --crisp change nothing, as the help text
  // promises. The explained flag still counts in every branch, through detail.
  if (command_line.crisp) {
    // One method and the flag for all of them arrive as separate values, and chosen_methods joins
    // them into what is to be run. The crisp table makes the same call, while run_csv_queries is
    // handed both values unjoined.
    return run_crisp_queries(streams, chosen_methods(command_line.method, command_line.all_methods),
                             detail);
  }
  // With a speed of 26.7 the exact session evaluates the rules at 26.7 itself; the query loop
  // answers for the grid point that the values truncate to.
  return command_line.exact ? run_exact_queries(streams, detail) : run_query_loop(streams, detail);
}

// The methods --crisp knows, as the refusal of another lists them.
constexpr std::string_view known_methods = "centroid, bisector, mom, som, lom, all";
// The list above is typed by hand: five methods, then "all", which is no method of its own. A
// sixth entry in crisp_methods stops the build here until the list, and this count, are brought up
// to date.
static_assert(fuzzy::crisp_methods.size() == 5);

} // namespace

// One literal, pasted together from its lines and the two platform macros. It is const at
// namespace scope, so it would be private to this file but for the extern declaration in
// program.hpp, which must stay included above. The text also states rules that the code below and
// the command line reader carry out, such as which options go together and what each exit status
// means, so a change to either belongs in both.
const char *const help_text =
    "Usage: fuzzy_brake [--exact] [--explain] [--]\n"
    "       fuzzy_brake --crisp[=METHOD] [--explain] [--]\n"
    "       fuzzy_brake --csv [--exact | --crisp[=METHOD]] [--keep-columns]\n"
    "                         [--full-precision] [--]\n"
    "       fuzzy_brake --table [--crisp[=METHOD]] [--full-precision] [--]\n"
    "       fuzzy_brake --rules FILE [--crisp[=METHOD]]\n"
    "                   [--explain | --csv [--full-precision]] [--]\n"
    "       fuzzy_brake --rules FILE --check\n"
    "       fuzzy_brake --help | --version\n"
    "Evaluates a two-rule fuzzy rule base for braking. Asks, cycle after cycle, for\n"
    "a speed (0-40), a distance (0-1000) and a brake level (0-10), and prints the\n"
    "combined degree Total_Mui of the grid point the three values truncate to: how\n"
    "strongly that brake level belongs to the output of the two rules combined.\n"
    "\n"
    "Values are typed at the prompts, or read from a file or a pipe:\n"
    "  fuzzy_brake < queries.txt\n"
    "Input ends with the end of the file, or " FUZZY_BRAKE_END_OF_INPUT " at the first prompt.\n"
    "\n"
    "  --exact    evaluate the rules at the values themselves, not at the grid\n"
    "             point they truncate to; a value outside its range gets no result\n"
    "  --crisp[=METHOD]\n"
    "             ask for a speed and a distance only, and print the crisp brake\n"
    "             level: the combined output set over brake 0 to 10 turned into\n"
    "             one value by METHOD, the double nearest to its exact value:\n"
    "               centroid  the centre of its area (the default)\n"
    "               bisector  the level that splits its area in two halves\n"
    "               som, lom  the smallest, the largest level where it is largest\n"
    "               mom       the mean of som and lom\n"
    "               all       each of the five, side by side\n"
    "             or by the names of IEC 61131-7: COG, COA, MM, LM, RM\n"
    "             no level where no rule fires or a value is outside its range\n"
    "  --explain  after each result, show the grid point (or the values), both\n"
    "             rules and their maximum; without a result, say which value is\n"
    "             off the grid or outside its range; with --crisp, the rules'\n"
    "             strengths, the set's corners, the method's arithmetic and a plot\n"
    "  --csv      for scripts: read lines of three values, speed,distance,brake,\n"
    "             (or in the order a first line of names gives, other columns\n"
    "             skipped; quoted fields, and separated by commas, semicolons\n"
    "             or tabs as the header is) and write one CSV row for each,\n"
    "             without prompts: speed,distance,brake,total_mui,status\n"
    "             where status is ok, off_grid, outside (--exact) or rejected;\n"
    "             with --crisp, lines of speed,distance, and rows of\n"
    "             speed,distance,brake,status (ok, no_rule, outside, rejected)\n"
    "  --keep-columns\n"
    "             with --csv, end each row with the line's other columns\n"
    "  --table    write every grid point as CSV and exit, reading no input:\n"
    "             speed,distance,brake,rule_1,rule_2,total_mui\n"
    "             with --crisp, the crisp level at every integer speed and\n"
    "             distance: speed,distance,brake\n"
    "  --full-precision\n"
    "             with --csv or --table, write each degree (or level) in the\n"
    "             shortest text that reads back as the same double, not in six\n"
    "             significant digits\n"
    "  --rules FILE\n"
    "             evaluate the rule base in FILE, written in the Fuzzy Control\n"
    "             Language (IEC 61131-7), in place of the built-in one: read\n"
    "             whole and checked first, every error named with its line;\n"
    "             asks for each input, then each output's value, and prints\n"
    "             Total_Mui, the degree of the output's set there; with\n"
    "             --crisp, asks for the inputs and prints each output's crisp\n"
    "             value, by the file's METHOD, or by METHOD (cogs too)\n"
    "  --check    with --rules, print what FILE holds and exit\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "  --         end the options; no other argument is taken\n"
    "--help and --version win over everything else. --table goes with no other\n"
    "option but --crisp, and --csv not with --explain. Beside --crisp, which\n"
    "evaluates at the values already, --exact changes nothing.\n"
    "\n"
    "Exit status: 0 when every value was read (or the table written); 1 when a\n"
    "value was rejected, the last query was cut off, or a read or a write failed;\n"
    "2 for an argument it does not take, options that cannot go together, a\n"
    "rule file that cannot be read or holds errors, or when the memory it needs\n"
    "could not be allocated.\n"
    "\n"
    "The manual: " FUZZY_BRAKE_MANUAL "\n";

// Everything typed is first reduced to one Request, and the switch then answers it. Each case
// returns its exit status except session, which breaks out to the code after the switch. The
// refusals come back before any mode is started, so a bad command line reads no input and leaves
// the output untouched.
int run_program(std::span<const char *const> arguments, const ConsoleStreams &streams) {
  const CommandLine command_line = read_command_line(arguments);
  switch (command_line.request) {
  case Request::help:
    return print(streams, help_text);
  case Request::version:
    // The version must be defined as a quoted string, since it is joined to the literals on either
    // side of it.
    return print(streams, "fuzzy_brake " FUZZY_BRAKE_VERSION "\n");
  case Request::unexpected_argument: {
    // An empty result means there is nothing to suggest. The two parts around it are then empty
    // too, and the message ends after the quoted argument. Were it "mom", the message would go on
    // with "; did you mean --crisp=mom?".
    const std::string_view meant = method_meant(command_line.refused_argument);
    // quoted_text only views the QuotedToken made in the same expression. That temporary lives
    // until the whole return expression has been evaluated, so refuse can still read it. Storing
    // the list of parts in a variable first would leave the view dangling.
    return refuse(streams, {"unexpected argument ",
                            quoted_text(quote_token(command_line.refused_argument, '\'')),
                            meant.empty() ? "" : "; did you mean --crisp=", meant,
                            meant.empty() ? "" : "?"});
  }
  case Request::unknown_method:
    return refuse(streams,
                  {"unknown method ", quoted_text(quote_token(command_line.refused_argument, '\'')),
                   " for --crisp (", known_methods, ")"});
  // In this refusal and the next two, refused_argument is the subject of the sentence and is shown
  // as it stands, without quotes or escapes.
  case Request::needs_csv_or_table:
    return refuse(streams, {command_line.refused_argument, " goes only with --csv or --table"});
  case Request::needs_csv:
    return refuse(streams, {command_line.refused_argument, " goes only with --csv"});
  case Request::needs_rules:
    return refuse(streams, {command_line.refused_argument, " goes only with --rules FILE"});
  case Request::needs_file:
    return refuse(streams, {"--rules needs a rule file after it"});
  // Kept apart from the general conflict below because the bare "cannot be used together" would
  // not tell the user why, nor that --csv with chosen points does the job.
  case Request::table_of_rules:
    return refuse(streams, {"--table and --rules cannot be used together: --table writes the "
                            "built-in rule base's integer grid, and a rule file's inputs have "
                            "no grid; use --csv with the points you want"});
  // Two options clash here, so both names are carried in fields of their own and refused_argument
  // is not used.
  case Request::conflicting_options:
    return refuse(streams, {command_line.conflict_first, " and ", command_line.conflict_second,
                            " cannot be used together"});
  case Request::table:
    // The crisp table has one row for each integer speed and distance and needs to know the
    // methods; the grid table has one for each grid point and takes none. Full precision applies
    // to both.
    return command_line.crisp
               ? run_crisp_table(streams,
                                 chosen_methods(command_line.method, command_line.all_methods),
                                 command_line.full_precision)
               : run_grid_table(streams, command_line.full_precision);
  case Request::csv:
    // An empty name stands for no --rules. This has to be asked before the built-in rule base is
    // used: without it, --csv with a rule file would quietly answer from the wrong rules.
    if (!command_line.rules_file.empty()) {
      return run_rule_file(streams, rules_request(command_line));
    }
    // The options are passed by name, so two flags cannot be swapped unnoticed. C++ wants the
    // names in the order in which the struct declares its members, so reordering them there means
    // reordering them here.
    return run_csv_queries(streams, {.exact = command_line.exact,
                                     .crisp = command_line.crisp,
                                     .method = command_line.method,
                                     .all_methods = command_line.all_methods,
                                     .keep_columns = command_line.keep_columns,
                                     .full_precision = command_line.full_precision});
  // Leaves the switch rather than returning, as the rule file still has to be told from the
  // built-in rule base.
  case Request::session:
    break;
  }
  // The same call as under --csv, with the same argument. What tells a session on a rule file from
  // a --csv run can therefore reach run_rule_file only through what rules_request takes from the
  // command line.
  if (!command_line.rules_file.empty()) {
    return run_rule_file(streams, rules_request(command_line));
  }
  return run_session(streams, command_line);
}

} // namespace console
