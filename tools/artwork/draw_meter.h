// SPDX-License-Identifier: GPL-2.0-or-later
// The level-meter box and the tag piece, whose lettering lights with the meter.
#pragma once

namespace artwork::draw {

// The box of eight bars in its bevelled frame.
void DrawMeter();

// A small note over a framed label reading "VOL", lettered in bar 2's meter entries.
void DrawTag();

}  // namespace artwork::draw
