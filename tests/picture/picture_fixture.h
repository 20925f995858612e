// SPDX-License-Identifier: GPL-2.0-or-later
// The imitation PC in mode 13h on the headless backend, for in-process tests of the picture
// show's operations, and a recorder of the DAC writes they make.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/headless/headless_backend.h"
#include "picture/artwork.h"
#include "picture/scroller.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/trace.h"
#include "platform/vga.h"
#include "support/capture_run.h"

namespace picture_test {

// Gives each in-process test a reset VGA and keyboard, the headless backend in graphics mode, a
// zeroed virtual screen and glyphs 16 wide scrolled by 2. Record runs a callable with the trace
// open, then reads the trace back and turns its DAC events into values a test can compare. Writes
// made outside Record, such as those that load a palette, stay out of its result.
struct Write {
  int index = 0;
  platform::DacEntry value;
  long retrace = 0;
  platform::Ticks at = 0;
};

class PictureMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetVga();
    platform::ResetKeyboard();
    hosts::headless::Configure({});
    platform::SetVideoMode(platform::kGraphicsMode);
    picture::UseArtwork(nullptr);
    virtual_screen_.fill(0);
    picture::UseVirtualScreen(virtual_screen_.data());
    picture::SetGlyphWidth(16);
    picture::SetScrollStep(2);
  }
  void TearDown() override {
    platform::CloseTrace();
    // A test's local artwork block is already destroyed when this runs, so the pointer goes back
    // to nullptr.
    picture::UseArtwork(nullptr);
  }

  // The DAC writes (and nothing else) that f makes, in order.
  template <typename F>
  std::vector<Write> Record(F&& f) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string path =
        vorn_test::FreshDirectory(std::string("picture-") + info->test_suite_name() + "-" +
                                  info->name()) +
        "/trace.jsonl";
    EXPECT_TRUE(platform::OpenTrace(path));
    f();
    // The trace is closed before it is read back, so that the file is complete.
    platform::CloseTrace();
    std::vector<Write> writes;
    for (const auto& ev : vorn_test::ReadTrace(path)) {
      if (ev.at("ev").text != "dac") continue;
      const auto& rgb = ev.at("rgb").array;
      // The trace gives the time in seconds; rounding after the scaling, not truncating, lets it
      // compare equal to exact tick values such as RetraceStart.
      writes.push_back(Write{static_cast<int>(ev.at("i").Int()),
                             platform::DacEntry{static_cast<std::uint8_t>(rgb.at(0)),
                                                static_cast<std::uint8_t>(rgb.at(1)),
                                                static_cast<std::uint8_t>(rgb.at(2))},
                             ev.at("f").Int(),
                             static_cast<platform::Ticks>(std::llround(ev.at("t").number * 1e9))});
    }
    return writes;
  }

  std::array<std::uint8_t, platform::kFramebufferSize> virtual_screen_{};
};

}  // namespace picture_test
