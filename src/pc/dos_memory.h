// SPDX-License-Identifier: GPL-2.0-or-later
// DOS's memory blocks (INT 21h 48h, 49h, 4Ah) in an arena of conventional memory: a chain of
// control blocks in the megabyte itself, a paragraph before each block ('M', or 'Z' for the
// last; at offset 1 the owner, 0 when free; at offset 3 the size in paragraphs), up to segment
// A000h. A driver may overwrite them, as on the PC: a chain that no longer reads right gives
// error 7.
#pragma once

#include <cstdint>

namespace pc {

inline constexpr std::uint16_t kErrorArenaTrashed = 7;
inline constexpr std::uint16_t kErrorNoMemory = 8;
inline constexpr std::uint16_t kErrorInvalidBlock = 9;

// One free block from segment `first` (its control block) to A000h.
void ResetArena(std::uint16_t first);
// A block of `paragraphs`: 0 and its segment, or the error (8 with the largest block there is).
std::uint16_t ArenaAllocate(std::uint16_t paragraphs, std::uint16_t& segment,
                            std::uint16_t& largest);
// Frees the block at `segment`: 0, or 9 when it is no block the arena gave.
std::uint16_t ArenaFree(std::uint16_t segment);
// Makes the block at `segment` `paragraphs` long: 0, or the error (8 with the most it can be).
std::uint16_t ArenaResize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t& largest);

}  // namespace pc
