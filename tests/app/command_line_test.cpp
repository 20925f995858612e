// SPDX-License-Identifier: GPL-2.0-or-later
// The programs' command lines, run for real: the exit code and the first line printed for
// each command line, and README naming every option that --help names.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/echo.h"
#include "support/capture_run.h"

namespace {

using vorn_test::kRefused;
using vorn_test::RunProcess;

struct Case {
  std::vector<std::string> args;
  int exit_code;
  const char* stream;      // "out" or "err": where the first line is looked for
  const char* first_line;  // a regular expression the whole line matches
};

void PrintTo(const Case& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << a << ' ';
}

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

void Check(const std::string& program, const Case& c, const std::vector<std::string>& env = {}) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  const auto result = RunProcess(argv, env, "", 60);
  EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
  const std::string& text = std::string(c.stream) == "out" ? result.out : result.err;
  EXPECT_TRUE(std::regex_match(FirstLine(text), std::regex(c.first_line)))
      << "first line: '" << FirstLine(text) << "'\nstdout: " << result.out
      << "\nstderr: " << result.err;
  // What ends at once says nothing on the other stream.
  if (c.exit_code == 0) {
    EXPECT_EQ(result.err, "");
  }
  if (c.exit_code == kRefused) {
    EXPECT_EQ(result.out, "");
  }
}

class CaptureCommandLineCase : public ::testing::TestWithParam<Case> {};

TEST_P(CaptureCommandLineCase, ExitCodeAndFirstLine) {
  Check(VORN_CAPTURE, GetParam());
}

const std::string kData = VORN_BIN_DIR;

INSTANTIATE_TEST_SUITE_P(
    Table, CaptureCommandLineCase,
    ::testing::Values(
        Case{{}, kRefused, "err", R"(usage: vorn-capture \[options\])"},
        Case{{"--help"}, 0, "out", R"(usage: vorn-capture \[options\])"},
        Case{{"-h"}, 0, "out", R"(usage: vorn-capture \[options\])"},
        Case{{"--version"}, 0, "out", R"(vorn-capture 1\.[0-9]+)"},
        Case{{"--bogus"},
             kRefused,
             "err",
             R"(vorn-capture: unknown option '--bogus' \(see --help\))"},
        Case{{"--bogus=1"},
             kRefused,
             "err",
             R"(vorn-capture: unknown option '--bogus' \(see --help\))"},
        Case{{"-x"}, kRefused, "err", R"(vorn-capture: unknown option '-x' \(see --help\))"},
        Case{{"--keys"},
             kRefused,
             "err",
             R"(vorn-capture: option '--keys' needs a value \(see --help\))"},
        Case{{"--version=2"},
             kRefused,
             "err",
             R"(vorn-capture: option '--version' takes no value.*)"},
        Case{{"--keys", "1", "more"},
             kRefused,
             "err",
             R"(vorn-capture: unexpected argument 'more'.*)"},
        Case{{"--d", "x"}, kRefused, "err", R"(vorn-capture: option '--d' is ambiguous.*)"},
        Case{{"--keys=1 Spcae"}, kRefused, "err", R"(vorn-capture: --keys: .*'Spcae'.*)"},
        Case{{"--max-seconds=soon"}, kRefused, "err", R"(vorn-capture: --max-seconds: 'soon' .*)"},
        // What a video is made as: refused before the run when the container cannot hold it.
        Case{{"--keys", "1", "--video", "show.avi"},
             kRefused,
             "err",
             R"(vorn-capture: --video: 'show\.avi' is not an \.mp4, \.mkv or \.webm file .*)"},
        Case{{"--keys", "1", "--video", "show.mp4", "--video-codec", "ffv1"},
             kRefused,
             "err",
             R"(vorn-capture: --video: an \.mp4 file cannot hold ffv1 \(it holds h264, h265, )"
             R"(vp9 or av1; an \.mkv file holds every codec\))"},
        Case{{"--keys", "1", "--video", "show.webm", "--video-codec", "h264"},
             kRefused,
             "err",
             R"(vorn-capture: --video: a \.webm file cannot hold h264 .*)"},
        Case{{"--keys", "1", "--video", "show.mkv", "--video-codec", "mpeg2"},
             kRefused,
             "err",
             R"(vorn-capture: --video-codec: 'mpeg2' is not h264, h265, vp9, av1 or ffv1)"},
        Case{
            {"--keys", "1", "--video", "show.mp4", "--fps", "71"},
            kRefused,
            "err",
            R"(vorn-capture: --fps: '71' is not a number of pictures a second from 1 to 70\.086 .*)"},
        Case{{"--keys", "1", "--video", "show.mp4", "--fps", "29.9701"},
             kRefused,
             "err",
             R"(vorn-capture: --fps: '29\.9701' .*)"},
        Case{{"--keys", "1", "--video", "show.mp4", "--video-size", "640x400"},
             kRefused,
             "err",
             R"(vorn-capture: --video-size: '640x400' is not a size WxH of the 4:3 shape .*)"},
        Case{{"--keys", "1", "--video", "show.mp4", "--video-size", "322x241"},
             kRefused,
             "err",
             R"(vorn-capture: --video-size: '322x241' .*)"},
        Case{{"--keys", "1", "--fps", "60"},
             kRefused,
             "err",
             R"(vorn-capture: --video-size, --fps, --video-codec and --lossless need --video)"},
        Case{{"--keys", "1", "--frame-size", "640x480"},
             kRefused,
             "err",
             R"(vorn-capture: --frame-size needs --frames)"},
        Case{{"--keys", "1", "--frames", "5-3"},
             kRefused,
             "err",
             R"(vorn-capture: --frames: '5-3' is not a retrace number, a range a-b or a-, or all)"},
        // What a refusal repeats of the command line: 40 characters, control bytes written out.
        Case{{"--max-seconds", std::string(100000, '9') + "s"},
             kRefused,
             "err",
             R"(vorn-capture: --max-seconds: '9{37}\.\.\.' is not a number of seconds)"},
        Case{{"--bogus\x1b[2J"},
             kRefused,
             "err",
             R"(vorn-capture: unknown option '--bogus\\x1B\[2J' .*)"},
        Case{{"--keys", "1", std::string(50, 'z')},
             kRefused,
             "err",
             R"(vorn-capture: unexpected argument 'z{37}\.\.\.' \(see --help\))"},
        Case{{"--data-dir", "/nonexistent"},
             kRefused,
             "err",
             R"(vorn-capture: --data-dir: '/nonexistent' is not a folder)"},
        // A value after '=' or as the next argument, and abbreviated names; the show is running
        // when the time is up.
        Case{{"--keys=1 1 1 4", "--max-seconds=1"}, 124, "out", ""},
        Case{{"--keys", "1 1 1 4", "--max-seconds", "1", "--data-dir", kData}, 124, "out", ""},
        Case{{"--keys", "1 1 1 4", "--max-s", "1", "--di=" + kData}, 124, "out", ""},
        // --keys and --keys-file begin alike.
        Case{{"--ke", "1 1 1 4"},
             kRefused,
             "err",
             R"(vorn-capture: option '--ke' is ambiguous.*)"}));

class LoaderCommandLineCase : public ::testing::TestWithParam<Case> {};

// Without a display: what ends before the window opens says so; a command line that is taken
// comes as far as the window, which cannot open.
TEST_P(LoaderCommandLineCase, ExitCodeAndFirstLine) {
  Check(VORN_LOADER, GetParam(),
        {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=",
         "XDG_CONFIG_HOME=" + vorn_test::NoSettingsFolder()});
}

const char* const kNoDisplay = R"(vorn-loader: no display to open a window on .*)";

INSTANTIATE_TEST_SUITE_P(
    Table, LoaderCommandLineCase,
    ::testing::Values(
        Case{{"--help"}, 0, "out", R"(usage: vorn-loader \[options\])"},
        Case{{"--version"}, 0, "out", R"(vorn-loader 1\.[0-9]+)"},
        Case{{"--bogus"},
             kRefused,
             "err",
             R"(vorn-loader: unknown option '--bogus' \(see --help\))"},
        Case{{"--fullscreen=yes"},
             kRefused,
             "err",
             R"(vorn-loader: option '--fullscreen' takes no .*)"},
        Case{{"--volume"}, kRefused, "err", R"(vorn-loader: option '--volume' needs a value.*)"},
        Case{{"--volume", "101"},
             kRefused,
             "err",
             R"(vorn-loader: --volume: '101' is not a whole number from 0 to 100)"},
        Case{{"--volume=-1"}, kRefused, "err", R"(vorn-loader: --volume: '-1' .*)"},
        Case{{"--window", "640"},
             kRefused,
             "err",
             R"(vorn-loader: --window: '640' is not a size .*)"},
        Case{{"--window=200x100"}, kRefused, "err", R"(vorn-loader: --window: '200x100' .*)"},
        Case{{"--scale", "0"}, kRefused, "err", R"(vorn-loader: --scale: '0' .*)"},
        Case{{"--data-dir", "/nonexistent"},
             kRefused,
             "err",
             R"(vorn-loader: --data-dir: '/nonexistent' is not a folder)"},
        Case{{"--trace", "/nonexistent/trace.jsonl"},
             kRefused,
             "err",
             R"(vorn-loader: --trace: cannot write '/nonexistent/trace.jsonl': No such file .*)"},
        Case{{"stray"}, kRefused, "err", R"(vorn-loader: unexpected argument 'stray'.*)"},
        Case{{"--answers", "1,1"},
             kRefused,
             "err",
             R"(vorn-loader: --answers: '1,1' leaves the port and the processor unanswered .*)"},
        Case{{"--answers=3,4", "--no-config"}, 1, "err", kNoDisplay},
        Case{{}, 1, "err", kNoDisplay},
        Case{{"--fullscreen", "--window=640x480", "--scale", "2", "--mute", "--volume=50",
              "--audio-device", "nothing", "--data-dir", VORN_BIN_DIR},
             1,
             "err",
             kNoDisplay},
        Case{{"--full", "--vol", "0"}, 1, "err", kNoDisplay}));

class TermCommandLineCase : public ::testing::TestWithParam<Case> {};

// Without a terminal (the standard streams are files and pipes): what ends before the terminal
// is taken says so; a command line that is taken comes as far as the terminal, which is not
// there.
TEST_P(TermCommandLineCase, ExitCodeAndFirstLine) {
  Check(VORN_TERM, GetParam());
}

const char* const kNoTerminal = R"(vorn-term: no terminal to run in .*)";

INSTANTIATE_TEST_SUITE_P(
    Table, TermCommandLineCase,
    ::testing::Values(
        Case{{"--help"}, 0, "out", R"(usage: vorn-term \[options\])"},
        Case{{"--version"}, 0, "out", R"(vorn-term 1\.[0-9]+)"},
        Case{{"--bogus"}, kRefused, "err", R"(vorn-term: unknown option '--bogus' \(see --help\))"},
        Case{{"--sixel=yes"}, kRefused, "err", R"(vorn-term: option '--sixel' takes no .*)"},
        Case{{"--stats"}, kRefused, "err", R"(vorn-term: option '--stats' needs a value.*)"},
        Case{{"--volume", "101"},
             kRefused,
             "err",
             R"(vorn-term: --volume: '101' is not a whole number from 0 to 100)"},
        Case{{"--data-dir", "/nonexistent"},
             kRefused,
             "err",
             R"(vorn-term: --data-dir: '/nonexistent' is not a folder)"},
        Case{{"stray"}, kRefused, "err", R"(vorn-term: unexpected argument 'stray'.*)"},
        Case{{"--answers", "1115"},
             kRefused,
             "err",
             R"(vorn-term: --answers: '1115': the processor's answer 5 asks a question .*)"},
        Case{{"--answers", "1114"}, 1, "err", kNoTerminal}, Case{{}, 1, "err", kNoTerminal},
        Case{{"--sixel", "--mute", "--volume=50", "--audio-device", "nothing", "--data-dir",
              VORN_BIN_DIR, "--stats", "/dev/null"},
             1,
             "err",
             kNoTerminal},
        Case{{"--six", "--vol", "0"}, 1, "err", kNoTerminal}));

// --artwork takes a block of exactly the artwork's size in the window and in the terminal, as in
// the capture runner; --verbose is taken by all three.
TEST(CommandLine, TheShowsTakeAnotherArtworkAndVerbose) {
  const std::string folder = vorn_test::FreshDirectory("show-artwork");
  const std::string good = folder + "/good.bin";
  const std::string short_one = folder + "/short.bin";
  vorn_test::WriteFile(good, std::vector<std::uint8_t>(65024, 7));
  vorn_test::WriteFile(short_one, std::vector<std::uint8_t>(65023, 7));
  struct Program {
    const char* path;
    const char* name;
    const char* not_further;  // the line of a command line taken, where the show cannot start
    std::vector<std::string> env;
  };
  const Program programs[] = {
      {VORN_LOADER,
       "vorn-loader",
       kNoDisplay,
       {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}},
      {VORN_TERM, "vorn-term", kNoTerminal, {}},
  };
  for (const Program& p : programs) {
    SCOPED_TRACE(p.name);
    const auto taken = RunProcess({p.path, "--artwork", good, "--verbose"}, p.env);
    EXPECT_EQ(taken.exit_code, 1);
    EXPECT_TRUE(
        std::regex_match(taken.err.substr(0, taken.err.find('\n')), std::regex(p.not_further)))
        << taken.err;
    const auto refused = RunProcess({p.path, "--artwork", short_one}, p.env);
    EXPECT_EQ(refused.exit_code, kRefused);
    EXPECT_TRUE(std::regex_match(
        refused.err, std::regex(std::string(p.name) +
                                R"(: --artwork: '.*short\.bin' holds 65023 bytes, not 65024\n)")))
        << refused.err;
  }
  const auto capture =
      RunProcess({VORN_CAPTURE, "--verbose", "--keys", "1 1 1 4", "--max-seconds", "1"});
  EXPECT_EQ(capture.exit_code, 124);
  EXPECT_EQ(capture.err, "vorn-capture: driver: our native driver (the song played by libxmp)\n");
}

// What a refusal repeats of the command line is escaped alike in every program: a control byte
// (here ESC, which would start a terminal's escape sequence) is written out as \xNN, and standard
// error holds no byte that could steer the terminal.
TEST(CommandLine, EveryProgramEchoesAControlByteEscaped) {
  const std::string path = "/no\x1b[31mpe";
  const struct {
    const char* program;
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {VORN_CAPTURE, {"--data-dir", path}, "vorn-capture: --data-dir: '/no\\x1B[31mpe' is not"},
      {VORN_LOADER, {"--data-dir", path}, "vorn-loader: --data-dir: '/no\\x1B[31mpe' is not"},
      {VORN_TERM, {"--data-dir", path}, "vorn-term: --data-dir: '/no\\x1B[31mpe' is not"},
      {VORN_CAPTURE,
       {"--keys", "", "--trace", path + "/t"},
       "vorn-capture: --trace: cannot write '/no\\x1B[31mpe/t'"},
      {VORN_LOADER,
       {"--trace", path + "/t"},
       "vorn-loader: --trace: cannot write '/no\\x1B[31mpe/t'"},
      {VORN_TERM, {"--trace", path + "/t"}, "vorn-term: --trace: cannot write '/no\\x1B[31mpe/t'"},
      {VORN_LOADER,
       {"--frame-log", path + "/log"},
       "vorn-loader: --frame-log: cannot write '/no\\x1B[31mpe/log'"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {c.program};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto result = RunProcess(argv, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="});
    SCOPED_TRACE(c.says);
    EXPECT_EQ(result.exit_code, kRefused);
    EXPECT_EQ(result.err.rfind(c.says, 0), 0U) << result.err;
    for (const char ch : result.err) {
      EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << result.err;
    }
  }
}

// vorn-loader's settings file, read before the window would open: each wrong line is named
// with its number and skipped, and the rest is taken (a refused value on the command line after
// it shows the command line read last); --no-config passes the file over; a file that cannot be
// read is said once; no file says nothing.
TEST(LoaderCommandLine, TheSettingsFileNamesEachWrongLine) {
  const std::string home = vorn_test::FreshDirectory("settings-file");
  const std::string conf = home + "/vorn/vorn-loader.conf";
  std::filesystem::create_directories(home + "/vorn");
  const std::string lines =
      "# the window's choices\n"
      "window = 640x480\n"
      "colour = red\n"
      "\n"
      "volume = 200\n"
      "mute = perhaps\n"
      "just words\n"
      "fullscreen = no\n"
      "answers = 1,1\n"
      "data-dir = /tmp\n";
  vorn_test::WriteFile(conf, std::vector<std::uint8_t>(lines.begin(), lines.end()));
  const std::vector<std::string> env = {
      "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "XDG_CONFIG_HOME=" + home};
  // The file is named as messages name paths.
  const std::string at = "vorn-loader: " + hosts::EchoPath(conf) + ":";
  const std::string expected =
      at +
      "3: 'colour' is not a setting (the settings: fullscreen, window, scale, volume, mute, "
      "audio-device, renderer, answers); the line is skipped\n" +
      at + "5: volume: '200' is not a whole number from 0 to 100; the line is skipped\n" + at +
      "6: mute: 'perhaps' is neither yes nor no; the line is skipped\n" + at +
      "7: 'just words' is not a 'key = value' line; the line is skipped\n" + at +
      "9: answers: '1,1' leaves the port and the processor unanswered (the card (1 to 3), for "
      "cards 1 and 2 the IRQ (1 or 2) and the port (1 or 2), then the processor (1 to 4): "
      "1,1,1,4 or 1114); the line is skipped\n" +
      at +
      "10: 'data-dir' is not a setting (the settings: fullscreen, window, scale, volume, mute, "
      "audio-device, renderer, answers); the line is skipped\n";
  const auto read = RunProcess({VORN_LOADER}, env);
  EXPECT_EQ(read.exit_code, 1);
  EXPECT_EQ(read.err.substr(0, expected.size()), expected);
  EXPECT_NE(read.err.find("no display to open a window on"), std::string::npos) << read.err;
  // The command line is read after the file, and --no-config passes the file over.
  const auto refused = RunProcess({VORN_LOADER, "--window", "1x1"}, env);
  EXPECT_EQ(refused.exit_code, kRefused);
  EXPECT_EQ(refused.err.substr(0, expected.size()), expected);
  const auto without = RunProcess({VORN_LOADER, "--no-config"}, env);
  EXPECT_EQ(without.exit_code, 1);
  EXPECT_EQ(without.err.find("vorn-loader.conf"), std::string::npos) << without.err;
  // A file that is not a plain one is said once; no file says nothing.
  std::filesystem::remove(conf);
  std::filesystem::create_directories(conf);
  const auto folder = RunProcess({VORN_LOADER}, env);
  EXPECT_EQ(FirstLine(folder.err), "vorn-loader: settings: '" + hosts::EchoPath(conf) +
                                       "' is a folder, not a plain file; the file is passed over");
  std::filesystem::remove(conf);
  const auto none = RunProcess({VORN_LOADER}, env);
  EXPECT_EQ(none.err.find("settings"), std::string::npos) << none.err;
}

// --version gives the name and version, then the copyright and the licence, as GNU programs do.
TEST(CommandLine, VersionGivesTheCopyrightAndTheLicence) {
  for (const char* program : {VORN_LOADER, VORN_TERM, VORN_CAPTURE}) {
    SCOPED_TRACE(program);
    const auto result = RunProcess({program, "--version"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(std::regex_match(
        result.out,
        std::regex(
            R"(vorn-[a-z]+ 1\.[0-9]+\nCopyright \(C\) 20[0-9]{2} The VORN loader's developers\n)"
            R"(License GPLv2: GNU GPL version 2 <https://gnu\.org/licenses/old-licenses/)"
            R"(gpl-2\.0\.html>\.\nThis is free software: you are free to change and )"
            R"(redistribute it\.\nThere is NO WARRANTY, to the extent permitted by law\.\n)")))
        << result.out;
  }
}

// The devices are listed without a window: SDL's dummy output has one.
TEST(LoaderCommandLine, ListsTheAudioDevicesWithoutAWindow) {
  const auto result = RunProcess({VORN_LOADER, "--list-audio-devices"},
                                 {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_AUDIODRIVER=dummy"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out, "");
  EXPECT_EQ(result.err, "");
}

// Every option that a program's --help names, README documents (as `--name`).
TEST(CommandLine, ReadmeDocumentsEveryOption) {
  const std::string readme = vorn_test::ReadFile(std::string(VORN_SOURCE_DIR) + "/README.md");
  for (const char* program : {VORN_LOADER, VORN_CAPTURE, VORN_TERM}) {
    const auto help = RunProcess({program, "--help"});
    ASSERT_EQ(help.exit_code, 0);
    std::istringstream lines(help.out);
    std::string line;
    int options = 0;
    const std::regex option(R"(^  (?:-h, )?\s*(--[a-z-]+).*)");
    while (std::getline(lines, line)) {
      std::smatch m;
      if (!std::regex_match(line, m, option)) continue;
      ++options;
      EXPECT_NE(readme.find("`" + m[1].str()), std::string::npos)
          << program << " " << m[1].str() << " is not in README";
    }
    EXPECT_GT(options, 5) << program;
  }
}

}  // namespace

// The exit codes as README's table gives them, and as the manual pages' one table does: the same
// codes, and among them those the programs add to the program's own.
TEST(CommandLine, ReadmeAndManualPagesGiveOneTableOfExitCodes) {
  auto codes_in = [](const std::string& text, const std::regex& row) {
    std::set<int> codes;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      std::smatch m;
      if (!std::regex_match(line, m, row)) continue;
      const std::string listed = m[1].str();
      const std::regex number("[0-9]+");
      for (auto it = std::sregex_iterator(listed.begin(), listed.end(), number);
           it != std::sregex_iterator(); ++it) {
        codes.insert(std::stoi(it->str()));
      }
    }
    return codes;
  };
  const std::string readme = vorn_test::ReadFile(std::string(VORN_SOURCE_DIR) + "/README.md");
  const std::size_t section = readme.find("\n## Exit codes\n");
  ASSERT_NE(section, std::string::npos);
  const std::string table = readme.substr(section, readme.find("\n## ", section + 1) - section);
  const std::set<int> in_readme = codes_in(table, std::regex(R"(\| ([0-9][0-9, ]*) \|.*)"));
  const std::string man =
      vorn_test::ReadFile(std::string(VORN_SOURCE_DIR) + "/packaging/man/exit_status.man");
  const std::set<int> in_man = codes_in(man, std::regex(R"(\.BR? ([0-9][0-9 ",]*))"));
  EXPECT_EQ(in_readme, in_man);
  for (const int code : {0, 1, 2, 64, 74, 124, 125, 255})
    EXPECT_EQ(in_readme.count(code), 1U) << code;
}

// A key script longer than one argument takes (128 KiB) comes from a file, or from standard
// input for -, and runs as the same script given with --keys would; a file that is not a plain
// one, and --keys with --keys-file, are refused.
TEST(CaptureCommandLine, KeysFileTakesAScriptLongerThanAnArgument) {
  const std::string dir = vorn_test::FreshDirectory("keys-file");
  std::string script = std::string(vorn_test::kSetupKeys) + "@3s Space";
  const auto once = RunProcess({VORN_CAPTURE, "--keys", script, "--out", dir + "/once"});
  ASSERT_EQ(once.exit_code, 0) << once.err;
  // After the key that ends the show, more keys than an argument holds: never read.
  for (int i = 0; i < 40000; ++i) script += " Space";
  ASSERT_GT(script.size(), 128U * 1024U);
  const std::string file = dir + "/keys.txt";
  vorn_test::WriteFile(file, std::vector<std::uint8_t>(script.begin(), script.end()));
  const auto from_file = RunProcess({VORN_CAPTURE, "--keys-file", file, "--out", dir + "/file"});
  EXPECT_EQ(from_file.exit_code, 0) << from_file.err;
  const auto from_input = RunProcess({"sh", "-c", "exec \"$0\" --keys-file - --out \"$1\" < \"$2\"",
                                      VORN_CAPTURE, dir + "/input", file});
  EXPECT_EQ(from_input.exit_code, 0) << from_input.err;
  for (const char* run : {"/file", "/input"}) {
    EXPECT_EQ(vorn_test::ReadFile(dir + run + "/summary.json"),
              vorn_test::ReadFile(dir + "/once/summary.json"))
        << run;
  }
  const auto both = RunProcess({VORN_CAPTURE, "--keys", "1", "--keys-file", file});
  EXPECT_EQ(both.exit_code, kRefused);
  EXPECT_EQ(both.err,
            "vorn-capture: --keys-file: the keys are given already (--keys and --keys-file do "
            "not go together)\n");
  const auto device = RunProcess({VORN_CAPTURE, "--keys-file", "/dev/zero"});
  EXPECT_EQ(device.exit_code, kRefused);
  EXPECT_EQ(device.err, "vorn-capture: --keys-file: '/dev/zero' is a device, not a plain file\n");
}
