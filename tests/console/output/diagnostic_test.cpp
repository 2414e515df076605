/*
 * Checks the life of a diagnostic line: start_diagnostic begins it with the program's name, append
 * adds text while there is room, and write_diagnostic ends the line, sends it to the stream and
 * returns whether that worked. Stream buffers from the test support code stand in for the device,
 * so the tests can compare exactly what arrived.
 */
#include "console/output/diagnostic.hpp"

#include <gtest/gtest.h>

#include "held_output.hpp"
#include "write_recorder.hpp"

#include <array>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

using test_support::WriteRecorder;

TEST(Diagnostic, ReachesTheStreamAsOneWholeLineWithTheProgramsName) {
  WriteRecorder recorder;
  std::ostream err(&recorder);
  console::Diagnostic line = console::start_diagnostic();
  console::append(line, "distance: ");
  console::append(line, "\"abc\"");
  console::append(line, " is not a number");
  EXPECT_TRUE(console::write_diagnostic(err, line));
  EXPECT_EQ(recorder.writes,
            std::vector<std::string>{"fuzzy_brake: distance: \"abc\" is not a number\n"});
}

// Once the first append has filled the line, the second adds nothing.
TEST(Diagnostic, CutsOffWhatDoesNotFitButKeepsTheLineEnd) {
  WriteRecorder recorder;
  std::ostream err(&recorder);
  console::Diagnostic line = console::start_diagnostic();
  console::append(line, std::string(1000, 'x'));
  console::append(line, "more");
  console::write_diagnostic(err, line);
  // 512 bytes in all: the name, 498 of the x's, and the line end.
  EXPECT_EQ(recorder.writes,
            std::vector<std::string>{"fuzzy_brake: " + std::string(498, 'x') + "\n"});
}

TEST(Diagnostic, IsFlushedAtOnce) {
  test_support::HeldOutput device;
  std::ostream err(&device);
  console::Diagnostic line = console::start_diagnostic();
  console::append(line, "input ended");
  EXPECT_TRUE(console::write_diagnostic(err, line));
  EXPECT_EQ(device.shown, "fuzzy_brake: input ended\n");
}

// A stream built on a null buffer starts with badbit set, so every write to it fails.
TEST(Diagnostic, SaysWhenTheStreamFailed) {
  std::ostream err(nullptr);
  console::Diagnostic line = console::start_diagnostic();
  EXPECT_FALSE(console::write_diagnostic(err, line));
}

// The name takes 13 bytes and 497 x's bring the line to 510, which leaves one byte before the line
// end: y fits and z is dropped.
TEST(Diagnostic, TakesTextUpToTheLastByteBeforeTheLineEnd) {
  WriteRecorder recorder;
  std::ostream err(&recorder);
  console::Diagnostic line = console::start_diagnostic();
  console::append(line, std::string(497, 'x'));
  console::append(line, "yz");
  console::write_diagnostic(err, line);
  EXPECT_EQ(recorder.writes,
            std::vector<std::string>{"fuzzy_brake: " + std::string(497, 'x') + "y\n"});
}

} // namespace
