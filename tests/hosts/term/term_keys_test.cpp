// SPDX-License-Identifier: GPL-2.0-or-later
// What the terminal sends for each key, decoded and entered as the PC's BIOS would hold it.
#include "hosts/term/term_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hosts::term::DecodeKeys;
using hosts::term::TermKey;
using Kind = platform::PcKeyEntry::Kind;

// The buffer entries (character, scan code) of what `bytes` decodes to, with 'B' for a break.
std::vector<std::pair<int, int>> Entries(const std::string& bytes) {
  std::vector<TermKey> keys;
  // True says no more bytes will come, so a lone escape byte decodes as the Esc key instead of
  // waiting. The count must cover the whole input, which shows that nothing was left over. This is
  // an EXPECT because gtest's ASSERT macros can't be used in a function that returns a value.
  EXPECT_EQ(DecodeKeys(bytes, true, keys), bytes.size());
  std::vector<std::pair<int, int>> entries;
  for (const TermKey& key : keys) {
    const platform::PcKeyEntry entry = hosts::term::EntryFor(key);
    // The pair ('B', 0) can't be mistaken for a typed B, whose entry has a scan code. An entry of
    // any other kind adds nothing, so the callers see it as a missing pair.
    if (entry.kind == Kind::kBreak) {
      entries.emplace_back('B', 0);
    } else if (entry.kind == Kind::kStroke) {
      entries.emplace_back(entry.stroke.character, entry.stroke.scan);
    }
  }
  return entries;
}

// The name becomes part of the test's name, so it must be unique and hold no spaces or
// punctuation. The bytes are a std::string because Ctrl+Space sends a zero byte, which would end a
// plain C string.
struct KeyCase {
  const char* name;
  std::string bytes;
  int character;
  int scan;
};

class TermKeyCase : public testing::TestWithParam<KeyCase> {};

TEST_P(TermKeyCase, EntersThePcKey) {
  const KeyCase& c = GetParam();
  const auto entries = Entries(c.bytes);
  // Exactly one entry also shows that a sequence isn't split into Esc and some letters. It must be
  // an ASSERT, as entries[0] is read next.
  ASSERT_EQ(entries.size(), 1U);
  EXPECT_EQ(entries[0].first, c.character);
  EXPECT_EQ(entries[0].second, c.scan);
}

// In a sequence such as ESC [1;5C the number after the semicolon is one plus the modifiers (Shift
// 1, Alt 2, Ctrl 4), so 5 is Ctrl and 3 is Alt. Alt+1 is written as two literals because a hex
// escape takes in every hex digit that follows it.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TermKeyCase,
    testing::Values(
        KeyCase{"Up", "\x1b[A", 0, 0x48}, KeyCase{"UpApplication", "\x1bOA", 0, 0x48},
        KeyCase{"Down", "\x1b[B", 0, 0x50}, KeyCase{"Right", "\x1b[C", 0, 0x4D},
        KeyCase{"Left", "\x1b[D", 0, 0x4B}, KeyCase{"CtrlRight", "\x1b[1;5C", 0, 0x74},
        KeyCase{"AltDown", "\x1b[1;3B", 0, 0xA0}, KeyCase{"Home", "\x1b[H", 0, 0x47},
        KeyCase{"HomeVt", "\x1b[1~", 0, 0x47}, KeyCase{"HomeRxvt", "\x1b[7~", 0, 0x47},
        KeyCase{"End", "\x1b[F", 0, 0x4F}, KeyCase{"EndVt", "\x1b[4~", 0, 0x4F},
        KeyCase{"Insert", "\x1b[2~", 0, 0x52}, KeyCase{"Delete", "\x1b[3~", 0, 0x53},
        KeyCase{"CtrlDelete", "\x1b[3;5~", 0, 0x93}, KeyCase{"PageUp", "\x1b[5~", 0, 0x49},
        KeyCase{"PageDown", "\x1b[6~", 0, 0x51}, KeyCase{"F1", "\x1bOP", 0, 0x3B},
        KeyCase{"F4", "\x1bOS", 0, 0x3E}, KeyCase{"F1Vt", "\x1b[11~", 0, 0x3B},
        KeyCase{"F1Console", "\x1b[[A", 0, 0x3B}, KeyCase{"F5", "\x1b[15~", 0, 0x3F},
        KeyCase{"ShiftF5", "\x1b[15;2~", 0, 0x58}, KeyCase{"F6", "\x1b[17~", 0, 0x40},
        KeyCase{"F10", "\x1b[21~", 0, 0x44}, KeyCase{"F11", "\x1b[23~", 0, 0x85},
        KeyCase{"F12", "\x1b[24~", 0, 0x86}, KeyCase{"CtrlF1", "\x1b[1;5P", 0, 0x5E},
        KeyCase{"AltX", "\x1bx", 0, 0x2D}, KeyCase{"AltShiftX", "\x1bX", 0, 0x2D},
        KeyCase{"AltOne",
                "\x1b"
                "1",
                0, 0x78},
        KeyCase{"Enter", "\r", 0x0D, 0x1C}, KeyCase{"CtrlEnter", "\n", 0x0A, 0x1C},
        KeyCase{"Tab", "\t", 0x09, 0x0F}, KeyCase{"ShiftTab", "\x1b[Z", 0, 0x0F},
        KeyCase{"Backspace", "\x7f", 0x08, 0x0E}, KeyCase{"CtrlA", "\x01", 0x01, 0x1E},
        KeyCase{"CtrlZ", "\x1a", 0x1A, 0x2C}, KeyCase{"CtrlBackslash", "\x1c", 0x1C, 0x2B},
        KeyCase{"CtrlSpace", std::string(1, '\0'), 0, 0x03}, KeyCase{"Esc", "\x1b", 0x1B, 0x01},
        KeyCase{"Digit", "1", '1', 0x02}, KeyCase{"Letter", "y", 'y', 0x15},
        KeyCase{"CapitalLetter", "Y", 'Y', 0x15}, KeyCase{"Space", " ", ' ', 0x39},
        KeyCase{"AccentedLetter", "\xc3\xa9", 0x82, 0},
        KeyCase{"BlackSquare", "\xe2\x96\xa0", 0xFE, 0}),
    [](const testing::TestParamInfo<KeyCase>& param) { return param.param.name; });

TEST(TermKeys, CtrlCIsTheBreak) {
  EXPECT_EQ(Entries("\x03"), (std::vector<std::pair<int, int>>{{'B', 0}}));
}

TEST(TermKeys, ManyKeysInOneRead) {
  // ESC O P has to end at the P, or the 3 after it would be lost as a key of its own.
  EXPECT_EQ(Entries("12\x1b[A\x1bOP3"),
            (std::vector<std::pair<int, int>>{
                {'1', 0x02}, {'2', 0x03}, {0, 0x48}, {0, 0x3B}, {'3', 0x04}}));
}

// A sequence cut short at the end of what was read waits for the rest, until its time is up.
TEST(TermKeys, SequencesCutShortWaitForTheirRest) {
  for (const std::string bytes : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\xe2\x96"}) {
    std::vector<TermKey> keys;
    // Only the "a" is taken, and the cut sequence stays with the caller.
    EXPECT_EQ(DecodeKeys("a" + bytes, false, keys), 1U) << bytes;
    EXPECT_EQ(keys.size(), 1U) << bytes;
  }
  std::vector<TermKey> keys;
  EXPECT_EQ(DecodeKeys("\x1b[1;5", false, keys), 0U);
  // The caller passes the untaken bytes again, now with their last one, and all six are taken at
  // once.
  EXPECT_EQ(DecodeKeys("\x1b[1;5A", false, keys), 6U);
  ASSERT_EQ(keys.size(), 1U);
  EXPECT_EQ(hosts::term::EntryFor(keys[0]).stroke.scan, 0x8D);  // Ctrl+Up
}

// Sequences of no key (a mouse report, a colour query's answer) are passed over whole.
TEST(TermKeys, OtherSequencesArePassedOver) {
  std::vector<TermKey> keys;
  // The answer's seven bytes count as taken but give no key, and the "a" makes eight.
  EXPECT_EQ(DecodeKeys("\x1b[?1;2c"
                       "a",
                       true, keys),
            8U);
  ASSERT_EQ(keys.size(), 1U);
  EXPECT_EQ(keys[0].character, 'a');
}

}  // namespace
