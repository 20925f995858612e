// SPDX-License-Identifier: GPL-2.0-or-later
// The trace of what the program did, one JSON object a line, each with the retrace number `f`
// and virtual seconds `t`. Off unless a trace file is given (the capture runner does).
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace platform {

struct DacEntry;

// Starts writing the trace to path; false when the file cannot be created.
bool OpenTrace(const std::string& path);
// Starts writing the trace into a file the caller has opened; the caller closes it after
// CloseTrace.
void TraceInto(std::FILE* file);
// Ends the trace (closing the file OpenTrace opened); false when some of it could not be
// written (a full disk).
bool CloseTrace();
bool TraceOn();
// The errno value of the first write that failed; 0 while everything has been written.
int TraceWriteError();

// Writes the time `t` as the trace gives it, seconds with nine decimals ("12.345678901"), at
// `out` (room for 32 characters); returns the end.
char* WriteSeconds(char* out, Ticks t);

void TraceMode(std::uint8_t mode);
void TraceDac(std::uint8_t index, const DacEntry& entry);
// A console write: where it began (1-based), its attribute and the CP437 text.
void TraceText(int row, int column, std::uint8_t attribute, std::string_view cp437);
void TraceKey(std::uint8_t value);
void TraceDriver(std::string_view op, std::initializer_list<long> args,
                 std::optional<long> error = std::nullopt);
void TraceLevel(int channel, std::uint16_t value);
void TraceExit(int code);

// The emulated PC's events, {"ev":"pc","op":...}: the driver it runs and the scramble pair
// ("start"), why it ended a driver ("ended"), and what the driver wrote to the screen
// ("output"). They may come from the thread that pulls the sound: made on any other thread
// than the program's, they are written at the program's next wait (FlushTraceNotes).
void TracePcStart(unsigned rotation, std::uint16_t mask, bool found);
void TracePcEnded(std::string_view reason, std::string_view text);
void TracePcOutput(std::string_view cp437);
// Writes the events made on other threads; on the program's thread.
void FlushTraceNotes();

}  // namespace platform
