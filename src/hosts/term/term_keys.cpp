// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/term/term_keys.h"

#include <string>

#include "platform/cp437.h"

namespace hosts::term {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

namespace scan {
constexpr std::uint8_t kEscape = 0x01;
constexpr std::uint8_t kBackspace = 0x0E;
constexpr std::uint8_t kTab = 0x0F;
constexpr std::uint8_t kEnter = 0x1C;
constexpr std::uint8_t kTwo = 0x03;
constexpr std::uint8_t kF1 = 0x3B;
constexpr std::uint8_t kF11 = 0x57;
constexpr std::uint8_t kF12 = 0x58;
constexpr std::uint8_t kHome = 0x47;
constexpr std::uint8_t kUp = 0x48;
constexpr std::uint8_t kPageUp = 0x49;
constexpr std::uint8_t kLeft = 0x4B;
constexpr std::uint8_t kRight = 0x4D;
constexpr std::uint8_t kEnd = 0x4F;
constexpr std::uint8_t kDown = 0x50;
constexpr std::uint8_t kPageDown = 0x51;
constexpr std::uint8_t kInsert = 0x52;
constexpr std::uint8_t kDelete = 0x53;
}  // namespace scan

TermKey Key(std::uint8_t code) {
  TermKey key;
  key.scan = code;
  return key;
}

// The modifiers of xterm's "1;m" parameter: m - 1 holds Shift (1), Alt (2) and Ctrl (4).
void ApplyModifiers(int m, TermKey& key) {
  if (m < 2) return;
  const int bits = m - 1;
  key.shift = (bits & 1) != 0;
  key.alt = (bits & 2) != 0;
  key.ctrl = (bits & 4) != 0;
}

std::uint8_t FunctionKey(int n) {
  if (n <= 10) return static_cast<std::uint8_t>(scan::kF1 + n - 1);
  return n == 11 ? scan::kF11 : scan::kF12;
}

// The key of "ESC [ n ~": 1 Home, 2 Ins, 3 Del, 4 End, 5 PgUp, 6 PgDn, 7 Home, 8 End, 11..24
// the function keys.
std::uint8_t TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return scan::kHome;
    case 2:
      return scan::kInsert;
    case 3:
      return scan::kDelete;
    case 4:
    case 8:
      return scan::kEnd;
    case 5:
      return scan::kPageUp;
    case 6:
      return scan::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return FunctionKey(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return FunctionKey(n - 11);
    case 23:
    case 24:
      return FunctionKey(n - 12);
    default:
      return 0;
  }
}

// The key of a final letter after CSI or SS3: the cursor keys, Home and End, F1..F4.
std::uint8_t LetterKey(char final) {
  switch (final) {
    case 'A':
      return scan::kUp;
    case 'B':
      return scan::kDown;
    case 'C':
      return scan::kRight;
    case 'D':
      return scan::kLeft;
    case 'H':
      return scan::kHome;
    case 'F':
      return scan::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return FunctionKey(final - 'P' + 1);
    default:
      return 0;
  }
}

// A byte below 80h on its own: a control character, a printable one, Enter, Tab, Backspace.
bool SingleByte(std::uint8_t b, bool alt, std::vector<TermKey>& out) {
  TermKey key;
  key.alt = alt;
  if (b == '\r' || b == '\n') {
    key.scan = scan::kEnter;
    key.ctrl = b == '\n';
  } else if (b == '\t') {
    key.scan = scan::kTab;
  } else if (b == 0x7F || b == 0x08) {
    key.scan = scan::kBackspace;
  } else if (b == kEsc) {
    key.scan = scan::kEscape;
  } else if (b == 0x00) {
    key.scan = scan::kTwo;
    key.ctrl = true;
  } else if (b < 0x20) {
    // Ctrl with a letter (01h..1Ah; Ctrl+C is the break) or with \ ] ^ _ (1Ch..1Fh).
    const char c = b <= 0x1A ? static_cast<char>('a' + b - 1) : static_cast<char>(b + 0x40);
    key.scan = platform::ScanCodeForCharacter(c);
    key.ctrl = true;
    if (b <= 0x1A) key.letter = c;
  } else if (alt) {
    // Alt with a printable key: the key it is on, in the US layout.
    const char c = static_cast<char>(b);
    key.scan = platform::ScanCodeForCharacter(c);
    if (c >= 'a' && c <= 'z') key.letter = c;
    if (c >= 'A' && c <= 'Z') {
      key.letter = static_cast<char>(c - 'A' + 'a');
      key.shift = true;
    }
  } else {
    key.kind = TermKey::Kind::kCharacter;
    key.character = b;
  }
  if (key.kind == TermKey::Kind::kKey && key.scan == 0) return false;
  out.push_back(key);
  return true;
}

// The length of the UTF-8 sequence that `lead` begins (1 for a stray byte).
std::size_t Utf8Length(std::uint8_t lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// A control sequence from `i` (just past "ESC ["): parameters, intermediates, a final byte.
// Returns its length from `i`, or 0 if it is not complete yet.
std::size_t ControlSequence(std::string_view bytes, std::size_t i, std::vector<TermKey>& out) {
  std::size_t j = i;
  // The Linux console's F1..F5: "ESC [ [ A".."E".
  if (j < bytes.size() && bytes[j] == '[') {
    if (j + 1 >= bytes.size()) return 0;
    const char c = bytes[j + 1];
    if (c >= 'A' && c <= 'E') out.push_back(Key(FunctionKey(c - 'A' + 1)));
    return 2;
  }
  int params[4] = {0, 0, 0, 0};
  int count = 0;
  bool digits = false;
  while (j < bytes.size()) {
    const auto b = static_cast<std::uint8_t>(bytes[j]);
    if (b >= '0' && b <= '9') {
      if (count < 4) params[count] = params[count] * 10 + (b - '0');
      digits = true;
    } else if (b == ';' || b == ':') {
      ++count;
    } else if (b >= 0x20 && b < 0x40) {
      // Other parameter and intermediate bytes: not a key's.
    } else {
      break;
    }
    ++j;
  }
  if (j >= bytes.size()) return 0;
  if (digits || count > 0) ++count;
  const char final = bytes[j];
  const std::size_t length = j + 1 - i;
  TermKey key;
  if (final == '~') {
    key.scan = TildeKey(params[0]);
    if (count >= 2) ApplyModifiers(params[1], key);
  } else if (final == 'Z') {
    key.scan = scan::kTab;
    key.shift = true;
  } else {
    key.scan = LetterKey(final);
    if (count >= 2) ApplyModifiers(params[1], key);
  }
  if (key.scan != 0) out.push_back(key);
  return length;
}

}  // namespace

std::size_t DecodeKeys(std::string_view bytes, bool complete, std::vector<TermKey>& out) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b == kEsc) {
      if (i + 1 >= bytes.size()) {
        if (!complete) return i;
        SingleByte(kEsc, false, out);
        ++i;
        continue;
      }
      const char next = bytes[i + 1];
      if (next == '[') {
        const std::size_t n = ControlSequence(bytes, i + 2, out);
        if (n == 0) {
          if (!complete) return i;
          // Cut short for good: Alt+[ and what followed it.
          SingleByte('[', true, out);
          i += 2;
          continue;
        }
        i += 2 + n;
        continue;
      }
      if (next == 'O') {
        if (i + 2 >= bytes.size()) {
          if (!complete) return i;
          SingleByte('O', true, out);
          i += 2;
          continue;
        }
        TermKey key = Key(LetterKey(bytes[i + 2]));
        if (key.scan != 0) out.push_back(key);
        i += 3;
        continue;
      }
      // ESC before a key: that key with Alt.
      const auto k = static_cast<std::uint8_t>(next);
      if (k < 0x80) {
        SingleByte(k, true, out);
        i += 2;
        continue;
      }
      SingleByte(kEsc, false, out);
      ++i;
      continue;
    }
    if (b < 0x80) {
      SingleByte(b, false, out);
      ++i;
      continue;
    }
    const std::size_t n = Utf8Length(b);
    if (i + n > bytes.size()) {
      if (!complete) return i;
      i = bytes.size();
      break;
    }
    const std::string cp437 = platform::Utf8ToCp437(bytes.substr(i, n));
    for (const char c : cp437) {
      TermKey key;
      key.kind = TermKey::Kind::kCharacter;
      key.character = static_cast<std::uint8_t>(c);
      out.push_back(key);
    }
    i += n;
  }
  return i;
}

platform::PcKeyEntry EntryFor(const TermKey& key) {
  if (key.kind == TermKey::Kind::kCharacter) {
    return {platform::PcKeyEntry::Kind::kStroke,
            {key.character, platform::ScanCodeForCharacter(static_cast<char>(key.character))}};
  }
  platform::PcKeyPress press;
  press.scan = key.scan;
  press.shift = key.shift;
  press.ctrl = key.ctrl;
  press.alt = key.alt;
  press.letter = key.letter;
  const platform::PcKeyEntry entry = platform::BiosEntryFor(press);
  // The terminal sends what its layout types as characters: a key that would type one is not
  // among those decoded as keys.
  if (entry.kind == platform::PcKeyEntry::Kind::kTyped) return {};
  return entry;
}

}  // namespace hosts::term
