// SPDX-License-Identifier: GPL-2.0-or-later
// Driver files prepared with another scramble pair than ours: the pair is found in the image
// and the driver plays exactly as when prepared with ours. Random bytes, images too short to
// tell, and our own native image are never taken for another pair.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/driver_file.h"
#include "music/driver_image.h"
#include "music/scramble_pair.h"
#include "support/capture_run.h"

namespace pc_test {
namespace {

struct Played {
  std::string wav;
  std::vector<vorn_test::JsonObject> trace;
};

Played Play(const std::string& name, const std::string& data, const char* keys) {
  const std::string out = vorn_test::FreshDirectory("pairs-" + name);
  const vorn_test::CaptureRun run = vorn_test::RunCapture(
      "pairs-" + name + "-out", {"--dir", data, "--keys", keys, "--trace", out + "/trace.jsonl",
                                 "--wav", out + "/sound.wav", "--max-seconds", "60"});
  EXPECT_EQ(run.process.exit_code, 0) << run.process.err;
  return {vorn_test::ReadFile(out + "/sound.wav"), vorn_test::ReadTrace(out + "/trace.jsonl")};
}

const vorn_test::JsonObject* Event(const Played& p, const char* ev, const char* op) {
  for (const vorn_test::JsonObject& e : p.trace) {
    if (e.at("ev").text == ev && e.at("op").text == op) return &e;
  }
  return nullptr;
}

TEST(ScramblePairs, DriverFilesOfOtherPairsPlayAsWithOurs) {
  struct Case {
    const char* driver;
    unsigned rotation;
    std::uint16_t mask;
    const char* keys;
  };
  const Case cases[] = {
      {"sb_direct", 3, 0x1234, "1 1 1 4 @4s Space"},
      {"sbpro_dma", 11, 0xFFFF, "2 1 1 4 @4s Space"},
      {"speaker_square", 15, 0x0000, "3 4 @4s Space"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    const Played ours = Play(std::string(c.driver) + "-ours",
                             std::string(DRIVERS_DIR) + "/" + c.driver + "/data", c.keys);
    const Played other = Play(std::string(c.driver) + "-other",
                              std::string(PAIRS_DIR) + "/pair_" + c.driver + "/data", c.keys);
    const vorn_test::JsonObject* start = Event(other, "pc", "start");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->at("rotation").Int(), c.rotation);
    EXPECT_EQ(start->at("mask").Int(), c.mask);
    EXPECT_TRUE(start->at("found").boolean);
    const vorn_test::JsonObject* load = Event(other, "driver", "LoadModule");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->at("error").Int(), 0);
    ASSERT_GT(ours.wav.size(), 44U);
    EXPECT_NE(ours.wav.find_first_not_of('\0', 44), std::string::npos) << "silent";
    EXPECT_TRUE(ours.wav == other.wav) << "the sound differs";
  }
}

// Plain images of n bytes, scrambled with a pair, then descrambled with ours as the loader does.
std::vector<std::uint8_t> AsLoaded(std::vector<std::uint8_t> plain, driver::ScramblePair pair) {
  driver::ScrambleImage(plain.data(), plain.size(), pair);
  driver::DescrambleImage(plain.data(), plain.size());
  return plain;
}

std::optional<music::ScramblePairFound> Find(const std::vector<std::uint8_t>& loaded) {
  return music::FindScramblePair(loaded.data(), loaded.size(), driver::kScrambleRotation,
                                 driver::kScrambleMask);
}

TEST(ScramblePairs, RandomBytesAreNeverTaken) {
  std::uint32_t seed = 12345;
  for (int i = 0; i < 60; ++i) {
    seed = seed * 1664525 + 1013904223;
    std::vector<std::uint8_t> image(seed % 40001);
    for (std::uint8_t& b : image) {
      seed = seed * 1664525 + 1013904223;
      b = static_cast<std::uint8_t>(seed >> 24);
    }
    EXPECT_FALSE(Find(image)) << "image " << i << " of " << image.size() << " bytes";
  }
}

TEST(ScramblePairs, ImagesTooShortToTellAreNeverTaken) {
  const driver::ScramblePair other{7, 0xBEEF};
  EXPECT_FALSE(Find(AsLoaded(std::vector<std::uint8_t>(2 * music::kLeastZeroWords - 2), other)));
  const auto found = Find(AsLoaded(std::vector<std::uint8_t>(2 * music::kLeastZeroWords), other));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->rotation, 7U);
  EXPECT_EQ(found->mask, 0xBEEF);
}

TEST(ScramblePairs, OurNativeImageIsNeverTakenForAnotherPair) {
  const music::NativeDriverImage native = music::BuildNativeDriverImage();
  const auto found = Find(AsLoaded(native.bytes, driver::kScramblePair));
  if (found) {
    EXPECT_EQ(found->rotation, driver::kScrambleRotation);
    EXPECT_EQ(found->mask, driver::kScrambleMask);
  }
}

// A pad of NOPs is no run of zeros under another mask: a DriverBlock that reads as a driver
// file holds it keeps the loader's pair; one that does not is searched.
TEST(ScramblePairs, ADriverBlockOfZerosKeepsTheLoadersPair) {
  std::vector<std::uint8_t> plain(4096, 0x90);
  std::fill(plain.begin() + 2048, plain.begin() + 2068, 0);
  const std::vector<std::uint8_t> ours = AsLoaded(plain, driver::kScramblePair);
  EXPECT_TRUE(music::BlockLooksDescrambled(ours.data(), ours.size(), 2048));
  const auto taken = Find(ours);  // what the search alone would take: the NOPs for zeros
  ASSERT_TRUE(taken);
  EXPECT_NE(taken->mask, driver::kScrambleMask);
  const std::vector<std::uint8_t> other = AsLoaded(plain, {7, 0xBEEF});
  EXPECT_FALSE(music::BlockLooksDescrambled(other.data(), other.size(), 2048));
  // Past the loaded bytes the block says nothing.
  EXPECT_FALSE(music::BlockLooksDescrambled(ours.data(), 2060, 2048));
}

// Zero words among code: the pair is found, and the words the program wrote since the load are
// left out of the count and kept as written.
TEST(ScramblePairs, ThePairIsFoundAndTheImageDescrambledWithIt) {
  std::vector<std::uint8_t> plain(4000);
  for (std::size_t i = 0; i < 1000; ++i) plain[i] = static_cast<std::uint8_t>(i * 31 + 7);
  const driver::ScramblePair other{9, 0x5A5A};
  std::vector<std::uint8_t> loaded = AsLoaded(plain, other);
  const music::SkippedWords settings{600, 5};
  for (std::size_t i = 1200; i < 1210; ++i) loaded[i] = 0x42;
  const auto found = music::FindScramblePair(
      loaded.data(), loaded.size(), driver::kScrambleRotation, driver::kScrambleMask, settings);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->rotation, 9U);
  EXPECT_EQ(found->mask, 0x5A5A);
  music::Redescramble(loaded.data(), loaded.size(), driver::kScrambleRotation,
                      driver::kScrambleMask, found->rotation, found->mask, settings);
  for (std::size_t i = 1200; i < 1210; ++i) plain[i] = 0x42;
  EXPECT_TRUE(loaded == plain);
}

}  // namespace
}  // namespace pc_test
