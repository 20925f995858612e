// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/setup_answers.h"

#include <array>
#include <vector>

#include "hosts/common/echo.h"
#include "platform/keyboard.h"

namespace hosts {
namespace {

// A menu of the dialogue: what it asks, and its highest answer (the lowest is 1).
struct Menu {
  const char* name;
  char highest;
};

constexpr Menu kCard = {"the card", '3'};
constexpr Menu kIrq = {"the IRQ", '2'};
constexpr Menu kPort = {"the port", '2'};
constexpr Menu kProcessor = {"the processor", '4'};
// The card that asks neither the IRQ nor the port: the PC speaker.
constexpr char kSpeaker = '3';
// The processor's answer that asks a question of its own before it takes one.
constexpr char kPrompting = '5';

// The answers' digits, or nothing when the list is not digits, alone or between commas.
bool Digits(std::string_view list, std::string& digits) {
  digits.clear();
  const bool commas = list.find(',') != std::string_view::npos;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    const bool digit = c >= '0' && c <= '9';
    // With commas, digits and commas alternate: 1,2,2,4.
    if (commas ? (i % 2 == 0) != digit || (!digit && c != ',') : !digit) return false;
    if (digit) digits += c;
  }
  return !digits.empty() && !(commas && list.back() == ',');
}

// "the port and the processor", "the IRQ, the port and the processor".
std::string Names(const std::vector<Menu>& menus, std::size_t from) {
  std::string names;
  for (std::size_t i = from; i < menus.size(); ++i) {
    if (i > from) names += i + 1 == menus.size() ? " and " : ", ";
    names += menus[i].name;
  }
  return names;
}

}  // namespace

std::string ParseSetupAnswers(std::string_view list, std::string& keys) {
  const std::string quoted = "'" + Echo(list) + "'";
  std::string digits;
  if (!Digits(list, digits)) {
    return quoted + " is not a list of answers (" + kAnswersForm + ")";
  }
  const std::vector<Menu> menus = digits[0] == kSpeaker
                                      ? std::vector<Menu>{kCard, kProcessor}
                                      : std::vector<Menu>{kCard, kIrq, kPort, kProcessor};
  for (std::size_t i = 0; i < digits.size() && i < menus.size(); ++i) {
    const char answer = digits[i];
    if (answer >= '1' && answer <= menus[i].highest) continue;
    if (i + 1 == menus.size() && answer == kPrompting) {
      return quoted +
             ": the processor's answer 5 asks a question of its own, which a list does "
             "not answer; the processor is answered 1 to 4";
    }
    return quoted + ": " + menus[i].name + " is answered 1 " +
           (menus[i].highest == '2' ? "or " : "to ") + menus[i].highest + ", not " + answer;
  }
  if (digits.size() < menus.size()) {
    return quoted + " leaves " + Names(menus, digits.size()) + " unanswered (" + kAnswersForm + ")";
  }
  if (digits.size() > menus.size()) {
    return quoted + " answers more than the menus ask" +
           (digits[0] == kSpeaker ? " (the PC speaker, 3, asks for no IRQ and no port)" : "");
  }
  keys = digits;
  return "";
}

OptionAction SetAnswers(std::string& keys) {
  return [&keys](const char* value) { return ParseSetupAnswers(value, keys); };
}

void TypeAnswers(const std::string& keys) {
  if (!keys.empty()) platform::EnterText(keys);
}

}  // namespace hosts
