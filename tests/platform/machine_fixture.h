// Puts the imitation PC in its power-on state, on the headless backend, for in-process tests.
#pragma once

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/vga.h"

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetVga();
    platform::ResetKeyboard();
    platform::headless::Configure({});
  }
};

// Runs code that is expected to end the program; returns the exit code it ended with.
template <typename F>
int ExitCodeOf(F&& f) {
  try {
    f();
  } catch (const platform::ProgramExit& exit) {
    return exit.code;
  }
  return -1;
}
