// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/instruction_start.h"

#include "pc/memory.h"

namespace pc {

// Steps over prefix bytes by the kFirstBytes table until it meets the opcode, noting repeat and
// address-size prefixes on the way, and gives nothing if 15 bytes hold no opcode.
std::optional<InstructionStart> ReadInstructionStart(std::uint32_t address) {
  InstructionStart start;
  for (std::uint32_t i = 0; i < kLongestInstruction; ++i) {
    const std::uint8_t byte = Read8(address + i);
    if (!(kFirstBytes[byte] & kPrefixByte)) {
      start.opcode_at = (address + i) & kAddressMask;
      return start;
    }
    if (byte == kRepeatWhileNotEqualPrefix || byte == kRepeatPrefix) start.repeated = true;
    if (byte == kRepeatPrefix) start.repeated_while_equal = true;
    if (byte == 0x67) start.other_address_size = !start.other_address_size;
  }
  return std::nullopt;
}

bool IsStringOpcode(std::uint8_t opcode) {
  // A8h and A9h, between the last two ranges, are TEST and stay out.
  return (opcode >= 0x6C && opcode <= 0x6F) || (opcode >= 0xA4 && opcode <= 0xA7) ||
         (opcode >= 0xAA && opcode <= 0xAF);
}

bool IsComparingStringOpcode(std::uint8_t opcode) {
  return opcode == 0xA6 || opcode == 0xA7 || opcode == 0xAE || opcode == 0xAF;
}

}  // namespace pc
