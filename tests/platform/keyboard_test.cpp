// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/pc_keys.h"
#include "platform/vga.h"
#include "support/machine.h"

namespace {

using namespace platform;

using Keyboard = MachineTest;
using vorn_test::ExitCodeOf;

TEST_F(Keyboard, TheBufferHoldsFifteenKeysAndDropsTheRest) {
  for (int i = 0; i < 20; ++i) PressKey({static_cast<std::uint8_t>('a' + i), 0x1E});
  EXPECT_EQ(KeysBuffered(), 15);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(GetKey(), 'a' + i);
  EXPECT_FALSE(KeyWaiting());
  // Nothing more is scripted: waiting for another key ends the run.
  EXPECT_EQ(ExitCodeOf([] { GetKey(); }), 125);
}

TEST_F(Keyboard, AKeyWithoutACharacterGivesZeroThenItsScanCode) {
  PressKey({0, 0x3B});  // F1
  PressKey({'x', 0x2D});
  EXPECT_EQ(GetKey(), 0);
  EXPECT_TRUE(KeyWaiting());  // the held scan code counts
  EXPECT_EQ(GetKey(), 0x3B);
  EXPECT_EQ(GetKey(), 'x');
}

TEST_F(Keyboard, KeyWaitingConsumesNothing) {
  EXPECT_FALSE(KeyWaiting());
  PressKey({'1', 0x02});
  EXPECT_TRUE(KeyWaiting());
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(GetKey(), '1');
}

TEST_F(Keyboard, CtrlBreakEmptiesTheBufferAndEndsAtTheNextKeyRead) {
  PressKey({'1', 0x02});
  PressCtrlBreak();
  EXPECT_EQ(KeysBuffered(), 0);
  EXPECT_TRUE(KeyWaiting());
  SetCursorPosition(2, 10);
  EXPECT_EQ(ExitCodeOf([] { GetKey(); }), 255);
  EXPECT_EQ(TextAt(2, 10).character, '^');
  EXPECT_EQ(TextAt(2, 11).character, 'C');
  EXPECT_EQ(CursorRow(), 3);
  EXPECT_EQ(CursorColumn(), 0);
}

TEST_F(Keyboard, CtrlBreakEndsAfterTheNextConsoleWrite) {
  StartConsole();
  SetTextColour(2);
  PressCtrlBreak();
  ClearScreen();  // a clear is no write
  EXPECT_EQ(ExitCodeOf([] { WriteLine("box"); }), 255);
  EXPECT_EQ(TextAt(0, 0).character, 'b');
  EXPECT_EQ(TextAt(1, 0).character, '^');
  EXPECT_EQ(TextAt(1, 1), (TextCell{'C', 0x02}));
  EXPECT_EQ(CursorRow(), 2);
}

// The keys a host enters: a press as the BIOS takes it, the text a key types, and the count a
// host's sleep wakes on.
TEST_F(Keyboard, AKeyPressEntersWhatTheBiosGivesForIt) {
  PcKeyPress f1;
  f1.scan = 0x3B;
  PcKeyPress shift;
  shift.scan = 0x2A;
  shift.shift = true;
  PcKeyPress ctrl_c;
  ctrl_c.scan = 0x2E;
  ctrl_c.ctrl = true;
  ctrl_c.letter = 'c';
  const std::uint64_t before = KeysEntered();
  EXPECT_EQ(EnterKey(f1), KeyEntered::kKey);
  EXPECT_EQ(EnterKey(shift), KeyEntered::kNothing);  // a modifier alone
  EXPECT_EQ(KeysEntered(), before + 1);
  EXPECT_EQ(GetKey(), 0);
  EXPECT_EQ(GetKey(), 0x3B);
  EXPECT_EQ(EnterKey(ctrl_c), KeyEntered::kBreak);
  EXPECT_TRUE(BreakPending());
  EXPECT_EQ(KeysEntered(), before + 2);
}

TEST_F(Keyboard, AKeyThatTypesEntersTheTextItTyped) {
  PcKeyPress e;
  e.scan = 0x12;
  e.letter = 'e';
  EXPECT_EQ(EnterKey(e, "\xC3\xA9"), KeyEntered::kKey);          // e acute: 82h in code page 437
  EXPECT_EQ(EnterKey(e), KeyEntered::kTextToCome);               // its text comes apart
  EXPECT_EQ(EnterKey(e, "\xE2\x82\xAC"), KeyEntered::kNothing);  // the euro sign: not in it
  EXPECT_EQ(GetKey(), 0x82);
  EXPECT_FALSE(KeyWaiting());
  // Text typed apart from a key: each character the code page has, control characters left out.
  EXPECT_EQ(EnterText("a\x01\xC3\xB6"), KeyEntered::kKey);
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_EQ(GetKey(), 0x94);  // o umlaut
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(EnterText("\x1B"), KeyEntered::kNothing);
}

TEST_F(Keyboard, AKeyTheFullBufferDropsStillCountsAsEntered) {
  const std::uint64_t before = KeysEntered();
  for (int i = 0; i < 16; ++i) EnterText("x");
  EXPECT_EQ(KeysBuffered(), 15);
  EXPECT_EQ(KeysEntered(), before + 16);
}

TEST(KeyboardScanCodes, PrintableCharactersMapToTheirKeys) {
  struct Case {
    char c;
    std::uint8_t scan;
  };
  const Case cases[] = {{'1', 0x02}, {'0', 0x0B}, {'q', 0x10},  {'Y', 0x15},
                        {'y', 0x15}, {'n', 0x31}, {'M', 0x32},  {' ', 0x39},
                        {'@', 0x03}, {'/', 0x35}, {'\\', 0x2B}, {'~', 0x29}};
  for (const Case& c : cases) EXPECT_EQ(ScanCodeForCharacter(c.c), c.scan) << c.c;
}

}  // namespace
