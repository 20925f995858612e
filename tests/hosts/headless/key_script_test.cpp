// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "hosts/headless/key_script.h"

namespace {

using namespace platform;
using namespace hosts::headless;

// Checks key names one at a time, then whole scripts, in which white space separates keys from the
// time marks that say when a key is typed. A script that parses leaves the error empty; one that
// does not has the offending token quoted in it. The tables hold the accepted and refused
// spellings.
TEST(KeyScript, KeysTranslateToCharacterAndScanCode) {
  struct Case {
    const char* token;
    std::uint8_t character;
    std::uint8_t scan;
  };
  // Keys without a character give 0 and are told apart by scan code alone, as are the Alt keys.
  // Ctrl+C gives 3, C's place in the alphabet, with the scan code of C. A lone "@" or "+" is a
  // key, though both also begin time marks.
  const Case cases[] = {
      {"1", '1', 0x02},    {"y", 'y', 0x15},   {"Y", 'Y', 0x15},    {"Space", ' ', 0x39},
      {"Enter", 13, 0x1C}, {"Esc", 27, 0x01},  {"Tab", 9, 0x0F},    {"Backspace", 8, 0x0E},
      {"Up", 0, 0x48},     {"Down", 0, 0x50},  {"Left", 0, 0x4B},   {"Right", 0, 0x4D},
      {"F1", 0, 0x3B},     {"F10", 0, 0x44},   {"F11", 0, 0x85},    {"F12", 0, 0x86},
      {"Alt+N", 0, 0x31},  {"Alt+M", 0, 0x32}, {"Ctrl+C", 3, 0x2E}, {"enter", 13, 0x1C},
      {"@", '@', 0x03},    {"+", '+', 0x0D},
  };
  for (const Case& c : cases) {
    const auto key = ParseKeyName(c.token);
    ASSERT_TRUE(key) << c.token;
    EXPECT_EQ(key->stroke.character, c.character) << c.token;
    EXPECT_EQ(key->stroke.scan, c.scan) << c.token;
    EXPECT_FALSE(key->ctrl_break) << c.token;
  }
  EXPECT_TRUE(ParseKeyName("Ctrl+Break")->ctrl_break);
}

TEST(KeyScript, TimeMarksApplyToTheNextKey) {
  // Eight tokens make five keys, because a mark is stored in the key after it. It holds for that
  // key only: the final 3 has no mark and is back to kAfterRead.
  const auto result = ParseKeyScript("1  @12.5s 2 +300ms Space +140f Esc 3");
  ASSERT_EQ(result.error, "");
  ASSERT_EQ(result.keys.size(), 5u);
  EXPECT_EQ(result.keys[0].timing, ScriptKey::Timing::kAfterRead);
  EXPECT_EQ(result.keys[1].timing, ScriptKey::Timing::kAt);
  EXPECT_EQ(result.keys[1].time, 12'500 * kTicksPerMs);
  EXPECT_EQ(result.keys[2].timing, ScriptKey::Timing::kAfterPrevious);
  EXPECT_EQ(result.keys[2].time, 300 * kTicksPerMs);
  EXPECT_EQ(result.keys[3].time, FrameStart(140));
  EXPECT_EQ(result.keys[4].timing, ScriptKey::Timing::kAfterRead);

  // @song-end waits for the song's first pass, whatever its length.
  const auto song = ParseKeyScript("1 1 1 4 @song-end Space +2s Esc");
  ASSERT_EQ(song.error, "");
  ASSERT_EQ(song.keys.size(), 6u);
  EXPECT_EQ(song.keys[4].timing, ScriptKey::Timing::kSongEnd);
  EXPECT_EQ(song.keys[4].stroke.character, ' ');
  EXPECT_EQ(song.keys[5].timing, ScriptKey::Timing::kAfterPrevious);
}

TEST(KeyScript, BadTokensAreNamed) {
  struct Case {
    const char* script;
    const char* named;
  };
  // A mark needs a key after it, so one at the end is refused, and of two in a row the second is
  // named. Seconds may have a fraction, frames may not.
  const Case cases[] = {
      {"1 Spcae", "'Spcae'"},
      {"@12x 1", "'@12x'"},
      {"+ms 1", "'+ms'"},
      {"@1.2.3s 1", "'@1.2.3s'"},
      {"1 @5s", "'@5s'"},
      {"@1s @2s 1", "'@2s'"},
      {"Alt+1", "'Alt+1'"},
      {"+1.5f 2", "'+1.5f'"},
      {"\xC3\xA9", "'\xC3\xA9'"},
      {"+song-end 1", "'+song-end'"},
      {"1 @song-end", "'@song-end'"},
      {"@song-end @2s 1", "'@2s'"},
      {"@song-ends 1", "'@song-ends'"},
  };
  for (const Case& c : cases) {
    const auto result = ParseKeyScript(c.script);
    EXPECT_NE(result.error.find(c.named), std::string::npos) << c.script << ": " << result.error;
  }
}

// A bad token is named as the messages echo text from outside: its first 40 characters, its
// control bytes written out.
TEST(KeyScript, ABadTokenIsEchoedCut) {
  const std::string huge(100000, 'x');
  const auto result = ParseKeyScript("1 " + huge + "\x1b[2J");
  // The token is far over 40 characters, so 37 and the dots remain and its control byte is cut
  // away; the short token below shows that byte written out.
  EXPECT_EQ(result.error, "unknown key '" + std::string(37, 'x') + "...'");
  EXPECT_EQ(ParseKeyScript("a\x1b[2Jb").error, "unknown key 'a\\x1B[2Jb'");
}

}  // namespace
