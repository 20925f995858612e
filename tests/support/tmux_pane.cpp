// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/tmux_pane.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "support/capture_run.h"

namespace vorn_test {

// Drives a tmux server through its command line, each call a separate tmux process that finds the
// server by the socket path. The constructor starts the server and its one session, the destructor
// kills it, and the methods between capture the pane, type into it or resize it. Nothing of the
// screen is kept here, so a caller polls with WaitFor until a fresh capture shows what it expects.
// ParseStyled then turns a capture with escapes into cells, with ApplySgr tracking the colours.
TmuxPane::TmuxPane(const std::string& socket, int columns, int rows, const std::string& command)
    : socket_(socket) {
  RunProcess({"tmux", "-S", socket_, "kill-server"});
  // With -f /dev/null no tmux configuration of the user's can change the pane, and -d lets the
  // session start without a terminal to attach to.
  const ProcessResult started =
      RunProcess({"tmux", "-S", socket_, "-f", "/dev/null", "new-session", "-d", "-x",
                  std::to_string(columns), "-y", std::to_string(rows), command});
  started_ = started.exit_code == 0;
}

TmuxPane::~TmuxPane() {
  RunProcess({"tmux", "-S", socket_, "kill-server"});
}

std::vector<std::string> TmuxPane::Tmux(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"tmux", "-S", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

std::string TmuxPane::Text() const {
  return RunProcess(Tmux({"capture-pane", "-p", "-t", "0"})).out;
}

std::string TmuxPane::Styled() const {
  return RunProcess(Tmux({"capture-pane", "-p", "-e", "-N", "-t", "0"})).out;
}

std::string TmuxPane::History() const {
  return RunProcess(Tmux({"capture-pane", "-p", "-J", "-S", "-", "-t", "0"})).out;
}

std::string TmuxPane::StyledHistory() const {
  return RunProcess(Tmux({"capture-pane", "-p", "-e", "-N", "-S", "-", "-t", "0"})).out;
}

// The line end that tmux prints after the answer is stripped, so callers can compare the value
// directly.
std::string TmuxPane::Format(const std::string& format) const {
  std::string said = RunProcess(Tmux({"display-message", "-p", "-t", "0", format})).out;
  while (!said.empty() && said.back() == '\n') said.pop_back();
  return said;
}

void TmuxPane::Resize(int columns, int rows) const {
  RunProcess(Tmux(
      {"resize-window", "-t", "0", "-x", std::to_string(columns), "-y", std::to_string(rows)}));
}

void TmuxPane::Keys(const std::vector<std::string>& keys) const {
  std::vector<std::string> args = {"send-keys", "-t", "0"};
  args.insert(args.end(), keys.begin(), keys.end());
  RunProcess(Tmux(args));
}

// The condition is asked before the clock is read, so it is tried at least once even with 0
// seconds, and once more after the last sleep. A slow `done` can overrun the limit, as it is never
// interrupted.
bool TmuxPane::WaitFor(const std::function<bool()>& done, double seconds) {
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(seconds));
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

namespace {

// Applies one SGR parameter list ("38;2;1;2;3", "0", "49", ...) to the colours.
void ApplySgr(const std::string& params, std::uint32_t& fg, std::uint32_t& bg) {
  std::vector<int> p;
  std::stringstream in(params);
  std::string item;
  while (std::getline(in, item, ';')) p.push_back(item.empty() ? 0 : std::stoi(item));
  // An escape without parameters means a reset, the same as 0.
  if (p.empty()) p.push_back(0);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0) {
      fg = bg = kDefault;
    } else if (v == 38 || v == 48) {
      std::uint32_t& target = v == 38 ? fg : bg;
      // "38;2;1;2;3" gives 0x010203, and i skips the four parameters used so that they aren't read
      // as codes of their own.
      if (i + 4 < p.size() && p[i + 1] == 2) {
        target = static_cast<std::uint32_t>(p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4]);
        i += 4;
      } else if (i + 2 < p.size() && p[i + 1] == 5) {
        target = kIndexed | static_cast<std::uint32_t>(p[i + 2]);
        i += 2;
      }
    } else if (v == 39) {
      fg = kDefault;
    } else if (v == 49) {
      bg = kDefault;
    } else if (v >= 30 && v <= 37) {
      fg = kIndexed | static_cast<std::uint32_t>(v - 30);
    } else if (v >= 90 && v <= 97) {
      // The bright colours follow the first eight in the palette: 90 becomes index 8 and 97 index
      // 15.
      fg = kIndexed | static_cast<std::uint32_t>(v - 90 + 8);
    } else if (v >= 40 && v <= 47) {
      bg = kIndexed | static_cast<std::uint32_t>(v - 40);
    } else if (v >= 100 && v <= 107) {
      bg = kIndexed | static_cast<std::uint32_t>(v - 100 + 8);
    }
  }
}

}  // namespace

std::vector<std::vector<StyledCell>> ParseStyled(const std::string& styled) {
  std::vector<std::vector<StyledCell>> rows(1);
  // The colours live outside the loop because a colour set on one row holds on the next until an
  // escape changes it.
  std::uint32_t fg = kDefault;
  std::uint32_t bg = kDefault;
  std::size_t i = 0;
  while (i < styled.size()) {
    const auto b = static_cast<unsigned char>(styled[i]);
    if (b == 0x1B && i + 1 < styled.size() && styled[i + 1] == '[') {
      // A sequence runs to its final byte, 0x40 to 0x7E. Only those ending in m touch the colours;
      // others are dropped without making a cell.
      std::size_t j = i + 2;
      while (j < styled.size() && (styled[j] < 0x40 || styled[j] > 0x7E)) ++j;
      if (j < styled.size() && styled[j] == 'm') ApplySgr(styled.substr(i + 2, j - i - 2), fg, bg);
      i = j + 1;
      continue;
    }
    if (b == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    // UTF-8: the lead byte gives the length and the top bits, each following byte six more. E2 94
    // 80 becomes 0x2500, one cell.
    char32_t c = b;
    std::size_t n = 1;
    if (b >= 0xF0) {
      c = b & 0x07;
      n = 4;
    } else if (b >= 0xE0) {
      c = b & 0x0F;
      n = 3;
    } else if (b >= 0xC0) {
      c = b & 0x1F;
      n = 2;
    }
    for (std::size_t k = 1; k < n && i + k < styled.size(); ++k) {
      c = c << 6 | (static_cast<unsigned char>(styled[i + k]) & 0x3F);
    }
    i += n;
    rows.back().push_back(StyledCell{c, fg, bg});
  }
  // The line end after the last row opened an empty one, which is no row of the screen. An empty
  // capture thus gives no rows.
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

}  // namespace vorn_test
