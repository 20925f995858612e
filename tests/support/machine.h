// SPDX-License-Identifier: GPL-2.0-or-later
// The imitation PC in-process, on the headless host, for tests of its rules: its power-on state
// and the exit code that code ending the program ends it with.
#pragma once

#include <gtest/gtest.h>

#include "hosts/headless/headless_backend.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/vga.h"

namespace vorn_test {

// The machine at power-on: VGA and the keyboard reset, the headless clock at 0 with no keys.
inline void StartMachine() {
  platform::ResetVga();
  platform::ResetKeyboard();
  hosts::headless::Configure({});
}

// Runs code that may end the program; returns the exit code it ended with, or -1.
template <typename F>
int ExitCodeOf(F&& f) {
  try {
    f();
  } catch (const platform::ProgramExit& exit) {
    return exit.code;
  }
  return -1;
}

}  // namespace vorn_test

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { vorn_test::StartMachine(); }
};
