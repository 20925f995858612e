// SPDX-License-Identifier: GPL-2.0-or-later
// Code page 437: text typed on the host becomes the PC's characters, and the PC's characters
// become the glyphs the screen shows.
#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace {

TEST(CodePage437, TextBecomesCodePage437AndLosesWhatItLacks) {
  const struct {
    const char* utf8;
    std::string cp437;
  } cases[] = {
      {"a", "a"},
      {"~", "~"},
      {"\xC3\xA9", "\x82"},  // e acute
      {"\xC3\xBC", "\x81"},  // u diaeresis
      {"\xC2\xA3", "\x9C"},  // pound sign
      {"\xC3\x9F", "\xE1"},  // sharp s
      {"A\xE2\x82\xAC"
       "b",
       "Ab"},                // the euro sign has no place in it
      {"\xE2\x98\xBA", ""},  // a smiling face is a control code, never typed
      {"\xFF"
       "x",
       "x"},                             // malformed UTF-8
      {"\xE4\xB8\xAD\xE6\x96\x87", ""},  // CJK text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(platform::Utf8ToCp437(c.utf8), c.cp437);
  }
}

TEST(CodePage437, EveryCharacterOfTheUpperHalfComesBackAsItself) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(platform::Utf8ToCp437(platform::Cp437ToUtf8(byte)), byte) << b;
  }
}

}  // namespace
