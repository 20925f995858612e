// SPDX-License-Identifier: GPL-2.0-or-later
// How long the end screen takes in the window: the credit box's fade and the site list's colour
// cycle, measured on the window's own clock from the trace of what the end screen wrote, against
// their nominal 1920 ms and 6350 ms. Prints both with their deviation; exits with 1 when either
// is off by more than 2 %, with 3 when the window cannot be opened.
//   endscreen-timing [trace-file]
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "endscreen/end_screen.h"
#include "hosts/sdl/sdl_host.h"
#include "platform/console.h"
#include "platform/trace.h"
#include "platform/vga.h"

namespace {

constexpr double kFadeMs = 1920.0;
constexpr double kCycleMs = 6350.0;
constexpr double kTolerance = 0.02;

void EndScreenAlone() {
  platform::SetVideoMode(platform::kTextMode);
  platform::StartConsole();
  endscreen::ShowEndScreen();
}

// The "t" of a trace line, in seconds; negative when it has none.
double TimeOf(const std::string& line) {
  const std::size_t at = line.find("\"t\":");
  return at == std::string::npos ? -1.0 : std::stod(line.substr(at + 4));
}

struct Marks {
  double box = -1;      // the credit box's first line
  double heading = -1;  // the heading, written as the fade ends
  double end = -1;      // the program's end, as the cycle ends
};

Marks ReadMarks(const std::string& path) {
  Marks marks;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("\"ev\":\"text\"") != std::string::npos) {
      if (line.find("\"row\":1,") != std::string::npos && marks.box < 0) marks.box = TimeOf(line);
      if (line.find("\"row\":4,") != std::string::npos && marks.heading < 0)
        marks.heading = TimeOf(line);
    } else if (line.find("\"ev\":\"exit\"") != std::string::npos) {
      marks.end = TimeOf(line);
    }
  }
  return marks;
}

bool Report(const char* what, double measured_ms, double nominal_ms) {
  const double off = (measured_ms - nominal_ms) / nominal_ms;
  const bool ok = std::fabs(off) <= kTolerance;
  std::printf("%-6s %9.2f ms  nominal %7.1f ms  %+7.3f %%  %s\n", what, measured_ms, nominal_ms,
              off * 100.0, ok ? "ok" : "OFF BY MORE THAN 2 %");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string trace = argc > 1 ? argv[1] : "/tmp/vorn-endscreen-timing.jsonl";
  if (!platform::OpenTrace(trace)) {
    std::fprintf(stderr, "endscreen-timing: cannot write %s\n", trace.c_str());
    return 2;
  }
  const int code = hosts::sdl::HostMain(1, argv, EndScreenAlone);
  platform::CloseTrace();
  if (code != 0) {
    std::fprintf(stderr, "endscreen-timing: the end screen ended with %d\n", code);
    return 3;
  }
  const Marks m = ReadMarks(trace);
  if (m.box < 0 || m.heading < 0 || m.end < 0) {
    std::fprintf(stderr, "endscreen-timing: the trace lacks the end screen's marks\n");
    return 2;
  }
  const bool fade_ok = Report("fade", (m.heading - m.box) * 1000.0, kFadeMs);
  const bool cycle_ok = Report("cycle", (m.end - m.heading) * 1000.0, kCycleMs);
  return fade_ok && cycle_ok ? 0 : 1;
}
