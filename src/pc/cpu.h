// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated PC's processor: a real-mode x86 interpreter, driven in slices of instructions.
// Every memory access it makes goes to pc/memory.h and every port access to the machine's
// hooks; no port or byte of the host is ever reached. Hardware interrupts are not its own
// business: the machine injects them between slices.
#pragma once

#include <cstdint>

namespace pc {

// Why a run of the processor came back.
enum class CpuStop {
  kSliceDone,  // it ran the instructions it was given
  kHalted,     // it executed HLT; IP points past it
  kFault,      // an exception the machine does not serve (LastCpuFault says which)
  kStopped,    // a hook asked it to stop, after the instruction that called the hook
};

enum class CpuFaultKind { kNone, kDivideError, kInvalidOpcode, kX87, kOther };

struct CpuFault {
  CpuFaultKind kind = CpuFaultKind::kNone;
  std::uint8_t vector = 0;
  std::uint16_t cs = 0;
  std::uint16_t ip = 0;  // the faulting instruction
};

struct CpuHooks {
  std::uint8_t (*in)(std::uint16_t port) = nullptr;
  void (*out)(std::uint16_t port, std::uint8_t value) = nullptr;
  // INT n executed in the ROM's segment: true when the machine served it there.
  bool (*rom_interrupt)(std::uint8_t number) = nullptr;
};

// A fresh processor in real mode at F000:FFF0 (interrupts off), with these hooks.
void CpuStart(const CpuHooks& hooks);
void CpuEnd();

// Runs at most `instructions` instructions (each repetition of a REP string instruction counts
// as one).
CpuStop CpuRun(std::uint64_t instructions);
// Instructions executed since CpuStart.
std::uint64_t CpuInstructions();
// From a hook: the run in progress ends after the current instruction.
void CpuRequestStop();
const CpuFault& LastCpuFault();

enum class Reg { kAx, kBx, kCx, kDx, kSi, kDi, kBp, kSp, kCs, kDs, kEs, kSs, kIp, kFlags };
std::uint16_t CpuGet(Reg reg);
void CpuSet(Reg reg, std::uint16_t value);

inline constexpr std::uint16_t kCarryFlag = 0x0001;
inline constexpr std::uint16_t kZeroFlag = 0x0040;
inline constexpr std::uint16_t kTrapFlag = 0x0100;
inline constexpr std::uint16_t kInterruptFlag = 0x0200;

// Enters the handler of `vector` as the processor does for an interrupt: FLAGS, CS and IP
// pushed, IF and TF cleared, CS:IP loaded from the vector table.
void CpuInterrupt(std::uint8_t vector);
// Pushes a 16-bit word on the stack (SS:SP).
void CpuPush(std::uint16_t value);

}  // namespace pc
