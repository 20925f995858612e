// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/files.h"
#include "platform/runtime.h"
#include "support/capture_run.h"
#include "support/machine.h"

namespace {

using namespace platform;

TEST(DosErrors, HostErrorsMapToDosNumbers) {
  struct Case {
    int error;
    std::uint16_t dos;
  };
  const Case cases[] = {{0, 0},      {ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4},
                        {ENFILE, 4}, {EACCES, 5}, {EPERM, 5},   {EISDIR, 5},
                        {EBADF, 6},  {EIO, 30},   {ENOSPC, 31}, {EFAULT, 31}};
  for (const Case& c : cases) EXPECT_EQ(DosErrorFromErrno(c.error), c.dos) << c.error;
}

class Files : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    dir_ = vorn_test::FreshDirectory(
        std::string("files-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    CloseDataFile();
    SetDataDirectories({"."});
  }
  std::string dir_;
};

TEST_F(Files, OpenReportsWhyAFileCannotBeHad) {
  vorn_test::WriteFile(dir_ + "/plain", {1, 2, 3});
  std::filesystem::create_directory(dir_ + "/folder.dat");
  SetDataDirectories({dir_});
  EXPECT_EQ(OpenDataFile("missing.dat"), 2);
  EXPECT_EQ(OpenDataFile("folder.dat"), 5);
  EXPECT_EQ(OpenDataFile("plain/inside.dat"), 3);
  SetDataDirectories({dir_ + "/nowhere"});
  EXPECT_EQ(OpenDataFile("x.dat"), 2);
}

TEST_F(Files, AnUnreadableFileIsAccessDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  vorn_test::WriteFile(dir_ + "/locked.dat", {1});
  std::filesystem::permissions(dir_ + "/locked.dat", std::filesystem::perms::none);
  SetDataDirectories({dir_});
  EXPECT_EQ(OpenDataFile("locked.dat"), 5);
}

TEST_F(Files, ShortReadsGive100UnlessTheCallerTakesACount) {
  vorn_test::WriteFile(dir_ + "/three.dat", {7, 8, 9});
  SetDataDirectories({dir_});
  ASSERT_EQ(OpenDataFile("three.dat"), 0);
  std::uint8_t buf[8] = {};
  EXPECT_EQ(ReadDataBlock(buf, 2), 0);
  EXPECT_EQ(buf[1], 8);
  EXPECT_EQ(ReadDataBlock(buf, 2), 100);
  std::uint16_t count = 99;
  EXPECT_EQ(ReadDataBlock(buf, 8, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(CloseDataFile(), 0);
  ASSERT_EQ(OpenDataFile("three.dat"), 0);
  EXPECT_EQ(ReadDataBlock(buf, 8, &count), 0);
  EXPECT_EQ(count, 3);
}

TEST_F(Files, FoldersAreSearchedInOrder) {
  std::filesystem::create_directories(dir_ + "/a");
  std::filesystem::create_directories(dir_ + "/b");
  vorn_test::WriteFile(dir_ + "/b/song.dat", {42});
  SetDataDirectories({dir_ + "/a", dir_ + "/b"});
  ASSERT_EQ(OpenDataFile("song.dat"), 0);
  EXPECT_EQ(OpenedDataFile(), dir_ + "/b/song.dat");
  EXPECT_EQ(ResolveDataFile("song.dat"), dir_ + "/b/song.dat");
  CloseDataFile();
  // A folder in the first place that cannot be read answers at once.
  std::filesystem::create_directory(dir_ + "/a/song.dat");
  EXPECT_EQ(OpenDataFile("song.dat"), 5);
}

TEST(RuntimeError, ReportHasThreeDigitsAndThePlace) {
  EXPECT_EQ(RuntimeErrorText(2, "VORN2_2.dat"), "Runtime error 002 at VORN2_2.dat.");
  EXPECT_EQ(RuntimeErrorText(100, "X"), "Runtime error 100 at X.");
  EXPECT_EQ(RuntimeErrorText(203, "VirtualScreen"), "Runtime error 203 at VirtualScreen.");
}

TEST(RuntimeError, TooLittleMemoryStopsWith203) {
  const auto run =
      vorn_test::RunCapture("memory-203", {"--keys", vorn_test::kSetupKeys, "--memory", "1000"});
  EXPECT_EQ(run.process.exit_code, 203);
  EXPECT_EQ(run.process.out, "Runtime error 203 at VirtualScreen.\r\n");
  const auto summary = vorn_test::ReadSummary(run.out_dir);
  EXPECT_EQ(summary.at("exit_code").Int(), 203);
  EXPECT_EQ(summary.at("stdout").text, "Runtime error 203 at VirtualScreen.\r\n");
}

}  // namespace
