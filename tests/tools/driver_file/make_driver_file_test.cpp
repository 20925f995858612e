// SPDX-License-Identifier: GPL-2.0-or-later
// make-driver-file with --plain: the head travels as it is, the image is scrambled with the pair
// chosen (ours by default) so that descrambling with the same pair gives the assembled bytes
// back; bad input gets a message and no file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/driver_file.h"
#include "support/capture_run.h"

namespace {

using vorn_test::FileExists;
using vorn_test::FreshDirectory;
using vorn_test::ReadFile;
using vorn_test::RunProcess;
using vorn_test::WriteFile;

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A plain driver of the given image length: seven offsets, then image bytes with runs of zeros
// (as buffers are) between counted bytes.
std::vector<std::uint8_t> PlainDriver(std::size_t image_bytes) {
  std::vector<std::uint8_t> plain = {0, 0, 2, 0, 4, 0, 6, 0, 8, 0, 10, 0, 12, 0};
  for (std::size_t i = 0; i < image_bytes; ++i) {
    plain.push_back(static_cast<std::uint8_t>(i % 7 == 0 ? 0 : i * 37 + 11));
  }
  return plain;
}

struct Made {
  vorn_test::ProcessResult process;
  std::vector<std::uint8_t> file;
};

Made MakeFrom(const std::string& dir, const std::vector<std::uint8_t>& plain,
              const std::vector<std::string>& options) {
  WriteFile(dir + "/driver.plain", plain);
  std::vector<std::string> argv = {VORN_MAKE_DRIVER_FILE, "--plain", dir + "/driver.plain"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(dir + "/VORN2_2.dat");
  Made made{RunProcess(argv), {}};
  if (FileExists(dir + "/VORN2_2.dat")) made.file = Bytes(ReadFile(dir + "/VORN2_2.dat"));
  return made;
}

// The file descrambled with a pair: its head and its image as the loader would hold them.
std::vector<std::uint8_t> Unscrambled(std::vector<std::uint8_t> file, driver::ScramblePair pair) {
  driver::DescrambleImage(file.data() + 14, file.size() - 14, pair);
  return file;
}

TEST(MakeDriverFile, ScramblesAPlainImageWithThePairChosen) {
  struct Case {
    const char* name;
    std::size_t image_bytes;
    std::vector<std::string> options;
    driver::ScramblePair pair;
  };
  const Case cases[] = {
      {"ours", 900, {}, driver::kScramblePair},
      {"odd-length", 901, {}, driver::kScramblePair},
      {"empty", 0, {}, driver::kScramblePair},
      {"whole-block", 40000, {}, driver::kScramblePair},
      {"rotation-1", 512, {"--rotation", "1", "--mask", "0"}, {1, 0}},
      {"rotation-15-hex", 512, {"--rotation", "15", "--mask", "0xFFFF"}, {15, 0xFFFF}},
      {"decimal-mask", 777, {"--mask", "4660", "--rotation", "9"}, {9, 0x1234}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = FreshDirectory(std::string("make-driver-file-") + c.name);
    const std::vector<std::uint8_t> plain = PlainDriver(c.image_bytes);
    const Made made = MakeFrom(dir, plain, c.options);
    ASSERT_EQ(made.process.exit_code, 0) << made.process.err;
    ASSERT_EQ(made.file.size(), plain.size());
    EXPECT_EQ(Unscrambled(made.file, c.pair), plain);
    if (c.image_bytes >= 2) {
      // Stored scrambled: the zero runs do not show through.
      EXPECT_NE(made.file, plain);
    }
    if (c.pair.rotation != driver::kScrambleRotation || c.pair.mask != driver::kScrambleMask) {
      EXPECT_NE(Unscrambled(made.file, driver::kScramblePair), plain);
    }
  }
}

TEST(MakeDriverFile, RefusesBadInputWithAMessageAndNoFile) {
  struct Case {
    const char* name;
    std::size_t plain_bytes;  // of PlainDriver's head and image
    std::vector<std::string> options;
    int exit_code;
    const char* message;
  };
  const Case cases[] = {
      {"short-head", 13, {}, 1, "shorter than the head"},
      {"no-head", 0, {}, 1, "shorter than the head"},
      {"past-the-block", 14 + 40001, {}, 1, "the loader reads at most 40000"},
      {"rotation-0", 100, {"--rotation", "0"}, 1, "the rotation must be 1 to 15, not '0'"},
      {"rotation-16", 100, {"--rotation", "16"}, 1, "the rotation must be 1 to 15"},
      {"rotation-word", 100, {"--rotation", "five"}, 1, "the rotation must be 1 to 15"},
      {"mask-17-bits", 100, {"--mask", "0x10000"}, 1, "the mask must be 0 to 65535"},
      {"mask-negative", 100, {"--mask", "-1"}, 1, "the mask must be 0 to 65535"},
      {"unknown-option", 100, {"--pair"}, 2, "usage: make-driver-file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = FreshDirectory(std::string("make-driver-file-bad-") + c.name);
    std::vector<std::uint8_t> plain = PlainDriver(c.plain_bytes < 14 ? 0 : c.plain_bytes - 14);
    plain.resize(c.plain_bytes);
    const Made made = MakeFrom(dir, plain, c.options);
    EXPECT_EQ(made.process.exit_code, c.exit_code);
    EXPECT_NE(made.process.err.find(c.message), std::string::npos) << made.process.err;
    EXPECT_FALSE(FileExists(dir + "/VORN2_2.dat"));
  }
  const std::string dir = FreshDirectory("make-driver-file-bad-missing");
  const auto missing =
      RunProcess({VORN_MAKE_DRIVER_FILE, "--plain", dir + "/nothing.plain", dir + "/VORN2_2.dat"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("cannot read " + dir + "/nothing.plain"), std::string::npos)
      << missing.err;
  EXPECT_FALSE(FileExists(dir + "/VORN2_2.dat"));
  EXPECT_EQ(RunProcess({VORN_MAKE_DRIVER_FILE}).exit_code, 2);
}

#ifdef VORN_ASSEMBLED_DRIVER
// The build's own: an assembled driver's data folder holds its image scrambled with our pair.
TEST(MakeDriverFile, TheBuildPreparesAssembledDriversWithOurPair) {
  const std::vector<std::uint8_t> plain = Bytes(ReadFile(VORN_ASSEMBLED_DRIVER));
  const std::vector<std::uint8_t> file = Bytes(ReadFile(VORN_ASSEMBLED_DRIVER_FILE));
  ASSERT_GT(plain.size(), 14U);
  ASSERT_EQ(file.size(), plain.size());
  EXPECT_EQ(Unscrambled(file, driver::kScramblePair), plain);
}
#endif

}  // namespace
