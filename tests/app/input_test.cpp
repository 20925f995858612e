// SPDX-License-Identifier: GPL-2.0-or-later
// Floods and repeats of keys in headless runs: the keyboard buffer keeps 15 keys and drops the
// rest, a flood ends the show exactly where one key would, and nothing of it outlives the show.
#include <gtest/gtest.h>

#include <string>

#include "support/data_cases.h"

namespace {

// The retrace at which the show stopped the music, from the trace of a run.
long StopFrame(const vorn_test::ShowRun& run) {
  for (const auto& ev : vorn_test::ReadTrace(run.out_dir + "/trace.jsonl")) {
    if (ev.at("ev").text == "driver" && ev.at("op").text == "StopMusic") return ev.at("f").Int();
  }
  return -1;
}

long KeysRead(const vorn_test::ShowRun& run, long value) {
  long n = 0;
  for (const auto& ev : vorn_test::ReadTrace(run.out_dir + "/trace.jsonl")) {
    if (ev.at("ev").text == "key" && ev.at("v").Int() == value) ++n;
  }
  return n;
}

std::string Repeated(const std::string& key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += " " + key;
  return keys;
}

void ExpectWholeRun(const vorn_test::ShowRun& run) {
  EXPECT_EQ(run.process.exit_code, 0) << run.process.err;
  EXPECT_EQ(run.summary.at("ended").text, "exit");
  EXPECT_EQ(run.modes, (std::vector<long>{3, 19, 3}));
  bool box = false;
  for (const auto& line : vorn_test::ScreenLines(run.out_dir, "final")) {
    box |= line.find("Loader by:") != std::string::npos;
  }
  EXPECT_TRUE(box) << "no end screen";
}

// Five thousand keys in one second of the show end it where a single key would; the program
// reads none of them.
TEST(KeyFlood, DuringTheShowEndsItWhereOneKeyWould) {
  const auto one =
      vorn_test::RunShow("hardening/flood-one", {"--keys", vorn_test::KeysEndingShowAt(3)});
  const auto flood = vorn_test::RunShow(
      "hardening/flood-show",
      {"--keys", std::string(vorn_test::kSetupKeys) + "@3s a" + Repeated("+0.2ms b", 4999)});
  ExpectWholeRun(one);
  ExpectWholeRun(flood);
  EXPECT_GT(StopFrame(one), 0);
  EXPECT_EQ(StopFrame(flood), StopFrame(one));
  EXPECT_EQ(flood.keys_read, 4) << "keys were read after the dialogue";
}

// Three thousand keys at one instant while the dialogue waits: the one it waits for is read,
// the buffer takes 15 more, the rest are lost; each is refused, and the dialogue goes on.
TEST(KeyFlood, DuringTheDialogueKeepsFifteen) {
  const auto run = vorn_test::RunShow(
      "hardening/flood-dialogue",
      {"--keys", Repeated("@0.5s x", 3000) + " " + vorn_test::KeysEndingShowAt(3)});
  ExpectWholeRun(run);
  EXPECT_EQ(KeysRead(run, 'x'), 16);
}

// The processor key held down (repeating 30 times a second) from the dialogue through the show
// and the end screen: the repeats left over from the dialogue end the show after its first
// glyph, as one leftover key does.
TEST(KeyRepeat, HeldThroughTheShowEndsItAfterTheFirstGlyph) {
  const auto one = vorn_test::RunShow("hardening/repeat-one",
                                      {"--keys", std::string(vorn_test::kSetupKeys) + "4"});
  const auto held = vorn_test::RunShow(
      "hardening/repeat-held",
      {"--keys", std::string(vorn_test::kSetupKeys) + "4" + Repeated("+33ms 4", 600)});
  ExpectWholeRun(one);
  ExpectWholeRun(held);
  EXPECT_EQ(held.levels_read, 8 * 4) << "not one glyph of eight frames";
  EXPECT_EQ(StopFrame(held), StopFrame(one));
}

}  // namespace
