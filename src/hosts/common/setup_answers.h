// SPDX-License-Identifier: GPL-2.0-or-later
// The setup dialogue's answers that a host types for the user (--answers 1,1,1,4, or
// #answers=1114 in the page's address): the keys a person would type at the four menus, checked
// against the menus before anything runs, then entered into the keyboard buffer. The program
// reads its keys as always.
#pragma once

#include <string>
#include <string_view>

#include "hosts/common/command_line.h"

namespace hosts {

// How a list of answers reads, for messages and the usage.
inline constexpr const char* kAnswersForm =
    "the card (1 to 3), for cards 1 and 2 the IRQ (1 or 2) and the port (1 or 2), then the "
    "processor (1 to 4): 1,1,1,4 or 1114";

// Reads `list` (digits, each answer one, with or without commas between them) into `keys`, the
// digits in the order the menus ask for them. Returns "" when the list answers every menu the
// answers lead to and no more, else why not ("'1,1' leaves the port and the processor
// unanswered").
std::string ParseSetupAnswers(std::string_view list, std::string& keys);

// The option that takes such a list (--answers LIST).
OptionAction SetAnswers(std::string& keys);

// Types the answers, as a person would type them, into the keyboard buffer of the machine at
// power-on (nothing for none).
void TypeAnswers(const std::string& keys);

}  // namespace hosts
