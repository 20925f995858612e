// SPDX-License-Identifier: GPL-2.0-or-later
// A program in a tmux pane of its own tmux server: keys typed with send-keys, the screen read
// back with capture-pane, as text and with its colours.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorn_test {

class TmuxPane {
 public:
  // Runs the shell command line `command` in a detached session of `columns` x `rows`, on a
  // server of its own whose socket is `socket` (a server left there by a run that crashed is
  // ended first).
  TmuxPane(const std::string& socket, int columns, int rows, const std::string& command);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  bool Started() const { return started_; }
  // The screen as text (capture-pane -p): one line a row, trailing blanks left out.
  std::string Text() const;
  // The screen with its colours as escape sequences (capture-pane -p -e -N).
  std::string Styled() const;
  // The whole history that scrolled away above the screen and the screen, as text (lines that
  // wrapped joined, their trailing blanks kept) and with its colours (capture-pane -S -).
  std::string History() const;
  std::string StyledHistory() const;
  // What tmux says of the pane in a format of its own ("#{alternate_on} #{pane_tty}").
  std::string Format(const std::string& format) const;
  // send-keys: each a key name of tmux ("1", "Space", "C-c") or a character.
  void Keys(const std::vector<std::string>& keys) const;
  // A new size, as a person makes the terminal larger or smaller (the program gets SIGWINCH).
  void Resize(int columns, int rows) const;
  // Whether `done` became true within `seconds` (asked every 50 ms).
  static bool WaitFor(const std::function<bool()>& done, double seconds);

 private:
  std::vector<std::string> Tmux(const std::vector<std::string>& args) const;
  std::string socket_;
  bool started_ = false;
};

// A colour as the pane's escapes give it: 0xRRGGBB, kIndexed | n for the palette's n, or
// kDefault.
inline constexpr std::uint32_t kIndexed = 0x1000000;
inline constexpr std::uint32_t kDefault = 0xFFFFFFFF;

struct StyledCell {
  char32_t character = U' ';
  std::uint32_t foreground = kDefault;
  std::uint32_t background = kDefault;
};

// The cells of a Styled() capture, row by row.
std::vector<std::vector<StyledCell>> ParseStyled(const std::string& styled);

}  // namespace vorn_test
