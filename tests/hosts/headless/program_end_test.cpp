// SPDX-License-Identifier: GPL-2.0-or-later
// The headless host at the program's end, in-process: a trace opened by its path (as tests and
// benchmarks open one) is closed there as it was opened, and is no failed output.
#include <gtest/gtest.h>

#include <string>

#include "hosts/common/output_files.h"
#include "platform/runtime.h"
#include "platform/trace.h"
#include "support/capture_run.h"
#include "support/machine.h"

namespace {

TEST(HeadlessProgramEnd, ATraceOpenedByItsPathIsClosedAsItWasOpened) {
  vorn_test::StartMachine();
  hosts::ResetOutputs();
  const std::string trace = vorn_test::FreshDirectory("headless-program-end") + "/trace.jsonl";
  ASSERT_TRUE(platform::OpenTrace(trace));
  EXPECT_EQ(platform::RunProgram([] {}), 0);
  EXPECT_FALSE(platform::TraceOn());
  EXPECT_EQ(hosts::FirstOutputFailure(), nullptr);
  const auto events = vorn_test::ReadTrace(trace);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().at("ev").text, "exit");
}

}  // namespace
