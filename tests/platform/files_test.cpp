// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/runtime.h"
#include "support/capture_run.h"
#include "support/machine.h"

namespace {

using namespace platform;

// Several host errors share one DOS number: EACCES, EPERM and EISDIR all give 5, which is why a
// folder opened as a file answers 5 in the tests below.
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

// Gives each test a folder named after it, so files made by one are not found by another.
class Files : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    dir_ = vorn_test::FreshDirectory(
        std::string("files-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  // The open file and the folder list live in the platform code, not in the fixture, so they are
  // put back here or the next test in the process would inherit them.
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
  // `plain` is a file, so a path that goes through it fails as "not a directory", DOS error 3.
  EXPECT_EQ(OpenDataFile("plain/inside.dat"), 3);
  // A search folder that does not exist answers like a missing file, 2, not 3.
  SetDataDirectories({dir_ + "/nowhere"});
  EXPECT_EQ(OpenDataFile("x.dat"), 2);
}

TEST_F(Files, AnUnreadableFileIsAccessDenied) {
  // Permission bits do not stop root, so the open would succeed and the test would prove nothing.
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
  // One byte is left and two are asked for. The short read gives 100 and still uses up that byte,
  // so the next read finds nothing.
  EXPECT_EQ(ReadDataBlock(buf, 2), 100);
  // Starts at a value no read here can give, so the 0 below must have been written by the call.
  std::uint16_t count = 99;
  EXPECT_EQ(ReadDataBlock(buf, 8, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(CloseDataFile(), 0);
  // Opening again starts from the first byte: all 3 of the 8 bytes asked for arrive, and with a
  // count that is no error.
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
  // The search stops at /a with 5, though /b still holds a readable song.dat.
  EXPECT_EQ(OpenDataFile("song.dat"), 5);
}

// Names are looked up as DOS looks them up, blind to case: the name itself first; else, of the
// names that differ from it only in case, the first in byte order, said for --verbose; and a
// folder earlier in the order wins over a later one that holds the name exactly.
std::vector<std::string> said;
// Copies the line, since the view may not outlive the call.
void Note(std::string_view line) {
  said.emplace_back(line);
}

TEST_F(Files, NamesAreFoundBlindToCaseAsDosFindsThem) {
  for (const char* folder : {"/a", "/b", "/c"}) std::filesystem::create_directories(dir_ + folder);
  vorn_test::WriteFile(dir_ + "/a/VORN2_1.DAT", {1});
  vorn_test::WriteFile(dir_ + "/b/vorn2_1.dat", {2});
  vorn_test::WriteFile(dir_ + "/b/song.dat", {3});
  vorn_test::WriteFile(dir_ + "/b/Song.dat", {4});
  vorn_test::WriteFile(dir_ + "/b/SONG.DAT", {5});
  vorn_test::WriteFile(dir_ + "/c/d\xc3\xa9j\xc3\xa0.dat", {6});
  // The list is shared by the whole program, so it is emptied before this test listens.
  said.clear();
  SetVerboseSink(Note);
  struct Case {
    std::vector<std::string> folders;
    const char* name;
    std::string found;  // "" when nothing is
    std::uint8_t byte;
  };
  // Capitals sort before small letters in ASCII, so "sOnG.dAt", which matches no name exactly,
  // takes SONG.DAT. An accented capital does not match its small form, because those bytes are not
  // folded.
  const Case cases[] = {
      {{"/a", "/b"}, "vorn2_1.dat", "/a/VORN2_1.DAT", 1},
      {{"/b", "/a"}, "VORN2_1.dat", "/b/vorn2_1.dat", 2},
      {{"/b"}, "song.dat", "/b/song.dat", 3},
      {{"/b"}, "Song.dat", "/b/Song.dat", 4},
      {{"/b"}, "sOnG.dAt", "/b/SONG.DAT", 5},
      // Only ASCII letters fold: other bytes stand as they are.
      {{"/c"}, "D\xc3\xa9J\xc3\xa0.DAT", "/c/d\xc3\xa9j\xc3\xa0.dat", 6},
      {{"/c"}, "D\xc3\x89J\xc3\x80.DAT", "", 0},
      {{"/a"}, "vorn2_1.dat/x", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> folders;
    for (const std::string& f : c.folders) folders.push_back(dir_ + f);
    SetDataDirectories(folders);
    // Where nothing should be found any error will do; the exact numbers are tested above.
    if (c.found.empty()) {
      EXPECT_NE(OpenDataFile(c.name), 0);
      continue;
    }
    EXPECT_EQ(ResolveDataFile(c.name), dir_ + c.found);
    ASSERT_EQ(OpenDataFile(c.name), 0);
    EXPECT_EQ(OpenedDataFile(), dir_ + c.found);
    std::uint8_t byte = 0;
    EXPECT_EQ(ReadDataBlock(&byte, 1), 0);
    EXPECT_EQ(byte, c.byte);
    CloseDataFile();
  }
  // Unhooked so that looks made by later tests are not recorded here.
  SetVerboseSink(nullptr);
  // Said once for each look that found several (the resolve, the open).
  const std::string line =
      "sOnG.dAt: 3 names in its folder match it but for case (SONG.DAT, Song.dat, song.dat); "
      "the first in byte order, SONG.DAT, is taken";
  // Comparing the whole list also shows that the other cases said nothing: neither an exact match
  // with rivals beside it, as song.dat in /b, nor a single match that differs in case.
  EXPECT_EQ(said, (std::vector<std::string>{line, line}));
}

// The number is padded with zeros to three digits, so 2 becomes 002 while 100 and 203 stand as
// they are.
TEST(RuntimeError, ReportHasThreeDigitsAndThePlace) {
  EXPECT_EQ(RuntimeErrorText(2, "VORN2_2.dat"), "Runtime error 002 at VORN2_2.dat.");
  EXPECT_EQ(RuntimeErrorText(100, "X"), "Runtime error 100 at X.");
  EXPECT_EQ(RuntimeErrorText(203, "VirtualScreen"), "Runtime error 203 at VirtualScreen.");
}

// Runs the program as a process of its own, because the error ends it. The error number is also
// the exit code, and the run's summary must agree with what the process itself returned and
// printed, down to the DOS line end.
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
