// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/end_reason.h"

namespace pc {
namespace {

// Turns the reason a driver was ended into a short fixed name for the trace and a phrase for
// people. Both switches go without a default, so a compiler can warn when a new reason lacks its
// case; the two must be kept in step. Only the two budget phrases use the limits passed in, which
// Duration writes in seconds or milliseconds.
constexpr Ns kSecond = 1'000'000'000;

// 1 s, 50 ms.
std::string Duration(Ns t) {
  // Only whole seconds take this form, 0 among them.
  if (t % kSecond == 0) return std::to_string(t / kSecond) + " s";
  // Cuts to whole milliseconds: 1.5 s gives 1500 ms, and less than a millisecond gives 0 ms.
  return std::to_string(t / 1'000'000) + " ms";
}

}  // namespace

std::string_view EndReasonName(EndReason reason) {
  switch (reason) {
    case EndReason::kCallBudget:
      return "call-budget";
    case EndReason::kHandlerBudget:
      return "handler-budget";
    case EndReason::kInterruptLoad:
      return "interrupt-load";
    case EndReason::kHaltWithInterruptsOff:
      return "halt";
    case EndReason::kInvalidOpcode:
      return "invalid-opcode";
    case EndReason::kDivideError:
      return "divide-error";
    case EndReason::kX87:
      return "x87";
    case EndReason::kFault:
      return "fault";
    case EndReason::kTerminated:
      return "terminated";
    case EndReason::kDosNotOffered:
      return "dos-function";
    case EndReason::kLeftHooked:
      return "left-hooked";
  }
  // Reached only by a value outside the enumeration.
  return "ended";
}

std::string EndReasonSentence(EndReason reason, Ns call_limit, Ns handler_limit) {
  std::string text;
  switch (reason) {
    case EndReason::kCallBudget:
      text = "a call into the driver did not return within " + Duration(call_limit);
      break;
    case EndReason::kHandlerBudget:
      text = "an interrupt handler ran for more than " + Duration(handler_limit);
      break;
    case EndReason::kInterruptLoad:
      text = "its interrupt handlers took more than half of the processor";
      break;
    case EndReason::kHaltWithInterruptsOff:
      text = "it halted the processor with interrupts off";
      break;
    case EndReason::kInvalidOpcode:
      text = "an invalid instruction";
      break;
    case EndReason::kDivideError:
      text = "a division by zero";
      break;
    case EndReason::kX87:
      text = "an instruction of the numeric coprocessor, which this PC lacks";
      break;
    case EndReason::kFault:
      text = "an exception of the processor";
      break;
    case EndReason::kTerminated:
      text = "it ended the program (INT 21h function 4Ch, or INT 20h)";
      break;
    case EndReason::kDosNotOffered:
      text = "a DOS function this PC does not offer";
      break;
    case EndReason::kLeftHooked:
      text = "it left an interrupt vector leading into its image";
      break;
  }
  // Empty for a value outside the enumeration. The text has no full stop, so it can stand inside a
  // longer sentence.
  return text;
}

}  // namespace pc
