// SPDX-License-Identifier: GPL-2.0-or-later
// Every program's outputs: a data file, however it is named, is never one; each is written whole
// or not at all, and the first that cannot be is said in one line with exit code 74; a run killed
// outright leaves the old files and its temporaries, which the next run removes; one --out
// folder holds one run.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "every_program.h"
#include "support/capture_run.h"
#include "support/virtual_display.h"

namespace every_program {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vorn_test::TmuxPane;

// The rows use designated initialisers, so their fields must stand in the order TrustCase declares
// them, and a field left out keeps its default: no display, a plain disk, one run. `line` is a
// pattern, not plain text: dots in file names are escaped, and `.*` takes the place of the case's
// own root folder.
const TrustCase kOutputCases[] = {
    // A data file, however it is named, is never an output.
    {.name = "captureWavOverTheDriver",
     .program = Program::kCapture,
     .args = {"--dir", "{data}", "--keys", "", "--wav", "{data}/VORN2_2.dat"},
     .exit_code = vorn_test::kRefused,
     .line = "vorn-capture: --wav: '.*/data/VORN2_2\\.dat'" + kRefusedData,
     .prepare = DataAsBuilt,
     .check = DataUntouched},
    {.name = "captureTraceAsTheSongInOtherCase",
     .program = Program::kCapture,
     .args = {"--dir", "{data}", "--keys", "", "--trace", "{data}/vorn2_1.DAT"},
     .exit_code = vorn_test::kRefused,
     .line = "vorn-capture: --trace: '.*/data/vorn2_1\\.DAT'" + kRefusedData,
     .prepare = DataAsBuilt,
     .check = DataUntouched},
    {.name = "termTraceOverTheSongThroughDotDot",
     .program = Program::kTerm,
     .args = {"--data-dir", "{data}", "--trace", "{data}/../data/VORN2_1.dat"},
     .exit_code = vorn_test::kRefused,
     .line = "vorn-term: --trace: '.*/data/\\.\\./data/VORN2_1\\.dat'" + kRefusedData,
     .prepare = DataAsBuilt,
     .check = DataUntouched},
    {.name = "loaderFrameLogThroughALink",
     .program = Program::kLoader,
     .args = {"--data-dir", "{data}", "--frame-log", "{out}/frames.log"},
     .exit_code = vorn_test::kRefused,
     .line = "vorn-loader: --frame-log: '.*/out/frames\\.log'" + kRefusedData,
     .prepare =
         [](const Place& p) {
           DataAsBuilt(p);
           // The name given is in `out` and looks nothing like a data file; only following the
           // link shows that it leads to one. The expected line still names the path as it was
           // given, not the link's target.
           fs::create_symlink(p.data + "/VORN2_2.dat", p.out + "/frames.log");
         },
     .check = DataUntouched},

    // /dev/full, and a full disk: whole or not at all, the first failure in one line.
    {.name = "termTraceOnDevFull",
     .program = Program::kTerm,
     .args = {"--trace", "/dev/full"},
     .exit_code = vorn_test::kRefused,
     .line = "vorn-term: --trace: '/dev/full' is a device"},
    {.name = "termStatsOnDevFull",
     .program = Program::kTerm,
     .args = {"--stats", "/dev/full"},
     .exit_code = vorn_test::kRefused,
     .line = "vorn-term: --stats: '/dev/full' is a device"},
    {.name = "captureTraceOnDevFull",
     .program = Program::kCapture,
     .args = {"--keys", "", "--trace", "/dev/full"},
     .exit_code = vorn_test::kRefused,
     .line = "vorn-capture: --trace: '/dev/full' is a device"},
    {.name = "loaderTraceOnDevFull",
     .program = Program::kLoader,
     .args = {"--trace", "/dev/full"},
     .exit_code = vorn_test::kRefused,
     .line = "vorn-loader: --trace: '/dev/full' is a device"},
    {.name = "loaderFrameLogOnDevFull",
     .program = Program::kLoader,
     .args = {"--frame-log", "/dev/full"},
     .exit_code = vorn_test::kRefused,
     .line = "vorn-loader: --frame-log: '/dev/full' is a device"},
    {.name = "termTraceOnAFullDisk",
     .program = Program::kTerm,
     .args = {"--trace", "{out}/trace.jsonl"},
     .exit_code = vorn_test::kOutputFailed,
     .line = "vorn-term: --trace: cannot write '.*/out/trace\\.jsonl'" + kFullDisk,
     .disk = Disk::kFull,
     .prepare = OldFiles({"trace.jsonl"}),
     // The trace can take nothing: the show's writes fail at once.
     .drive =
         [](Session& s, const Place&) {
           // Keys typed before the prompt could be lost, so the prompt is waited for. ASSERT_TRUE
           // returns from this lambda only. No key that ends the show is sent: the failed write
           // itself has to end the run.
           ASSERT_TRUE(s.Shows("Select:"));
           s.Keys({"1", "1", "1", "4"});
         },
     .check = OldFilesKept({"trace.jsonl"})},
    {.name = "termStatsOnAFullDisk",
     .program = Program::kTerm,
     .args = {"--stats", "{out}/stats.json"},
     .exit_code = vorn_test::kOutputFailed,
     .line = "vorn-term: --stats: cannot write '.*/out/stats\\.json'" + kFullDisk,
     .disk = Disk::kFull,
     .prepare = OldFiles({"stats.json"}),
     .drive =
         [](Session& s, const Place&) {
           // No show is needed here: Ctrl+C at the prompt ends the run, and the statistics fail to
           // be written. The same key at the same prompt gives 255 in termKilledThenTheNextRun;
           // here the output's failure decides the exit code instead.
           ASSERT_TRUE(s.Shows("Select:"));
           s.Keys({"C-c"});
         },
     .check = OldFilesKept({"stats.json"})},
    {.name = "loaderFrameLogOnAFullDisk",
     .program = Program::kLoader,
     .args = {"--frame-log", "{out}/frames.log"},
     .exit_code = vorn_test::kOutputFailed,
     .line = "vorn-loader: --frame-log: cannot write '.*/out/frames\\.log'" + kFullDisk,
     .display = Display::kDummy,
     .disk = Disk::kFull,
     .prepare = OldFiles({"frames.log"}),
     .check = OldFilesKept({"frames.log"})},
    {.name = "loaderTraceOnAFullDisk",
     .program = Program::kLoader,
     .args = {"--trace", "{out}/trace.jsonl"},
     .exit_code = vorn_test::kOutputFailed,
     .line = "vorn-loader: --trace: cannot write '.*/out/trace\\.jsonl'" + kFullDisk,
     .display = Display::kDummy,
     .disk = Disk::kFull,
     .prepare = OldFiles({"trace.jsonl"}),
     .drive =
         [](Session& s, const Place&) {
           const pid_t pid = s.Pid();
           // The pid is known as soon as the process has started, which may be before it is ready
           // for signals. A SIGTERM that came too early would end it by the default action, with
           // 143 from the shell and nothing on standard error. Nothing can be typed at the dummy
           // display, so a signal has to end the run.
           std::this_thread::sleep_for(500ms);
           ::kill(pid, SIGTERM);
         },
     .check = OldFilesKept({"trace.jsonl"})},

    // Killed outright: the old files stay and so do its temporaries, until the next run.
    {.name = "termKilledThenTheNextRun",
     .program = Program::kTerm,
     .args = {"--trace", "{out}/trace.jsonl", "--stats", "{out}/stats.json"},
     .exit_code = 255,
     .line = "",
     .shell = "{run}; " + kWaitForGo + "reset; {run2}",
     .args2 = {"--trace", "{out}/trace.jsonl", "--stats", "{out}/stats.json"},
     .prepare = OldFiles({"trace.jsonl", "stats.json"}),
     .drive =
         [](Session& s, const Place& p) {
           // The shell script runs the program twice, and the 255 expected of the case belongs to
           // the second run: the first, ended by SIGKILL, would give 128 + 9 = 137.
           const pid_t first = s.Pid(1);
           TermSetupToPicture(s, p.out + "/trace.jsonl");
           ::kill(first, SIGKILL);
           // Signal 0 sends nothing and only asks whether the process exists. A killed process
           // still counts until its parent has collected it, so this waits for the shell to do
           // that before the files are looked at.
           ASSERT_TRUE(TmuxPane::WaitFor([&] { return ::kill(first, 0) != 0; }, 5));
           // Nothing could be given back: the terminal stays raw, on the alternate screen, until
           // `reset`.
           EXPECT_EQ(s.Flags().substr(0, 1), "1") << "the alternate screen";
           EXPECT_FALSE(Cooked(s.Settings()));
           OldFilesKept({"trace.jsonl", "stats.json"})(p, {});
           // One for --trace and one for --stats: both are there while the show runs, beside the
           // old files under the final names.
           EXPECT_EQ(TemporariesOf(p.out, first).size(), 2U);
           // The next run, once the terminal is reset, removes them as it opens its own.
           Write(p.root + "/go", "");
           // The file `go` ends the shell's waiting loop; then come `reset` and the second run,
           // whose pid this waits for. Because of that `reset` the settings afterwards are cooked
           // ones, not those from before, hence `same_settings = false`.
           const pid_t second = s.Pid(2);
           // The prompt shows that the second run has got past opening its outputs, so the first
           // run's temporaries must be gone by now.
           ASSERT_TRUE(s.Shows("Select:"));
           // TemporariesOf goes by pid: were the number used again, the second run's own files
           // would be taken for leftovers of the first.
           EXPECT_NE(second, first);
           EXPECT_EQ(TemporariesOf(p.out, first), std::vector<std::string>{});
           s.Keys({"C-c"});
         },
     .check =
         [](const Place& p, const Outcome&) {
           // Ctrl+C is an orderly end, unlike the kill: the second run's trace, with its exit
           // event, has taken the old file's place.
           EXPECT_NE(vorn_test::ReadFile(p.out + "/trace.jsonl").find(R"("ev":"exit","code":255)"),
                     std::string::npos);
           // rfind from position 0 can match only at the very start, so 0 means that the file
           // begins with this text.
           EXPECT_EQ(vorn_test::ReadFile(p.out + "/stats.json").rfind("{\"seconds\":", 0), 0U);
         },
     .same_settings = false},
    {.name = "captureKilledThenTheNextRun",
     .program = Program::kCapture,
     .args = {"--keys", "1 1 1 4 @20s Space", "--out", "{out}", "--frames", "1-1400", "--wav",
              "{out}/sound.wav"},
     .exit_code = 0,
     .line = "",
     .shell = "{run}; " + kWaitForGo + "{run2}",
     .args2 = {"--keys", "1 1 1 4 @2s Space", "--out", "{out}", "--frames", "1-3", "--wav",
               "{out}/sound.wav"},
     .prepare =
         [](const Place& p) {
           // What an earlier run left: 400 frames and its summary.
           const auto earlier = vorn_test::RunProcess(
               {VORN_CAPTURE, "--keys", "1 1 1 4 @10s Space", "--out", p.out, "--frames", "1-400"});
           // This run goes to its end before the pane's runs begin. Its 400 frames are more than
           // the last run asks for, so that any left behind would show in the check.
           ASSERT_EQ(earlier.exit_code, 0) << earlier.err;
           // The earlier run was given no --wav, so the old sound file is put there separately.
           OldFiles({"sound.wav"})(p);
         },
     .drive =
         [](Session& s, const Place& p) {
           const pid_t first = s.Pid(1);
           // The kill must land while the WAV is being written. The 20 second key script and 1400
           // frames make the first run long enough for that; the second asks for far less.
           ASSERT_TRUE(TmuxPane::WaitFor(
               [&] { return !vorn_test::OutputBeingWritten(p.out + "/sound.wav").empty(); }, 30));
           ::kill(first, SIGKILL);
           ASSERT_TRUE(TmuxPane::WaitFor([&] { return ::kill(first, 0) != 0; }, 5));
           OldFilesKept({"sound.wav"})(p, {});
           EXPECT_FALSE(TemporariesOf(p.out, first).empty());
           Write(p.root + "/go", "");
         },
     .check =
         [](const Place& p, const Outcome&) {
           std::vector<std::string> frames;
           for (const auto& entry : fs::directory_iterator(p.out + "/frames")) {
             frames.push_back(entry.path().filename().string());
           }
           // A directory is listed in no set order, so the names are sorted before they are
           // compared.
           std::sort(frames.begin(), frames.end());
           // The whole listing is compared, not just the three names: frames 4 to 400 of the
           // earlier run, and whatever the killed run left in this folder, must be gone.
           EXPECT_EQ(frames, (std::vector<std::string>{"000001.png", "000002.png", "000003.png"}));
           EXPECT_NE(vorn_test::ReadFile(p.out + "/sound.wav"), "old sound.wav\n");
           EXPECT_EQ(vorn_test::ReadSummary(p.out).at("frames_written").array.size(), 3U);
         }},
    {.name = "loaderKilledThenTheNextRun",
     .program = Program::kLoader,
     .args = {"--trace", "{out}/trace.jsonl", "--frame-log", "{out}/frames.log"},
     .exit_code = 143,
     .line = "",
     .shell = "{run}; " + kWaitForGo + "{run2}",
     .args2 = {"--trace", "{out}/trace.jsonl", "--frame-log", "{out}/frames.log"},
     .display = Display::kDummy,
     .prepare = OldFiles({"trace.jsonl", "frames.log"}),
     .drive =
         [](Session& s, const Place& p) {
           const pid_t first = s.Pid(1);
           // There is no prompt to wait for on the dummy display; the two temporaries, one for
           // each output, show that the run has both open.
           ASSERT_TRUE(
               TmuxPane::WaitFor([&] { return TemporariesOf(p.out, first).size() == 2; }, 30));
           ::kill(first, SIGKILL);
           ASSERT_TRUE(TmuxPane::WaitFor([&] { return ::kill(first, 0) != 0; }, 5));
           OldFilesKept({"trace.jsonl", "frames.log"})(p, {});
           Write(p.root + "/go", "");
           const pid_t second = s.Pid(2);
           // Once the second run has both of its own temporaries, those of the first must already
           // have been removed. Only then is it ended, with SIGTERM: 128 + 15 = 143.
           ASSERT_TRUE(
               TmuxPane::WaitFor([&] { return TemporariesOf(p.out, second).size() == 2; }, 30));
           EXPECT_EQ(TemporariesOf(p.out, first), std::vector<std::string>{});
           ::kill(second, SIGTERM);
         },
     .check =
         [](const Place& p, const Outcome&) {
           // The shell would report 143 for a program that SIGTERM simply cut off, too. The exit
           // event in the finished trace shows that the program caught the signal and completed
           // its outputs.
           EXPECT_NE(vorn_test::ReadFile(p.out + "/trace.jsonl").find(R"("ev":"exit","code":143)"),
                     std::string::npos);
           EXPECT_EQ(vorn_test::ReadFile(p.out + "/frames.log").rfind("# vorn-loader frame log", 0),
                     0U);
         }},

    // One --out folder, one run.
    {.name = "captureTwoRunsOnOneOut",
     .program = Program::kCapture,
     .args = {"--keys", "1 1 1 4 @20s Space", "--out", "{out}", "--frames", "1-1400"},
     .exit_code = 0,
     .line = "",
     .drive =
         [](Session& s, const Place& p) {
           const pid_t first = s.Pid();
           // The lock file having contents shows that the first run holds the folder. It is then
           // stopped, so that it cannot finish and let go of the folder while the second run
           // tries.
           ASSERT_TRUE(TmuxPane::WaitFor(
               [&] { return !vorn_test::ReadFile(p.out + "/.vorn-capture.lock").empty(); }, 30));
           ::kill(first, SIGSTOP);
           const auto second =
               vorn_test::RunProcess({VORN_CAPTURE, "--keys", "1 1 1 4 @2s Space", "--out", p.out});
           ::kill(first, SIGCONT);
           // The checks come after SIGCONT and are not fatal, so the first run goes on whatever
           // they find.
           EXPECT_EQ(second.exit_code, vorn_test::kRefused);
           // The line must name the very process that holds the folder: for pid 4321 it ends in
           // "process 4321" and a newline.
           EXPECT_TRUE(std::regex_match(
               second.err, std::regex("vorn-capture: --out: '.*/out' is in use by another run, "
                                      "process " +
                                      std::to_string(first) + "\n")))
               << second.err;
         },
     .check =
         [](const Place& p, const Outcome&) {
           // Frames 1-1400 make 1400 entries: neither being stopped nor the refused run cost the
           // first one a frame.
           EXPECT_EQ(vorn_test::ReadSummary(p.out).at("frames_written").array.size(), 1400U);
         }},
};

// Each row becomes a test of its own. GoogleTest needs the names CaseName gives to be unique
// within the table, and the prefix keeps these apart from the terminal cases, which use the same
// fixture.
INSTANTIATE_TEST_SUITE_P(Outputs, EveryProgramCase, ::testing::ValuesIn(kOutputCases), CaseName);

}  // namespace
}  // namespace every_program
