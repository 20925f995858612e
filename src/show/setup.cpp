// SPDX-License-Identifier: GPL-2.0-or-later
#include "show/setup.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/console.h"
#include "platform/keyboard.h"

namespace show {
namespace {

// One choice of a menu: the line that offers it and the value it gives.
template <typename T>
struct Choice {
  std::string_view line;
  T value;
};

constexpr std::array<Choice<std::uint8_t>, 3> kCards{{
    {"[1] Sound Blaster", 3},
    {"[2] Sound Blaster Pro", 6},
    {"[3] Pc Honker", 4},
}};
constexpr std::array<Choice<std::uint8_t>, 2> kIrqs{{
    {"[1] IRQ 5", 5},
    {"[2] IRQ 7", 7},
}};
constexpr std::array<Choice<std::uint16_t>, 2> kPorts{{
    {"[1] Port 210h", 210},
    {"[2] Port 220h", 220},
}};
// The processor classes, slowest first; the fifth line is the prank and has no speed.
constexpr std::array<Choice<std::uint8_t>, 4> kProcessors{{
    {"[1] 286/Slow 386", 140},
    {"[2] 386", 100},
    {"[3] Fast 386", 80},
    {"[4] 486", 60},
}};
constexpr std::string_view kPentiumLine = "[5] Pentium";
constexpr std::uint8_t kPentiumKey = '5';

constexpr std::uint8_t kCardSoundBlaster = 3;
constexpr std::uint8_t kCardSoundBlasterPro = 6;

constexpr std::uint8_t kMenuColour = 1;
constexpr std::uint8_t kPromptColour = 3;

SetupChoices choices;
// The key most recently read by the dialogue or the prompt; every screen tests this.
std::uint8_t LastKey = 0;

void ReadKey() {
  LastKey = platform::GetKey();
}

// The menu's position of LastKey: 0 for the key 1, ...; n when it is none of the n digits.
std::size_t ChosenDigit(std::size_t n) {
  const std::size_t digit = static_cast<std::size_t>(LastKey - '1');
  return LastKey >= '1' && digit < n ? digit : n;
}

template <typename T, std::size_t N>
void WriteMenu(const std::array<Choice<T>, N>& menu) {
  for (const Choice<T>& choice : menu) platform::WriteLine(choice.line);
}

// Shows a menu from a cleared screen until one of its keys is read; returns that choice's value.
template <typename T, std::size_t N>
T AskMenu(const std::array<Choice<T>, N>& menu, bool set_colour) {
  for (;;) {
    platform::ClearScreen();
    if (set_colour) platform::SetTextColour(kMenuColour);
    WriteMenu(menu);
    platform::WriteText("Select:");
    ReadKey();
    const std::size_t chosen = ChosenDigit(N);
    if (chosen < N) return menu[chosen].value;
  }
}

// The processor screen until a key 1 to 4 is taken (the prompt behind 5 may bring it back).
std::uint8_t AskProcessor() {
  for (;;) {
    platform::ClearScreen();
    do {
      platform::ClearScreen();
      WriteMenu(kProcessors);
      platform::WriteLine(kPentiumLine);
      platform::WriteText("Select:");
      ReadKey();
    } while (ChosenDigit(kProcessors.size()) == kProcessors.size() && LastKey != kPentiumKey);
    if (LastKey == kPentiumKey) PentiumPrompt();
    platform::SetTextColour(kMenuColour);
    const std::size_t chosen = ChosenDigit(kProcessors.size());
    if (chosen < kProcessors.size()) return kProcessors[chosen].value;
  }
}

}  // namespace

void StartSetupChoices() {
  choices = SetupChoices{};
  LastKey = 0;
}

const SetupChoices& Choices() {
  return choices;
}

void RunSetup() {
  // The first clear is in the attribute the console started with; the menus then use colour 1.
  choices.CardType = AskMenu(kCards, true);
  if (choices.CardType == kCardSoundBlaster || choices.CardType == kCardSoundBlasterPro) {
    choices.Irq = AskMenu(kIrqs, false);
    choices.Port = AskMenu(kPorts, false);
  }
  choices.Speed = AskProcessor();
}

void PentiumPrompt() {
  platform::WriteLine("");
  platform::SetTextColour(kPromptColour);
  platform::WriteLine("Pentium not detected...");
  do {
    platform::WriteLine("Proceed[Y/N]:");
    ReadKey();
  } while (LastKey != 'Y' && LastKey != 'N' && LastKey != 'y' && LastKey != 'n');
  if (LastKey == 'N' || LastKey == 'n') return;
  platform::WriteLine("To enable 64bit Pentium instructions,");
  platform::WriteLine("hold down CTRL & ALT, and gently tap the DEL key.");
  // Whatever comes next is left for the processor screen to judge: 1 to 4 is taken at once.
  ReadKey();
}

}  // namespace show
