// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows zip as a Windows user meets it, under wine: what it holds, and vorn-capture.exe
// doing what this machine's vorn-capture does, byte for byte (the screens, frames, trace and
// sound of the same keys), ending with the same codes, writing outputs whole under any name
// and replacing what was there, feeding the video's encoder the same stream, and ending at the
// console's Ctrl+C.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "packaging/wine_support.h"
#include "support/capture_run.h"
#include "support/processes.h"

namespace {

using vorn_test::DifferingFiles;
using vorn_test::FileExists;
using vorn_test::ProcessResult;
using vorn_test::ReadFile;
using vorn_test::UnderWine;
using vorn_test::UnpackedZip;

#define VORN_NEEDS_WINE()                                                \
  do {                                                                   \
    if (!UnpackedZip().skip.empty()) GTEST_SKIP() << UnpackedZip().skip; \
  } while (false)

std::string WindowsCapture() {
  return UnpackedZip().folder + "/vorn-capture.exe";
}

// A run of each build with the same arguments, each from a folder of its own (native/ and
// windows/ in a fresh folder named `name`), where relative outputs land.
struct RunPair {
  std::string native_dir;
  std::string windows_dir;
  ProcessResult native;
  ProcessResult windows;
};

RunPair RunBoth(const std::string& name, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {},
                const std::string& windows_capture = WindowsCapture()) {
  RunPair pair;
  const std::string base = vorn_test::FreshDirectory(name);
  pair.native_dir = base + "/native";
  pair.windows_dir = base + "/windows";
  const std::string logs = base + "/logs";
  for (const std::string& folder : {pair.native_dir, pair.windows_dir, logs}) {
    std::filesystem::create_directories(folder);
  }
  std::vector<std::string> native = {VORN_CAPTURE};
  native.insert(native.end(), args.begin(), args.end());
  pair.native = vorn_test::RunProcess(native, env, pair.native_dir, 300);
  std::vector<std::string> windows = {windows_capture};
  windows.insert(windows.end(), args.begin(), args.end());
  pair.windows = vorn_test::RunUnderWine(windows, logs, UnderWine(env, pair.windows_dir));
  return pair;
}

TEST(WindowsZip, HoldsTheProgramsTheirDataAReadmeAndEveryLicence) {
  VORN_NEEDS_WINE();
  const std::string folder = UnpackedZip().folder;
  for (const char* file :
       {"vorn-loader.exe", "vorn-capture.exe", "VORN2_1.dat", "VORN2_2.dat", "README.txt",
        "LICENSE.txt", "COPYRIGHT.txt", "licences/SDL2.txt", "licences/libxmp.txt",
        "licences/libpng.txt", "licences/zlib.txt", "licences/libx86emu.txt",
        "licences/mingw-w64-runtime.txt", "licences/gcc-runtime.txt", "licences/GPL-3.txt",
        "licences/LGPL-2.1.txt"}) {
    EXPECT_TRUE(FileExists(folder + "/" + file)) << file;
  }
  for (const char* program : {"vorn-loader.exe", "vorn-capture.exe"}) {
    EXPECT_EQ(ReadFile(folder + "/" + program).substr(0, 2), "MZ") << program;
  }
  // The data are the native build's; the text is Windows' (CR LF, no line end alone).
  EXPECT_EQ(ReadFile(folder + "/VORN2_2.dat"),
            ReadFile(std::string(VORN_BIN_DIR) + "/VORN2_2.dat"));
  const std::string readme = ReadFile(folder + "/README.txt");
  EXPECT_NE(readme.find(std::string("VORN loader ") + VORN_VERSION + " for Windows\r\n"),
            std::string::npos);
  std::size_t bare = 0;
  for (std::size_t i = 0; i < readme.size(); ++i)
    bare += readme[i] == '\n' && (i == 0 || readme[i - 1] != '\r');
  EXPECT_EQ(bare, 0u);
}

// The same keys give the same everything: each file of --out, the trace, the sound, the
// standard output and the exit code.
struct SameRunCase {
  const char* name;
  const char* keys;
  const char* frames;
  int exit_code;
};

void PrintTo(const SameRunCase& c, std::ostream* os) {
  *os << c.name;
}

class WindowsCaptureCase : public ::testing::TestWithParam<SameRunCase> {};

TEST_P(WindowsCaptureCase, WritesWhatTheNativeBuildWrites) {
  VORN_NEEDS_WINE();
  const SameRunCase& c = GetParam();
  const RunPair run = RunBoth(std::string("windows-same-") + c.name,
                              {"--keys", c.keys, "--out", "out", "--frames", c.frames, "--trace",
                               "trace.jsonl", "--wav", "sound.wav"});
  EXPECT_EQ(run.native.exit_code, c.exit_code) << run.native.err;
  EXPECT_EQ(run.windows.exit_code, c.exit_code) << run.windows.err;
  EXPECT_EQ(run.windows.out, run.native.out);
  EXPECT_EQ(run.windows.err, run.native.err);
  EXPECT_TRUE(FileExists(run.windows_dir + "/sound.wav"));
  EXPECT_TRUE(FileExists(run.windows_dir + "/out/frames/000001.png"));
  EXPECT_EQ(DifferingFiles(run.native_dir, run.windows_dir), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WindowsCaptureCase,
    ::testing::Values(
        // Sound Blaster, the picture, a key, the end screen, the end.
        SameRunCase{"wholeShow", "1 1 1 4 @10s Space", "1-700,1300", 0},
        // Sound Blaster Pro at IRQ 7 and port 220h on the slowest processor, ended with Esc.
        SameRunCase{"proAtTheSlowest", "2 2 2 1 @6s Esc", "1,200-260,900", 0},
        // The PC speaker, and a Ctrl-Break during the picture.
        SameRunCase{"speakerBroken", "3 3 @4s Ctrl+Break", "1,250-300", 255}),
    [](const ::testing::TestParamInfo<SameRunCase>& p) { return std::string(p.param.name); });

// The programs' own endings and the refusals end as they do here, saying the same.
struct EndingCase {
  const char* name;
  std::vector<std::string> args;
  int exit_code;
  const char* said;  // on standard output or error
};

void PrintTo(const EndingCase& c, std::ostream* os) {
  *os << c.name;
}

class WindowsEndingCase : public ::testing::TestWithParam<EndingCase> {};

TEST_P(WindowsEndingCase, EndsWithTheNativeBuildsCode) {
  VORN_NEEDS_WINE();
  const EndingCase& c = GetParam();
  const RunPair run = RunBoth(std::string("windows-end-") + c.name, c.args);
  EXPECT_EQ(run.native.exit_code, c.exit_code) << run.native.err;
  EXPECT_EQ(run.windows.exit_code, c.exit_code) << run.windows.err;
  EXPECT_EQ(run.windows.out, run.native.out);
  EXPECT_EQ(run.windows.err, run.native.err);
  EXPECT_NE((run.windows.out + run.windows.err).find(c.said), std::string::npos)
      << run.windows.out << run.windows.err;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WindowsEndingCase,
    ::testing::Values(
        EndingCase{"refused",
                   {"--keys", "1 1 1 4", "--frames", "1"},
                   vorn_test::kRefused,
                   "--frames needs --out"},
        EndingCase{"unknownOption", {"--bogus"}, vorn_test::kRefused, "unknown option '--bogus'"},
        // The run's own folder, where no data files are.
        EndingCase{"driverMissing",
                   {"--dir", ".", "--keys", "1 1 1 4"},
                   2,
                   "Runtime error 002 at VORN2_2.dat.\r\n"},
        EndingCase{"ctrlBreak", {"--keys", "1 1 1 4 @2s Ctrl+Break"}, 255, ""},
        EndingCase{"keysExhausted", {"--keys", "1 1"}, 125, ""}),
    [](const ::testing::TestParamInfo<EndingCase>& p) { return std::string(p.param.name); });

// The console's Ctrl+C (wine makes one of a SIGINT) ends the run at its next wait with 255,
// the summary and the trace written.
TEST(WindowsConsole, CtrlCEndsTheRunWith255AndItsOutputs) {
  VORN_NEEDS_WINE();
  const std::string base = vorn_test::FreshDirectory("windows-console-ctrl-c");
  // A key a day away: the run goes on until it is stopped.
  vorn_test::Background run(
      vorn_test::WineCommand({WindowsCapture(), "--keys", "1 1 1 4 @86400s Space", "--max-seconds",
                              "90000", "--out", "out", "--trace", "trace.jsonl"}),
      base, UnderWine({}, base));
  // Once the show runs, its trace is being written.
  for (int i = 0; i < 300 && vorn_test::OutputBeingWritten(base + "/trace.jsonl").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(run.Running()) << run.Err();
  run.Signal(SIGINT);
  ASSERT_EQ(run.Wait(60), std::optional<int>(255)) << run.Err();
  const vorn_test::JsonObject summary = vorn_test::ReadSummary(base + "/out");
  EXPECT_EQ(summary.at("ended").text, "signal");
  EXPECT_EQ(summary.at("exit_code").Int(), 255);
  const std::vector<vorn_test::JsonObject> trace = vorn_test::ReadTrace(base + "/trace.jsonl");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back().at("ev").text, "exit");
  EXPECT_EQ(vorn_test::TemporariesIn(base), std::vector<std::string>{});
}

// Outputs under names with letters beyond ASCII and blanks, replacing what an earlier run left
// there: whole, the same as here, and nothing else left beside them; NUL takes an output away.
TEST(WindowsOutputs, ReplaceEarlierFilesUnderAnyName) {
  VORN_NEEDS_WINE();
  const std::vector<std::string> first = {"--keys",  "1 1 1 4 @3s Space", "--out",
                                          "ünï öut", "--trace",           "ünï öut/tràce jsonl.txt",
                                          "--wav",   "sôund.wav"};
  const std::vector<std::string> second = {
      "--keys", "2 1 1 2 @5s Esc", "--out",    "ünï öut", "--trace", "ünï öut/tràce jsonl.txt",
      "--wav",  "sôund.wav",       "--frames", "400"};
  const RunPair earlier = RunBoth("windows-outputs", first);
  ASSERT_EQ(earlier.windows.exit_code, 0) << earlier.windows.err;
  const std::string trace = earlier.windows_dir + "/ünï öut/tràce jsonl.txt";
  const std::string first_trace = ReadFile(trace);
  EXPECT_FALSE(first_trace.empty());
  // The second run, into the same places.
  const auto again = [&](const std::vector<std::string>& args) {
    std::vector<std::string> command = {WindowsCapture()};
    command.insert(command.end(), args.begin(), args.end());
    return vorn_test::RunUnderWine(command, earlier.windows_dir + "/../logs",
                                   UnderWine({}, earlier.windows_dir));
  };
  const ProcessResult later = again(second);
  ASSERT_EQ(later.exit_code, 0) << later.err;
  EXPECT_NE(ReadFile(trace), first_trace);
  std::vector<std::string> native = {VORN_CAPTURE};
  native.insert(native.end(), second.begin(), second.end());
  ASSERT_EQ(vorn_test::RunProcess(native, {}, earlier.native_dir).exit_code, 0);
  EXPECT_EQ(DifferingFiles(earlier.native_dir, earlier.windows_dir), std::vector<std::string>{});
  EXPECT_EQ(vorn_test::TemporariesIn(earlier.windows_dir), std::vector<std::string>{});

  // NUL: written to nothing, and nothing there changes.
  const ProcessResult nowhere =
      again({"--keys", "1 1 1 4 @3s Space", "--trace", "NUL", "--wav", "nul"});
  EXPECT_EQ(nowhere.exit_code, 0) << nowhere.err;
  EXPECT_EQ(DifferingFiles(earlier.native_dir, earlier.windows_dir), std::vector<std::string>{});
}

// The video's encoder (test-encoder in ffmpeg's place), on the PATH or beside the program, is
// handed the same stream as here, into a file of any name; without one, --video is refused
// before the run; one that fails is named.
TEST(WindowsVideo, TheEncoderIsFedWhatTheNativeBuildFeedsIt) {
  VORN_NEEDS_WINE();
  ASSERT_TRUE(FileExists(VORN_WINDOWS_TEST_ENCODER))
      << "cmake --build --preset windows --target test-encoder makes it";
  const std::string base = vorn_test::FreshDirectory("windows-video-programs");
  // Here: the encoder on the PATH as ffmpeg. On Windows: ffmpeg.exe beside a copy of the
  // programs, once there is one.
  const std::string tools = base + "/tools";
  std::filesystem::create_directories(tools);
  std::filesystem::create_symlink(VORN_TEST_ENCODER, tools + "/ffmpeg");
  const std::string programs = base + "/programs";
  std::filesystem::copy(UnpackedZip().folder, programs, std::filesystem::copy_options::recursive);
  const std::string capture = programs + "/vorn-capture.exe";
  // Half a second of the show is enough to see the stream (exit code 124 at its end).
  const std::vector<std::string> args = {"--keys", "1 1 1 4", "--max-seconds",
                                         "0.5",    "--video", "vïdeo of the show.mp4"};
  const std::vector<std::string> path = {std::string("PATH=") + tools + ":" + std::getenv("PATH")};

  const RunPair missing = RunBoth("windows-video-missing", args, path, capture);
  EXPECT_EQ(missing.windows.exit_code, vorn_test::kRefused);
  EXPECT_NE(
      missing.windows.err.find("--video: ffmpeg is needed (put ffmpeg.exe beside vorn-capture.exe"),
      std::string::npos)
      << missing.windows.err;

  // On wine's PATH (WINEPATH adds to it).
  const std::string elsewhere = base + "/encoder";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::copy_file(VORN_WINDOWS_TEST_ENCODER, elsewhere + "/ffmpeg.exe");
  std::string windows_folder = "Z:" + elsewhere;
  std::replace(windows_folder.begin(), windows_folder.end(), '/', '\\');
  const RunPair on_path =
      RunBoth("windows-video-on-path", args, {path[0], "WINEPATH=" + windows_folder}, capture);
  EXPECT_EQ(on_path.windows.exit_code, 124) << on_path.windows.err;
  EXPECT_EQ(DifferingFiles(on_path.native_dir, on_path.windows_dir), std::vector<std::string>{});
  std::filesystem::remove_all(elsewhere);

  // Beside the program.
  std::filesystem::copy_file(VORN_WINDOWS_TEST_ENCODER, programs + "/ffmpeg.exe");
  const RunPair fed = RunBoth("windows-video-fed", args, path, capture);
  ASSERT_EQ(fed.native.exit_code, 124) << fed.native.err;
  ASSERT_EQ(fed.windows.exit_code, 124) << fed.windows.err;
  const std::string video = fed.windows_dir + "/vïdeo of the show.mp4";
  EXPECT_EQ(ReadFile(video).substr(0, 4), "RIFF");
  EXPECT_EQ(DifferingFiles(fed.native_dir, fed.windows_dir), std::vector<std::string>{});

  // An encoder that fails: the run ends with 74, naming why, and leaves nothing.
  const RunPair failed =
      RunBoth("windows-video-failed", args,
              {path[0], "VORN_TEST_ENCODER_FAILS=No space left on device"}, capture);
  EXPECT_EQ(failed.windows.exit_code, vorn_test::kOutputFailed);
  EXPECT_EQ(failed.windows.err, failed.native.err);
  EXPECT_NE(failed.windows.err.find("--video: cannot write 'vïdeo of the show.mp4': ffmpeg: "
                                    "[mp4 @ 0x1] No space left on device"),
            std::string::npos)
      << failed.windows.err;
  EXPECT_EQ(vorn_test::TemporariesIn(failed.windows_dir), std::vector<std::string>{});
}

}  // namespace
