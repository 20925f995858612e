// SPDX-License-Identifier: GPL-2.0-or-later
// Why the emulated PC ends a driver, named for the trace and said for people.
#pragma once

#include <string>
#include <string_view>

#include "pc/pc_time.h"

namespace pc {

enum class EndReason {
  kCallBudget,     // a far call did not return within its budget
  kHandlerBudget,  // an interrupt handler ran past its budget
  kInterruptLoad,  // the interrupt handlers took more than their share of the processor
  kHaltWithInterruptsOff,
  kInvalidOpcode,
  kDivideError,
  kX87,            // an instruction of the numeric coprocessor, which this PC lacks
  kFault,          // any other exception
  kTerminated,     // INT 21h function 4Ch, or INT 20h
  kDosNotOffered,  // an INT 21h function the PC does not offer
  kLeftHooked,     // after the last call an interrupt vector still led into the image
};

std::string_view EndReasonName(EndReason reason);
// The sentence of a reason, with the budgets in force.
std::string EndReasonSentence(EndReason reason, Ns call_limit, Ns handler_limit);

}  // namespace pc
