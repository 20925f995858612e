// SPDX-License-Identifier: GPL-2.0-or-later
// Text from outside as messages echo it: cut to 40 characters (a path keeps its end), control
// bytes and what is not UTF-8 written as \xNN.
#include "hosts/common/echo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Echo, CutsToFortyCharactersAndWritesOutControlBytes) {
  struct Case {
    std::string text;
    std::string echo;       // of Echo
    std::string echo_path;  // of EchoPath
  };
  const std::string forty(40, 'a');
  const Case cases[] = {
      {"Spcae", "Spcae", "Spcae"},
      {forty, forty, forty},
      {forty + "b", std::string(37, 'a') + "...", "..." + std::string(36, 'a') + "b"},
      {"/a/long/folder/that/goes/on/and/on/to/the/sound.wav",
       "/a/long/folder/that/goes/on/and/on/to...", ".../that/goes/on/and/on/to/the/sound.wav"},
      {"bell\a and \x1b[2J", "bell\\x07 and \\x1B[2J", "bell\\x07 and \\x1B[2J"},
      {"del\x7F", "del\\x7F", "del\\x7F"},
      // Characters are counted as characters, not bytes.
      {std::string(45, 'a').replace(0, 1, "\xC3\xA9"), "\xC3\xA9" + std::string(36, 'a') + "...",
       "..." + std::string(37, 'a')},
      // Not UTF-8: a lone continuation byte, a cut sequence, an overlong form, a C1 control.
      {"\x80", "\\x80", "\\x80"},
      {"\xE2\x82", "\\xE2\\x82", "\\xE2\\x82"},
      {"\xC0\xAF", "\\xC0\\xAF", "\\xC0\\xAF"},
      {"\xC2\x9B"
       "2J",
       "\\xC2\\x9B2J", "\\xC2\\x9B2J"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hosts::Echo(c.text), c.echo) << c.text;
    EXPECT_EQ(hosts::EchoPath(c.text), c.echo_path) << c.text;
  }
}

}  // namespace
