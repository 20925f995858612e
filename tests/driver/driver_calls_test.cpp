// SPDX-License-Identifier: GPL-2.0-or-later
// The calls into the driver: the settings in DriverBlock, the level words, the name buffer,
// DriverError and the calls it silences, and the host that runs nothing it does not recognise.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/driver_calls.h"
#include "music/emulated_driver.h"
#include "pc/machine.h"
#include "support/driver_fixture.h"
#include "support/fixture_module.h"

namespace driver_test {
namespace {

using driver::ChannelLevel;
using driver::DriverError;
using driver::DriverImage;

constexpr const char* kDriverName = "VORN2_2.dat";
constexpr const char* kSongName = "VORN2_1.dat";

std::vector<std::uint8_t> QuietSong() {
  return MakeFixtureModule({{0, 0, 0, kPeriodC2, kSquareSample, kSetVolume, 32}});
}

class CallsTest : public DriverTest {
 protected:
  // Loads a driver file and returns DriverBlock.
  std::uint8_t* Load(const std::vector<std::uint8_t>& file) {
    Write(kDriverName, file);
    driver::LoadDriver(kDriverName);
    return DriverImage() + driver::DriverEntryTable()[6];
  }
};

TEST_F(CallsTest, SettingsGoToTheFirstFiveWordsInOrder) {
  std::uint8_t* block = Load(NativeDriverFile());
  block[10] = 0x5A;
  block[11] = 0xA5;
  // The PC speaker: card 4, no IRQ, port 220h.
  driver::ConfigureDriver(4, 140, 1, 0, 0x220);
  const std::uint8_t expected[] = {4, 0, 140, 0, 1, 0, 0, 0, 0x20, 0x02, 0x5A, 0xA5};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), block));
}

TEST_F(CallsTest, ChannelLevelReadsWordsSixToNine) {
  std::uint8_t* block = Load(NativeDriverFile());
  const std::uint8_t words[] = {0x11, 0x22, 0x34, 0x12, 0xFF, 0xFF, 0x40, 0x00, 0x00, 0x80};
  std::copy(std::begin(words), std::end(words), block + 10);
  EXPECT_EQ(ChannelLevel(1), 0x1234);
  EXPECT_EQ(ChannelLevel(2), 65535);
  EXPECT_EQ(ChannelLevel(3), 64);
  EXPECT_EQ(ChannelLevel(4), 0x8000);
  // Word 5 (bytes 10 and 11) is no channel's.
  for (const std::uint16_t channel : std::initializer_list<std::uint16_t>{0, 5, 65535})
    EXPECT_EQ(ChannelLevel(channel), 0) << channel;
}

TEST_F(CallsTest, WithoutADriverNothingIsCalledAndEveryLevelIsZero) {
  Write(kSongName, QuietSong());
  driver::ConfigureDriver(6, 60, 1, 5, 0x220);
  driver::DriverInit();
  driver::LoadModule(kSongName);
  EXPECT_EQ(DriverError(), 0);
  driver::StartMusic();
  EXPECT_FALSE(music::NativeDriverPlaying());
  for (std::uint16_t c = 0; c <= 5; ++c) EXPECT_EQ(ChannelLevel(c), 0);
  driver::StopMusic();
  driver::DriverDone();
}

TEST_F(CallsTest, TheNameReachesTheDriverWithItsZeroByte) {
  Load(NativeDriverFile());
  struct Case {
    std::string name;
    std::size_t kept;
  };
  const Case cases[] = {
      {kSongName, 11}, {std::string(254, 'a'), 254}, {std::string(300, 'b'), 254}};
  for (const Case& c : cases) {
    driver::LoadModule(c.name);
    EXPECT_EQ(std::string(driver::NameBuffer()), c.name.substr(0, c.kept));
    EXPECT_EQ(driver::NameBuffer()[c.kept], '\0');
  }
}

TEST_F(CallsTest, SongLoadFailuresAreKeptAndSilenceTheMusic) {
  std::filesystem::create_directory(Path("folder.dat"));
  Write("text.dat", std::vector<std::uint8_t>(3000, 'x'));
  Write(kSongName, QuietSong());
  Write("plain.dat", {1});
  struct Case {
    const char* song;
    std::uint16_t error;
  };
  const Case cases[] = {{"missing.dat", 2},
                        {"plain.dat/VORN2_1.dat", 3},
                        {"folder.dat", 5},
                        {"text.dat", music::kSongNotAModule},
                        {kSongName, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.song);
    Load(NativeDriverFile());
    driver::ConfigureDriver(3, 60, 1, 5, 0x220);
    driver::DriverInit();
    driver::LoadModule(c.song);
    EXPECT_EQ(DriverError(), c.error);
    EXPECT_EQ(platform::SongLoadError(), c.error);
    driver::StartMusic();
    EXPECT_EQ(music::NativeDriverPlaying(), c.error == 0);
    driver::StopMusic();
    EXPECT_FALSE(music::NativeDriverPlaying());
    driver::DriverDone();
    driver::FreeDriver();
  }
}

// Whatever is not our driver's record is never run: entry 2 reports failure, the others do
// nothing.
TEST_F(CallsTest, ImagesTheHostDoesNotRecogniseAreNeverRunAsOurs) {
  Write(kSongName, QuietSong());
  const music::NativeDriverImage native = music::BuildNativeDriverImage();
  auto with = [&](auto change) {
    music::NativeDriverImage image = native;
    change(image);
    return DriverFile(image.entries, image.bytes);
  };
  std::vector<std::uint8_t> machine_code(300);
  for (std::size_t i = 0; i < machine_code.size(); ++i) {
    machine_code[i] = static_cast<std::uint8_t>(i * 37 + 0xCB);
  }
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    // Our image with a record wrong: the native host refuses it (only entry 2's record is
    // wrong, or the whole image). Otherwise the image is not ours and runs on the emulated PC.
    bool ours;
    bool whole_image;
  };
  const Case cases[] = {
      {"head only", std::vector<std::uint8_t>(14, 0), false, true},
      {"foreign code", DriverFile({0, 3, 9, 27, 81, 90, 100}, machine_code), false, true},
      {"entry 2 off its record",
       with([](auto& i) { i.entries[2] = static_cast<std::uint16_t>(i.entries[2] + 2); }), true,
       false},
      {"record past the loaded bytes", with([](auto& i) {
         i.bytes.resize(i.entries[2] + 4u);
         i.bytes[14] = static_cast<std::uint8_t>(i.bytes.size());
       }),
       true, false},
      {"block at an odd offset", with([](auto& i) {
         i.bytes[10] |= 1;
         i.entries[6] |= 1;
       }),
       false, true},
      {"block elsewhere than the driver's",
       with([](auto& i) { i.entries[6] = static_cast<std::uint16_t>(i.entries[6] + 2); }), true,
       true},
      {"block past 39980", with([](auto& i) {
         i.bytes[10] = 0x2E;  // 39982
         i.bytes[11] = 0x9C;
         i.entries[6] = 39982;
       }),
       false, true},
      {"another version", with([](auto& i) { i.bytes[8] = 2; }), false, true},
      {"entry 2's check byte", with([](auto& i) { i.bytes[i.entries[2] + 5u] ^= 1; }), true, false},
  };
  // What runs on the PC runs into its budget; a short one does here.
  pc::SetTimeLimits({20'000'000, 5'000'000});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(c.file);
    driver::ConfigureDriver(3, 60, 1, 5, 0x220);
    driver::DriverInit();
    driver::LoadModule(kSongName);
    EXPECT_FALSE(music::NativeDriverPlaying());
    if (!c.ours) {
      // These bytes, run as code, never come back from the song load: the PC ends them, and
      // the program makes no further call.
      EXPECT_EQ(DriverError(), music::kDriverEndedCode);
      EXPECT_FALSE(music::EmulatedDriverOn());
      driver::FreeDriver();
      continue;
    }
    EXPECT_EQ(DriverError(), platform::kDriverNotRecognised);
    // Called directly, no such entry runs anything.
    for (int entry = c.whole_image ? 1 : 2; entry <= (c.whole_image ? 5 : 2); ++entry) {
      platform::DriverCall call;
      call.image = DriverImage();
      call.loaded = driver::DriverImageLength();
      call.entry = entry;
      call.offset = driver::DriverEntryTable()[static_cast<std::size_t>(entry)];
      call.block = driver::DriverEntryTable()[6];
      call.name = driver::NameBuffer();
      const platform::DriverReturn r = platform::CallDriver(call);
      EXPECT_TRUE(r.carry) << entry;
      EXPECT_EQ(r.ax, platform::kDriverNotRecognised) << entry;
      EXPECT_FALSE(music::NativeDriverPlaying()) << entry;
    }
    driver::FreeDriver();
  }
  pc::SetTimeLimits({});
}

// DriverBlock may lie behind the loaded bytes, up to the block's last 20 bytes.
TEST_F(CallsTest, ABlockAtTheEndOfTheImageWorks) {
  Write(kSongName, QuietSong());
  music::NativeDriverImage image = music::BuildNativeDriverImage();
  image.entries[6] = 39980;
  image.bytes[10] = 0x2C;
  image.bytes[11] = 0x9C;
  std::uint8_t* block = Load(DriverFile(image.entries, image.bytes));
  driver::ConfigureDriver(6, 100, 1, 7, 0x210);
  driver::DriverInit();
  driver::LoadModule(kSongName);
  ASSERT_EQ(DriverError(), 0);
  driver::StartMusic();
  hosts::headless::AudioAdvanceToFrame(10);
  EXPECT_EQ(ChannelLevel(1), 32);
  EXPECT_EQ(block[12], 32);
  driver::StopMusic();
  driver::DriverDone();
}

}  // namespace
}  // namespace driver_test
