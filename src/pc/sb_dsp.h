// SPDX-License-Identifier: GPL-2.0-or-later
// The Sound Blaster's digital sound processor at its I/O base: reset at base+6, data read at
// base+0Ah, commands and their bytes written at base+0Ch, data ready (and the acknowledgement
// of its interrupt) at base+0Eh. It answers as version 2.01 (the Sound Blaster) or 3.02 (the
// Sound Blaster Pro, whose mixer sits at base+4 and base+5, with the stereo switch and the
// output filter of its register 0Eh).
//
// Commands: 10h direct output; 14h single-cycle and 1Ch auto-initialised DMA output, 90h and
// 91h their high-speed forms (48h sets their block size); 40h the time constant; D0h and D4h
// pause and continue, DAh ends auto-initialised output after the block; D1h and D3h the
// speaker on and off; E1h the version; F2h raises the interrupt (and E0h, D8h, 20h, which
// drivers ask when they look for the card). DMA output takes one byte every (256 - time
// constant) microseconds through DMA channel 1; in stereo the bytes go left and right by
// turns. At the end of each block the processor raises its IRQ line, unless the last one has
// not been acknowledged.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/pc_time.h"

namespace pc {

enum class DspModel { kNone, kSoundBlaster, kSoundBlasterPro };

// What the card puts out from `at` on: the DAC's bytes (128 is silence) and whether its
// speaker is on and its output filter in.
struct DacOutput {
  Ns at = 0;
  std::uint8_t left = 128;
  std::uint8_t right = 128;
  bool speaker = false;
  bool filter = true;
};

// Power-on at `now`; irq_line -1 for none.
void ResetDsp(DspModel model, std::uint16_t base, int irq_line, Ns now);
DspModel DspPresent();
bool IsDspPort(std::uint16_t port);
void DspWrite(std::uint16_t port, std::uint8_t value, Ns now);
std::uint8_t DspRead(std::uint16_t port, Ns now);

// Plays the DMA bytes due by `now` and raises the interrupt of each block that ends.
void DspAdvance(Ns now);
// When the block being played ends, at the pace it is taken.
std::optional<Ns> DspNextBlockEnd();

// The card's output at t (the last change at or before t). Calls come in the order of time;
// the changes before t are forgotten.
DacOutput DspOutputAt(Ns t);

}  // namespace pc
