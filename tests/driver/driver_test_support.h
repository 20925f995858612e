// What the driver tests share: a fresh folder as the program's current directory, driver
// files made from plain images, and the loader's state put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/driver_loader.h"
#include "driver/driver_scramble.h"
#include "platform/driver_host.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_audio.h"
#include "platform/keyboard.h"
#include "platform/native_driver.h"
#include "platform/native_driver_image.h"
#include "platform/native_driver_mixer.h"
#include "platform/runtime.h"
#include "platform/vga.h"
#include "support/capture_run.h"

namespace driver_test {

// A driver file: the seven offsets, then the image scrambled as the loader expects it.
inline std::vector<std::uint8_t> DriverFile(const std::array<std::uint16_t, 7>& entries,
                                            std::vector<std::uint8_t> plain_image) {
  std::vector<std::uint8_t> file;
  for (const std::uint16_t e : entries) {
    file.push_back(static_cast<std::uint8_t>(e & 0xFF));
    file.push_back(static_cast<std::uint8_t>(e >> 8));
  }
  driver::ScrambleImage(plain_image.data(), plain_image.size());
  file.insert(file.end(), plain_image.begin(), plain_image.end());
  return file;
}

inline std::vector<std::uint8_t> NativeDriverFile() {
  const platform::NativeDriverImage image = platform::BuildNativeDriverImage();
  return DriverFile(image.entries, image.bytes);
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

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetVga();
    platform::ResetKeyboard();
    platform::headless::Configure({});
    platform::headless::ResetAudio();
    platform::SetMemoryBudget(platform::kDefaultMemoryBudget);
    dir_ = vorn_test::FreshDirectory(
        std::string("driver-") +
        ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    platform::SetDataDirectories({dir_});
  }
  void TearDown() override {
    platform::NativeDriverShutDown();
    platform::CloseDataFile();
    if (driver::DriverLoaded()) driver::FreeDriver();
    platform::headless::ResetAudio();
    platform::SetDataDirectories({"."});
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    vorn_test::WriteFile(Path(name), bytes);
  }
  std::string dir_;
};

}  // namespace driver_test
