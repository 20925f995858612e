// SPDX-License-Identifier: GPL-2.0-or-later
// The level words, stored into DriverBlock when the sound they belong to is heard. Whatever
// renders the sound queues each change with the moment it will be heard; a thread of the
// writer's own (`vorn-levels`) stores it then, each word as one atomic 16-bit write. An output
// pulled in the program's waits has no thread to wait for that moment: its pulls store what is
// due by then.
#pragma once

#include <array>
#include <cstdint>

namespace music {

using Levels = std::array<std::uint16_t, 4>;
inline constexpr unsigned kAllLevels = 0x0F;

// Stores the words whose bit is set in `mask` (bit c for channel c + 1) at once.
void StoreLevels(std::uint8_t* block, const Levels& levels, unsigned mask = kAllLevels);

// Forgets what is queued.
void ClearPendingLevels();
// Queues levels to be stored at `due` (nanoseconds of the monotonic clock, or of the program's
// clock for an output pulled in its waits). A change due within a millisecond of the one queued
// last joins it.
void QueueLevels(std::int64_t due, const Levels& levels, unsigned mask = kAllLevels);
// Stores, in order, everything queued that is due by `now`.
void StoreHeardLevels(std::uint8_t* block, std::int64_t now);

// The writer thread, storing into `block` what comes due; the queue starts empty.
void StartLevelWriter(std::uint8_t* block);
// Ends the thread (nothing when none runs); what is still queued is not stored.
void StopLevelWriter();

}  // namespace music
