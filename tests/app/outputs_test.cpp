// SPDX-License-Identifier: GPL-2.0-or-later
// The run's outputs when they cannot be written, or should not be: a full disk (a small tmpfs
// mounted for the case), a limit on the size of files, /dev/full, a named pipe, one file named
// twice, a link planted for the write probe. Each output is written whole or not at all; the first
// failure is said in one line and ends the run with 74, or a refusal ends it with 64 before
// anything is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/data_cases.h"
#include "support/processes.h"
#include "support/small_tmpfs.h"

namespace {

namespace fs = std::filesystem;
using vorn_test::SmallTmpfs;

// Where a case runs: `place` is a folder for its outputs (a small tmpfs when the case asks for
// one), `out` the --out folder, on the ordinary disk unless the case puts it in `place`.
struct Place {
  std::string root;
  std::string place;
  std::string out;
};

struct OutputCase {
  const char* name;
  const char* tmpfs;  // mount options of a tmpfs on `place`, or nullptr
  // The arguments after the keys; "{place}" and "{out}" stand for the folders.
  std::vector<std::string> args;
  int exit_code;
  const char* line;                     // a pattern for the whole of standard error, one line
  const char* failed_output = nullptr;  // what summary.json names as failed, if it is written
  std::function<void(const Place&)> prepare = nullptr;
  // What the case leaves on disk, beyond "no temporaries" and "no output half-written".
  std::function<void(const Place&)> check = nullptr;
  long file_size_limit = -1;
  bool needs_ffmpeg = false;
};

void PrintTo(const OutputCase& c, std::ostream* os) {
  *os << c.name;
}

std::string Expand(std::string text, const Place& p) {
  for (const auto& [key, value] :
       {std::pair<std::string, std::string>{"{place}", p.place}, {"{out}", p.out}}) {
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key)) {
      text.replace(at, key.size(), value);
    }
  }
  return text;
}

// The files in a folder, by name.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

const char* const kFull = "size=64k";
// A tmpfs with a file for each of the run's outputs but the summary, the last one written.
const char* const kRoomForAllButTheSummary = "all but the summary";

// The files a run with --out writes (its folders included), counted in a dry run.
int FilesOfARun(const Place& p) {
  const std::string dry = p.root + "/dry-run";
  const auto run =
      vorn_test::RunProcess({VORN_CAPTURE, "--keys", vorn_test::KeysEndingShowAt(2), "--out", dry});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dry)) {
    (void)entry;
    ++files;
  }
  fs::remove_all(dry);
  return files;
}

class OutputFailure : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputFailure, WholeOrNothingAndOneLine) {
  const OutputCase& c = GetParam();
  Place p;
  p.root = vorn_test::FreshDirectory(std::string("outputs/") + c.name);
  p.place = p.root + "/place";
  p.out = p.root + "/out";
  fs::create_directories(p.place);
  std::optional<SmallTmpfs> tmpfs;
  if (c.tmpfs != nullptr) {
    if (::geteuid() != 0) GTEST_SKIP() << "a full disk is a small tmpfs, which only root mounts";
    std::string options = c.tmpfs;
    if (options == kRoomForAllButTheSummary) {
      // The tmpfs's own folder takes one of its files; the summary is one of the run's.
      options = "size=1m,nr_inodes=" + std::to_string(FilesOfARun(p));
    }
    tmpfs.emplace(p.place, options);
    if (!tmpfs->Mounted()) {
      GTEST_SKIP() << "cannot mount a small tmpfs for a full disk (" << tmpfs->Why() << ")";
    }
  }
  if (c.needs_ffmpeg && !vorn_test::OnPath("ffmpeg")) GTEST_SKIP() << "no ffmpeg for --video";
  if (c.prepare) c.prepare(p);

  std::vector<std::string> argv = {VORN_CAPTURE, "--keys", vorn_test::KeysEndingShowAt(2)};
  for (const std::string& arg : c.args) argv.push_back(Expand(arg, p));
  vorn_test::Launch launch;
  launch.file_size_limit = c.file_size_limit;
  vorn_test::Background run(argv, p.root, launch);
  const std::optional<int> code = run.Wait(120);
  ASSERT_TRUE(code) << "still running";
  EXPECT_EQ(*code, c.exit_code) << run.Err();
  const std::string err = run.Err();
  if (*c.line == '\0') {
    EXPECT_EQ(err, "");
  } else {
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(std::regex_match(err, std::regex(Expand(c.line, p) + "\n"))) << err;
  }

  // Nothing half-written: no temporary anywhere, no empty file among the outputs.
  EXPECT_EQ(vorn_test::TemporariesIn(p.root), std::vector<std::string>{});
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(p.root, error)) {
    if (entry.is_regular_file() && entry.path().filename() != "stdout.txt" &&
        entry.path().filename() != "stderr.txt") {
      EXPECT_GT(entry.file_size(), 0u) << entry.path();
    }
  }
  if (c.failed_output != nullptr && vorn_test::FileExists(p.out + "/summary.json")) {
    const auto summary = vorn_test::ReadSummary(p.out);
    EXPECT_EQ(summary.at("exit_code").Int(), c.exit_code);
    EXPECT_EQ(summary.at("failed_output").text, c.failed_output);
  }
  if (c.check) c.check(p);
}

// The frames written before the failure stay, each whole, and the summary names them.
void FramesBeforeTheFailureStay(const Place& p) {
  const auto summary = vorn_test::ReadSummary(p.out);
  std::vector<std::string> named;
  for (const double frame : summary.at("frames_written").array) {
    char name[16];
    std::snprintf(name, sizeof name, "%06d.png", static_cast<int>(frame));
    named.emplace_back(name);
    EXPECT_TRUE(vorn_test::ReadFrame(p.out, static_cast<std::int64_t>(frame))) << name;
  }
  EXPECT_FALSE(named.empty());
  EXPECT_EQ(Names(p.out + "/frames"), named);
  EXPECT_EQ(summary.at("failed_path").text.rfind(p.out + "/frames/", 0), 0u);
}

// The folder of the failed output holds only what was there before the run.
std::function<void(const Place&)> Holds(std::vector<std::string> names) {
  return [names](const Place& p) { EXPECT_EQ(Names(p.place), names); };
}

void KeepOld(const Place& p, const std::string& name) {
  vorn_test::WriteFile(p.place + "/" + name, {'o', 'l', 'd'});
}

void OldIsKept(const Place& p, const std::string& name) {
  EXPECT_EQ(vorn_test::ReadFile(p.place + "/" + name), "old");
}

INSTANTIATE_TEST_SUITE_P(
    Hardening, OutputFailure,
    ::testing::Values(
        OutputCase{"framesFolderFull",
                   kFull,
                   {"--out", "{out}", "--frames", "1-700"},
                   74,
                   "vorn-capture: --frames: cannot write '.*/frames/[0-9]{6}\\.png': No space "
                   "left on device",
                   "--frames",
                   [](const Place& p) {
                     // The frames folder is the full disk.
                     fs::create_directories(p.out);
                     fs::create_directory_symlink(p.place, p.out + "/frames");
                   },
                   FramesBeforeTheFailureStay},
        OutputCase{"wavOnAFullDisk",
                   kFull,
                   {"--out", "{out}", "--wav", "{place}/sound.wav"},
                   74,
                   "vorn-capture: --wav: cannot write '.*sound\\.wav': No space left on device",
                   "--wav",
                   [](const Place& p) { KeepOld(p, "sound.wav"); },
                   [](const Place& p) {
                     Holds({"sound.wav"})(p);
                     OldIsKept(p, "sound.wav");
                   }},
        OutputCase{"traceOnAFullDisk",
                   kFull,
                   {"--out", "{out}", "--trace", "{place}/trace.jsonl"},
                   74,
                   "vorn-capture: --trace: cannot write '.*trace\\.jsonl': No space left on "
                   "device",
                   "--trace",
                   nullptr,
                   Holds({})},
        OutputCase{"videoOnAFullDisk",
                   kFull,
                   {"--out", "{out}", "--video", "{place}/show.mp4"},
                   74,
                   "vorn-capture: --video: cannot write '.*show\\.mp4': ffmpeg: .*No space left "
                   "on device",
                   "--video",
                   [](const Place& p) { KeepOld(p, "show.mp4"); },
                   [](const Place& p) {
                     Holds({"show.mp4"})(p);
                     OldIsKept(p, "show.mp4");
                   },
                   -1,
                   true},
        OutputCase{
            "summaryOnAFullDisk",
            kRoomForAllButTheSummary,
            {"--out", "{place}"},
            74,
            "vorn-capture: --out: cannot write '.*': No space left on device",
            nullptr,
            nullptr,
            [](const Place& p) { EXPECT_FALSE(vorn_test::FileExists(p.place + "/summary.json")); }},
        OutputCase{"fileSizeLimit",
                   nullptr,
                   {"--out", "{out}", "--wav", "{place}/sound.wav"},
                   74,
                   "vorn-capture: --wav: cannot write '.*sound\\.wav': File too large",
                   "--wav",
                   nullptr,
                   Holds({}),
                   150000},
        // A path's characters reach the summary as they are, not byte by byte.
        OutputCase{"fileSizeLimitUtf8Name",
                   nullptr,
                   {"--out", "{out}", "--wav", "{place}/s\u00f6n \u97f3.wav"},
                   74,
                   "vorn-capture: --wav: cannot write '.*\\.wav': File too large",
                   "--wav",
                   nullptr,
                   [](const Place& p) {
                     EXPECT_EQ(vorn_test::ReadSummary(p.out).at("failed_path").text,
                               p.place + "/s\u00f6n \u97f3.wav");
                   },
                   150000},
        OutputCase{
            "devFull",
            nullptr,
            {"--out", "{out}", "--wav", "/dev/full"},
            vorn_test::kRefused,
            "vorn-capture: --wav: '/dev/full' is a device",
            nullptr,
            nullptr,
            [](const Place& p) { EXPECT_FALSE(vorn_test::FileExists(p.out + "/summary.json")); }},
        OutputCase{"fifo",
                   nullptr,
                   {"--trace", "{place}/fifo"},
                   vorn_test::kRefused,
                   "vorn-capture: --trace: '.*/fifo' is a named pipe",
                   nullptr,
                   [](const Place& p) { ::mkfifo((p.place + "/fifo").c_str(), 0600); },
                   Holds({"fifo"})},
        OutputCase{"folder",
                   nullptr,
                   {"--wav", "{place}"},
                   vorn_test::kRefused,
                   "vorn-capture: --wav: '.*/place' is a folder",
                   nullptr},
        OutputCase{"sameFileTwice",
                   nullptr,
                   {"--wav", "{place}/a", "--trace", "{place}/../place/a"},
                   vorn_test::kRefused,
                   "vorn-capture: --wav: '.*/a' names the same file as --trace",
                   nullptr,
                   [](const Place& p) { KeepOld(p, "a"); },
                   [](const Place& p) {
                     Holds({"a"})(p);
                     OldIsKept(p, "a");
                   }},
        // /dev/null takes every output, written in place.
        OutputCase{"devNull",
                   nullptr,
                   {"--out", "{out}", "--wav", "/dev/null", "--trace", "/dev/null", "--video",
                    "/dev/null"},
                   0,
                   "",
                   nullptr,
                   nullptr,
                   [](const Place& p) {
                     EXPECT_EQ(vorn_test::ReadSummary(p.out).at("exit_code").Int(), 0);
                   },
                   -1,
                   true},
        // A link planted where a write probe might go: the folder is probed without it.
        OutputCase{"plantedProbeLink",
                   nullptr,
                   {"--out", "{out}"},
                   0,
                   "",
                   nullptr,
                   [](const Place& p) {
                     KeepOld(p, "victim");
                     fs::create_directories(p.out);
                     for (const char* name : {".vorn-capture-probe", ".vorn-capture-probe-x"}) {
                       fs::create_symlink(p.place + "/victim", p.out + "/" + name);
                     }
                   },
                   [](const Place& p) { OldIsKept(p, "victim"); }},
        OutputCase{"oneOfTheRunsOwn",
                   nullptr,
                   {"--out", "{out}", "--wav", "{out}/summary.json"},
                   vorn_test::kRefused,
                   "vorn-capture: --wav: '.*/summary\\.json' is where --out writes its own files",
                   nullptr}),
    [](const ::testing::TestParamInfo<OutputCase>& p) { return std::string(p.param.name); });

}  // namespace
