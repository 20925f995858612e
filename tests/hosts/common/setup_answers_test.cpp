// SPDX-License-Identifier: GPL-2.0-or-later
// The setup's answers a host types for the user (--answers): a list is taken when it answers
// every menu its answers lead to and no more, and refused with the reason otherwise.
#include "hosts/common/setup_answers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SetupAnswers, TakesAWholeListAndSaysWhatIsWrongWithAnother) {
  struct Case {
    std::string list;
    std::string keys;  // the keys typed, or "" when refused
    std::string why;   // the refusal's text after the list, when refused
  };
  const Case cases[] = {
      {"1,1,1,4", "1114", ""},
      {"1114", "1114", ""},
      {"2,2,2,1", "2221", ""},
      {"3,4", "34", ""},
      {"34", "34", ""},
      {"", "", " is not a list of answers"},
      {"1,1,1,", "", " is not a list of answers"},
      {",1,1,1,4", "", " is not a list of answers"},
      {"1,,1,4", "", " is not a list of answers"},
      {"1 1 1 4", "", " is not a list of answers"},
      {"11,1,4", "", " is not a list of answers"},
      {"a114", "", " is not a list of answers"},
      {"4114", "", ": the card is answered 1 to 3, not 4"},
      {"0114", "", ": the card is answered 1 to 3, not 0"},
      {"1314", "", ": the IRQ is answered 1 or 2, not 3"},
      {"1134", "", ": the port is answered 1 or 2, not 3"},
      {"1119", "", ": the processor is answered 1 to 4, not 9"},
      {"1115", "", ": the processor's answer 5 asks a question of its own"},
      {"35", "", ": the processor's answer 5 asks a question of its own"},
      {"1", "", " leaves the IRQ, the port and the processor unanswered"},
      {"1,1", "", " leaves the port and the processor unanswered"},
      {"221", "", " leaves the processor unanswered"},
      {"3", "", " leaves the processor unanswered"},
      {"11141", "", " answers more than the menus ask"},
      {"3,1,4", "", " answers more than the menus ask (the PC speaker, 3, asks for no IRQ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    std::string keys;
    const std::string why = hosts::ParseSetupAnswers(c.list, keys);
    if (c.keys.empty()) {
      EXPECT_EQ(why.rfind("'" + c.list + "'" + c.why, 0), 0u) << why;
      EXPECT_EQ(keys, "");
    } else {
      EXPECT_EQ(why, "");
      EXPECT_EQ(keys, c.keys);
    }
  }
}

}  // namespace
