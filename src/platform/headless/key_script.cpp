/*
 * Turns a key script, a line of words separated by white space, into the list of key presses the
 * headless backend plays. ParseKeyScript cuts the words, sends time marks to ParseTime and the
 * rest to ParseKeyName, and joins each mark to the key after it. The first bad word stops the
 * parsing with a message in the result, so callers must look at the error before using the keys.
 * Nothing is kept between calls.
 */
#include "platform/headless/key_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace platform::headless {
namespace {

struct NamedKey {
  std::string_view name;
  std::uint8_t character;
  std::uint8_t scan;
};

// Names must be in lower case, because ParseKeyName lowers the word before comparing. A character
// of 0 marks an extended key, which GetKey delivers as 0 and then the scan code.
constexpr std::array<NamedKey, 26> kNamedKeys = {{
    {"space", ' ', 0x39},      {"enter", 0x0D, 0x1C}, {"esc", 0x1B, 0x01}, {"tab", 0x09, 0x0F},
    {"backspace", 0x08, 0x0E}, {"up", 0, 0x48},       {"down", 0, 0x50},   {"left", 0, 0x4B},
    {"right", 0, 0x4D},        {"home", 0, 0x47},     {"end", 0, 0x4F},    {"pgup", 0, 0x49},
    {"pgdn", 0, 0x51},         {"ins", 0, 0x52},      {"del", 0, 0x53},    {"f1", 0, 0x3B},
    {"f2", 0, 0x3C},           {"f3", 0, 0x3D},       {"f4", 0, 0x3E},     {"f5", 0, 0x3F},
    {"f6", 0, 0x40},           {"f7", 0, 0x41},       {"f8", 0, 0x42},     {"f9", 0, 0x43},
    {"f10", 0, 0x44},          {"f11", 0, 0x85},
}};

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

// Gives nothing for malformed text. "300ms" gives 300 x kTicksPerMs, "12.5s" gives 12.5 x
// kTicksPerSecond, and "140f" gives the start of frame 140.
std::optional<Ticks> ParseTime(std::string_view text) {
  std::string_view unit;
  std::string_view number = text;
  // Tested before the single letters, since "300ms" also ends in "s". A bare "ms" falls to the
  // next branch, where the number "m" is refused.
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
  // Checked by hand because from_chars would also take a minus sign, an exponent, "inf" or "nan".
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
  // The limit applies to the number before its unit is applied and keeps the conversions below
  // within range.
  if (!std::isfinite(value) || value > 1e6) return std::nullopt;
  if (unit == "f") {
    // Frames are whole, so "1.5f" and even "2.f" are refused.
    if (points != 0) return std::nullopt;
    return FrameStart(static_cast<std::int64_t>(value));
  }
  const double scale =
      unit == "ms" ? static_cast<double>(kTicksPerMs) : static_cast<double>(kTicksPerSecond);
  return static_cast<Ticks>(std::llround(value * scale));
}

std::optional<ScriptKey> ParseKeyName(std::string_view token) {
  ScriptKey key;
  key.token = std::string(token);
  // Handled before the word is lowered, so "a" and "A" stay different keys. The range leaves out
  // the space, which has to be written "space".
  if (token.size() == 1) {
    const char c = token[0];
    if (c < 0x21 || c > 0x7E) return std::nullopt;
    key.stroke = KeyStroke{static_cast<std::uint8_t>(c), ScanCodeForCharacter(c)};
    return key;
  }
  const std::string name = Lower(token);
  if (name == "ctrl+break") {
    key.ctrl_break = true;
    return key;
  }
  for (const NamedKey& k : kNamedKeys) {
    if (name == k.name) {
      key.stroke = KeyStroke{k.character, k.scan};
      return key;
    }
  }
  if (name == "f12") {
    key.stroke = KeyStroke{0, 0x86};
    return key;
  }
  // The exact length leaves room for one character after the plus sign; "alt+f1" therefore ends as
  // an unknown key.
  const bool alt = name.starts_with("alt+") && name.size() == 5;
  const bool ctrl = name.starts_with("ctrl+") && name.size() == 6;
  if (alt || ctrl) {
    const char letter = name.back();
    if (letter < 'a' || letter > 'z') return std::nullopt;
    const std::uint8_t scan = ScanCodeForCharacter(letter);
    // Ctrl with a letter gives its place in the alphabet, so "ctrl+c" is character 3. Alt gives
    // character 0 and leaves the letter to the scan code.
    key.stroke =
        alt ? KeyStroke{0, scan} : KeyStroke{static_cast<std::uint8_t>(letter - 'a' + 1), scan};
    return key;
  }
  return std::nullopt;
}

// For "@2s a +300ms b", the mark @2s is held until "a" takes it, then "b" takes +300ms and is due
// 300 ms after "a" is pressed.
KeyScriptResult ParseKeyScript(std::string_view script) {
  KeyScriptResult result;
  bool marked = false;
  ScriptKey::Timing timing = ScriptKey::Timing::kAfterRead;
  Ticks time = 0;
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
    // Moved on before the word is examined, so the continue after a time mark cannot read the same
    // word again.
    i = j;
    // "@" and "+" alone are keys; followed by more they are time marks.
    if (token.size() > 1 && (token[0] == '@' || token[0] == '+')) {
      if (marked) {
        result.error = "two time marks in a row: '" + mark + "' and '" + std::string(token) + "'";
        return result;
      }
      const std::optional<Ticks> t = ParseTime(token.substr(1));
      if (!t) {
        result.error = "malformed time mark '" + std::string(token) +
                       "' (use @T or +T with T like 12.5s, 300ms or 140f)";
        return result;
      }
      timing = token[0] == '@' ? ScriptKey::Timing::kAt : ScriptKey::Timing::kAfterPrevious;
      time = *t;
      marked = true;
      mark = std::string(token);
      continue;
    }
    std::optional<ScriptKey> key = ParseKeyName(token);
    if (!key) {
      result.error = "unknown key '" + std::string(token) + "'";
      return result;
    }
    // A key without a mark keeps the timing a new ScriptKey has. Clearing marked stops one mark
    // from serving two keys.
    if (marked) {
      key->timing = timing;
      key->time = time;
      marked = false;
    }
    result.keys.push_back(*key);
  }
  // Catches a mark at the end of the script, which the loop cannot see.
  if (marked) result.error = "time mark '" + mark + "' is not followed by a key";
  return result;
}

}  // namespace platform::headless
