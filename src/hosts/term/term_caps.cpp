// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/term/term_caps.h"

#include <chafa.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

// terminfo last: its header defines the capabilities' names as macros.
#include <term.h>

extern char** environ;

namespace hosts::term {
namespace {

bool TrueColourByEnvironment() {
  const char* colorterm = std::getenv("COLORTERM");
  return colorterm != nullptr &&
         (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
}

// terminfo's word for $TERM: 24-bit (RGB, or tmux's Tc), 256 colours or fewer.
ColourMode ColoursByTerminfo() {
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != 0) return ColourMode::k16;
  ColourMode mode = ColourMode::k16;
  const int colours = tigetnum(const_cast<char*>("colors"));
  if (tigetflag(const_cast<char*>("RGB")) > 0 || tigetflag(const_cast<char*>("Tc")) > 0 ||
      colours >= (1 << 24)) {
    mode = ColourMode::kTrueColour;
  } else if (colours >= 256) {
    mode = ColourMode::k256;
  }
  del_curterm(cur_term);
  return mode;
}

bool SixelByChafa() {
  ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environ);
  const bool sixel = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS);
  chafa_term_info_unref(info);
  return sixel;
}

}  // namespace

Capabilities DetectCapabilities() {
  Capabilities caps;
  caps.colours = TrueColourByEnvironment() ? ColourMode::kTrueColour : ColoursByTerminfo();
  caps.sixel = SixelByChafa();
  return caps;
}

const char* ColourModeName(ColourMode mode) {
  switch (mode) {
    case ColourMode::kTrueColour:
      return "24-bit";
    case ColourMode::k256:
      return "256";
    case ColourMode::k16:
      break;
  }
  return "16";
}

}  // namespace hosts::term
