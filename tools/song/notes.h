// SPDX-License-Identifier: GPL-2.0-or-later
// Note names, the period table and playback rates of the four-channel module format.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace song {

// Amiga periods of the 36 notes C-1 .. B-3 at finetune 0.
int NotePeriod(int note);

// Playback rate in Hz of a sample played at `note` (PAL clock).
double NoteRate(int note);

// "C-2", "C#2", ... "B-3" to 0..35; nullopt when the text is not a note of that range.
std::optional<int> ParseTrackerNote(std::string_view text);
std::string TrackerNoteName(int note);

// A concert pitch: "A4", "C#3", "Eb2" or a frequency in Hz ("440", "261.63").
std::optional<double> ParsePitch(std::string_view text);

}  // namespace song
