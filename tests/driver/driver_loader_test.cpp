// SPDX-License-Identifier: GPL-2.0-or-later
// The driver file loader: the head, the image read, the descrambling, the failures and their
// reports, and the round trip through the tool that prepares the driver file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <numeric>

#include "support/driver_fixture.h"

namespace driver_test {
namespace {

using driver::DriverEntryTable;
using driver::DriverImage;
using driver::DriverImageLength;
using driver::DriverLoaded;
using driver::LoadDriver;

constexpr const char* kDriverName = "VORN2_2.dat";

std::uint16_t Word(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

class LoaderTest : public DriverTest {};

// Files of zero bytes behind a head of known offsets: every stored word is 0, so descrambled
// word k is the mask XORed with W - k, whatever the rotation; an odd last byte stays as read.
TEST_F(LoaderTest, DescramblesFilesOfEveryLength) {
  struct Case {
    std::size_t file_bytes;
    std::size_t image_bytes;
  };
  const Case cases[] = {{14, 0}, {15, 1}, {16, 2}, {14 + 777, 777}, {40014, 40000}, {50000, 40000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_bytes);
    std::vector<std::uint8_t> file(c.file_bytes, 0);
    const std::array<std::uint16_t, 7> head = {0x0000, 0x0010, 0xFFFF, 0x9C40,
                                               0x0001, 0x1234, 0x9C2C};
    for (std::size_t k = 0; k < 7; ++k) {
      file[2 * k] = static_cast<std::uint8_t>(head[k] & 0xFF);
      file[2 * k + 1] = static_cast<std::uint8_t>(head[k] >> 8);
    }
    if (c.image_bytes % 2 == 1) file[14 + c.image_bytes - 1] = 0xAB;
    // Behind the 40000 image bytes nothing is read.
    for (std::size_t i = 40014; i < file.size(); ++i) file[i] = 0xEE;
    Write(kDriverName, file);

    ASSERT_EQ(ExitCodeOf([] { LoadDriver(kDriverName); }), -1);
    ASSERT_TRUE(DriverLoaded());
    EXPECT_EQ(DriverImageLength(), c.image_bytes);
    // Entry offsets, even those past the image or the block, are kept as read.
    EXPECT_EQ(DriverEntryTable(), head);
    const std::uint8_t* image = DriverImage();
    const std::size_t words = c.image_bytes / 2;
    for (std::size_t k = 0; k < words; ++k) {
      ASSERT_EQ(Word(image + 2 * k), driver::kScrambleMask ^ (words - k)) << "word " << k;
    }
    if (c.image_bytes % 2 == 1) {
      EXPECT_EQ(image[c.image_bytes - 1], 0xAB);
    }
    // The block behind the image holds nothing from the file.
    for (std::size_t i = c.image_bytes; i < driver::kDriverImageSize; ++i) {
      ASSERT_EQ(image[i], 0) << "byte " << i;
    }
    driver::FreeDriver();
  }
}

// One stored word shows the rotation's direction and the mixing in of W - k.
TEST_F(LoaderTest, RotatesEachStoredWordLeft) {
  Write(kDriverName, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x80});
  LoadDriver(kDriverName);
  const std::uint16_t rotated = static_cast<std::uint16_t>(
      (0x8001 << driver::kScrambleRotation) | (0x8001 >> (16 - driver::kScrambleRotation)));
  EXPECT_EQ(Word(DriverImage()), rotated ^ 1 ^ driver::kScrambleMask);
}

TEST_F(LoaderTest, PreparedImagesComeBackAsTheyWere) {
  std::vector<std::uint8_t> plain(1001);
  std::iota(plain.begin(), plain.end(), std::uint8_t{7});
  const std::array<std::uint16_t, 7> head = {1, 2, 3, 4, 5, 6, 7};
  Write(kDriverName, DriverFile(head, plain));
  LoadDriver(kDriverName);
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), DriverImage()));
}

// The file the build writes holds our native driver, entries and all.
TEST_F(LoaderTest, TheBuiltDriverFileHoldsTheNativeDriver) {
  platform::SetDataDirectories({VORN_BIN_DIR});
  LoadDriver(kDriverName);
  const music::NativeDriverImage native = music::BuildNativeDriverImage();
  ASSERT_EQ(DriverImageLength(), native.bytes.size());
  EXPECT_TRUE(std::equal(native.bytes.begin(), native.bytes.end(), DriverImage()));
  EXPECT_EQ(DriverEntryTable(), native.entries);
  EXPECT_TRUE(music::IdentifyNativeDriver(DriverImage(), DriverImageLength()).has_value());
}

TEST_F(LoaderTest, FailuresStopTheProgramWithTheirCodes) {
  std::filesystem::create_directory(Path("folder.dat"));
  Write("short.dat", std::vector<std::uint8_t>(13, 1));
  Write("empty.dat", {});
  struct Case {
    const char* name;
    std::size_t memory;
    int code;
    const char* report;
  };
  const Case cases[] = {
      {"missing.dat", platform::kDefaultMemoryBudget, 2, "Runtime error 002 at missing.dat.\r\n"},
      {"folder.dat", platform::kDefaultMemoryBudget, 5, "Runtime error 005 at folder.dat.\r\n"},
      {"empty.dat", platform::kDefaultMemoryBudget, 100, "Runtime error 100 at empty.dat.\r\n"},
      {"short.dat", platform::kDefaultMemoryBudget, 100, "Runtime error 100 at short.dat.\r\n"},
      // Memory is taken before the file is looked for.
      {"missing.dat", driver::kDriverImageSize - 1, 203, "Runtime error 203 at missing.dat.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::SetMemoryBudget(c.memory);
    const std::size_t before = platform::StandardOutput().size();
    EXPECT_EQ(ExitCodeOf([&] { LoadDriver(c.name); }), c.code);
    EXPECT_FALSE(DriverLoaded());
    EXPECT_EQ(platform::StandardOutput().substr(before), c.report);
    // Nothing was left open: another file opens (one may be open at a time).
    EXPECT_EQ(platform::OpenDataFile("short.dat"), 0);
    EXPECT_EQ(platform::CloseDataFile(), 0);
  }
}

TEST_F(LoaderTest, ASecondLoadTakesNothingAndReadsNothing) {
  Write(kDriverName, NativeDriverFile());
  platform::SetMemoryBudget(driver::kDriverImageSize);  // room for one block only
  LoadDriver(kDriverName);
  std::uint8_t* first = DriverImage();
  std::filesystem::remove(Path(kDriverName));
  EXPECT_EQ(ExitCodeOf([] { LoadDriver(kDriverName); }), -1);
  EXPECT_EQ(DriverImage(), first);
  // Freed, the block can be had again, and a load then opens the file.
  driver::FreeDriver();
  EXPECT_FALSE(DriverLoaded());
  EXPECT_EQ(DriverImage(), nullptr);
  EXPECT_EQ(ExitCodeOf([] { LoadDriver(kDriverName); }), 2);
}

}  // namespace
}  // namespace driver_test
