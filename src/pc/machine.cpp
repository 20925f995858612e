// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/machine.h"

#include <algorithm>
#include <cstdio>

#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/dma.h"
#include "pc/dos.h"
#include "pc/end_reason.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/sb_dsp.h"
#include "pc/speaker.h"

namespace pc {
namespace {

constexpr Ns kSecond = 1'000'000'000;
// A request that waits for the processor to allow interrupts is looked at again this soon.
constexpr Ns kPollInterval = 64 * kNsPerInstruction;
constexpr std::uint16_t kLongestName = 255;
constexpr std::uint64_t kMostInterruptInstructions =
    static_cast<std::uint64_t>(kSecond / kNsPerInstruction * kMostInterruptPercent / 100);
constexpr std::uint16_t kCardSoundBlaster = 3;
constexpr std::uint16_t kCardSoundBlasterPro = 6;

struct Machine {
  bool on = false;
  MachineSetup setup;
  std::optional<EndReason> ended;
  std::optional<EndReason> end_requested;  // by a service, during a run
  std::string end_detail;
  // The processor's time: `time` at the start of a slice (and between slices).
  Ns time = 0;
  bool in_slice = false;
  std::uint64_t slice_first = 0;  // CpuInstructions() when the slice began
  Ns slice_end = 0;
  bool halted = false;  // by the driver's own HLT, waiting for an interrupt
  // The interrupt handlers' share of the processor, in windows of a second.
  bool in_handler = false;
  Ns load_window = 0;
  std::uint64_t load = 0;
};

Machine m;
TimeLimits limits;

Ns Now() {
  if (!m.in_slice) return m.time;
  return m.time + static_cast<Ns>(CpuInstructions() - m.slice_first) * kNsPerInstruction;
}

bool InterruptsOn() {
  return (CpuGet(Reg::kFlags) & kInterruptFlag) != 0;
}

std::optional<Ns> NextEvent() {
  const std::optional<Ns> timer = PitNextTimerEdge();
  const std::optional<Ns> block = DspNextBlockEnd();
  if (timer && block) return std::min(*timer, *block);
  return timer ? timer : block;
}

// Raises the lines of everything due by t. Timer edges that come while the last one is still
// requested are lost, as on the PC; they are passed over at once.
void TakeEventsUpTo(Ns t) {
  DspAdvance(t);
  if (const std::optional<Ns> edge = PitNextTimerEdge(); edge && *edge <= t) {
    PicRaise(0);
    PitSkipTimerEdges(t);
  }
}

// The slice in progress ends early when an interrupt may come at once, or when something now
// falls due before its last instruction (the slice ends at the first instruction at or after
// what was due when it began).
void StopIfDue() {
  if (!m.in_slice) return;
  const std::optional<Ns> next = NextEvent();
  if ((PicPending() && InterruptsOn()) || (next && *next <= m.slice_end - kNsPerInstruction)) {
    CpuRequestStop();
  }
}

void RequestEnd(EndReason reason, std::string detail = {}) {
  if (!m.end_requested) {
    m.end_requested = reason;
    m.end_detail = std::move(detail);
  }
  CpuRequestStop();
}

void End(EndReason reason) {
  if (m.ended) return;
  m.ended = reason;
  char where[48];
  std::snprintf(where, sizeof where, " at %04X:%04X", CpuGet(Reg::kCs), CpuGet(Reg::kIp));
  if (reason == EndReason::kInvalidOpcode || reason == EndReason::kDivideError ||
      reason == EndReason::kX87 || reason == EndReason::kFault) {
    std::snprintf(where, sizeof where, " at %04X:%04X", LastCpuFault().cs, LastCpuFault().ip);
  }
  if (reason != EndReason::kLeftHooked) m.end_detail += where;
}

std::uint8_t PortIn(std::uint16_t port) {
  const Ns now = Now();
  if (port == kPicCommandPort || port == kPicDataPort) return PicRead(port);
  if (port >= 0x40 && port <= 0x43) return PitRead(port, now);
  if (port == kSpeakerPort) return SpeakerRead(now);
  if (IsDmaPort(port)) return DmaRead(port);
  if (IsDspPort(port)) return DspRead(port, now);
  return 0xFF;
}

void PortOut(std::uint16_t port, std::uint8_t value) {
  const Ns now = Now();
  if (port == kPicCommandPort || port == kPicDataPort) {
    PicWrite(port, value);
  } else if (port >= 0x40 && port <= 0x43) {
    PitWrite(port, value, now);
    if (port >= 0x42) SpeakerTimerChanged(now);
  } else if (port == kSpeakerPort) {
    SpeakerWrite(value, now);
  } else if (IsDmaPort(port)) {
    DmaWrite(port, value);
  } else if (IsDspPort(port)) {
    DspWrite(port, value, now);
  } else {
    return;
  }
  StopIfDue();
}

bool RomInterrupt(std::uint8_t number) {
  switch (number) {
    case kDosService:
      switch (DosService()) {
        case DosOutcome::kServed:
          break;
        case DosOutcome::kTerminate:
          RequestEnd(EndReason::kTerminated);
          break;
        case DosOutcome::kNotOffered: {
          char function[48];
          std::snprintf(function, sizeof function, " (function %02Xh)", CpuGet(Reg::kAx) >> 8);
          RequestEnd(EndReason::kDosNotOffered, function);
          break;
        }
      }
      return true;
    case kTimeService:
      TimeService();
      return true;
    case kTerminateService:
      RequestEnd(EndReason::kTerminated);
      return true;
    default:
      return false;
  }
}

// The processor waits at the idle trap with interrupts on, on the program's stack.
void Idle() {
  CpuSet(Reg::kCs, kRomSegment);
  CpuSet(Reg::kIp, kIdleTrap);
  CpuSet(Reg::kSs, kProgramSegment);
  CpuSet(Reg::kSp, kStackTop);
  CpuSet(Reg::kFlags, kInterruptFlag);
  m.halted = false;
}

EndReason FaultReason() {
  switch (LastCpuFault().kind) {
    case CpuFaultKind::kDivideError:
      return EndReason::kDivideError;
    case CpuFaultKind::kInvalidOpcode:
      return EndReason::kInvalidOpcode;
    case CpuFaultKind::kX87:
      return EndReason::kX87;
    default:
      return EndReason::kFault;
  }
}

// Runs one slice of at most n instructions; the time moves with them.
CpuStop Slice(std::uint64_t n) {
  m.slice_first = CpuInstructions();
  m.slice_end = m.time + static_cast<Ns>(n) * kNsPerInstruction;
  m.in_slice = true;
  const CpuStop stop = CpuRun(n);
  const Ns now = Now();
  m.in_slice = false;
  if (m.in_handler) m.load += CpuInstructions() - m.slice_first;
  m.time = now;
  return stop;
}

// Whether the interrupt handlers have taken more than their share of the second.
bool Overloaded() {
  if (m.time - m.load_window >= kSecond) {
    m.load_window += (m.time - m.load_window) / kSecond * kSecond;
    m.load = 0;
  }
  return m.load > kMostInterruptInstructions;
}

// Runs the processor until it halts at `trap` in the ROM. Past `deadline`, or when it
// misbehaves, the driver is ended (`late` is the reason for the deadline).
bool RunTo(std::uint16_t trap, Ns deadline, EndReason late) {
  m.halted = false;
  while (!m.ended) {
    // The budget ends where no more instruction fits in it.
    if (m.time + kNsPerInstruction > deadline) {
      End(late);
      break;
    }
    TakeEventsUpTo(m.time);
    if (InterruptsOn() && PicPending()) {
      CpuInterrupt(PicAcknowledge());
      m.halted = false;
    }
    const std::optional<Ns> next = NextEvent();
    if (m.halted) {
      // HLT: nothing runs until an interrupt comes.
      m.time = next ? std::clamp(*next, m.time, deadline) : deadline;
      continue;
    }
    // Up to the instruction boundary at or after the next event, within the budget.
    Ns until = next ? *next : deadline;
    if (PicPending()) until = std::min(until, m.time + kPollInterval);
    const Ns to_event = (until - m.time + kNsPerInstruction - 1) / kNsPerInstruction;
    const Ns to_deadline = (deadline - m.time) / kNsPerInstruction;
    const CpuStop stop =
        Slice(static_cast<std::uint64_t>(std::max<Ns>(1, std::min(to_event, to_deadline))));
    if (m.end_requested) {
      End(*m.end_requested);
      break;
    }
    if (stop == CpuStop::kFault) {
      End(FaultReason());
      break;
    }
    // Every slice of a handler counts, the last one too.
    if (m.in_handler && Overloaded()) {
      End(EndReason::kInterruptLoad);
      break;
    }
    if (stop == CpuStop::kHalted) {
      if (CpuGet(Reg::kCs) == kRomSegment && CpuGet(Reg::kIp) == trap + 1) return true;
      if (!InterruptsOn()) {
        End(EndReason::kHaltWithInterruptsOff);
        break;
      }
      m.halted = true;
    }
  }
  return false;
}

// The processor is idle here: since the start, every call and every handler that came back
// has left it so, and one that did not has ended the driver.
void RunInterrupt() {
  CpuInterrupt(PicAcknowledge());
  m.in_handler = true;
  const bool back = RunTo(kIdleTrap, m.time + limits.handler, EndReason::kHandlerBudget);
  m.in_handler = false;
  if (back) Idle();
}

std::uint16_t BlockWord(std::size_t word) {
  const std::size_t at = m.setup.block + 2 * word;
  if (at + 1 >= m.setup.image_size) return 0;
  return static_cast<std::uint16_t>(m.setup.image[at] | m.setup.image[at + 1] << 8);
}

}  // namespace

std::string EndReasonText(EndReason reason) {
  std::string text = EndReasonSentence(reason, limits.call, limits.handler);
  if (m.ended == reason) text += m.end_detail;
  return text;
}

void SetTimeLimits(const TimeLimits& with) {
  limits = with;
}

void StartMachine(const MachineSetup& setup, Ns now) {
  StopMachine();
  m = Machine{};
  m.setup = setup;
  m.time = now;
  m.load_window = now;
  const std::uint16_t card = BlockWord(0);
  const std::uint16_t irq = BlockWord(3);
  const std::uint16_t base = BlockWord(4);
  const DspModel model = card == kCardSoundBlaster      ? DspModel::kSoundBlaster
                         : card == kCardSoundBlasterPro ? DspModel::kSoundBlasterPro
                                                        : DspModel::kNone;
  ResetMemory();
  MapImage(setup.image, Linear(kImageSegment, 0), static_cast<std::uint32_t>(setup.image_size));
  LoadBios();
  ResetPic();
  ResetPit(now);
  ResetSpeaker(now);
  ResetDma();
  ResetDsp(model, base, irq >= 2 && irq <= 7 ? irq : -1, now);
  const auto paragraphs = static_cast<std::uint16_t>((setup.image_size + 15) / 16);
  ResetDos(static_cast<std::uint16_t>(kImageSegment + paragraphs));
  DivertLevelWords(setup.block + 12U, setup.level_sink);
  CpuHooks hooks;
  hooks.in = PortIn;
  hooks.out = PortOut;
  hooks.rom_interrupt = RomInterrupt;
  CpuStart(hooks);
  Idle();
  m.on = true;
}

void StopMachine() {
  if (!m.on) return;
  CpuEnd();
  CloseDosFiles();
  UnmapImage();
  m.on = false;
}

bool MachineOn() {
  return m.on;
}

CallResult CallMachine(std::uint16_t entry, const char* name, Ns now) {
  CallResult result;
  if (!m.on || m.ended) return result;
  RunMachineUntil(now);
  if (m.ended) return result;
  const Ns start = std::max(m.time, now);
  m.time = start;
  // The program's far call: its data segment, its stack, the return address on it.
  CpuSet(Reg::kSs, kProgramSegment);
  CpuSet(Reg::kSp, kStackTop);
  CpuSet(Reg::kDs, kProgramSegment);
  CpuSet(Reg::kEs, kProgramSegment);
  CpuSet(Reg::kFlags, kInterruptFlag);
  if (name) {
    std::uint16_t i = 0;
    for (; i < kLongestName && name[i] != '\0'; ++i) {
      Write8(Linear(kProgramSegment, static_cast<std::uint16_t>(kNameOffset + i)),
             static_cast<std::uint8_t>(name[i]));
    }
    Write8(Linear(kProgramSegment, static_cast<std::uint16_t>(kNameOffset + i)), 0);
    CpuSet(Reg::kDx, kNameOffset);
  }
  CpuPush(kRomSegment);
  CpuPush(kReturnTrap);
  CpuSet(Reg::kCs, kImageSegment);
  CpuSet(Reg::kIp, entry);
  const bool returned = RunTo(kReturnTrap, start + limits.call, EndReason::kCallBudget);
  result.took = m.time - start;
  if (!returned) return result;
  result.carry = (CpuGet(Reg::kFlags) & kCarryFlag) != 0;
  result.ax = CpuGet(Reg::kAx);
  Idle();
  return result;
}

void RunMachineUntil(Ns t) {
  while (m.on && !m.ended) {
    TakeEventsUpTo(m.time);
    // A handler that began by t may end past it: what is due after t waits for the next run.
    if (m.time > t) return;
    if (PicPending()) {
      RunInterrupt();
      continue;
    }
    const std::optional<Ns> next = NextEvent();
    if (!next || *next > t) {
      m.time = std::max(m.time, t);
      DspAdvance(m.time);
      return;
    }
    m.time = std::max(m.time, *next);
  }
}

Ns MachineTime() {
  return Now();
}

void EndDriver(EndReason reason) {
  End(reason);
}

std::optional<EndReason> DriverEnded() {
  return m.ended;
}

bool DriverStillHooked() {
  if (!m.on) return false;
  const std::uint32_t first = Linear(kImageSegment, 0);
  for (int v = 0; v < 256; ++v) {
    const std::uint32_t vector = VectorAt(static_cast<std::uint8_t>(v));
    if (vector == DefaultVector(static_cast<std::uint8_t>(v))) continue;
    const std::uint32_t at =
        Linear(static_cast<std::uint16_t>(vector >> 16), static_cast<std::uint16_t>(vector));
    if (at - first < m.setup.image_size) return true;
  }
  return false;
}

}  // namespace pc
