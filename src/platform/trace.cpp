// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/trace.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/vga.h"

namespace platform {
namespace {

// Null while tracing is off, which is what each event function or Emit tests before writing.
std::FILE* trace_file = nullptr;
bool trace_owns_file = false;
int trace_error = 0;  // of the first write that failed
// The program's thread (the one that opened the trace), and what other threads have noted.
std::thread::id trace_thread;
std::mutex notes_lock;
std::vector<std::string> notes;

// Keeps the first failure and ignores later ones. The callers clear errno before their stdio
// calls, so a stale value isn't taken for the cause; a failure that sets no errno is recorded as
// EIO, because 0 would read as success.
void NoteWriteFailure() {
  if (trace_error == 0) trace_error = errno != 0 ? errno : EIO;
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

// One line of the trace as it is made, and the body of the commonest events (made on the
// program's thread): kept between events, so that their room is taken once.
std::string line;
std::string event;

// The longest long long, with its sign, takes 20 characters, so the conversion can't run out of
// room.
void AppendNumber(std::string& out, long long value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// The body is the inside of a JSON object without its braces; the frame and time are put before
// it. It may view the shared event string but not line, which is overwritten before the body is
// appended. The clock is read once, so that f and t describe the same moment.
void Emit(std::string_view body) {
  if (!trace_file) return;
  const Ticks now = Now();
  line.assign("{\"f\":");
  AppendNumber(line, static_cast<long long>(RetracesBegun(now)));
  line += ",\"t\":";
  char seconds[32];
  line.append(seconds, WriteSeconds(seconds, now));
  line += ',';
  line += body;
  line += "}\n";
  errno = 0;
  // stdio may only buffer the bytes here, so a full disk can stay unnoticed until the flush in
  // CloseTrace or TraceExit.
  if (std::fwrite(line.data(), 1, line.size(), trace_file) != line.size()) NoteWriteFailure();
}

// Carriage returns are dropped, so CR LF comes out as a single line end.
std::string Utf8Of(std::string_view cp437) {
  // Line ends are written as "\n"; other bytes as the glyph the screen shows.
  std::string utf8;
  for (const char ch : cp437) {
    if (ch == '\n') {
      utf8 += '\n';
    } else if (ch != '\r') {
      AppendUtf8(utf8, Cp437ToUnicode(static_cast<std::uint8_t>(ch)));
    }
  }
  return utf8;
}

// An event that may come from another thread than the program's.
void Note(std::string body) {
  // Only the program's thread may go straight to Emit, since the line buffer and the file have no
  // lock of their own. Other threads leave the body in notes, and it gets its frame and time when
  // FlushTraceNotes writes it, not when it happened.
  if (std::this_thread::get_id() == trace_thread) {
    if (trace_file) Emit(body);
    return;
  }
  std::lock_guard lock(notes_lock);
  notes.push_back(std::move(body));
}

}  // namespace

char* WriteSeconds(char* out, Ticks t) {
  // Whole seconds, a point and nine digits of nanoseconds, from the integer: no rounding.
  const bool negative = t < 0;
  // The sign is removed in unsigned arithmetic because the most negative value has no positive
  // counterpart in the signed type.
  const auto magnitude = negative ? -static_cast<std::uint64_t>(t) : static_cast<std::uint64_t>(t);
  const std::uint64_t per_second = kTicksPerSecond;
  if (negative) *out++ = '-';
  // Twenty digits hold any 64-bit value; with sign, point and nine decimals the text is at most 31
  // characters. No terminator is written, so callers use the returned end.
  out = std::to_chars(out, out + 20, magnitude / per_second).ptr;
  *out++ = '.';
  std::uint64_t fraction = magnitude % per_second;
  // Filled from the right so that leading zeros are kept: a remainder of 5000000 becomes
  // 005000000.
  for (int digit = 8; digit >= 0; --digit) {
    out[digit] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return out + 9;
}

bool OpenTrace(const std::string& path) {
  // The old trace must be closed before the fields below are set: closing reads trace_owns_file
  // and may record an error that belongs to the old trace.
  CloseTrace();
  trace_file = std::fopen(path.c_str(), "wb");
  trace_owns_file = true;
  trace_thread = std::this_thread::get_id();
  trace_error = 0;
  return trace_file != nullptr;
}

void TraceInto(std::FILE* file) {
  CloseTrace();
  trace_file = file;
  trace_owns_file = false;
  trace_thread = std::this_thread::get_id();
  trace_error = 0;
}

// The handle is cleared first, so tracing is off from here on. ferror also catches a failure from
// an earlier write, and a file given to TraceInto is flushed but left open. The recorded error
// stays readable through TraceWriteError until the next trace starts.
bool CloseTrace() {
  if (!trace_file) return true;
  std::FILE* f = trace_file;
  trace_file = nullptr;
  errno = 0;
  if (std::fflush(f) != 0 || std::ferror(f) != 0) NoteWriteFailure();
  if (trace_owns_file && std::fclose(f) != 0) NoteWriteFailure();
  return trace_error == 0;
}

int TraceWriteError() {
  return trace_error;
}

bool TraceOn() {
  return trace_file != nullptr;
}

void TraceMode(std::uint8_t mode) {
  if (!trace_file) return;
  Emit("\"ev\":\"mode\",\"mode\":" + std::to_string(mode));
}

void TraceDac(std::uint8_t index, const DacEntry& e) {
  if (!trace_file) return;
  // The commonest event by far (every entry of every fade level): made without temporaries.
  std::string& body = event;
  // assign reuses the string's room, and Emit has copied the body into line before the next event
  // overwrites it.
  body.assign("\"ev\":\"dac\",\"i\":");
  AppendNumber(body, index);
  body += ",\"rgb\":[";
  AppendNumber(body, e.red);
  body += ',';
  AppendNumber(body, e.green);
  body += ',';
  AppendNumber(body, e.blue);
  body += ']';
  Emit(body);
}

void TraceText(int row, int column, std::uint8_t attribute, std::string_view cp437) {
  if (!trace_file) return;
  Emit("\"ev\":\"text\",\"row\":" + std::to_string(row) + ",\"col\":" + std::to_string(column) +
       ",\"attr\":" + std::to_string(attribute) + ",\"s\":" + JsonString(Utf8Of(cp437)));
}

void TraceKey(std::uint8_t value) {
  if (!trace_file) return;
  Emit("\"ev\":\"key\",\"v\":" + std::to_string(value));
}

// The error member is left out entirely when no value is given, which keeps it distinct from an
// error of 0. An empty argument list gives "args":[].
void TraceDriver(std::string_view op, std::initializer_list<long> args, std::optional<long> error) {
  if (!trace_file) return;
  std::string body = "\"ev\":\"driver\",\"op\":" + JsonString(op) + ",\"args\":[";
  bool first = true;
  for (const long a : args) {
    if (!first) body += ',';
    body += std::to_string(a);
    first = false;
  }
  body += ']';
  if (error) body += ",\"error\":" + std::to_string(*error);
  Emit(body);
}

void TraceLevel(int channel, std::uint16_t value) {
  if (!trace_file) return;
  // Shares its buffer with TraceDac, so both belong on the program's thread.
  std::string& body = event;
  body.assign("\"ev\":\"level\",\"ch\":");
  AppendNumber(body, channel);
  body += ",\"v\":";
  AppendNumber(body, value);
  Emit(body);
}

void TracePcStart(unsigned rotation, std::uint16_t mask, bool found) {
  Note("\"ev\":\"pc\",\"op\":\"start\",\"rotation\":" + std::to_string(rotation) +
       ",\"mask\":" + std::to_string(mask) + ",\"found\":" + (found ? "true" : "false"));
}

void TracePcEnded(std::string_view reason, std::string_view text) {
  Note("\"ev\":\"pc\",\"op\":\"ended\",\"reason\":" + JsonString(reason) +
       ",\"text\":" + JsonString(text));
}

void TracePcOutput(std::string_view cp437) {
  Note("\"ev\":\"pc\",\"op\":\"output\",\"s\":" + JsonString(Utf8Of(cp437)));
}

// The queue is swapped out under the lock and written after its release, so a noting thread never
// waits for file output. The swap comes before the test for an open trace, so notes made while
// tracing is off are discarded instead of piling up.
void FlushTraceNotes() {
  std::vector<std::string> taken;
  {
    std::lock_guard lock(notes_lock);
    taken.swap(notes);
  }
  if (!trace_file) return;
  for (const std::string& body : taken) Emit(body);
}

void TraceExit(int code) {
  // Waiting notes go first, so that they stand before the exit event.
  FlushTraceNotes();
  if (!trace_file) return;
  Emit("\"ev\":\"exit\",\"code\":" + std::to_string(code));
  errno = 0;
  if (std::fflush(trace_file) != 0) NoteWriteFailure();
}

}  // namespace platform
