// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/dos_memory.h"

#include <algorithm>
#include <optional>

#include "pc/memory.h"

namespace pc {
namespace {

// Hands out paragraphs from a chain of blocks kept in emulated memory, where each control block's
// size leads to the next. Allocating, freeing and resizing walk the chain again from arena_first
// and check each block on the way, because a program may have written over it. Freeing joins a
// block only with the free ones after it; free blocks before it are joined later, when
// ArenaAllocate passes them. ResetArena must come first, as it writes the block the walk starts
// from.
constexpr std::uint16_t kArenaEnd = 0xA000;
constexpr std::uint16_t kOwner = 0x0800;  // the driver's blocks belong to the program

std::uint16_t arena_first = 0;

struct Block {
  std::uint16_t segment;  // of the control block
  std::uint8_t kind;
  std::uint16_t owner;
  std::uint16_t size;
};

Block BlockAt(std::uint16_t segment) {
  const std::uint32_t at = Linear(segment, 0);
  return {segment, Read8(at), Read16(at + 1), Read16(at + 3)};
}

void PutBlock(const Block& b) {
  const std::uint32_t at = Linear(b.segment, 0);
  Write8(at, b.kind);
  Write16(at + 1, b.owner);
  Write16(at + 3, b.size);
}

bool Valid(const Block& b) {
  // The sum is wider than 16 bits, so a wild size cannot wrap past the test. A block at 9000h may
  // have up to FFFh paragraphs.
  return (b.kind == 'M' || b.kind == 'Z') && b.segment + 1U + b.size <= kArenaEnd;
}

std::optional<Block> Next(const Block& b) {
  if (b.kind == 'Z') return std::nullopt;
  return BlockAt(static_cast<std::uint16_t>(b.segment + 1 + b.size));
}

// Joins the free blocks that follow a free block into it.
void MergeFollowing(Block& b) {
  while (b.kind == 'M') {
    const Block next = BlockAt(static_cast<std::uint16_t>(b.segment + 1 + b.size));
    if (!Valid(next) || next.owner != 0) break;
    // The swallowed control block becomes usable too: 10h and 20h paragraphs join to 31h.
    b.size = static_cast<std::uint16_t>(b.size + 1 + next.size);
    b.kind = next.kind;
  }
  PutBlock(b);
}

// Cuts `b` to `size` paragraphs, the rest a free block after it.
void Split(Block& b, std::uint16_t size) {
  if (b.size > size) {
    // A block at 1000h of 100h paragraphs cut to 40h leaves a free one at 1041h of BFh, as one
    // paragraph goes to its control block. The rest takes over the kind, so a last block's 'Z'
    // moves to it.
    Block rest{static_cast<std::uint16_t>(b.segment + 1 + size), b.kind, 0,
               static_cast<std::uint16_t>(b.size - size - 1)};
    b.kind = 'M';
    b.size = size;
    PutBlock(rest);
    MergeFollowing(rest);
  }
  PutBlock(b);
}

// The control block of the block at `segment`, when it is one the arena holds.
std::optional<Block> BlockOf(std::uint16_t segment) {
  const auto control = static_cast<std::uint16_t>(segment - 1);
  std::optional<Block> b = BlockAt(arena_first);
  for (int steps = 0; b && steps < kArenaEnd; ++steps, b = Next(*b)) {
    if (!Valid(*b)) return std::nullopt;
    // A free block is no answer, so freeing twice gives error 9.
    if (b->segment == control) return b->owner != 0 ? b : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

void ResetArena(std::uint16_t first) {
  arena_first = first;
  PutBlock({first, 'Z', 0, static_cast<std::uint16_t>(kArenaEnd - first - 1)});
}

std::uint16_t ArenaAllocate(std::uint16_t paragraphs, std::uint16_t& segment,
                            std::uint16_t& largest) {
  largest = 0;
  std::optional<Block> b = BlockAt(arena_first);
  for (int steps = 0; b && steps < kArenaEnd; ++steps, b = Next(*b)) {
    if (!Valid(*b)) return kErrorArenaTrashed;
    if (b->owner != 0) continue;
    MergeFollowing(*b);
    if (b->size >= paragraphs) {
      b->owner = kOwner;
      Split(*b, paragraphs);
      segment = static_cast<std::uint16_t>(b->segment + 1);
      return 0;
    }
    largest = std::max(largest, b->size);
  }
  return kErrorNoMemory;
}

std::uint16_t ArenaFree(std::uint16_t segment) {
  std::optional<Block> b = BlockOf(segment);
  if (!b) return kErrorInvalidBlock;
  b->owner = 0;
  MergeFollowing(*b);
  return 0;
}

std::uint16_t ArenaResize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t& largest) {
  std::optional<Block> b = BlockOf(segment);
  if (!b) return kErrorInvalidBlock;
  if (paragraphs > b->size) {
    // Grows into the free blocks after it, when there is room.
    Block grown = *b;
    MergeFollowing(grown);
    if (grown.size < paragraphs) {
      largest = grown.size;
      // MergeFollowing has already written the grown block to memory; this cuts it back to its old
      // size.
      Split(grown, b->size);
      return kErrorNoMemory;
    }
    *b = grown;
  }
  Split(*b, paragraphs);
  return 0;
}

}  // namespace pc
