// SPDX-License-Identifier: GPL-2.0-or-later
// The machine around a headless run: the data files beside the executable, a read-only data
// folder, and the run's own output failing to be written.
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

// The run's outputs hit a full disk (a limit on the size of the files written): each failed
// write is reported, and the program still ends with its own exit code.
TEST(HeadlessMachine, OutputsThatCannotBeWrittenAreReported) {
  const std::string out = vorn_test::FreshDirectory("hardening/full-disk");
  vorn_test::Launch launch;
  launch.file_size_limit = 150000;
  vorn_test::Background run(
      {VORN_CAPTURE, "--out", out, "--keys", vorn_test::KeysEndingShowAt(3), "--frames", "1-400",
       "--wav", out + "/sound.wav", "--trace", out + "/trace.jsonl"},
      out, launch);
  const std::optional<int> code = run.Wait(120);
  ASSERT_TRUE(code) << "still running";
  EXPECT_EQ(*code, 0) << run.Err();
  // Each file that ran short is named; the frames, each smaller than the limit, were written.
  for (const char* file : {"/trace.jsonl", "/sound.wav"}) {
    EXPECT_NE(run.Err().find("cannot write " + out + file), std::string::npos) << run.Err();
  }
  EXPECT_TRUE(vorn_test::FileExists(out + "/frames/000400.png"));
}

}  // namespace
