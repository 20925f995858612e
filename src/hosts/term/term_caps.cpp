// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/term/term_caps.h"

#include <chafa.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosts/common/echo.h"

// terminfo last: its header defines the capabilities' names as macros.
#include <term.h>

// Works out what the terminal can show and whether it can run the program at all.
// DetectCapabilities joins three independent answers: colours from the environment or else
// terminfo, sixel from chafa's database, UTF-8 from the locale. UnfitTerminal makes its own
// terminfo query and answers with a message, or an empty string. Both terminfo queries free the
// entry they loaded before returning.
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
  // Given an error pointer, setupterm returns on failure; with null it would print a message and
  // end the process. A terminal it cannot load counts as 16 colours.
  if (setupterm(nullptr, STDOUT_FILENO, &error) != 0) return ColourMode::k16;
  ColourMode mode = ColourMode::k16;
  const int colours = tigetnum(const_cast<char*>("colors"));
  // tigetflag gives -1 for a name that is no boolean capability, hence the test above 0. A count
  // of 16777216 (1 << 24) also means 24-bit; 88, or -1 for none, stays k16.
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

// Whether the locale the user chose (LC_ALL, LC_CTYPE, LANG) writes text as UTF-8. The
// program's own locale stays as it was.
bool Utf8ByLocale() {
  const char* was = std::setlocale(LC_CTYPE, nullptr);
  // Copied, since a later setlocale call may overwrite the string it returned.
  const std::string before = was != nullptr ? was : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
  std::setlocale(LC_CTYPE, before.c_str());
  return utf8;
}

}  // namespace

Capabilities DetectCapabilities() {
  Capabilities caps;
  caps.colours = TrueColourByEnvironment() ? ColourMode::kTrueColour : ColoursByTerminfo();
  caps.sixel = SixelByChafa();
  caps.utf8 = Utf8ByLocale();
  return caps;
}

std::string UnfitTerminal(int fd) {
  const char* kind = std::getenv("TERM");
  if (kind == nullptr || *kind == '\0') {
    return "the terminal's kind is not known (TERM is not set); vorn-term needs one that can "
           "place its cursor";
  }
  const std::string named = "the terminal (TERM=" + Echo(kind) + ") ";
  const std::string why = named + "cannot place its cursor; vorn-term needs one that can";
  if (std::strcmp(kind, "dumb") == 0) return why;
  int error = 0;
  if (setupterm(nullptr, fd, &error) != 0) return "";
  const char* place = tigetstr(const_cast<char*>("cup"));
  del_curterm(cur_term);
  // Null means cup is absent, -1 that it is no string capability. The entry is already freed, so
  // the pointer is only compared, not read.
  return place == nullptr || place == reinterpret_cast<char*>(-1) ? why : "";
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
