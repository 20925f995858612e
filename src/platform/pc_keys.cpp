// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/pc_keys.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <string>

namespace platform {
namespace {

using Kind = PcKeyEntry::Kind;

constexpr PcKeyEntry Stroke(std::uint8_t character, std::uint8_t scan) {
  return {Kind::kStroke, {character, scan}};
}

constexpr std::uint8_t kScanEsc = 0x01;
constexpr std::uint8_t kScanBackspace = 0x0E;
constexpr std::uint8_t kScanTab = 0x0F;
constexpr std::uint8_t kScanEnter = 0x1C;
constexpr std::uint8_t kScanSpace = 0x39;
constexpr std::uint8_t kScanF1 = 0x3B;
constexpr std::uint8_t kScanF10 = 0x44;
constexpr std::uint8_t kScanF11 = 0x57;
constexpr std::uint8_t kScanF12 = 0x58;

// The buffer's scan codes of a function or cursor key: alone, with Shift, with Ctrl, with Alt.
struct ExtendedCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

// The cursor block, Home 47h to Del 53h, by scan code (0 plain: not a cursor key). With Shift a
// cursor key gives what it gives alone.
struct CursorKey {
  std::uint8_t scan, ctrl, alt;
};
constexpr CursorKey kCursorKeys[] = {
    {0x47, 0x77, 0x97}, {0x48, 0x8D, 0x98}, {0x49, 0x84, 0x99}, {0x4B, 0x73, 0x9B},
    {0x4D, 0x74, 0x9D}, {0x4F, 0x75, 0x9F}, {0x50, 0x91, 0xA0}, {0x51, 0x76, 0xA1},
    {0x52, 0x92, 0xA2}, {0x53, 0x93, 0xA3},
};

// F1 to F10 are worked out by offset, since each column of codes runs on without a gap: F3 (3Dh)
// has i = 2 and gives 3Dh, 56h, 60h and 6Ah. F11 and F12 lie outside those runs and have their own
// sets. Another key has to stand in the cursor table; nullopt sends the caller on to its rules for
// ordinary keys.
std::optional<ExtendedCodes> ExtendedKey(const PcKeyPress& press) {
  const std::uint8_t scan = press.scan;
  if (scan >= kScanF1 && scan <= kScanF10) {
    const auto i = static_cast<std::uint8_t>(scan - kScanF1);
    return ExtendedCodes{static_cast<std::uint8_t>(0x3B + i), static_cast<std::uint8_t>(0x54 + i),
                         static_cast<std::uint8_t>(0x5E + i), static_cast<std::uint8_t>(0x68 + i)};
  }
  if (scan == kScanF11) return ExtendedCodes{0x85, 0x87, 0x89, 0x8B};
  if (scan == kScanF12) return ExtendedCodes{0x86, 0x88, 0x8A, 0x8C};
  // The keypad's digits and point type while Num Lock is on.
  if (press.keypad && press.num_lock) return std::nullopt;
  for (const CursorKey& key : kCursorKeys) {
    if (key.scan == scan) return ExtendedCodes{scan, scan, key.ctrl, key.alt};
  }
  return std::nullopt;
}

bool ModifierOrLock(std::uint8_t scan) {
  switch (scan) {
    case 0x1D:  // Ctrl
    case 0x2A:  // left Shift
    case 0x36:  // right Shift
    case 0x38:  // Alt
    case 0x3A:  // Caps Lock
    case 0x45:  // Num Lock
    case 0x46:  // Scroll Lock
    case kScanPause:
      return true;
    default:
      return false;
  }
}

// Keys of the main block and the keypad that type a character of the layout.
bool TypesText(const PcKeyPress& press) {
  // The gaps in these ranges are keys handled elsewhere: 0Eh Backspace, 0Fh Tab, 1Ch Enter, 1Dh
  // Ctrl and 2Ah left Shift. On the keypad 37h is the asterisk, and 47h..53h takes in minus (4Ah)
  // and plus (4Eh) with the digits.
  const std::uint8_t s = press.scan;
  if (press.keypad) return s == 0x37 || (s >= 0x47 && s <= 0x53);
  return (s >= 0x02 && s <= 0x0D) || (s >= 0x10 && s <= 0x1B) || (s >= 0x1E && s <= 0x29) ||
         (s >= 0x2B && s <= 0x35) || s == 0x56;
}

// The letter is tried before the scan code, so the control character follows the host's layout
// while the scan code stays that of the key pressed: 'q' on the key 1Eh gives 11h with scan 1Eh.
// Only keys without a letter reach the switch, which goes by position on the US layout.
PcKeyEntry WithCtrl(const PcKeyPress& press, const ExtendedCodes* extended) {
  const std::uint8_t scan = press.scan;
  if (extended) return Stroke(0, extended->ctrl);
  if (press.letter >= 'a' && press.letter <= 'z') {
    const auto control = static_cast<std::uint8_t>(press.letter - 'a' + 1);
    if (press.letter == 'c') return {Kind::kBreak, {control, scan}};
    return Stroke(control, scan);
  }
  switch (scan) {
    case kScanEnter:
      return Stroke(0x0A, scan);
    case kScanBackspace:
      return Stroke(0x7F, scan);
    case kScanEsc:
    case 0x1A:  // [
      return Stroke(0x1B, scan);
    case 0x2B:  // backslash
      return Stroke(0x1C, scan);
    case 0x1B:  // ]
      return Stroke(0x1D, scan);
    case 0x07:  // 6
      return Stroke(0x1E, scan);
    case 0x0C:  // -
      return Stroke(0x1F, scan);
    case 0x03:  // 2
      return Stroke(0x00, scan);
    case kScanSpace:
      return Stroke(0x20, scan);
    default:
      return {};
  }
}

PcKeyEntry WithAlt(const PcKeyPress& press, const ExtendedCodes* extended) {
  const std::uint8_t scan = press.scan;
  if (extended) return Stroke(0, extended->alt);
  // Keypad keys without cursor codes stop here; keypad Enter (1Ch) would otherwise pass the test
  // below 37h and enter as the main one does.
  if (press.keypad) return {};
  // The top row 1..0, -, = (scan codes 02h..0Dh) gives 78h..83h.
  if (scan >= 0x02 && scan <= 0x0D) return Stroke(0, static_cast<std::uint8_t>(scan + 0x76));
  if (scan == kScanSpace) return Stroke(0x20, scan);
  if (scan == kScanTab) return Stroke(0, 0xA5);
  // Letters, punctuation, Esc, Backspace and Enter of the main block: 0 and the key's scan code.
  if (scan != 0 && scan < 0x37) return Stroke(0, scan);
  return {};
}

// Shift can change the entry here only for extended keys and Tab. For a typed character it is
// already in the host's text, so kTyped carries character 0 and just the scan code.
PcKeyEntry Unmodified(const PcKeyPress& press, const ExtendedCodes* extended) {
  const std::uint8_t scan = press.scan;
  if (extended) return Stroke(0, press.shift ? extended->shift : extended->plain);
  switch (scan) {
    case kScanEnter:
      return Stroke(0x0D, scan);
    case kScanEsc:
      return Stroke(0x1B, scan);
    case kScanBackspace:
      return Stroke(0x08, scan);
    case kScanTab:
      return Stroke(press.shift ? 0x00 : 0x09, scan);
    case kScanSpace:
      return Stroke(0x20, scan);
    default:
      break;
  }
  if (TypesText(press)) return {Kind::kTyped, {0, scan}};
  return {};
}

struct NamedKey {
  std::string_view name;
  std::uint8_t scan;
};

// Names must be in lower case, since ScanCodeForKeyName lowers the name it is given before
// comparing.
constexpr NamedKey kNamedKeys[] = {
    {"space", kScanSpace},
    {"enter", kScanEnter},
    {"esc", kScanEsc},
    {"tab", kScanTab},
    {"backspace", kScanBackspace},
    {"up", 0x48},
    {"down", 0x50},
    {"left", 0x4B},
    {"right", 0x4D},
    {"home", 0x47},
    {"end", 0x4F},
    {"pgup", 0x49},
    {"pgdn", 0x51},
    {"ins", 0x52},
    {"del", 0x53},
    {"f1", 0x3B},
    {"f2", 0x3C},
    {"f3", 0x3D},
    {"f4", 0x3E},
    {"f5", 0x3F},
    {"f6", 0x40},
    {"f7", 0x41},
    {"f8", 0x42},
    {"f9", 0x43},
    {"f10", 0x44},
    {"f11", kScanF11},
    {"f12", kScanF12},
};

}  // namespace

PcKeyEntry BiosEntryFor(const PcKeyPress& press) {
  // Pause has to be tested first, because ModifierOrLock counts it among the keys that enter
  // nothing and would swallow Ctrl+Pause.
  if (press.scan == kScanPause) {
    return press.ctrl && !press.alt ? PcKeyEntry{Kind::kBreak, {}} : PcKeyEntry{};
  }
  if (press.scan == 0 || ModifierOrLock(press.scan)) return {};
  const std::optional<ExtendedCodes> extended = ExtendedKey(press);
  const ExtendedCodes* codes = extended ? &*extended : nullptr;
  // Alt outranks Ctrl and Ctrl outranks Shift: Ctrl+Alt+C gives the Alt entry (0, 2Eh) and no
  // break. `codes` points into `extended`, which has to outlive these calls.
  if (press.alt) return WithAlt(press, codes);
  if (press.ctrl) return WithCtrl(press, codes);
  return Unmodified(press, codes);
}

// The first four rows are the unshifted characters, the last four the shifted ones from the same
// start codes, so 'e' and 'E' both sit at index 2 of a row starting at 10h and give 12h.
std::uint8_t ScanCodeForCharacter(char c) {
  static constexpr std::string_view kRows[] = {
      // Each string lists the characters of consecutive scan codes from its start code.
      "1234567890-=", "qwertyuiop[]", "asdfghjkl;'`",  "\\zxcvbnm,./",
      "!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  static constexpr std::uint8_t kStart[] = {0x02, 0x10, 0x1E, 0x2B, 0x02, 0x10, 0x1E, 0x2B};
  if (c == ' ') return kScanSpace;
  for (std::size_t r = 0; r < std::size(kRows); ++r) {
    const std::size_t at = kRows[r].find(c);
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(kStart[r] + at);
  }
  return 0;
}

std::optional<std::uint8_t> ScanCodeForKeyName(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const NamedKey& key : kNamedKeys) {
    if (lower == key.name) return key.scan;
  }
  return std::nullopt;
}

}  // namespace platform
