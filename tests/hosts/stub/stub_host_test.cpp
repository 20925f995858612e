// SPDX-License-Identifier: GPL-2.0-or-later
// The stub host runs the program: the setup dialogue takes the keys from standard input, the
// show and the end screen follow, and the screen the program left is the end screen.
#include <gtest/gtest.h>

#include <string>

#include "support/capture_run.h"

namespace {

using vorn_test::RunProcess;

// vorn-stub with `input` on its standard input.
vorn_test::ProcessResult RunStub(const std::string& input) {
  return RunProcess({"/bin/sh", "-c", "printf '" + input + "' | \"$0\"", VORN_STUB});
}

TEST(StubHost, RunsTheWholeShowOnTheKeysOfItsInput) {
  // The setup's four answers, and a key that ends the show.
  const auto run = RunStub("1114 \\n");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("Loader by:"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(StubHost, EndsWhenItsInputEndsWhileTheProgramWaitsForAKey) {
  const auto run = RunStub("");
  EXPECT_EQ(run.exit_code, 125) << run.err;
  // The first setup screen stands on the screen.
  EXPECT_NE(run.out.find("Select"), std::string::npos) << run.out;
}

}  // namespace
