// SPDX-License-Identifier: GPL-2.0-or-later
// The machine around a headless run: the data files beside the executable and a read-only data
// folder (the run's outputs failing to be written are in outputs_test.cpp).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/data_cases.h"
#include "support/processes.h"

namespace {

using vorn_test::FileShape;

// Without --dir the data files are those beside the executable, and no others.
TEST(HeadlessMachine, FindsTheDataFilesBesideTheExecutableOnly) {
  const std::string with =
      vorn_test::DataFolder("hardening/beside-with", FileShape::Of(vorn_test::ShippedDriverFile()),
                            FileShape::Of(vorn_test::ShippedSong()));
  const std::string without = vorn_test::FreshDirectory("hardening/beside-without");
  for (const std::string& folder : {with, without}) {
    std::filesystem::copy_file(VORN_CAPTURE, folder + "/vorn-capture");
  }
  // The current folder holds a driver file that would not load.
  const std::string cwd = vorn_test::DataFolder("hardening/beside-cwd", FileShape::Of({1, 2}),
                                                FileShape::Of(vorn_test::ShippedSong()));
  const std::string keys = vorn_test::KeysEndingShowAt(3);
  const auto found = vorn_test::RunProcess({with + "/vorn-capture", "--keys", keys}, {}, cwd, 120);
  EXPECT_EQ(found.exit_code, 0) << found.err;
  EXPECT_EQ(found.out, "");
  const auto missing =
      vorn_test::RunProcess({without + "/vorn-capture", "--keys", keys}, {}, with, 120);
  EXPECT_EQ(missing.exit_code, 2) << missing.err;
  EXPECT_EQ(missing.out, "Runtime error 002 at VORN2_2.dat.\r\n");
}

// A data folder that cannot be written to (run as another user where the tests run as root):
// the show runs with its music and the folder is left as it was.
TEST(HeadlessMachine, ReadOnlyDataFolder) {
  const std::string dir = vorn_test::DataFolder("hardening/read-only-data",
                                                FileShape::Of(vorn_test::ShippedDriverFile()),
                                                FileShape::Of(vorn_test::ShippedSong()));
  ::chmod(dir.c_str(), 0555);
  const auto count = [&dir] {
    return std::distance(std::filesystem::directory_iterator(dir),
                         std::filesystem::directory_iterator());
  };
  const auto before = count();
  const auto run = vorn_test::RunShow(
      "hardening/read-only-run", {"--dir", dir, "--keys", vorn_test::KeysEndingShowAt(3)},
      vorn_test::CanDropPrivileges() ? vorn_test::AsUnprivilegedUser()
                                     : std::vector<std::string>{});
  EXPECT_EQ(run.process.exit_code, 0) << run.process.err;
  EXPECT_EQ(run.song_error, 0);
  EXPECT_TRUE(run.sound_heard);
  EXPECT_EQ(count(), before);
  ::chmod(dir.c_str(), 0755);
}

}  // namespace
