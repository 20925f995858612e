// SPDX-License-Identifier: GPL-2.0-or-later
// The programs with a standard output whose reader has gone (a pipe closed at its other end,
// as `vorn-capture --help | true` may leave it): the write fails and is said in one line
// instead of SIGPIPE ending the program before it could say anything.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/capture_run.h"
#include "support/data_cases.h"

namespace {

struct Closed {
  int exit_code = -1;  // 128 + the signal when one ended it
  std::string err;
};

// Runs a program with its standard output a pipe that nothing reads any more.
Closed RunWithClosedOutput(const std::vector<std::string>& argv) {
  Closed result;
  int out[2];
  int err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return result;
  ::close(out[0]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(err[0]);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(err[0], buffer, sizeof buffer)) > 0) {
    result.err.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

struct ClosedOutputCase {
  const char* name;
  std::vector<std::string> argv;  // "{empty}" stands for an empty data folder
  int exit_code;
  const char* err;
};

void PrintTo(const ClosedOutputCase& c, std::ostream* os) {
  *os << c.name;
}

class ClosedOutput : public ::testing::TestWithParam<ClosedOutputCase> {};

TEST_P(ClosedOutput, IsAFailedWriteSaidOnStandardError) {
  const ClosedOutputCase& c = GetParam();
  const std::string empty = vorn_test::FreshDirectory(std::string("closed-output/") + c.name);
  std::vector<std::string> argv;
  for (const std::string& a : c.argv) argv.push_back(a == "{empty}" ? empty : a);
  const Closed run = RunWithClosedOutput(argv);
  EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
  EXPECT_EQ(run.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Hardening, ClosedOutput,
    ::testing::Values(
        ClosedOutputCase{"captureHelp",
                         {VORN_CAPTURE, "--help"},
                         74,
                         "vorn-capture: cannot write to standard output: Broken pipe\n"},
        ClosedOutputCase{"captureVersion",
                         {VORN_CAPTURE, "--version"},
                         74,
                         "vorn-capture: cannot write to standard output: Broken pipe\n"},
        ClosedOutputCase{"loaderHelp",
                         {VORN_LOADER, "--help"},
                         74,
                         "vorn-loader: cannot write to standard output: Broken pipe\n"},
        // The report of a run-time error goes to standard output; its explanation still comes,
        // and the exit code is the error's.
        ClosedOutputCase{"runtimeError",
                         {VORN_CAPTURE, "--dir", "{empty}", "--keys", vorn_test::kSetupKeys},
                         2,
                         "vorn: cannot write to standard output: Broken pipe\n"
                         "vorn: VORN2_2.dat: file not found\n"}),
    [](const ::testing::TestParamInfo<ClosedOutputCase>& p) { return std::string(p.param.name); });

}  // namespace
