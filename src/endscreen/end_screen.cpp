// SPDX-License-Identifier: GPL-2.0-or-later
#include "endscreen/end_screen.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/vga.h"

namespace endscreen {
namespace {

// Draws a credit box and a list of sites as text and brings them into view by changing DAC
// entries, not by redrawing. ShowEndScreen blackens an entry, writes the lines in that colour,
// then has FadeInCredit or CycleSites move the entry, blocking through their delays. The two
// blocks use separate entries, so the box keeps its last grey while the list changes colour.
constexpr std::uint16_t kCursorShown = 0x0506;  // scan lines 5 to 6 of the cell

constexpr std::uint8_t kCreditEntry = 2;  // text colour 2 shows DAC entry 2
constexpr std::uint8_t kSitesEntry = 3;   // text colour 3 shows DAC entry 3

// The credit box fades through grey levels 11, 21, .. 61, each written 64 times, 5 ms apart.
constexpr int kFadeStart = 1;
constexpr int kFadeStep = 10;
constexpr int kFadeLast = 60;
constexpr int kFadeWrites = 64;
constexpr std::uint32_t kFadeDelayMs = 5;
constexpr std::uint32_t kCycleDelayMs = 25;

// Code page 437 graphics.
constexpr char kCornerDownRight = '\xDA';
constexpr char kHorizontal = '\xC4';
constexpr char kCornerDownLeft = '\xBF';
constexpr char kVertical = '\xB3';
constexpr char kCornerUpRight = '\xC0';
constexpr char kCornerUpLeft = '\xD9';
constexpr std::string_view kSquare = "\xFE";

constexpr std::string_view kAuthor = "Tamsin Quill / VORN";
constexpr std::string_view kHeadquarters = "VORN WHQ";
constexpr std::string_view kSitesHeading = "VORN Sites";

struct Site {
  std::string_view name;      // up to 20 characters
  std::string_view phone;     // 12 characters
  std::string_view software;  // 6 or 8 characters
};

// The first board is the headquarters.
constexpr std::array<Site, 7> kSites{{
    {"The Lantern Vault", "212-555-0147", "Quillnet"},
    {"Cinder Hollow", "415-555-0162", "Hearth"},
    {"Northwind Archive", "617-555-0119", "Driftbox"},
    {"Static Orchard", "303-555-0184", "Tallow"},
    {"Glasshouse Relay", "206-555-0131", "Lanthorn"},
    {"Tidewater Depot", "504-555-0176", "Weskit"},
    {"Hollow Moon Exchange", "312-555-0108", "Burrowed"},
}};

// CreditLine fills this width exactly with 13 + 19 + 1 characters; a change to its text must keep
// the sum or the right edge shifts.
constexpr int kBoxInner = 33;
constexpr std::size_t kSiteIndent = 14;
// One more than the longest name allowed, so at least one space precedes the first square.
constexpr std::size_t kSiteNameField = 21;
// 14 + 21, which starts the heading above the first square of the rows.
constexpr std::size_t kHeadingIndent = 35;

constexpr bool SitesFitTheirFields() {
  for (const Site& s : kSites) {
    if (s.name.empty() || s.name.size() > kSiteNameField - 1) return false;
    if (s.phone.size() != 12) return false;
    if (s.software.size() != 6 && s.software.size() != 8) return false;
  }
  return true;
}
static_assert(SitesFitTheirFields());
static_assert(kAuthor.size() == 19 && kAuthor.ends_with("VORN"));
static_assert(kHeadquarters.size() == 8);

std::string BoxEdge(char left, char right) {
  std::string line(1, left);
  line.append(kBoxInner, kHorizontal);
  line += right;
  return line;
}

std::string CreditLine() {
  std::string text = " Loader by:  ";
  text += kAuthor;
  text += ' ';
  return std::string(1, kVertical) + text + kVertical;
}

// With an 8-character software name a row is 60 columns wide; the headquarters tag brings it to
// 71.
std::string SiteRow(const Site& site, bool headquarters) {
  std::string row(kSiteIndent, ' ');
  row += site.name;
  // This unsigned subtraction would wrap for a name longer than the field; the compile-time check
  // on kSites rules that out.
  row.append(kSiteNameField - site.name.size(), ' ');
  row += kSquare;
  row += ' ';
  row += site.phone;
  row += ' ';
  row += kSquare;
  row += ' ';
  row += site.software;
  if (headquarters) {
    row += ' ';
    row += kSquare;
    row += ' ';
    row += kHeadquarters;
  }
  return row;
}

void WriteGrey(std::uint8_t index, std::uint8_t v) {
  platform::WriteDac(index, v, v, v);
}

void FadeInCredit() {
  int v = kFadeStart;
  // v is raised before the writes and tested after them: 51 is still under 60, so 61 is the last
  // level, within the DAC's 0..63.
  do {
    v += kFadeStep;
    // Repeating one grey holds it for 64 x 5 = 320 ms, so the six levels take 1.92 s.
    for (int n = 0; n < kFadeWrites; ++n) {
      WriteGrey(kCreditEntry, static_cast<std::uint8_t>(v));
      platform::DelayMs(kFadeDelayMs);
    }
  } while (v < kFadeLast);
}

void CycleSites() {
  for (int i = 1; i <= kCycleSteps; ++i) {
    const platform::DacEntry c = CycleColour(i);
    platform::WriteDac(kSitesEntry, c.red, c.green, c.blue);
    platform::DelayMs(kCycleDelayMs);
  }
}

}  // namespace

// The ranges join without a jump: step 64 gives (63, 0, 0), 65 gives (62, 0, 1), 127 gives (0, 0,
// 63) and 190 gives (0, 63, 0). A step below 1 would wrap red to a large value.
platform::DacEntry CycleColour(int step) {
  const auto c = [](int v) { return static_cast<std::uint8_t>(v); };
  if (step <= 64) return {c(step - 1), 0, 0};
  if (step <= 127) return {c(127 - step), 0, c(step - 64)};
  if (step <= 190) return {0, c(step - 127), c(190 - step)};
  // Red runs one ahead of blue, from (1, 63, 0) at step 191; at 254 the cap holds red at 63
  // instead of 64, which gives white.
  return {c(std::min(step - 190, 63)), 63, c(step - 191)};
}

void ShowEndScreen() {
  platform::SetCursorShape(platform::kCursorHidden);

  // Each block is written in a colour whose entry is black, and shows only as the entry moves.
  WriteGrey(kCreditEntry, 0);
  platform::SetTextColour(kCreditEntry);
  platform::WriteLine(BoxEdge(kCornerDownRight, kCornerDownLeft));
  platform::WriteLine(CreditLine());
  platform::WriteLine(BoxEdge(kCornerUpRight, kCornerUpLeft));
  FadeInCredit();

  WriteGrey(kSitesEntry, 0);
  platform::SetTextColour(kSitesEntry);
  platform::WriteLine(std::string(kHeadingIndent, ' ') + std::string(kSitesHeading));
  platform::WriteLine(std::string(kHeadingIndent, ' ') + std::string(kSitesHeading.size(), '*'));
  for (std::size_t i = 0; i < kSites.size(); ++i) platform::WriteLine(SiteRow(kSites[i], i == 0));
  CycleSites();

  // Restored last, so the cursor stays hidden through both animations.
  platform::SetCursorShape(kCursorShown);
}

}  // namespace endscreen
