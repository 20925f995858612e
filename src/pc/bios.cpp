// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/bios.h"

#include <array>
#include <span>

#include "pc/cpu.h"
#include "pc/memory.h"

namespace pc {
namespace {

constexpr std::uint16_t kTimerHandler = 0xE000;
constexpr std::uint16_t kEoiHandler = 0xE100;
constexpr std::uint16_t kIretHandler = 0xE110;
constexpr std::uint16_t kDosStub = 0xE120;
constexpr std::uint16_t kTimeStub = 0xE130;
constexpr std::uint16_t kTerminateStub = 0xE140;
constexpr std::uint16_t kResetVector = 0xFFF0;

// INT 08h, at F000:E000.
//   push ax / push ds / mov ax,0040h / mov ds,ax
//   add word [006Ch],1 / adc word [006Eh],0
//   cmp word [006Eh],0018h / jb counted / cmp word [006Ch],00B0h / jb counted
//   mov word [006Ch],0 / mov word [006Eh],0 / mov byte [0070h],1
// counted:
//   int 1Ch / mov al,20h / out 20h,al / pop ds / pop ax / iret
constexpr std::array<std::uint8_t, 58> kTimerCode = {
    0x50, 0x1E, 0xB8, 0x40, 0x00, 0x8E, 0xD8, 0x83, 0x06, 0x6C, 0x00, 0x01, 0x83, 0x16, 0x6E,
    0x00, 0x00, 0x83, 0x3E, 0x6E, 0x00, 0x18, 0x72, 0x19, 0x81, 0x3E, 0x6C, 0x00, 0xB0, 0x00,
    0x72, 0x11, 0xC7, 0x06, 0x6C, 0x00, 0x00, 0x00, 0xC7, 0x06, 0x6E, 0x00, 0x00, 0x00, 0xC6,
    0x06, 0x70, 0x00, 0x01, 0xCD, 0x1C, 0xB0, 0x20, 0xE6, 0x20, 0x1F, 0x58, 0xCF};
// push ax / mov al,20h / out 20h,al / pop ax / iret
constexpr std::array<std::uint8_t, 7> kEoiCode = {0x50, 0xB0, 0x20, 0xE6, 0x20, 0x58, 0xCF};
constexpr std::array<std::uint8_t, 1> kIretCode = {0xCF};
// int n / iret: the service sets the carry in the FLAGS that the IRET takes back.
constexpr std::array<std::uint8_t, 3> kDosCode = {0xCD, kDosService, 0xCF};
constexpr std::array<std::uint8_t, 3> kTimeCode = {0xCD, kTimeService, 0xCF};
constexpr std::array<std::uint8_t, 3> kTerminateCode = {0xCD, kTerminateService, 0xCF};
// hlt / jmp back to it
constexpr std::array<std::uint8_t, 3> kTrapCode = {0xF4, 0xEB, 0xFD};

std::uint16_t DefaultHandler(std::uint8_t vector) {
  if (vector == 0x08) return kTimerHandler;
  if ((vector >= 0x09 && vector <= 0x0F) || (vector >= 0x70 && vector <= 0x77)) return kEoiHandler;
  if (vector == 0x21) return kDosStub;
  if (vector == 0x1A) return kTimeStub;
  if (vector == 0x20) return kTerminateStub;
  return kIretHandler;
}

void Put(std::uint16_t offset, std::span<const std::uint8_t> code) {
  LoadMemory(Linear(kRomSegment, offset), code);
}

void PutWord(std::uint32_t address, std::uint16_t value) {
  const std::array<std::uint8_t, 2> bytes = {static_cast<std::uint8_t>(value),
                                             static_cast<std::uint8_t>(value >> 8)};
  LoadMemory(address, bytes);
}

std::uint32_t BiosData(std::uint16_t offset) {
  return Linear(kBiosDataSegment, offset);
}

}  // namespace

void LoadBios() {
  for (int v = 0; v < 256; ++v) {
    PutWord(4U * static_cast<std::uint32_t>(v), DefaultHandler(static_cast<std::uint8_t>(v)));
    PutWord(4U * static_cast<std::uint32_t>(v) + 2, kRomSegment);
  }
  Put(kTimerHandler, kTimerCode);
  Put(kEoiHandler, kEoiCode);
  Put(kIretHandler, kIretCode);
  Put(kDosStub, kDosCode);
  Put(kTimeStub, kTimeCode);
  Put(kTerminateStub, kTerminateCode);
  Put(kReturnTrap, kTrapCode);
  Put(kIdleTrap, kTrapCode);
  Put(kResetVector, kTrapCode);
  // The BIOS data area: two serial and one parallel port, a colour display in 80x25 text, a
  // floppy drive, 640 KB, the keyboard buffer empty.
  PutWord(BiosData(0x00), 0x03F8);
  PutWord(BiosData(0x02), 0x02F8);
  PutWord(BiosData(0x08), 0x0378);
  PutWord(BiosData(0x10), 0x4221);
  PutWord(BiosData(0x13), 640);
  PutWord(BiosData(0x1A), 0x001E);
  PutWord(BiosData(0x1C), 0x001E);
  PutWord(BiosData(0x80), 0x001E);
  PutWord(BiosData(0x82), 0x003E);
  LoadMemory(BiosData(0x49), std::array<std::uint8_t, 1>{0x03});
  PutWord(BiosData(0x4A), 80);
  PutWord(BiosData(0x4C), 0x1000);
  PutWord(BiosData(0x63), 0x03D4);
  LoadMemory(BiosData(0x84), std::array<std::uint8_t, 1>{24});
  PutWord(BiosData(0x85), 16);
}

std::uint32_t VectorAt(std::uint8_t vector) {
  const std::uint32_t at = 4U * vector;
  return std::uint32_t{Read16(at + 2)} << 16 | Read16(at);
}

std::uint32_t DefaultVector(std::uint8_t vector) {
  return std::uint32_t{kRomSegment} << 16 | DefaultHandler(vector);
}

void ReturnCarry(bool carry) {
  const std::uint32_t saved =
      Linear(CpuGet(Reg::kSs), static_cast<std::uint16_t>(CpuGet(Reg::kSp) + 4));
  const std::uint16_t caller = Read16(saved);
  Write16(saved, static_cast<std::uint16_t>(carry ? caller | kCarryFlag : caller & ~kCarryFlag));
}

void TimeService() {
  const auto ah = static_cast<std::uint8_t>(CpuGet(Reg::kAx) >> 8);
  const std::uint32_t ticks = BiosData(kTickCountOffset);
  const std::uint32_t midnight = BiosData(kMidnightOffset);
  bool carry = false;
  if (ah == 0x00) {
    CpuSet(Reg::kCx, Read16(ticks + 2));
    CpuSet(Reg::kDx, Read16(ticks));
    CpuSet(Reg::kAx, static_cast<std::uint16_t>((CpuGet(Reg::kAx) & 0xFF00) | Read8(midnight)));
    Write8(midnight, 0);
  } else if (ah == 0x01) {
    Write16(ticks + 2, CpuGet(Reg::kCx));
    Write16(ticks, CpuGet(Reg::kDx));
    Write8(midnight, 0);
  } else {
    carry = true;
  }
  ReturnCarry(carry);
}

}  // namespace pc
