// SPDX-License-Identifier: GPL-2.0-or-later
// The start of an instruction in the emulated megabyte, as the machine reads it before its
// processor runs the instruction: the prefixes, and where the opcode stands. An instruction is
// at most 15 bytes long.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace pc {

inline constexpr std::uint32_t kLongestInstruction = 15;
inline constexpr std::uint8_t kAamOpcode = 0xD4;
// The first byte of the two-byte opcodes, and the second of WRMSR among them.
inline constexpr std::uint8_t kTwoByteOpcode = 0x0F;
inline constexpr std::uint8_t kWrmsrSecondByte = 0x30;
inline constexpr std::uint8_t kRepeatPrefix = 0xF3;               // REP, REPE
inline constexpr std::uint8_t kRepeatWhileNotEqualPrefix = 0xF2;  // REPNE

// Of each first byte of an instruction: whether it is a prefix, and whether the instruction
// needs a closer look before it runs (it has prefixes, it is AAM, or it has a two-byte opcode).
inline constexpr std::uint8_t kPrefixByte = 1;
inline constexpr std::uint8_t kLookCloser = 2;
inline constexpr std::array<std::uint8_t, 256> kFirstBytes = [] {
  std::array<std::uint8_t, 256> kinds{};
  for (const int prefix : {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3}) {
    kinds[static_cast<std::size_t>(prefix)] = kPrefixByte | kLookCloser;
  }
  kinds[kAamOpcode] = kLookCloser;
  kinds[kTwoByteOpcode] = kLookCloser;
  return kinds;
}();

struct InstructionStart {
  std::uint32_t opcode_at = 0;        // the opcode's linear address
  bool repeated = false;              // REP, REPE or REPNE (F3h or F2h)
  bool repeated_while_equal = false;  // REP or REPE (F3h) among them
  bool other_address_size = false;    // an odd number of 67h
};

// The prefixes of the instruction at `address`; nothing when they fill all the bytes an
// instruction may have.
std::optional<InstructionStart> ReadInstructionStart(std::uint32_t address);

// The string instructions, which a REP prefix repeats (MOVS, CMPS, STOS, LODS, SCAS, INS,
// OUTS), and of those the ones that REPE and REPNE end on a comparison (CMPS, SCAS).
bool IsStringOpcode(std::uint8_t opcode);
bool IsComparingStringOpcode(std::uint8_t opcode);

}  // namespace pc
