// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/headless/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "hosts/common/echo.h"
#include "platform/pc_keys.h"

namespace hosts::headless {

using platform::Ticks;

// A unit is required: a bare "12" is malformed. "ms" is tried before "s" because "300ms" ends in s
// too, and would leave "300m" as its number.
std::optional<platform::Ticks> ParseTime(std::string_view text) {
  std::string_view unit;
  std::string_view number = text;
  if (text.size() > 2 && text.substr(text.size() - 2) == "ms") {
    unit = "ms";
    number = text.substr(0, text.size() - 2);
  } else if (!text.empty() && (text.back() == 's' || text.back() == 'f')) {
    unit = text.substr(text.size() - 1);
    number = text.substr(0, text.size() - 1);
  } else {
    return std::nullopt;
  }
  if (number.empty()) return std::nullopt;
  // Digits with at most one decimal point, nothing else.
  int points = 0;
  // from_chars would also take a sign, an exponent, "inf" or "nan"; this loop keeps them out.
  for (const char c : number) {
    if (c == '.') {
      ++points;
    } else if (!std::isdigit(static_cast<unsigned char>(c))) {
      return std::nullopt;
    }
  }
  if (points > 1 || number == ".") return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  // The limit is on the number as written, before its unit: a million seconds, milliseconds or
  // frames.
  if (!std::isfinite(value) || value > 1e6) return std::nullopt;
  // Frames are whole: "140f" is the start of frame 140, and "1.5f" is refused.
  if (unit == "f") {
    if (points != 0) return std::nullopt;
    return platform::FrameStart(static_cast<std::int64_t>(value));
  }
  const double scale = unit == "ms" ? static_cast<double>(platform::kTicksPerMs)
                                    : static_cast<double>(platform::kTicksPerSecond);
  // Rounds to the nearest tick, since a decimal such as 0.3 has no exact double and cutting it off
  // could lose a tick.
  return static_cast<platform::Ticks>(std::llround(value * scale));
}

// A single character is taken as it is, so y and Y are different keys, while longer names are
// matched in lower case. The token must not be empty, as name.back() below relies on it;
// ParseKeyScript passes none that is.
std::optional<ScriptKey> ParseKeyName(std::string_view token) {
  ScriptKey key;
  key.token = std::string(token);
  if (token.size() == 1) {
    const char c = token[0];
    // The range leaves out the blank, which separates tokens and is typed by name instead, and
    // everything outside ASCII.
    if (c < 0x21 || c > 0x7E) return std::nullopt;
    key.stroke = {static_cast<std::uint8_t>(c), platform::ScanCodeForCharacter(c)};
    return key;
  }
  std::string name(token);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Ctrl+Break is marked by its flag alone, and its stroke stays as it was made.
  if (name == "ctrl+break") {
    key.ctrl_break = true;
    return key;
  }
  platform::PcKeyPress press;
  if (const std::optional<std::uint8_t> scan = platform::ScanCodeForKeyName(name)) {
    press.scan = *scan;
  } else {
    // Alt+X and Ctrl+X for a letter X.
    const bool alt = name.starts_with("alt+") && name.size() == 5;
    const bool ctrl = name.starts_with("ctrl+") && name.size() == 6;
    const char letter = name.back();
    if (!(alt || ctrl) || letter < 'a' || letter > 'z') return std::nullopt;
    press.scan = platform::ScanCodeForCharacter(letter);
    press.letter = letter;
    press.alt = alt;
    press.ctrl = ctrl;
  }
  // A script types Ctrl+C's own character; only Ctrl+Break breaks.
  key.stroke = platform::BiosEntryFor(press).stroke;
  return key;
}

// A time mark is held until the next key takes it. In "@2s y +300ms n", y is pressed at 2 s and n
// 300 ms after it; a key without a mark keeps kAfterRead. On an error the keys read so far stay in
// the result, so look at error first.
KeyScriptResult ParseKeyScript(std::string_view script) {
  KeyScriptResult result;
  bool marked = false;
  ScriptKey::Timing timing = ScriptKey::Timing::kAfterRead;
  platform::Ticks time = 0;
  std::string mark;
  std::size_t i = 0;
  while (i < script.size()) {
    if (std::isspace(static_cast<unsigned char>(script[i]))) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < script.size() && !std::isspace(static_cast<unsigned char>(script[j]))) ++j;
    const std::string_view token = script.substr(i, j - i);
    i = j;
    // "@" and "+" alone are keys; followed by more they are time marks.
    if (token.size() > 1 && (token[0] == '@' || token[0] == '+')) {
      if (marked) {
        result.error = "two time marks in a row: '" + Echo(mark) + "' and '" + Echo(token) + "'";
        return result;
      }
      // Only "@song-end" is this mark; "+song-end" goes to ParseTime and is refused as malformed.
      // Its time of 0 is a filler that lets the check below pass.
      const bool song_end = token == "@song-end";
      const std::optional<platform::Ticks> t =
          song_end ? std::optional<platform::Ticks>(0) : ParseTime(token.substr(1));
      if (!t) {
        result.error = "malformed time mark '" + Echo(token) +
                       "' (use @T or +T with T like 12.5s, 300ms or 140f, or @song-end)";
        return result;
      }
      timing = song_end          ? ScriptKey::Timing::kSongEnd
               : token[0] == '@' ? ScriptKey::Timing::kAt
                                 : ScriptKey::Timing::kAfterPrevious;
      time = *t;
      marked = true;
      mark = std::string(token);
      continue;
    }
    std::optional<ScriptKey> key = ParseKeyName(token);
    if (!key) {
      result.error = "unknown key '" + Echo(token) + "'";
      return result;
    }
    if (marked) {
      key->timing = timing;
      key->time = time;
      // The mark counts for one key only. timing and time keep their old values but are not read
      // again until a new mark sets them.
      marked = false;
    }
    result.keys.push_back(*key);
  }
  // A mark still held at the end has no key to time, as in "y @5s".
  if (marked) result.error = "time mark '" + Echo(mark) + "' is not followed by a key";
  return result;
}

}  // namespace hosts::headless
