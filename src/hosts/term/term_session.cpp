// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/term/term_session.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/common/command_line.h"
#include "hosts/common/exit_codes.h"
#include "hosts/common/program_clock.h"
#include "hosts/common/real_clock.h"
#include "hosts/common/show_start.h"
#include "hosts/common/signals.h"
#include "hosts/sdl_audio/sdl_audio.h"
#include "hosts/term/term_caps.h"
#include "hosts/term/term_keys.h"
#include "hosts/term/term_picture.h"
#include "hosts/term/term_screen.h"
#include "hosts/term/term_tty.h"
#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/pc_keys.h"
#include "platform/runtime.h"
#include "platform/vga.h"

namespace hosts::term {
namespace {

using platform::kTicksPerMs;
using platform::kTicksPerSecond;
using platform::Ticks;

// A lone ESC is the Esc key once nothing has followed it for this long.
constexpr Ticks kEscapeTimeout = 40 * kTicksPerMs;
// The text screen's cursor covers a cell's lower part up to this many of its 16 lines; from
// more on it is a block.
constexpr int kUnderlineLines = 4;

// What a part of the run (the text mode, or the graphics mode) cost.
struct Costs {
  Ticks time = 0;
  double cpu_seconds = 0;      // of the whole process, all its threads
  std::int64_t presented = 0;  // frames drawn
  std::int64_t late = 0;       // of those, the ones not written out before the next retrace
  std::int64_t bytes = 0;      // written to the terminal
  std::int64_t cells = 0;      // picture cells converted by chafa
  Ticks slowest = 0;           // the longest a frame took to draw and write
};

struct Host {
  TermOptions options;
  std::FILE* stats = nullptr;  // where the costs go at the end (--stats), or nowhere
  Capabilities caps;
  TerminalSize size;
  bool sixel = false;
  bool gone = false;        // the terminal went away
  bool too_small = false;   // the text screen does not fit: a line says so
  bool stopped = false;     // the job is stopped, or goes on in the background: the clock is held
  bool stop_asked = false;  // Ctrl+Z came with the keys
  // The retraces begun when the display was last drawn, and what it showed, to tell whether
  // it changed.
  std::int64_t last_retraces = -1;
  std::uint8_t shown_mode = 0xFF;
  bool place = true;  // the size or the mode changed: lay the screen out again
  std::array<platform::DacEntry, 256> shown_dac{};
  std::vector<std::uint8_t> shown_framebuffer;
  platform::DisplayImage image;
  std::string out;
  std::string input;
  Ticks input_since = 0;
  std::vector<TermKey> keys;
  Costs costs[2];  // the text mode's, the graphics mode's
  int part = 0;    // the one running
  Ticks part_since = 0;
  double cpu_since = 0;
};

Host host;

// A cell's character as the terminal takes it: the glyph's own, or its ASCII stand-in.
char32_t Shown(std::uint8_t cp437) {
  return host.caps.utf8 ? platform::Cp437ToUnicode(cp437)
                        : static_cast<char32_t>(platform::Cp437ToAscii(cp437));
}

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Closes the running part's account at `now` and opens the account of `part`.
void Account(Ticks now, int part) {
  const double cpu = CpuSeconds();
  Costs& costs = host.costs[host.part];
  costs.time += now - host.part_since;
  costs.cpu_seconds += cpu - host.cpu_since;
  host.part = part;
  host.part_since = now;
  host.cpu_since = cpu;
}

Costs& Running() {
  return host.costs[host.part];
}

// --- Drawing -----------------------------------------------------------------------------------

void Layout() {
  host.size = ReadTerminalSize();
  ResizeScreen(host.size.columns, host.size.rows, host.caps.colours);
  host.place = true;
}

// The text mode: each of the 80x25 cells one terminal cell, centred in a larger terminal.
void DrawText(std::int64_t frame) {
  const int top = std::max(0, (ScreenRows() - platform::kTextRows) / 2);
  const int left = std::max(0, (ScreenColumns() - platform::kTextColumns) / 2);
  const std::array<std::uint32_t, 16> colours = platform::TextColours();
  const platform::TextPhase phase = platform::TextPhaseAt(frame);
  platform::TextLooks looks;
  platform::LookAtText(phase, looks);
  for (int i = 0; i < platform::kTextCells; ++i) {
    const platform::CellLook& look = looks[static_cast<std::size_t>(i)];
    Cell cell;
    cell.character = look.hidden ? U' ' : Shown(look.character);
    cell.foreground = colours[look.foreground];
    cell.background = colours[look.background];
    Want(top + i / platform::kTextColumns, left + i % platform::kTextColumns, cell);
  }
  // The terminal's own cursor stands for the text mode's; it keeps its place and shape while
  // it is off.
  CursorState cursor;
  cursor.row = top + platform::CursorRow();
  cursor.column = left + platform::CursorColumn();
  cursor.visible = platform::CursorAt(phase).shown && cursor.row < ScreenRows() &&
                   cursor.column < ScreenColumns();
  const int first_line = (platform::CursorShape() >> 8) & 0x1F;
  const int last_line = platform::CursorShape() & 0x1F;
  cursor.block = last_line - first_line + 1 > kUnderlineLines;
  WantCursor(cursor);
}

void WantBlank() {
  for (int row = 0; row < ScreenRows(); ++row) {
    for (int column = 0; column < ScreenColumns(); ++column) Want(row, column, Cell{});
  }
  WantCursor(CursorState{});
}

// The graphics mode: the cells where the picture changed (framebuffer or DAC) converted again.
void DrawGraphics(std::int64_t frame) {
  const std::uint8_t* framebuffer = platform::Framebuffer();
  const bool changed =
      host.place || host.shown_dac != platform::DacState() ||
      std::memcmp(host.shown_framebuffer.data(), framebuffer, host.shown_framebuffer.size()) != 0;
  if (!changed) return;
  host.shown_dac = platform::DacState();
  std::memcpy(host.shown_framebuffer.data(), framebuffer, host.shown_framebuffer.size());
  platform::RenderDisplay(frame, host.image);
  if (host.sixel) {
    UpdateSixelPicture(host.image.pixels.data(), host.out);
  } else {
    Running().cells += UpdatePicture(host.image.pixels.data());
  }
}

// Draws the display as frame `frame` shows it; it is due on the terminal by `deadline`.
void Present(std::int64_t frame, Ticks deadline) {
  const Ticks began = RealNow();
  const std::uint8_t mode = platform::VideoMode();
  if (mode != host.shown_mode) {
    host.place = true;
    Account(began, mode == platform::kGraphicsMode ? 1 : 0);
  }
  host.shown_mode = mode;
  host.out.clear();
  if (host.place) {
    WantBlank();
    // Cells written over a sixel image may leave parts of it: everything is drawn anew.
    if (host.sixel) ForgetShown();
    if (mode == platform::kGraphicsMode) {
      const int cell_width = host.size.columns > 0 ? host.size.pixel_width / host.size.columns : 0;
      const int cell_height = host.size.rows > 0 ? host.size.pixel_height / host.size.rows : 0;
      // A sixel image that reaches the bottom line scrolls the screen: it stays above it.
      const int rows = host.sixel ? host.size.rows - 1 : host.size.rows;
      const PictureArea area = LargestPictureArea(host.size.columns, rows, cell_width, cell_height);
      if (host.sixel) {
        PlaceSixelPicture(area, cell_width, cell_height);
      } else {
        PlacePicture(area);
      }
    }
  }
  if (mode == platform::kGraphicsMode) {
    DrawGraphics(frame);
  } else {
    DrawText(frame);
  }
  host.place = false;
  // The cells first (a new layout clears the screen), then the sixel image over them.
  std::string cells;
  EncodeChanges(cells);
  host.out.insert(0, cells);
  if (!host.out.empty() && !host.gone) {
    host.gone = !WriteTerminal(host.out);
    Running().bytes += static_cast<std::int64_t>(host.out.size());
  }
  const Ticks done = RealNow();
  Costs& costs = Running();
  ++costs.presented;
  if (done > deadline) ++costs.late;
  costs.slowest = std::max(costs.slowest, done - began);
}

// --- Input -------------------------------------------------------------------------------------

void ReadKeys(Ticks now) {
  const int fd = TerminalFd();
  pollfd ready{fd, POLLIN, 0};
  while (!host.gone && ::poll(&ready, 1, 0) == 1) {
    if ((ready.revents & POLLIN) == 0) {
      host.gone = true;
      break;
    }
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      host.gone = true;
      break;
    }
    if (host.input.empty()) host.input_since = now;
    host.input.append(buffer, static_cast<std::size_t>(n));
  }
  if (host.gone) platform::EndProgram(128 + SIGHUP, platform::EndReason::kSignal);
  if (host.input.empty()) return;
  host.keys.clear();
  const bool complete = now - host.input_since >= kEscapeTimeout;
  const std::size_t used = DecodeKeys(host.input, complete, host.keys);
  host.input.erase(0, used);
  if (!host.input.empty() && used > 0) host.input_since = now;
  for (const TermKey& key : host.keys) {
    // Ctrl+Z stops the job, as it does in the terminal's own mode; the program never sees it.
    if (key.kind == TermKey::Kind::kKey && key.ctrl && !key.alt && key.letter == 'z') {
      host.stop_asked = true;
      continue;
    }
    const platform::PcKeyEntry entry = EntryFor(key);
    // While the text screen does not fit, the program's time stands still: only a break counts.
    if (host.too_small && entry.kind != platform::PcKeyEntry::Kind::kBreak) continue;
    platform::EnterKey(entry);
  }
}

// The program's last text screen as the terminal's normal screen keeps it: its rows down to the
// last that holds anything (or the one above the cursor, where the shell goes on), each without
// its trailing blanks, in the colours the program left them; nothing in the graphics mode.
std::string LastTextScreen() {
  if (platform::VideoMode() == platform::kGraphicsMode) return "";
  const std::array<std::uint32_t, 16> colours = platform::TextColours();
  platform::TextLooks looks;
  platform::LookAtText(platform::TextPhase{true, false}, looks);
  std::vector<std::vector<Cell>> rows(platform::kTextRows);
  int last = platform::CursorRow() - 1;
  for (int row = 0; row < platform::kTextRows; ++row) {
    std::vector<Cell>& cells = rows[static_cast<std::size_t>(row)];
    for (int column = 0; column < platform::kTextColumns; ++column) {
      const platform::CellLook& look =
          looks[static_cast<std::size_t>(row * platform::kTextColumns + column)];
      Cell cell;
      cell.character = look.hidden ? U' ' : Shown(look.character);
      cell.foreground = colours[look.foreground];
      cell.background = colours[look.background];
      cells.push_back(cell);
    }
    // A blank on the screen's black at the end of a line is no part of it.
    while (!cells.empty() &&
           (cells.back().character == U' ' || cells.back().character == 0 ||
            cells.back().character == U'\u00A0') &&
           cells.back().background == colours[0]) {
      cells.pop_back();
    }
    if (!cells.empty()) last = std::max(last, row);
  }
  std::string out;
  for (int row = 0; row <= last; ++row) {
    EncodeLine(rows[static_cast<std::size_t>(row)], out);
    out += "\r\n";
  }
  return out;
}

void WriteCosts() {
  std::FILE* file = host.stats;
  if (file == nullptr) return;
  const Ticks now = ProgramTime(RealNow());
  Account(now, host.part);
  std::fprintf(file,
               "{\"seconds\":%.6f,\"retraces\":%lld,\"columns\":%d,\"rows\":%d,\"colours\":\"%s\","
               "\"sixel\":%s",
               platform::ToSeconds(now), static_cast<long long>(platform::RetracesBegun(now)),
               host.size.columns, host.size.rows, ColourModeName(host.caps.colours),
               host.sixel ? "true" : "false");
  const char* names[2] = {"text", "graphics"};
  for (int part = 0; part < 2; ++part) {
    const Costs& c = host.costs[part];
    std::fprintf(file,
                 ",\"%s\":{\"seconds\":%.6f,\"cpu_seconds\":%.6f,\"presented\":%lld,"
                 "\"late\":%lld,\"bytes\":%lld,\"cells_converted\":%lld,"
                 "\"slowest_ms\":%.3f}",
                 names[part], platform::ToSeconds(c.time), c.cpu_seconds,
                 static_cast<long long>(c.presented), static_cast<long long>(c.late),
                 static_cast<long long>(c.bytes), static_cast<long long>(c.cells),
                 platform::ToSeconds(c.slowest) * 1000.0);
  }
  std::fputs("}\n", file);
}

// --- The job stopped and continued -----------------------------------------------------------

// The terminal is the program's again (the job goes on in the foreground): taken over as the
// show takes it, every cell drawn anew, the clock and the sound let go.
void GoOn() {
  if (!InForeground()) return;
  if (host.stopped) {
    StepBack();
  } else {
    // Continued without having stopped itself (SIGSTOP from outside): the terminal may have
    // been set otherwise meanwhile.
    Retake();
  }
  Layout();
  if (host.sixel) ForgetShown();
  host.last_retraces = -1;
  if (host.stopped) {
    host.stopped = false;
    HoldClock(false);
    sdl_audio::HoldSound(false);
  }
}

// Ctrl+Z or SIGTSTP: the terminal given back as it was, the program's time and sound held, and
// the job stopped. It returns once the job is continued, or at once where the system does not
// stop it (a job no shell holds, an orphaned one, goes on as it was).
void StopHere(bool whole_job) {
  if (!host.stopped) {
    host.stopped = true;
    HoldClock(true);
    sdl_audio::HoldSound(true);
    StepAside();
  }
  TakeContinued();
  StopJob(whole_job);
  TakeContinued();
  GoOn();
}

// The job control's signals and Ctrl+Z. While the job is stopped or goes on in the background,
// nothing is drawn and no key read; only an ending signal is taken, and the terminal is taken
// again as soon as the job is in the foreground (a shell's fg of a job that bg continued sends
// no SIGCONT: it is looked at every tenth of a second).
void TakeJobControl() {
  const bool by_key = host.stop_asked;
  host.stop_asked = false;
  if (TakeStopRequest() || by_key) StopHere(by_key);
  if (TakeContinued()) GoOn();
  while (host.stopped && EndingSignal() == 0) {
    const timespec wait{0, 100'000'000};
    ::ppoll(nullptr, 0, &wait, nullptr);
    if (TakeStopRequest()) StopHere(false);
    TakeContinued();
    GoOn();
  }
}

}  // namespace

int RunInTerminal(const TermOptions& options, std::FILE* stats, void (*program)()) {
  host = Host{};
  host.options = options;
  host.stats = stats;
  host.caps = DetectCapabilities();
  std::string reason;
  if (!FindTerminal(reason) || !(reason = UnfitTerminal(TerminalFd())).empty()) {
    std::fprintf(stderr, "%s: %s\n", ProgramName(), reason.c_str());
    return 1;
  }
  TakeTerminal();
  CatchSignals(/*terminal=*/true);
  CatchEndingSignals();
  host.sixel = options.sixel || host.caps.sixel;
  host.shown_framebuffer.assign(platform::kFramebufferSize, 0);
  Layout();
  OpenPicture(/*spaces_only=*/!host.caps.utf8);
  StartClock();
  host.cpu_since = CpuSeconds();
  return platform::RunProgram(program);
}

bool TooSmallForText() {
  const bool too_small =
      platform::VideoMode() != platform::kGraphicsMode &&
      (host.size.columns < platform::kTextColumns || host.size.rows < platform::kTextRows) &&
      !platform::BreakPending();
  if (!too_small && host.too_small) {
    // It fits again: everything is drawn anew at once.
    host.too_small = false;
    host.place = true;
    host.last_retraces = -1;
  }
  return too_small;
}

void ShowTooSmall() {
  host.too_small = true;
  WantBlank();
  static constexpr char32_t kSay[] = U"make the terminal at least 80x25";
  const int length = static_cast<int>(std::size(kSay)) - 1;
  const int row = ScreenRows() / 2;
  const int column = std::max(0, (ScreenColumns() - length) / 2);
  for (int i = 0; i < length; ++i) {
    Want(row, column + i, Cell{kSay[i], platform::DacColour(platform::DefaultTextDac(7)), 0});
  }
  std::string out;
  EncodeChanges(out);
  if (!out.empty() && !host.gone) host.gone = !WriteTerminal(out);
}

void PresentIfDue(Ticks now) {
  const std::int64_t retraces = platform::RetracesBegun(now);
  if (retraces == host.last_retraces) return;
  host.last_retraces = retraces;
  Present(platform::FramesBegun(now) - 1, platform::RetraceStart(retraces));
}

void Pump(Ticks now) {
  TakeJobControl();
  if (const int signal = EndingSignal()) {
    platform::EndProgram(128 + signal, platform::EndReason::kSignal);
  }
  if (ShowOutputFailed()) {
    platform::EndProgram(kOutputFailedExitCode, platform::EndReason::kOutputFailed);
  }
  if (TakeInterrupt()) platform::PressCtrlBreak();
  if (TakeResize()) Layout();
  ReadKeys(now);
}

void SleepTo(Ticks now, Ticks t) {
  if (!host.input.empty()) t = std::min(t, host.input_since + kEscapeTimeout);
  if (t <= now) return;
  const Ticks wait = t - now;
  timespec timeout{};
  timeout.tv_sec = static_cast<time_t>(wait / kTicksPerSecond);
  timeout.tv_nsec = static_cast<long>(wait % kTicksPerSecond);
  pollfd ready{TerminalFd(), POLLIN, 0};
  ::ppoll(&ready, 1, &timeout, nullptr);
}

void EndSession(bool keep_last_screen) {
  ClosePicture();
  CloseSixelPicture();
  ReleaseTerminal(keep_last_screen && !host.gone ? LastTextScreen() : std::string());
  WriteCosts();
}

}  // namespace hosts::term
