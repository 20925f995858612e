// SPDX-License-Identifier: GPL-2.0-or-later
#include "every_program.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "support/capture_run.h"
#include "support/processes.h"
#include "support/small_tmpfs.h"
#include "support/virtual_display.h"

namespace every_program {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vorn_test::TmuxPane;

// The pane's size in cells.
constexpr int kColumns = 100;
// With 100 columns this makes 3000 cells; GoOnInTheForeground wants more than 1000 of them
// coloured, so a smaller pane needs that limit looked at again.
constexpr int kRows = 30;

const char* PathOf(Program program) {
  switch (program) {
    case Program::kCapture:
      return VORN_CAPTURE;
    case Program::kLoader:
      return VORN_LOADER;
    case Program::kTerm:
      break;
  }
  return VORN_TERM;
}

// After each replacement the search starts again at the front, so a value must not contain its own
// key, or the loop would not end. Text without a key comes back unchanged.
std::string Expand(std::string text, const Place& p) {
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"{data}", p.data},
                                   {"{out}", p.out},
                                   {"{root}", p.root}}) {
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key)) {
      text.replace(at, key.size(), value);
    }
  }
  return text;
}

// A single quote cannot be escaped inside single quotes, so the string is closed, an escaped quote
// added and the string opened again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The shell script of a case: the terminal's settings before, the runs, the settings after.
std::string ScriptOf(const TrustCase& c, const Place& p) {
  // The inner bash writes its own process number and then becomes the program through exec, which
  // keeps that number, so Pid() names the program itself and not a shell around it. The pid file
  // arrives as $0, the program and its arguments as "$@". Standard error is appended, so two runs
  // of one case share the file err.
  auto run = [&](int n, const std::vector<std::string>& args) {
    std::string line = "bash -c 'echo $$ > \"$0\"; exec \"$@\"' " +
                       Quoted(p.root + "/pid" + std::to_string(n)) + " " +
                       Quoted(PathOf(c.program));
    for (const std::string& a : args) line += " " + Quoted(Expand(a, p));
    return line + " 2>> " + Quoted(p.root + "/err");
  };
  std::string shell = Expand(c.shell, p);
  for (const auto& [key, n, args] :
       {std::tuple<std::string, int, const std::vector<std::string>&>{"{run}", 1, c.args},
        {"{run2}", 2, c.args2}}) {
    // The first occurrence of each key is replaced; a script without {run2} leaves args2 out.
    if (const std::size_t at = shell.find(key); at != std::string::npos) {
      shell.replace(at, key.size(), run(n, args));
    }
  }
  const std::string f = Quoted(p.root);
  // PIPESTATUS[0] is the exit code of the first command of the script's last pipeline, so piping a
  // program into another does not hide its code. The file after is written under another name and
  // moved into place once rc is complete: when Ended() sees it, both can be read whole. The sleep
  // keeps the pane alive while its screen, flags and settings are examined.
  return "cd " + f + "\nstty -g > " + f + "/before\n" + shell + "\necho ${PIPESTATUS[0]} > " + f +
         "/rc\nstty -g > " + f + "/after.part && mv " + f + "/after.part " + f +
         "/after\necho MARK-AFTER\nsleep 120\n";
}

}  // namespace

// The variables are added through env to what the pane already has, so one that must not count is
// given an empty value, as in DISPLAY=. Bash reads no start-up files, which could change the
// terminal or the variables.
Session::Session(const std::string& root, const std::string& script,
                 const std::vector<std::string>& env)
    : root_(root) {
  Write(root + "/run.sh", script);
  std::string command = "env";
  for (const std::string& e : env) command += " " + Quoted(e);
  pane_ =
      std::make_unique<TmuxPane>(root + "/tmux", kColumns, kRows,
                                 command + " bash --norc --noprofile " + Quoted(root + "/run.sh"));
}

// The shell creates the file before echo fills it, so the wait is for content and not for
// existence. If nothing comes within 30 seconds, the result is -1.
pid_t Session::Pid(int run) const {
  const std::string file = root_ + "/pid" + std::to_string(run);
  TmuxPane::WaitFor([&] { return !vorn_test::ReadFile(file).empty(); }, 30);
  const std::string text = vorn_test::ReadFile(file);
  return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
}

bool Session::Ended(double seconds) const {
  return TmuxPane::WaitFor([&] { return vorn_test::FileExists(root_ + "/after"); }, seconds);
}

bool Session::Shows(const std::string& text, double seconds) const {
  return TmuxPane::WaitFor([&] { return pane_->Text().find(text) != std::string::npos; }, seconds);
}

// "0 1 1" is the normal screen with the cursor shown and wrapping on; "1 0 0" is the alternate
// screen with both off, as during the show.
std::string Session::Flags() const {
  return pane_->Format("#{alternate_on} #{cursor_flag} #{wrap_flag}");
}

// stty is run from outside on the pane's own device, so the settings can be read while the program
// holds the terminal.
std::string Session::Settings() const {
  return vorn_test::RunProcess({"stty", "-a", "-F", pane_->Format("#{pane_tty}")}).out;
}

void PrintTo(const TrustCase& c, std::ostream* os) {
  *os << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<TrustCase>& info) {
  return info.param.name;
}

TEST_P(EveryProgramCase, KeepsWhatItPromises) {
  const TrustCase& c = GetParam();
  if (!vorn_test::OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  Place p;
  p.root = vorn_test::FreshDirectory(std::string("every-program-") + c.name);
  p.data = p.root + "/data";
  p.out = p.root + "/out";
  fs::create_directories(p.out);
  // Mounted over the output folder, so the folder has to exist first, and prepare has to come
  // later or its files would be hidden under the mount. Being declared before the display server
  // and the session, it is destroyed after both.
  std::optional<vorn_test::SmallTmpfs> tmpfs;
  if (c.disk == Disk::kFull) {
    tmpfs.emplace(p.out, "size=64k");
    if (!tmpfs->Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << tmpfs->Why();
  }
  if (c.prepare) c.prepare(p);
  if (c.disk == Disk::kFull) {
    // What is left of the disk is taken.
    std::ofstream filler(p.out + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    // A failed write turns the stream false and ends the loop. At 4096 bytes a block, 64k is used
    // up after 16 blocks at the latest. The filling follows prepare, whose files need room too.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  std::vector<std::string> env = {"TERM=screen-256color", "LANG=C.UTF-8", "SDL_AUDIODRIVER=dummy",
                                  "PATH=/usr/bin:/bin"};
  std::optional<vorn_test::VirtualDisplay> server;
  switch (c.display) {
    case Display::kNone:
      env.insert(env.end(), {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="});
      break;
    case Display::kDummy:
      env.push_back("SDL_VIDEODRIVER=dummy");
      break;
    case Display::kVirtual:
      server.emplace();
      if (!server->Ready()) GTEST_SKIP() << "no virtual display (Xvfb)";
      env.insert(env.end(), {"DISPLAY=" + server->Name(), "SDL_VIDEODRIVER=x11"});
      break;
  }
  // The case's own variables go last, because env lets the last assignment of a name win.
  env.insert(env.end(), c.env.begin(), c.env.end());
  Session session(p.root, ScriptOf(c, p), env);
  ASSERT_TRUE(session.Pane().Started());
  // Set before drive runs, since LoaderKeys finds the window through it.
  if (server) session.display = server->Name();
  // A failed ASSERT inside drive returns from drive alone; the test still goes on to wait for the
  // end.
  if (c.drive) c.drive(session, p);
  ASSERT_TRUE(session.Ended()) << "still running; screen:\n" << session.Pane().Text();

  Outcome outcome;
  outcome.exit_code = std::stoi(vorn_test::ReadFile(p.root + "/rc"));
  outcome.err = vorn_test::ReadFile(p.root + "/err");
  outcome.screen = session.Pane().History();
  EXPECT_EQ(outcome.exit_code, c.exit_code) << outcome.err;
  if (c.line.empty()) {
    EXPECT_EQ(outcome.err, "");
  } else {
    // The whole of standard error has to match, and a dot does not match a line break, so a second
    // line fails the case unless its pattern allows for one.
    EXPECT_TRUE(std::regex_match(outcome.err, std::regex(c.line + "\n")))
        << "standard error: " << outcome.err;
  }
  // Nothing half-written is left, wherever the outputs went, and no lock.
  EXPECT_EQ(vorn_test::TemporariesIn(p.out), std::vector<std::string>{});
  EXPECT_FALSE(vorn_test::FileExists(p.out + "/.vorn-capture.lock"));
  if (c.check) c.check(p, outcome);

  // The terminal as it was: its settings, the normal screen, the cursor and wrapping.
  if (c.same_settings) {
    EXPECT_EQ(vorn_test::ReadFile(p.root + "/after"), vorn_test::ReadFile(p.root + "/before"));
  } else {
    // Here the settings need not equal those from before, so just the three flags that Cooked()
    // looks for are asked of the live terminal.
    EXPECT_TRUE(Cooked(session.Settings())) << session.Settings();
  }
  EXPECT_EQ(session.Flags(), "0 1 1");
  EXPECT_NE(session.Pane().Text().find("MARK-AFTER"), std::string::npos);
}

// --- What the cases do ---------------------------------------------------------------------------

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The driver comes from VORN2_2.dat and the song from VORN2_1.dat, under whatever names the case
// gives. copy_file throws when the target exists, so one folder cannot be filled twice with the
// same names.
void PutDataFiles(const Place& p, const std::string& driver, const std::string& song) {
  fs::create_directories(p.data);
  fs::copy_file(std::string(VORN_BIN_DIR) + "/VORN2_2.dat", p.data + "/" + driver);
  fs::copy_file(std::string(VORN_BIN_DIR) + "/VORN2_1.dat", p.data + "/" + song);
}

void DataAsBuilt(const Place& p) {
  PutDataFiles(p, "VORN2_2.dat", "VORN2_1.dat");
}

void DataUntouched(const Place& p, const Outcome&) {
  std::vector<std::string> there;
  for (const auto& entry : fs::directory_iterator(p.data)) {
    there.push_back(entry.path().filename().string());
  }
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared.
  std::sort(there.begin(), there.end());
  EXPECT_EQ(there, (std::vector<std::string>{"VORN2_1.dat", "VORN2_2.dat"}));
  for (const char* name : {"/VORN2_1.dat", "/VORN2_2.dat"}) {
    // Compared inside EXPECT_TRUE, so a difference prints the file's name and not the binary
    // contents.
    EXPECT_TRUE(vorn_test::ReadFile(p.data + name) ==
                vorn_test::ReadFile(std::string(VORN_BIN_DIR) + name))
        << name;
  }
}

std::function<void(const Place&)> OldFiles(const std::vector<std::string>& names) {
  // The names are captured by value, since the returned function outlives the argument. The text
  // written here and the text OldFilesKept expects must stay the same: "a.txt" holds "old a.txt"
  // and a line break.
  return [names](const Place& p) {
    for (const std::string& name : names) Write(p.out + "/" + name, "old " + name + "\n");
  };
}

std::function<void(const Place&, const Outcome&)> OldFilesKept(
    const std::vector<std::string>& names) {
  return [names](const Place& p, const Outcome&) {
    for (const std::string& name : names) {
      EXPECT_TRUE(vorn_test::ReadFile(p.out + "/" + name) == "old " + name + "\n") << name;
    }
  };
}

// stty writes a setting that is off with a dash, as -icanon. Whole words are compared because a
// search for icanon within the text would find it in both forms. Empty settings count as not
// cooked.
bool Cooked(const std::string& settings) {
  std::set<std::string> words;
  std::istringstream in(settings);
  for (std::string word; in >> word;) words.insert(word);
  return words.count("icanon") != 0 && words.count("echo") != 0 && words.count("isig") != 0;
}

// While the trace is being written it has a temporary name; once that is gone, the final path is
// read.
std::string TraceSoFar(const std::string& path) {
  const std::string temporary = vorn_test::OutputBeingWritten(path);
  return vorn_test::ReadFile(temporary.empty() ? path : temporary);
}

bool WaitForTrace(const std::string& path, const std::string& event, double seconds) {
  return TmuxPane::WaitFor([&] { return TraceSoFar(path).find(event) != std::string::npos; },
                           seconds);
}

std::vector<std::string> TemporariesOf(const std::string& folder, pid_t pid) {
  std::vector<std::string> found;
  for (const std::string& path : vorn_test::TemporariesIn(folder)) {
    // The dashes on both sides keep process 12 from matching the files of process 123.
    if (path.find("-" + std::to_string(pid) + "-") != std::string::npos) found.push_back(path);
  }
  return found;
}

// Level events at 1.0, 1.5 and 3.0 give 1.5. The -1 in last means no level event yet, so the first
// one makes no step, and fewer than two give 0.
double WidestStep(const std::string& trace) {
  double widest = 0;
  double last = -1;
  for (const auto& event : vorn_test::ReadTrace(trace)) {
    if (event.at("ev").text != "level") continue;
    const double t = event.at("t").number;
    if (last >= 0) widest = std::max(widest, t - last);
    last = t;
  }
  return widest;
}

long SongError(const std::string& trace) {
  for (const auto& event : vorn_test::ReadTrace(trace)) {
    // The order of the tests matters: at() throws on a missing key, so op is read from driver
    // events alone, and error once it is known to be there. The first such event decides; -1 means
    // there was none.
    if (event.at("ev").text == "driver" && event.at("op").text == "LoadModule" &&
        event.count("error") != 0) {
      return event.at("error").Int();
    }
  }
  return -1;
}

// Without a trace nothing has yet waited for the picture, so the wait for the flags below gets 30
// seconds instead of 10.
void TermSetupToPicture(Session& s, const std::string& trace) {
  ASSERT_TRUE(s.Shows("Select:")) << s.Pane().Text();
  s.Keys({"1", "1", "1", "4"});
  if (!trace.empty()) {
    ASSERT_TRUE(WaitForTrace(trace, kPicture)) << s.Pane().Text();
  }
  // ... and the terminal has drawn it (the cursor off, as the dialogue never has it).
  ASSERT_TRUE(TmuxPane::WaitFor([&] { return s.Flags() == "1 0 0"; }, trace.empty() ? 30 : 10))
      << s.Flags();
}

std::function<void(Session&, const Place&)> SignalDuringTheShow(int signal) {
  return [signal](Session& s, const Place&) {
    TermSetupToPicture(s);
    // Shows that the program really changed the settings; otherwise finding them restored after
    // the signal would prove nothing.
    EXPECT_FALSE(Cooked(s.Settings()));
    ::kill(s.Pid(), signal);
  };
}

void LoaderKeys(Session& s, const std::vector<std::string>& keys) {
  std::string window;
  TmuxPane::WaitFor(
      [&] {
        // The pattern takes the title VORN alone or followed by a space, so VORN2 would not match.
        // Until the window exists the search fails and is tried again; of several windows the
        // first is used.
        const auto found =
            vorn_test::OnDisplay(s.display, {"xdotool", "search", "--name", "^VORN( |$)"});
        window = found.exit_code == 0 ? found.out.substr(0, found.out.find('\n')) : "";
        return !window.empty();
      },
      30);
  ASSERT_FALSE(window.empty()) << "no window";
  // --sync waits until the window has the focus, so the keys typed next do not go elsewhere.
  vorn_test::OnDisplay(s.display, {"xdotool", "windowfocus", "--sync", window});
  vorn_test::TypeKeys(s.display, keys);
}

void ExpectStopped(Session& s, const std::string& trace) {
  ASSERT_TRUE(TmuxPane::WaitFor([&] { return s.Flags() == "0 1 1"; }, 5)) << s.Flags();
  EXPECT_TRUE(Cooked(s.Settings())) << s.Settings();
  // A running show keeps adding to its trace, so a size unchanged over half a second shows that
  // the process has stopped.
  const std::size_t stopped_at = TraceSoFar(trace).size();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(TraceSoFar(trace).size(), stopped_at) << "the program went on while stopped";
  EXPECT_EQ(s.Flags(), "0 1 1");
}

void GoOnInTheForeground(Session& s, const Place& p) {
  const std::string trace = p.out + "/trace.jsonl";
  // Measured before the file go is written, so all growth counted below comes after the program
  // was told to go on.
  const std::size_t stopped_at = TraceSoFar(trace).size();
  Write(p.root + "/go", "");
  ASSERT_TRUE(TmuxPane::WaitFor([&] { return s.Flags() == "1 0 0"; }, 5)) << s.Flags();
  EXPECT_FALSE(Cooked(s.Settings()));
  EXPECT_TRUE(TmuxPane::WaitFor([&] { return ColouredCells(s) > 1000; }, 5)) << s.Pane().Text();
  // More than 10000 new bytes are asked for, so that a few last events written on waking do not
  // pass for a running show.
  ASSERT_TRUE(TmuxPane::WaitFor([&] { return TraceSoFar(trace).size() > stopped_at + 10000; }, 10));
  s.Keys({"Space"});
}

int ColouredCells(const Session& s) {
  int coloured = 0;
  for (const auto& row : vorn_test::ParseStyled(s.Pane().Styled())) {
    for (const auto& cell : row) coloured += cell.background != vorn_test::kDefault ? 1 : 0;
  }
  return coloured;
}

}  // namespace every_program
