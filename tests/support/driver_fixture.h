// SPDX-License-Identifier: GPL-2.0-or-later
// What the driver tests share: a fresh folder as the program's current directory, driver
// files made from plain images, and the loader's state put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/driver_file.h"
#include "driver/driver_loader.h"
#include "hosts/headless/headless_audio.h"
#include "hosts/headless/headless_backend.h"
#include "music/card_mixer.h"
#include "music/driver_image.h"
#include "music/native_driver.h"
#include "platform/driver_host.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/vga.h"
#include "support/capture_run.h"
#include "support/machine.h"

namespace driver_test {

// A driver file: the seven offsets, then the image scrambled as the loader expects it.
inline std::vector<std::uint8_t> DriverFile(const std::array<std::uint16_t, 7>& entries,
                                            const std::vector<std::uint8_t>& plain_image) {
  return driver::MakeDriverFile(entries, plain_image);
}

inline std::vector<std::uint8_t> NativeDriverFile() {
  const music::NativeDriverImage image = music::BuildNativeDriverImage();
  return DriverFile(image.entries, image.bytes);
}

using vorn_test::ExitCodeOf;

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vorn_test::StartMachine();
    hosts::headless::ResetAudio();
    platform::SetMemoryBudget(platform::kDefaultMemoryBudget);
    dir_ = vorn_test::FreshDirectory(
        std::string("driver-") +
        ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    platform::SetDataDirectories({dir_});
  }
  void TearDown() override {
    music::NativeDriverShutDown();
    platform::CloseDataFile();
    if (driver::DriverLoaded()) driver::FreeDriver();
    hosts::headless::ResetAudio();
    platform::SetDataDirectories({"."});
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    vorn_test::WriteFile(Path(name), bytes);
  }
  std::string dir_;
};

}  // namespace driver_test
