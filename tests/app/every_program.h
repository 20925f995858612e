// SPDX-License-Identifier: GPL-2.0-or-later
// What every program promises alike, one table of cases over vorn-capture, vorn-loader and
// vorn-term (its rows in every_program_outputs_test.cpp and every_program_terminal_test.cpp).
//
// Each case runs its program from a shell in a tmux pane of its own, as a person types it, and
// checks the exit code, standard error's one line, what is left on disk, and the terminal as the
// pane has it afterwards: its settings (stty), the alternate screen, the cursor and wrapping.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/tmux_pane.h"

namespace every_program {

enum class Program { kCapture, kLoader, kTerm };

// Where the loader runs: no display at all, SDL's own display of nothing (it opens, and nothing
// can be typed at it), or an X server of the case's own.
enum class Display { kNone, kDummy, kVirtual };

// What `out`, the case's folder for outputs, is: a folder on the disk, or a tmpfs that is full
// (the files the case puts there first, then a file that takes the rest).
enum class Disk { kPlain, kFull };

// The case's folders: `data` for the data files as the case names them, `out` for its outputs.
struct Place {
  std::string root;
  std::string data;
  std::string out;
};

// What came of a case's run.
struct Outcome {
  int exit_code = -1;
  std::string err;
  std::string screen;  // the pane's normal screen and its history, once the program has gone
};

// A run in its pane: the shell script's files (the program's pid, its exit code, standard
// error, the terminal's settings before and after), and what the case does while it runs.
class Session {
 public:
  Session(const std::string& root, const std::string& script, const std::vector<std::string>& env);

  vorn_test::TmuxPane& Pane() const { return *pane_; }
  // The process of the n-th run of the program (from 1), once it has started.
  pid_t Pid(int run = 1) const;
  bool Ended(double seconds = 60) const;
  bool Shows(const std::string& text, double seconds = 20) const;
  void Keys(const std::vector<std::string>& keys) const { pane_->Keys(keys); }
  // The pane's alternate screen, cursor and wrapping: "1 0 0" while the program holds it.
  std::string Flags() const;
  // The terminal's settings as they are now, read from outside.
  std::string Settings() const;

  std::string display;  // the case's X server, for the loader

 private:
  std::string root_;
  std::unique_ptr<vorn_test::TmuxPane> pane_;
};

struct TrustCase {
  const char* name;
  Program program;
  // The program's arguments; "{data}", "{out}" and "{root}" stand for the case's folders.
  std::vector<std::string> args;
  int exit_code;
  // A pattern for the whole of standard error: one line, or "" for nothing said.
  std::string line;
  // The shell's command line, "{run}" for the program run with `args` and "{run2}" with `args2`
  // (the run after), each recording its pid, standard error and exit code.
  std::string shell = "{run}";
  std::vector<std::string> args2 = {};
  std::vector<std::string> env = {};
  Display display = Display::kNone;
  Disk disk = Disk::kPlain;
  // Data files, output files from earlier, ... (before a full disk is filled).
  std::function<void(const Place&)> prepare = nullptr;
  // What is done while the program runs.
  std::function<void(Session&, const Place&)> drive = nullptr;
  // What is left on disk, and anything else the outcome says.
  std::function<void(const Place&, const Outcome&)> check = nullptr;
  // The terminal's settings afterwards are those from before, or (after a reset) cooked.
  bool same_settings = true;
};

void PrintTo(const TrustCase& c, std::ostream* os);

class EveryProgramCase : public ::testing::TestWithParam<TrustCase> {};

std::string CaseName(const ::testing::TestParamInfo<TrustCase>& info);

// --- What the cases do ---------------------------------------------------------------------------

inline const std::string kRefusedData = " is one of the data files the program reads";
inline const std::string kFullDisk = ": No space left on device";
inline constexpr const char* kPicture = R"("ev":"mode","mode":19)";

// Between two runs the shell waits for "go": the test looks at what the first left meanwhile.
inline const std::string kWaitForGo = "while [ ! -e {root}/go ]; do sleep 0.05; done; ";
// The program run as a job of a shell with job control (its own process group, as a terminal's
// shell runs it): when it stops, the shell goes on, waits for "go", and brings it back with fg.
inline const std::string kJob = "set -m; {run}; " + kWaitForGo + "fg %1 > /dev/null";

void Write(const std::string& path, const std::string& text);
// The build's data files in the case's data folder, under the names given.
void PutDataFiles(const Place& p, const std::string& driver, const std::string& song);
void DataAsBuilt(const Place& p);
// The data files as built, unchanged, and nothing else beside them.
void DataUntouched(const Place& p, const Outcome&);
// Older files of these names in `out`, and the check that they are as they were.
std::function<void(const Place&)> OldFiles(const std::vector<std::string>& names);
std::function<void(const Place&, const Outcome&)> OldFilesKept(
    const std::vector<std::string>& names);

// Whether the terminal's settings say cooked (a shell's) rather than raw (the program's).
bool Cooked(const std::string& settings);
// A trace being written: the temporary until the program ends.
std::string TraceSoFar(const std::string& path);
bool WaitForTrace(const std::string& path, const std::string& event, double seconds = 30);
// The temporaries of process `pid` in a folder.
std::vector<std::string> TemporariesOf(const std::string& folder, pid_t pid);
// The widest step of the program's time between two retraces the show read the meter in.
double WidestStep(const std::string& trace);
// The song load's error code as the trace gives it, or -1.
long SongError(const std::string& trace);

// vorn-term's setup answered, until the picture shows in the trace (when there is one) and on
// the terminal.
void TermSetupToPicture(Session& s, const std::string& trace = "");
// vorn-term's setup answered, the picture on the terminal, then `signal` sent to the program.
std::function<void(Session&, const Place&)> SignalDuringTheShow(int signal);
// The loader's window on the case's display, typed at.
void LoaderKeys(Session& s, const std::vector<std::string>& keys);
// The job stands still: the terminal is the shell's as it was, and the program's time stops.
void ExpectStopped(Session& s, const std::string& trace);
// fg: the terminal taken again, the whole screen drawn anew, the show going on; then its key.
void GoOnInTheForeground(Session& s, const Place& p);
// The pane's cells that show a colour of their own.
int ColouredCells(const Session& s);

}  // namespace every_program
