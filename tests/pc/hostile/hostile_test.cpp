// SPDX-License-Identifier: GPL-2.0-or-later
// Drivers that misbehave, each in one way: the PC ends each one, the show runs in full and
// silent, the program ends with 0, the trace says why, and the show takes no longer than it
// would with any driver, give or take one call's budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/capture_run.h"

namespace pc_test {
namespace {

struct Case {
  const char* driver;
  const char* reason;
  std::vector<long> entries;  // the entries the program calls
};

// The show: setup, a key at 3 s, the end screen.
constexpr const char* kKeys = "1 1 1 4 @3s Space";
constexpr double kShowSeconds = 12.5;  // a show with these keys takes about 11.6 s

TEST(HostileDrivers, EachIsEndedAndTheShowGoesOnSilent) {
  const Case cases[] = {
      {"loop_init", "call-budget", {1, 2}},
      {"repeat_loop", "call-budget", {1, 2}},
      {"loop_load", "call-budget", {1, 2}},
      {"loop_start", "call-budget", {1, 2, 3, 4, 5}},
      {"loop_stop", "call-budget", {1, 2, 3, 4, 5}},
      {"loop_shut_down", "call-budget", {1, 2, 3, 4, 5}},
      {"timer_runaway", "handler-budget", {1, 2, 3, 4, 5}},
      {"timer_cli_hlt", "halt", {1, 2, 3, 4, 5}},
      {"bad_opcode", "invalid-opcode", {1, 2}},
      {"long_prefixes", "invalid-opcode", {1, 2}},
      {"x87", "x87", {1, 2}},
      {"exit_to_dos", "terminated", {1, 2}},
      // The next timer interrupt runs the zeros at 0000:0000 and what follows them.
      {"trash_vectors", "divide-error", {1, 2, 3, 4, 5}},
      {"never_unhooks", "left-hooked", {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    const std::string data = std::string(HOSTILE_DIR) + "/hostile_" + c.driver + "/data";
    const std::string out = vorn_test::FreshDirectory(std::string("hostile-") + c.driver);
    const vorn_test::CaptureRun run =
        vorn_test::RunCapture(std::string("hostile-") + c.driver + "-out",
                              {"--dir", data, "--keys", kKeys, "--trace", out + "/trace.jsonl",
                               "--wav", out + "/sound.wav", "--max-seconds", "60", "--verbose"});
    EXPECT_EQ(run.process.exit_code, 0) << run.process.err;
    const vorn_test::JsonObject summary = vorn_test::ReadSummary(run.out_dir);
    EXPECT_EQ(summary.at("ended").text, "exit");
    EXPECT_LT(summary.at("virtual_seconds").number, kShowSeconds + 1.5);

    std::vector<long> entries;
    int ended = 0;
    for (const vorn_test::JsonObject& ev : vorn_test::ReadTrace(out + "/trace.jsonl")) {
      if (ev.at("ev").text == "driver" && ev.at("op").text == "CallEntry") {
        entries.push_back(static_cast<long>(ev.at("args").array.at(0)));
      }
      if (ev.at("ev").text == "pc" && ev.at("op").text == "ended") {
        ++ended;
        EXPECT_EQ(ev.at("reason").text, c.reason) << ev.at("text").text;
      }
    }
    EXPECT_EQ(ended, 1);
    // --verbose: which driver runs, then why it was ended, each in one line.
    const std::string& err = run.process.err;
    EXPECT_EQ(err.rfind("vorn-capture: driver: the image's own 16-bit code, on the emulated PC", 0),
              0U)
        << err;
    const std::size_t said = err.find("\nvorn-capture: the driver was ended: ");
    EXPECT_NE(said, std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_EQ(entries, c.entries);

    // Silence from the first sample to the last.
    const std::string wav = vorn_test::ReadFile(out + "/sound.wav");
    ASSERT_GT(wav.size(), 44U);
    EXPECT_EQ(wav.find_first_not_of('\0', 44), std::string::npos);
  }
}

}  // namespace
}  // namespace pc_test
