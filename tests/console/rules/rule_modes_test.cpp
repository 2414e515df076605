// The program with --rules: the built-in rule base as a file answers as the
// built-in does, a file's own names in the prompts and columns, several
// outputs, its summary, and every refusal before a byte of input is read.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/exit_status.hpp"
#include "console/program.hpp"

namespace {

// input_left is what the program left unread in its input buffer. The refusal tests compare it
// with the whole length of their input, which shows that the refusal came before any reading.
struct Outcome {
  std::string out;
  std::string err;
  int status;
  std::streamsize input_left;
};

// Calls the program inside the test process, on string streams in place of the standard ones. The
// arguments start at the first option, with no program name, and are bare pointers, so the strings
// behind them must outlive the call.
Outcome run(std::vector<const char *> arguments, const std::string &input) {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  const int status = console::run_program(arguments, {in, out, err});
  return {out.str(), err.str(), status, in.rdbuf()->in_avail()};
}

// The tests put c_str() pointers to these paths in their argument lists. The strings are const and
// live until the program exits, so those pointers stay valid through each run.
const std::string braking = std::string(FUZZY_BRAKE_EXAMPLES) + "/braking.fcl";
const std::string tipper = std::string(FUZZY_BRAKE_EXAMPLES) + "/tipper.fcl";
const std::string climate = std::string(FUZZY_BRAKE_EXAMPLES) + "/climate.fcl";
const std::string dosing = std::string(FUZZY_BRAKE_EXAMPLES) + "/dosing.fcl";

// A rule file of the test's own, in the test's temporary folder.
std::string written_rule_file(const char *name, const std::string &text) {
  std::string path = testing::TempDir() + name;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the caller hands its path to the program. The caller removes the file.
  std::ofstream(path) << text;
  return path;
}

// The long decimals are the next doubles above 20 and 500, the peaks of speed_20 and distance_500,
// so those degrees fall just short of 1. The last two queries leave the ranges: speed 50 is above
// 40 and brake 11 is above 10.
const std::string queries = "24 600 4\n22 650 4.5\n24.9 600.7 4.5\n13 899 2.5\n"
                            "20.000000000000004 500.00000000000006 4\n50 600 4\n24 600 11\n";

// The session, the line mode and their explanations: the same bytes as the
// built-in's --exact, where the prompts and the columns have the same names.
TEST(RuleModes, BrakingAnswersAsTheBuiltInDoes) {
  struct Pair {
    std::vector<const char *> with_file;
    std::vector<const char *> built_in;
    std::string input;
  };
  const std::string csv = "speed,distance,brake\n24,600,4\n22,650,4.5\n24.9,600.7,4.5\n"
                          "13,899,2.5\n50,600,4\n";
  // A rule file needs no --exact, so only the built-in's side of the degree queries carries it;
  // the crisp pairs leave it out on both sides. The crisp inputs have no header, and separate
  // their fields with commas or with blanks.
  const std::vector<Pair> pairs{
      {{"--rules", braking.c_str()}, {"--exact"}, queries},
      {{"--rules", braking.c_str(), "--csv"}, {"--exact", "--csv"}, csv},
      {{"--rules", braking.c_str(), "--csv", "--full-precision"},
       {"--exact", "--csv", "--full-precision"},
       csv},
      {{"--rules", braking.c_str(), "--csv", "--crisp", "--full-precision"},
       {"--csv", "--crisp", "--full-precision"},
       "24,600\n22,650\n13,899\n1,1\n20.6,314\n"},
      {{"--rules", braking.c_str(), "--csv", "--crisp=bisector"},
       {"--csv", "--crisp=bisector"},
       "24 600\n22 650\n"},
      {{"--rules", braking.c_str(), "--csv", "--crisp=all", "--full-precision"},
       {"--csv", "--crisp=all", "--full-precision"},
       "24,600\n22,650\n13,899\n1,1\n20.6,314\n20,500\n"},
  };
  // The built-in's own output is the expected value, so a change of format made to both passes
  // here, while one made to either alone fails. The last argument only labels a failure.
  for (const Pair &p : pairs) {
    const Outcome file = run(p.with_file, p.input);
    const Outcome built_in = run(p.built_in, p.input);
    EXPECT_EQ(file.out, built_in.out) << p.with_file.back();
    EXPECT_EQ(file.status, built_in.status);
  }
}

TEST(RuleModes, CrispAnswersNameTheOutput) {
  const Outcome one = run({"--rules", braking.c_str(), "--crisp"}, "22 650\n1 1\n");
  // Typed input is not echoed, so the prompts and the answer share a line. The second query, 1 1,
  // lies below the first corner of every speed and distance term, so its answer is blank; the last
  // prompt is the one that meets the end of input.
  EXPECT_EQ(one.out, "Input speed: Input distance: brake = 4.12745\n\n"
                     "Input speed: Input distance: \n" // no rule fires: no value
                     "Input speed: \n");
  const Outcome all = run({"--rules", braking.c_str(), "--crisp=all"}, "22 650\n");
  // At 22 the degree of speed_20 is (28 - 22) / 8 = 0.75. The values fit brake_4 scaled to 0.75
  // and brake_5 scaled to 0.25, which cross at 5.5: moment 6.578125 over area 1.59375 is 4.12745.
  // The scaled peak stays a single point, so mom, som and lom are all 4.
  EXPECT_EQ(all.out, "Input speed: Input distance: brake (centroid) = 4.12745\n"
                     "brake (bisector) = 4.06351\nbrake (mom) = 4\nbrake (som) = 4\n"
                     "brake (lom) = 4\n\nInput speed: \n");
  // The standard's names choose the same methods.
  EXPECT_EQ(run({"--rules", braking.c_str(), "--crisp=COA"}, "22 650\n").out,
            "Input speed: Input distance: brake = 4.06351\n\nInput speed: \n");
}

TEST(RuleModes, SeveralOutputsAnswerEach) {
  // hot 0.5 or humid 2/3 (ASUM: 5/6) scales fast, 1 at 80; no rule reaches the heater.
  const Outcome session = run({"--rules", climate.c_str()}, "30 60 80 2\n");
  // A query of degrees asks for the inputs first and then a value for each output, and answers
  // with one total per output. A total of 0 is still printed for the heater.
  EXPECT_EQ(session.out,
            "Input temperature: Input humidity: Input fan: Input heater: "
            "Total_Mui (fan) = 0.833333\nTotal_Mui (heater) = 0\n\nInput temperature: \n");
  // Plain --crisp takes each output's own method from the file: compared with the --crisp=all row
  // for the same point below, fan is the centroid and heater the bisector.
  const Outcome crisp = run({"--rules", climate.c_str(), "--crisp"}, "0 20\n");
  EXPECT_EQ(crisp.out, "Input temperature: Input humidity: fan = 3.33333\nheater = 7.75\n\n"
                       "Input temperature: \n");
  // Each output's value is followed by its own _mui column. The heater's degree of 0 is an answer
  // like another, so the status is ok.
  const Outcome csv = run({"--rules", climate.c_str(), "--csv"}, "30,60,80,2\n");
  EXPECT_EQ(csv.out, "temperature,humidity,fan,fan_mui,heater,heater_mui,status\n"
                     "30,60,80,0.833333,2,0,ok\n");
  // fan 0.8 off(x), heater 0.8 high(x): 10/3, 10 (1 - 1/sqrt 2), 34.5/4.5, 7 + 0.75;
  // then fan s fast(x) alone: 2850/35, 80 + 2.5, and no heater (NC).
  const Outcome every_method =
      run({"--rules", climate.c_str(), "--csv", "--crisp=all"}, "0 20\n30.5 60\n");
  // Scaling a single term moves none of these values, so the 0.8 drops out. The heater's 34.5/4.5
  // is a ramp of area 1.5 about 6 plus a plateau of area 3 about 8.5. In the second row the fan
  // has all its values, yet one output without a value is enough to make the status no_rule.
  EXPECT_EQ(every_method.out,
            "temperature,humidity,fan_centroid,fan_bisector,fan_mom,fan_som,fan_lom,"
            "heater_centroid,heater_bisector,heater_mom,heater_som,heater_lom,status\n"
            "0,20,3.33333,2.92893,0,0,0,7.66667,7.75,8.5,7,10,ok\n"
            "30.5,60,81.4286,82.5,90,80,100,,,,,,no_rule\n");
  // The header may name the inputs in another order, and the output columns keep the file's order.
  // With semicolons between the fields, the comma in 30,5 is a decimal mark.
  const Outcome crisp_csv = run({"--rules", climate.c_str(), "--csv", "--crisp"},
                                "humidity;temperature\n20;0\n60;30,5\n");
  EXPECT_EQ(crisp_csv.out, "temperature,humidity,fan,heater,status\n0,20,3.33333,7.75,ok\n"
                           "30.5,60,81.4286,,no_rule\n");
}

TEST(RuleModes, RowsSayWhatWentWrong) {
  const Outcome csv = run({"--rules", tipper.c_str(), "--csv", "--crisp"},
                          "service food\n3 8\n11 2\nx 2\n3\n\n1 2 3\n");
  EXPECT_EQ(csv.out, "service,food,tip,status\n3,8,16.6129,ok\n11,2,,outside\n,,,rejected\n"
                     ",,,rejected\n,,,rejected\n");
  EXPECT_EQ(csv.err, "fuzzy_brake: line 4: service: \"x\" is not a number\n"
                     "fuzzy_brake: line 5: only 1 field; a query has 2\n"
                     "fuzzy_brake: line 7: 3 fields; a query has 2\n");
  EXPECT_EQ(csv.status, console::exit_fault);
  // Without --crisp a row also needs a value for the output, so the message lists tip among the
  // columns needed.
  const Outcome header = run({"--rules", tipper.c_str(), "--csv"}, "service,tip\n1,2\n");
  EXPECT_EQ(
      header.err,
      "fuzzy_brake: line 1: the header names no food column; it needs service, food and tip\n");
}

TEST(RuleModes, SingletonsTakeCogs) {
  EXPECT_EQ(run({"--rules", dosing.c_str(), "--crisp"}, "4 2\n").out,
            "Input acidity: Input flow: valve = 50\n\nInput acidity: \n");
  EXPECT_EQ(run({"--rules", dosing.c_str(), "--crisp=cogs"}, "6 8\n").out,
            "Input acidity: Input flow: valve = 50\n\nInput acidity: \n");
  // The method is checked against the kind of terms the output has, so this is a usage error and
  // not a fault of a row. The opposite mismatch, cogs on point lists, is refused further down.
  const Outcome area = run({"--rules", dosing.c_str(), "--crisp=centroid"}, "4 2\n");
  EXPECT_EQ(area.err, "fuzzy_brake: --crisp=centroid takes an area, and the output 'valve' is "
                      "of singletons (METHOD : COGS)\n");
  EXPECT_EQ(area.status, console::exit_usage);
  // Every method: those that singletons take, each in its column.
  EXPECT_EQ(run({"--rules", dosing.c_str(), "--crisp=all"}, "5 5\n").out,
            "Input acidity: Input flow: valve (mom) = 100\nvalve (som) = 100\n"
            "valve (lom) = 100\nvalve (cogs) = 100\n\nInput acidity: \n");
  // With a single output the columns carry the method's name alone; the climate file's two outputs
  // need the fan_ and heater_ prefixes to tell theirs apart.
  EXPECT_EQ(run({"--rules", dosing.c_str(), "--csv", "--crisp=all"}, "5 5\n4 2\n").out,
            "acidity,flow,mom,som,lom,cogs,status\n5,5,100,100,100,100,ok\n"
            "4,2,50,50,50,50,ok\n");
  const Outcome cogs = run({"--rules", braking.c_str(), "--crisp=cogs"}, "4 2\n");
  EXPECT_EQ(cogs.err,
            "fuzzy_brake: --crisp=cogs takes singletons, and the output 'brake' has point lists\n");
}

TEST(RuleModes, ExplainsEachStep) {
  const Outcome explained = run({"--rules", tipper.c_str(), "--crisp", "--explain"}, "3 8\n");
  // Here the terms are cut off at the rule's degree, not scaled. cheap cut at 0.25 gives the
  // corners 1.25 and 8.75 and an area of 2.1875 about 5; the other two, cut at 0.5, have 3.75 each
  // about 15 and 25. The areas add up to 9.6875 and the moments to 160.9375, shown to six digits.
  EXPECT_EQ(explained.out,
            "Input service: Input food: tip = 16.6129\n"
            "  at service 3, food 8\n"
            "  service: poor 0.25, good 0.5, excellent 0\n"
            "  food: rancid 0, delicious 0.5\n"
            "  rule 1: max(poor 0.25, rancid 0) = 0.25\n"
            "  rule 2: good 0.5 = 0.5\n"
            "  rule 3: max(excellent 0, delicious 0.5) = 0.5\n"
            "  tip: B(x) = max(min(0.25, cheap(x)), min(0.5, average(x)), min(0.5, generous(x)))\n"
            "  corners of B: (1.25, 0.25) (8.75, 0.25) (10, 0) (12.5, 0.5) (17.5, 0.5) (20, 0) "
            "(22.5, 0.5) (27.5, 0.5)\n"
            "  centroid: moment 160.938 / area 9.6875 = 16.6129\n"
            "  0.5 |                     #########        #########\n"
            "      |                     #########       ##########\n"
            "      |                    ###########      ###########\n"
            "      |                    ###########     ############\n"
            "      |  #############    #############    #############\n"
            "      |  ##############  ###############  ##############\n"
            "      | ###############  ###############  ###############\n"
            "      | #################################################\n"
            "    0 +---------------------------------------------------\n"
            "       0                                                30\n"
            "                                   ^ centroid 16.6129\n"
            "\nInput service: \n");
  // An input outside its range ends the query before any step is worked out, so even with
  // --explain there is only the reason.
  const Outcome outside = run({"--rules", tipper.c_str(), "--explain"}, "3 11 5\n");
  EXPECT_EQ(outside.out, "Input service: Input food: Input tip: no result: food 11 is outside 0 "
                         "to 10\n\nInput service: \n");
}

// A rule fires, but y's term is 0 over the whole range, and z's a spike of
// no width: where the set has nothing to take a value from, the value is the
// DEFAULT, and the explanation says so rather than divide 0 by 0.
TEST(RuleModes, ExplainsADefaultTakenForWantOfASet) {
  const std::string path = written_rule_file(
      "beyond.fcl",
      "FUNCTION_BLOCK beyond\nVAR_INPUT x : REAL; END_VAR\n"
      "VAR_OUTPUT y : REAL; z : REAL; END_VAR\n"
      "FUZZIFY x RANGE := (0 .. 10); TERM a := (0, 1) (10, 1); END_FUZZIFY\n"
      "DEFUZZIFY y RANGE := (0 .. 10); TERM far := (20, 0) (30, 1); METHOD : COG;\n"
      "DEFAULT := 3; END_DEFUZZIFY\n"
      "DEFUZZIFY z RANGE := (0 .. 10); TERM spike := (5, 0) (5, 1) (5, 0); METHOD : COG;\n"
      "DEFAULT := 2; END_DEFUZZIFY\n"
      "RULEBLOCK r RULE 1 : IF x IS a THEN y IS far, z IS spike; END_RULEBLOCK\n"
      "END_FUNCTION_BLOCK\n");
  // x = 5 has degree 1 in a, so the rule fires in full and the defaults cannot come from a rule
  // that failed to fire. All the methods are asked for because they differ in what they need from
  // the set.
  const Outcome explained = run({"--rules", path.c_str(), "--crisp=all", "--explain"}, "5\n");
  EXPECT_NE(explained.out.find("  corners of B: none: B is flat\n"
                               "  centroid: B has no area, so its value is its DEFAULT 3\n"
                               "  bisector: B has no area, so its value is its DEFAULT 3\n"
                               "  mom: B is 0 everywhere, so its value is its DEFAULT 3\n"),
            std::string::npos)
      << explained.out;
  // The spike shows the difference: centroid and bisector divide up an area, and with none they
  // fall back to the DEFAULT 2, while mom needs only a largest degree and finds 1 at 5.
  EXPECT_NE(explained.out.find("  corners of B: (5, 0) (5, 1) (5, 0)\n"
                               "  centroid: B has no area, so its value is its DEFAULT 2\n"
                               "  bisector: B has no area, so its value is its DEFAULT 2\n"
                               "  mom: B is largest, 1, at 5 alone, so mom is 5\n"),
            std::string::npos)
      << explained.out;
  // The checks above are EXPECTs, which let the test go on after a failure, so the file is removed
  // either way. An ASSERT there would return first and leave it behind.
  std::remove(path.c_str());
}

TEST(RuleModes, CheckSummarisesTheFile) {
  // --check describes the file and asks for no query, so the input can be empty. Each term is
  // listed with its corners as (value, degree), and NC stands for an output that has no default
  // value.
  const Outcome check = run({"--rules", braking.c_str(), "--check"}, "");
  EXPECT_EQ(check.out, "FUNCTION_BLOCK braking: 2 inputs, 1 output, 2 rules\n"
                       "input speed, range 0 to 40\n"
                       "  speed_20: (12, 0) (20, 1) (28, 0)\n"
                       "  speed_28: (20, 0) (28, 1) (36, 0)\n"
                       "input distance, range 0 to 1000\n"
                       "  distance_500: (300, 0) (500, 1) (700, 0)\n"
                       "  distance_700: (500, 0) (700, 1) (900, 0)\n"
                       "output brake, range 0 to 10, METHOD COG (centroid), ACCU MAX, DEFAULT NC\n"
                       "  brake_4: (2, 0) (4, 1) (6, 0)\n"
                       "  brake_5: (3, 0) (5, 1) (7, 0)\n"
                       "2 rules\n");
  EXPECT_EQ(check.status, 0);
}

// Refused before a byte of standard input is read, with exit status 2.
TEST(RuleModes, RefusesBeforeReadingInput) {
  struct Refusal {
    std::vector<const char *> arguments;
    std::string err;
  };
  // FUZZY_BRAKE_EXAMPLES is a string literal, so it joins the literals beside it at compile time.
  // Failures to open or read the file carry the system's own error text and no pointer to --help;
  // mistakes in the options end with one.
  const std::vector<Refusal> refusals{
      {{"--rules", "/nonexistent.fcl"},
       "fuzzy_brake: /nonexistent.fcl: No such file or directory\n"},
      {{"--rules", FUZZY_BRAKE_EXAMPLES},
       "fuzzy_brake: " FUZZY_BRAKE_EXAMPLES ": cannot read: Is a directory\n"},
      {{"--rules", braking.c_str(), "--table"},
       "fuzzy_brake: --table and --rules cannot be used together: --table writes the built-in "
       "rule base's integer grid, and a rule file's inputs have no grid; use --csv with the "
       "points you want\nfuzzy_brake: Try 'fuzzy_brake --help' for more information.\n"},
      {{"--rules"},
       "fuzzy_brake: --rules needs a rule file after it\n"
       "fuzzy_brake: Try 'fuzzy_brake --help' for more information.\n"},
      {{"--rules="},
       "fuzzy_brake: --rules needs a rule file after it\n"
       "fuzzy_brake: Try 'fuzzy_brake --help' for more information.\n"},
      {{"--check"},
       "fuzzy_brake: --check goes only with --rules FILE\n"
       "fuzzy_brake: Try 'fuzzy_brake --help' for more information.\n"},
      {{"--crisp=cogs"},
       "fuzzy_brake: --crisp=cogs goes only with --rules FILE\n"
       "fuzzy_brake: Try 'fuzzy_brake --help' for more information.\n"},
      // The file is the next argument, whatever it looks like; after "--" nothing is an option.
      {{"--rules", "--csv"}, "fuzzy_brake: --csv: No such file or directory\n"},
      {{"--", "--rules", braking.c_str()},
       "fuzzy_brake: unexpected argument '--rules'\n"
       "fuzzy_brake: Try 'fuzzy_brake --help' for more information.\n"},
      {{"--rules", braking.c_str(), "--keep-columns", "--csv"},
       "fuzzy_brake: --keep-columns and --rules cannot be used together\n"
       "fuzzy_brake: Try 'fuzzy_brake --help' for more information.\n"},
      {{"--rules", braking.c_str(), "--crisp=cog", "--crisp=lom"},
       "fuzzy_brake: --crisp=cog and --crisp=lom cannot be used together\n"
       "fuzzy_brake: Try 'fuzzy_brake --help' for more information.\n"},
  };
  for (const Refusal &r : refusals) {
    const Outcome refused = run(r.arguments, "24 600 4\n");
    EXPECT_EQ(refused.err, r.err);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.status, console::exit_usage);
    // All 9 characters of "24 600 4\n" must still be there.
    EXPECT_EQ(refused.input_left, 9);
  }
}

TEST(RuleModes, AFileWithErrorsNamesEachAtItsLine) {
  const std::string path = written_rule_file(
      "broken.fcl",
      "FUNCTION_BLOCK b\nVAR_INPUT x : REAL; END_VAR\nVAR_OUTPUT y : REAL; END_VAR\n"
      "FUZZIFY x TERM t := (0, 2); END_FUZZIFY\n"
      "DEFUZZIFY y TERM u := GAUSS 1 2; END_DEFUZZIFY\n"
      "RULEBLOCK RULE 1 : IF x IS t THEN y IS u; END_RULEBLOCK\nEND_FUNCTION_BLOCK\n");
  const Outcome refused = run({"--rules", path.c_str()}, "1 2\n");
  EXPECT_EQ(refused.err, "fuzzy_brake: " + path +
                             ":4:25: the degree 2 of the term 't' is outside 0 to 1\n"
                             "fuzzy_brake: " +
                             path +
                             ":5:23: the term 'u' is 'GAUSS', which is not piecewise linear; "
                             "only point lists, TRIAN, TRAPE and their like are evaluated\n");
  EXPECT_EQ(refused.status, console::exit_usage);
  EXPECT_EQ(refused.input_left, 4);
  std::remove(path.c_str());
}

} // namespace
