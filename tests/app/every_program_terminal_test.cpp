// SPDX-License-Identifier: GPL-2.0-or-later
// Every program in its terminal: a pipe whose reader has gone is a failed write; the terminal is
// given back while the job is stopped, and taken again when it goes on; a locale that is not
// UTF-8 gets ASCII; a terminal that cannot place its cursor is refused; the data files' names
// are found blind to case.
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

const TrustCase kTerminalCases[] = {
    // A pipe whose reader has gone.
    {.name = "termHelpIntoAClosedPipe",
     .program = Program::kTerm,
     .args = {"--help"},
     .exit_code = vorn_test::kOutputFailed,
     .line = "vorn-term: cannot write to standard output: Broken pipe",
     .shell = "( sleep 0.3; {run} ) | true"},
    {.name = "termTraceIntoAPipeThatCloses",
     .program = Program::kTerm,
     .args = {"--trace", "/dev/stdout"},
     .exit_code = vorn_test::kOutputFailed,
     .line = "vorn-term: --trace: cannot write '/dev/stdout': Broken pipe",
     .shell = "{run} | head -c 1000 > {root}/head",
     .drive =
         [](Session& s, const Place&) {
           ASSERT_TRUE(s.Shows("Select:"));
           s.Keys({"1", "1", "1", "4"});
         },
     .check =
         [](const Place& p, const Outcome&) {
           EXPECT_EQ(vorn_test::ReadFile(p.root + "/head").size(), 1000U);
         }},

    // Ended by a signal it can catch during the show: the terminal given back, nothing printed.
    {.name = "termSighupDuringTheShow",
     .program = Program::kTerm,
     .args = {},
     .exit_code = 128 + SIGHUP,
     .line = "",
     .drive = SignalDuringTheShow(SIGHUP)},
    {.name = "termSigquitDuringTheShow",
     .program = Program::kTerm,
     .args = {},
     .exit_code = 128 + SIGQUIT,
     .line = "",
     .shell = "ulimit -c 0; {run}",
     .drive = SignalDuringTheShow(SIGQUIT)},
    {.name = "termSigusr1DuringTheShow",
     .program = Program::kTerm,
     .args = {},
     .exit_code = 128 + SIGUSR1,
     .line = "",
     .drive = SignalDuringTheShow(SIGUSR1)},

    // Stopped from outside: the terminal given back and the time held, until it goes on.
    {.name = "termStoppedBySigtstpThenFg",
     .program = Program::kTerm,
     .args = {"--trace", "{out}/trace.jsonl"},
     .exit_code = 0,
     .line = "",
     .shell = kJob,
     .drive =
         [](Session& s, const Place& p) {
           const std::string trace = p.out + "/trace.jsonl";
           TermSetupToPicture(s, trace);
           ASSERT_EQ(s.Flags(), "1 0 0");
           EXPECT_FALSE(Cooked(s.Settings()));
           ::kill(s.Pid(), SIGTSTP);
           ExpectStopped(s, trace);
           // Continued in the background (as bg does): it waits for the terminal, drawing nothing.
           ::kill(s.Pid(), SIGCONT);
           ExpectStopped(s, trace);
           GoOnInTheForeground(s, p);
         },
     .check =
         [](const Place& p, const Outcome&) {
           // The time it stood still is no gap in the program's time.
           EXPECT_LT(WidestStep(p.out + "/trace.jsonl"), 0.5);
         }},
    {.name = "termCtrlZThenFg",
     .program = Program::kTerm,
     .args = {"--trace", "{out}/trace.jsonl"},
     .exit_code = 0,
     .line = "",
     .shell = kJob,
     .drive =
         [](Session& s, const Place& p) {
           const std::string trace = p.out + "/trace.jsonl";
           TermSetupToPicture(s, trace);
           s.Keys({"C-z"});
           ExpectStopped(s, trace);
           GoOnInTheForeground(s, p);
         },
     .check =
         [](const Place& p, const Outcome&) {
           EXPECT_LT(WidestStep(p.out + "/trace.jsonl"), 0.5);
           // Ctrl+Z never reached the program: the show went on to its own key.
           EXPECT_EQ(SongError(p.out + "/trace.jsonl"), 0);
         }},

    // The locale and the kind of terminal.
    {.name = "termUnderLangC",
     .program = Program::kTerm,
     .args = {},
     .exit_code = 0,
     .line = "",
     .env = {"LANG=C", "LC_ALL=C"},
     .drive =
         [](Session& s, const Place&) {
           ASSERT_TRUE(s.Shows("Select:"));
           s.Keys({"1", "1", "1", "4"});
           // The picture: coloured spaces, many colours.
           ASSERT_TRUE(TmuxPane::WaitFor(
               [&] {
                 int coloured = 0;
                 for (const auto& row : vorn_test::ParseStyled(s.Pane().Styled())) {
                   for (const auto& cell : row) {
                     if (cell.character != U' ') return false;
                     if (cell.background != vorn_test::kDefault) ++coloured;
                   }
                 }
                 return coloured > 1000;
               },
               20))
               << s.Pane().Text();
           s.Keys({"Space"});
         },
     .check =
         [](const Place&, const Outcome& outcome) {
           // The end screen stays in the normal screen, in ASCII.
           const std::string& screen = outcome.screen;
           EXPECT_NE(screen.find("VORN Sites"), std::string::npos) << screen;
           EXPECT_NE(screen.find("+---"), std::string::npos) << screen;
           for (const char ch : screen) EXPECT_LT(static_cast<unsigned char>(ch), 0x80) << screen;
         }},
    {.name = "termDumb",
     .program = Program::kTerm,
     .args = {},
     .exit_code = 1,
     .line = "vorn-term: the terminal \\(TERM=dumb\\) cannot place its cursor; vorn-term needs one "
             "that "
             "can",
     .env = {"TERM=dumb"}},
    {.name = "termWithoutTerm",
     .program = Program::kTerm,
     .args = {},
     .exit_code = 1,
     .line = "vorn-term: the terminal's kind is not known \\(TERM is not set\\); vorn-term needs "
             "one that can place its cursor",
     .env = {"TERM="}},
    // Standard input or output on the terminal is enough: it is opened by its name.
    {.name = "termNeitherInputNorOutputATerminal",
     .program = Program::kTerm,
     .args = {},
     .exit_code = 1,
     .line = "vorn-term: no terminal to run in \\(standard input and output are not one\\)",
     .shell = "{run} < /dev/null > {root}/out.txt",
     .check = [](const Place& p,
                 const Outcome&) { EXPECT_EQ(vorn_test::ReadFile(p.root + "/out.txt"), ""); }},

    // Data files with the names a DOS disk gives them.
    {.name = "captureUpperCaseNames",
     .program = Program::kCapture,
     .args = {"--dir", "{data}", "--keys", "1 1 1 4 @2s Space", "--out", "{out}"},
     .exit_code = 0,
     .line = "",
     .prepare = [](const Place& p) { PutDataFiles(p, "VORN2_2.DAT", "VORN2_1.DAT"); },
     .check =
         [](const Place& p, const Outcome&) {
           EXPECT_EQ(vorn_test::ReadSummary(p.out).at("song_error").Int(), 0);
         }},
    {.name = "captureSeveralNamesTheFirstInByteOrder",
     .program = Program::kCapture,
     .args = {"--dir", "{data}", "--keys", "1 1 1 4 @2s Space", "--out", "{out}", "--verbose"},
     .exit_code = 0,
     .line = "(.*\n)*vorn-capture: VORN2_1\\.dat: 3 names in its folder match it but for case "
             "\\(VORN2_1\\.DAT, Vorn2_1\\.dat, vorn2_1\\.dat\\); the first in byte order, "
             "VORN2_1\\.DAT, "
             "is taken(\n.*)*",
     .prepare =
         [](const Place& p) {
           PutDataFiles(p, "vorn2_2.dat", "VORN2_1.DAT");
           Write(p.data + "/vorn2_1.dat", "not a song");
           Write(p.data + "/Vorn2_1.dat", "not a song either");
         },
     .check =
         [](const Place& p, const Outcome&) {
           EXPECT_EQ(vorn_test::ReadSummary(p.out).at("song_error").Int(), 0);
         }},
#ifdef VORN_SPEAKER_SQUARE_DATA
    // A driver of the period opens its song through the emulated PC's DOS, by the same rule.
    {.name = "captureEmulatedDriverSeveralNames",
     .program = Program::kCapture,
     .args = {"--dir", "{data}", "--keys", "3 4 @3s Space", "--out", "{out}", "--verbose"},
     .exit_code = 0,
     .line = "(.*\n)*vorn-capture: driver: [^\n]*on the emulated PC[^\n]*\n(.*\n)*"
             "vorn-capture: VORN2_1\\.dat: 2 names in its folder match it but for case "
             "\\(VORN2_1\\.DAT, vorn2_1\\.dat\\); the first in byte order, VORN2_1\\.DAT, is "
             "taken(\n.*)*",
     .prepare =
         [](const Place& p) {
           fs::create_directories(p.data);
           const std::string period = VORN_SPEAKER_SQUARE_DATA;
           fs::copy_file(period + "/VORN2_2.dat", p.data + "/vorn2_2.dat");
           fs::copy_file(period + "/VORN2_1.dat", p.data + "/VORN2_1.DAT");
           Write(p.data + "/vorn2_1.dat", "not a song");
         },
     .check =
         [](const Place& p, const Outcome&) {
           EXPECT_EQ(vorn_test::ReadSummary(p.out).at("song_error").Int(), 0);
         }},
#endif
    {.name = "termMixedCaseNames",
     .program = Program::kTerm,
     .args = {"--data-dir", "{data}", "--trace", "{out}/trace.jsonl"},
     .exit_code = 0,
     .line = "",
     .prepare = [](const Place& p) { PutDataFiles(p, "Vorn2_2.Dat", "vorn2_1.dat"); },
     .drive =
         [](Session& s, const Place& p) {
           TermSetupToPicture(s, p.out + "/trace.jsonl");
           s.Keys({"Space"});
         },
     .check = [](const Place& p,
                 const Outcome&) { EXPECT_EQ(SongError(p.out + "/trace.jsonl"), 0); }},
    {.name = "loaderUpperCaseNames",
     .program = Program::kLoader,
     .args = {"--data-dir", "{data}", "--trace", "{out}/trace.jsonl", "--exit-at-end"},
     .exit_code = 0,
     .line = "",
     .display = Display::kVirtual,
     .prepare = [](const Place& p) { PutDataFiles(p, "VORN2_2.DAT", "vorn2_1.DAT"); },
     .drive =
         [](Session& s, const Place& p) {
           LoaderKeys(s, {"1", "1", "1", "4"});
           ASSERT_TRUE(WaitForTrace(p.out + "/trace.jsonl", kPicture));
           vorn_test::TypeKeys(s.display, {"space"});
         },
     .check = [](const Place& p,
                 const Outcome&) { EXPECT_EQ(SongError(p.out + "/trace.jsonl"), 0); }},
};

INSTANTIATE_TEST_SUITE_P(Terminal, EveryProgramCase, ::testing::ValuesIn(kTerminalCases), CaseName);

}  // namespace
}  // namespace every_program
