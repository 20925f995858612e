// SPDX-License-Identifier: GPL-2.0-or-later
// The processor is libx86emu's interpreter, created with no host port granted and with one
// handler that takes every memory and port access of it.
#include "pc/cpu.h"

#include <x86emu.h>

#include <array>
#include <cstring>
#include <optional>

#include "pc/instruction_start.h"
#include "pc/memory.h"

namespace pc {
namespace {

x86emu_t* emu = nullptr;
const PlainPages* plain = nullptr;
CpuHooks hooks;
// A repeated string instruction that runs in parts: its count register's width, whether a
// comparison may end it (and on which outcome), where it is, and the count left for later.
struct RepeatInParts {
  bool in_parts = false;
  bool wide = false;
  bool comparing = false;
  bool while_equal = false;
  std::uint32_t eip = 0;
  std::uint32_t rest = 0;
};
RepeatInParts repeat;
CpuFault fault;
bool stop_requested = false;
bool faulted = false;

constexpr std::uint16_t kRomSegment = 0xF000;

// An access's width in bytes.
unsigned WidthOf(unsigned type) {
  const unsigned size = type & 0xFF;
  return size == X86EMU_MEMIO_16 ? 2 : size == X86EMU_MEMIO_32 ? 4 : 1;
}

// A port access; a wide one is its bytes at consecutive ports, as an ISA bus splits it. (This
// and the memory's own way of the accesses that plain memory does not take are kept out of
// the handler below, so that its quick way needs no frame of its own.)
[[gnu::noinline]] unsigned Ports(u32 port, u32* value, unsigned type) {
  const unsigned bytes = WidthOf(type);
  if ((type & ~0xFFU) == X86EMU_MEMIO_I) {
    u32 in = 0;
    for (unsigned i = 0; i < bytes; ++i) {
      in |= u32{hooks.in(static_cast<std::uint16_t>(port + i))} << (8 * i);
    }
    *value = in;
  } else if ((type & ~0xFFU) == X86EMU_MEMIO_O) {
    for (unsigned i = 0; i < bytes; ++i) {
      hooks.out(static_cast<std::uint16_t>(port + i), static_cast<std::uint8_t>(*value >> (8 * i)));
    }
  }
  return 0;
}

[[gnu::noinline]] unsigned SlowRead(u32 address, u32* value, unsigned bytes) {
  *value = bytes == 1 ? Read8(address) : bytes == 2 ? Read16(address) : Read32(address);
  return 0;
}

[[gnu::noinline]] unsigned SlowWrite(u32 address, u32 value, unsigned bytes) {
  if (bytes == 1) {
    Write8(address, static_cast<std::uint8_t>(value));
  } else if (bytes == 2) {
    Write16(address, static_cast<std::uint16_t>(value));
  } else {
    Write32(address, value);
  }
  return 0;
}

template <std::uint32_t Bytes>
unsigned ReadMemory(u32 address, u32* value) {
  if (const std::uint8_t* at = PlainBytes<Bytes>(plain->read, plain->levels_at, address)) {
    std::uint32_t word = 0;
    std::memcpy(&word, at, Bytes);
    *value = word;
    return 0;
  }
  return SlowRead(address, value, Bytes);
}

template <std::uint32_t Bytes>
unsigned WriteMemory(u32 address, u32 value) {
  if (std::uint8_t* at = PlainBytes<Bytes>(plain->write, plain->levels_at, address)) {
    std::memcpy(at, &value, Bytes);
    return 0;
  }
  return SlowWrite(address, value, Bytes);
}

// Every access of the processor: memory (its reads, its instruction fetches, its writes) and
// ports. Most go straight to plain memory.
unsigned MemoryAndPorts(x86emu_t*, u32 address, u32* value, unsigned type) {
  const unsigned kind = type & ~0xFFU;
  const unsigned size = type & 0xFF;
  const u32 at = address & kAddressMask;
  if (kind == X86EMU_MEMIO_X || kind == X86EMU_MEMIO_R) {
    if (size == X86EMU_MEMIO_16) return ReadMemory<2>(at, value);
    if (size == X86EMU_MEMIO_32) return ReadMemory<4>(at, value);
    return ReadMemory<1>(at, value);
  }
  if (kind == X86EMU_MEMIO_W) {
    if (size == X86EMU_MEMIO_16) return WriteMemory<2>(at, *value);
    if (size == X86EMU_MEMIO_32) return WriteMemory<4>(at, *value);
    return WriteMemory<1>(at, *value);
  }
  return Ports(address, value, type);
}

void Fault(CpuFaultKind kind, std::uint8_t vector, std::uint16_t cs, std::uint32_t ip) {
  fault.kind = kind;
  fault.vector = vector;
  fault.cs = cs;
  fault.ip = static_cast<std::uint16_t>(ip);
  faulted = true;
  x86emu_stop(emu);
}

CpuFaultKind KindOf(std::uint8_t vector, std::uint16_t cs, std::uint32_t ip) {
  if (vector == 0) return CpuFaultKind::kDivideError;
  if (vector != 6) return CpuFaultKind::kOther;
  const std::optional<InstructionStart> start =
      ReadInstructionStart(Linear(cs, static_cast<std::uint16_t>(ip)));
  const std::uint8_t op = start ? Read8(start->opcode_at) : 0;
  return op >= 0xD8 && op <= 0xDF ? CpuFaultKind::kX87 : CpuFaultKind::kInvalidOpcode;
}

int Interrupt(x86emu_t* cpu, u8 number, unsigned type) {
  // An exception comes as a fault, or (the divide error) as an interrupt to restart the
  // instruction at; INT n is neither.
  if ((type & 0xFF) != INTR_TYPE_SOFT || (type & INTR_MODE_RESTART)) {
    const std::uint16_t cs = cpu->x86.saved_cs;
    const std::uint32_t ip = cpu->x86.saved_eip;
    Fault(KindOf(number, cs, ip), number, cs, ip);
    return 1;
  }
  // The machine's own services are reached from its ROM; INT n anywhere else goes through the
  // vector table, as on the PC.
  if (cpu->x86.R_CS == kRomSegment && hooks.rom_interrupt && hooks.rom_interrupt(number)) return 1;
  return 0;
}

// The count register of a repeated string instruction: CX, or ECX with 32-bit addresses.
std::uint32_t RepeatCount(bool wide) {
  return wide ? emu->x86.R_ECX : emu->x86.R_CX;
}

void SetRepeatCount(bool wide, std::uint32_t count) {
  if (wide) {
    emu->x86.R_ECX = count;
  } else {
    emu->x86.R_CX = static_cast<std::uint16_t>(count);
  }
}

// After a part of a repeated string instruction has run: the rest of its count back in place,
// and, unless a comparison ended it, the instruction again next, as a processor leaves one that
// an interrupt comes into.
void FinishRepeatPart() {
  if (!repeat.in_parts) return;
  repeat.in_parts = false;
  const bool compared_out =
      repeat.comparing && ((emu->x86.R_FLG & kZeroFlag) != 0) != repeat.while_equal;
  const std::uint32_t left = RepeatCount(repeat.wide);
  SetRepeatCount(repeat.wide, left + repeat.rest);
  if (left == 0 && !compared_out) {
    emu->x86.R_EIP = repeat.eip;
    emu->x86.saved_eip = repeat.eip;
  }
}

// A repeated string instruction takes the time of one instruction a repetition; the run's
// instructions may end in the middle of it, which then goes on in the next run.
void TimeRepeats(const InstructionStart& start, std::uint8_t op) {
  if (!start.repeated || !IsStringOpcode(op)) return;
  const bool wide =
      ((emu->x86.R_CS_ACC >> 10) & 1) != static_cast<unsigned>(start.other_address_size);
  const std::uint32_t count = RepeatCount(wide);
  if (count <= 1) return;
  const std::uint64_t room = emu->max_instr > emu->x86.R_TSC ? emu->max_instr - emu->x86.R_TSC : 1;
  std::uint32_t part = count;
  if (count > room) {
    part = static_cast<std::uint32_t>(room);
    repeat = {true,           wide,        IsComparingStringOpcode(op), start.repeated_while_equal,
              emu->x86.R_EIP, count - part};
    SetRepeatCount(wide, part);
  }
  // The interpreter counts the instruction once itself.
  emu->x86.R_TSC += part - 1;
}

// The instructions that CheckCode (below) looks at closer: those with prefixes, AAM, and the
// two-byte opcodes. Most need nothing: a two-byte opcode other than WRMSR, or a lone prefix
// other than a repetition (a segment override most often) before an ordinary opcode.
[[gnu::noinline]] int LookCloser(x86emu_t* cpu, std::uint32_t at) {
  if (const std::uint8_t* two = PlainBytes<2>(plain->read, plain->levels_at, at)) {
    if (two[0] == kTwoByteOpcode && two[1] != kWrmsrSecondByte) return 0;
    const bool lone_prefix = (kFirstBytes[two[0]] & kPrefixByte) && two[0] != kRepeatPrefix &&
                             two[0] != kRepeatWhileNotEqualPrefix &&
                             !(kFirstBytes[two[1]] & kLookCloser);
    if (lone_prefix) return 0;
  } else if (!(kFirstBytes[Read8(at)] & kLookCloser)) {
    return 0;
  }
  const std::optional<InstructionStart> start = ReadInstructionStart(at);
  if (!start) {
    Fault(CpuFaultKind::kInvalidOpcode, 6, cpu->x86.R_CS, cpu->x86.R_EIP);
    return 1;
  }
  const std::uint8_t opcode = Read8(start->opcode_at);
  const std::uint8_t next = Read8(start->opcode_at + 1);
  if (opcode == kAamOpcode && next == 0) {
    Fault(CpuFaultKind::kDivideError, 0, cpu->x86.R_CS, cpu->x86.R_EIP);
    return 1;
  }
  if (opcode == kTwoByteOpcode && next == kWrmsrSecondByte) {
    Fault(CpuFaultKind::kInvalidOpcode, 6, cpu->x86.R_CS, cpu->x86.R_EIP);
    return 1;
  }
  TimeRepeats(*start, opcode);
  return 0;
}

// Before each instruction, what the interpreter itself would get wrong: AAM with a zero base
// divides by zero in the interpreter, where the processor raises a divide error; the
// interpreter takes any number of prefixes (writing a note of each into a buffer of its own,
// past its end), where the processor refuses an instruction longer than 15 bytes; it runs a
// repeated string instruction to its end as one instruction, however long it repeats; and it
// takes WRMSR, which the processors of DOS drivers' day lack, and which sets its count of
// instructions, the machine's clock.
int CheckCode(x86emu_t* cpu) {
  if (repeat.in_parts) FinishRepeatPart();
  const std::uint32_t at = (cpu->x86.R_CS_BASE + cpu->x86.R_EIP) & kAddressMask;
  // Most instructions begin with neither a prefix, nor AAM, nor a two-byte opcode.
  const std::uint8_t* first = PlainBytes<1>(plain->read, plain->levels_at, at);
  if (first && !(kFirstBytes[*first] & kLookCloser)) return 0;
  return LookCloser(cpu, at);
}

}  // namespace

void CpuStart(const CpuHooks& with) {
  CpuEnd();
  hooks = with;
  plain = &ThePlainPages();
  repeat = RepeatInParts{};
  fault = CpuFault{};
  stop_requested = false;
  faulted = false;
  emu = x86emu_new(0, 0);
  x86emu_set_memio_handler(emu, MemoryAndPorts);
  x86emu_set_intr_handler(emu, Interrupt);
  x86emu_set_code_handler(emu, CheckCode);
  x86emu_set_seg_register(emu, emu->x86.R_CS_SEL, kRomSegment);
  emu->x86.R_EIP = 0xFFF0;
  emu->x86.R_EFLG = 0x0002;
}

void CpuEnd() {
  if (emu) x86emu_done(emu);
  emu = nullptr;
}

CpuStop CpuRun(std::uint64_t instructions) {
  if (!emu || instructions == 0) return CpuStop::kSliceDone;
  stop_requested = false;
  faulted = false;
  emu->x86.mode &= ~static_cast<u32>(_MODE_HALTED);
  emu->max_instr = emu->x86.R_TSC + instructions;
  x86emu_run(emu, X86EMU_RUN_MAX_INSTR);
  FinishRepeatPart();
  if (faulted) return CpuStop::kFault;
  if (stop_requested) return CpuStop::kStopped;
  if (emu->x86.mode & _MODE_HALTED) return CpuStop::kHalted;
  return CpuStop::kSliceDone;
}

std::uint64_t CpuInstructions() {
  return emu ? emu->x86.R_TSC : 0;
}

void CpuRequestStop() {
  if (!emu) return;
  stop_requested = true;
  x86emu_stop(emu);
}

const CpuFault& LastCpuFault() {
  return fault;
}

std::uint16_t CpuGet(Reg reg) {
  const x86emu_regs_t& r = emu->x86;
  switch (reg) {
    case Reg::kAx:
      return r.R_AX;
    case Reg::kBx:
      return r.R_BX;
    case Reg::kCx:
      return r.R_CX;
    case Reg::kDx:
      return r.R_DX;
    case Reg::kSi:
      return r.R_SI;
    case Reg::kDi:
      return r.R_DI;
    case Reg::kBp:
      return r.R_BP;
    case Reg::kSp:
      return r.R_SP;
    case Reg::kCs:
      return r.R_CS;
    case Reg::kDs:
      return r.R_DS;
    case Reg::kEs:
      return r.R_ES;
    case Reg::kSs:
      return r.R_SS;
    case Reg::kIp:
      return r.R_IP;
    case Reg::kFlags:
      return static_cast<std::uint16_t>(r.R_FLG);
  }
  return 0;
}

void CpuSet(Reg reg, std::uint16_t value) {
  x86emu_regs_t& r = emu->x86;
  switch (reg) {
    case Reg::kAx:
      r.R_AX = value;
      break;
    case Reg::kBx:
      r.R_BX = value;
      break;
    case Reg::kCx:
      r.R_CX = value;
      break;
    case Reg::kDx:
      r.R_DX = value;
      break;
    case Reg::kSi:
      r.R_SI = value;
      break;
    case Reg::kDi:
      r.R_DI = value;
      break;
    case Reg::kBp:
      r.R_BP = value;
      break;
    case Reg::kSp:
      // The upper half too: a 16-bit stack in real mode.
      r.R_ESP = value;
      break;
    case Reg::kCs:
      x86emu_set_seg_register(emu, r.R_CS_SEL, value);
      break;
    case Reg::kDs:
      x86emu_set_seg_register(emu, r.R_DS_SEL, value);
      break;
    case Reg::kEs:
      x86emu_set_seg_register(emu, r.R_ES_SEL, value);
      break;
    case Reg::kSs:
      x86emu_set_seg_register(emu, r.R_SS_SEL, value);
      break;
    case Reg::kIp:
      r.R_EIP = value;
      break;
    case Reg::kFlags:
      r.R_FLG = (r.R_FLG & 0xFFFF0000U) | value | 0x0002;
      break;
  }
}

void CpuPush(std::uint16_t value) {
  // The upper half of ESP too: a 16-bit stack in real mode.
  const auto sp = static_cast<std::uint16_t>(emu->x86.R_SP - 2);
  emu->x86.R_ESP = sp;
  Write16(Linear(emu->x86.R_SS, sp), value);
}

void CpuInterrupt(std::uint8_t vector) {
  x86emu_regs_t& r = emu->x86;
  CpuPush(static_cast<std::uint16_t>(r.R_FLG));
  CpuPush(r.R_CS);
  CpuPush(r.R_IP);
  r.R_FLG &= ~static_cast<u32>(kInterruptFlag | kTrapFlag);
  const std::uint32_t entry = 4U * vector;
  x86emu_set_seg_register(emu, r.R_CS_SEL, Read16(entry + 2));
  r.R_EIP = Read16(entry);
  r.mode &= ~static_cast<u32>(_MODE_HALTED);
}

}  // namespace pc
