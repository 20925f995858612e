// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/pit.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pc {
namespace {

constexpr std::int64_t kFullCount = 65536;
constexpr std::uint16_t kPitBase = 0x40;
constexpr std::uint16_t kControlPort = 0x43;
// Ticks per nanosecond, for the speaker's fractions of a tick.
constexpr double kTicksPerNs =
    static_cast<double>(kPitClockNumerator) / static_cast<double>(kPitClockDenominator);

struct Channel {
  int mode = 3;
  int access = 3;  // 1 low byte, 2 high byte, 3 low then high
  std::int64_t count = kFullCount;
  bool counting = false;
  std::int64_t start = 0;   // tick at which the count began
  std::int64_t paused = 0;  // ticks counted when the gate stopped a mode 0 or 4 count
  bool gate = true;
  bool triggered = false;   // modes 1 and 5: a gate edge has started the count
  bool write_high = false;  // access 3: the next write is the high byte
  std::uint8_t low = 0;
  bool read_high = false;  // access 3: the next read is the high byte
  bool latched = false;
  std::uint16_t latch = 0;
  bool status_latched = false;
  std::uint8_t status = 0;
  bool null_count = true;
  std::int64_t next_edge = 1;  // channel 0: the period whose end rises next (count 1, 2, ...)
};

std::array<Channel, 3> channels;
// Channel 0's next edge, worked out once for every change of the channel: the machine asks for
// it many times between two interrupts.
bool edge_known = false;
std::optional<Ns> next_edge;

std::optional<Ns> WorkOutNextEdge() {
  const Channel& c = channels[0];
  if (!c.counting) return std::nullopt;
  switch (c.mode) {
    case 2:
    case 3:
      return PitTickTime(c.start + c.next_edge * c.count);
    case 0:
      if (c.next_edge > 1) return std::nullopt;
      return PitTickTime(c.start + c.count);
    case 4:
      if (c.next_edge > 1) return std::nullopt;
      return PitTickTime(c.start + c.count + 1);
    default:
      return std::nullopt;
  }
}

bool Paused(const Channel& c) {
  return !c.gate && (c.mode == 0 || c.mode == 4);
}

// Ticks counted since the count began (held while a closed gate pauses it).
std::int64_t Elapsed(const Channel& c, std::int64_t tick) {
  return Paused(c) ? c.paused : tick - c.start;
}

// Whether the count moves: a count written, a gate-started mode triggered, the gate open.
bool Running(const Channel& c) {
  if (!c.counting || !c.gate) return false;
  return !((c.mode == 1 || c.mode == 5) && !c.triggered);
}

std::uint16_t CounterValue(const Channel& c, std::int64_t tick) {
  if (!c.counting) return static_cast<std::uint16_t>(c.count);
  const std::int64_t e = std::max<std::int64_t>(0, Elapsed(c, tick));
  const std::int64_t n = c.count;
  switch (c.mode) {
    case 2:
      return static_cast<std::uint16_t>(n - e % n);
    case 3: {
      const std::int64_t half = std::max<std::int64_t>(1, n / 2);
      return static_cast<std::uint16_t>(n - 2 * (e % half));
    }
    default:
      return static_cast<std::uint16_t>((n - e) & 0xFFFF);
  }
}

bool Output(const Channel& c, std::int64_t tick) {
  // A control word drops mode 0's output and raises every other mode's.
  if (!c.counting) return c.mode != 0;
  if (!Running(c) && !Paused(c)) return true;
  const std::int64_t e = Elapsed(c, tick);
  const std::int64_t n = c.count;
  if (e < 0) return c.mode != 0 && c.mode != 1;
  switch (c.mode) {
    case 0:
    case 1:
      return e >= n;
    case 2:
      return e % n != n - 1;
    case 3:
      return e % n < (n + 1) / 2;
    default:
      return e != n;
  }
}

void Load(Channel& c, std::uint16_t value, std::int64_t tick) {
  c.count = value == 0 ? kFullCount : value;
  c.counting = true;
  c.null_count = false;
  c.triggered = false;
  c.paused = 0;
  // The count is taken on the next clock and counted from the one after.
  c.start = tick + 1;
  c.next_edge = 1;
}

void LatchCount(Channel& c, std::int64_t tick) {
  if (c.latched) return;
  c.latched = true;
  c.latch = CounterValue(c, tick);
  c.read_high = false;
}

void LatchStatus(Channel& c, std::int64_t tick) {
  if (c.status_latched) return;
  c.status_latched = true;
  c.status = static_cast<std::uint8_t>((Output(c, tick) ? 0x80 : 0) | (c.null_count ? 0x40 : 0) |
                                       c.access << 4 | c.mode << 1);
}

void Control(std::uint8_t value, std::int64_t tick) {
  const int which = value >> 6;
  if (which == 3) {
    // Read-back: bit 5 clear latches the counts, bit 4 clear the status, of channels 1..3 bits.
    for (int i = 0; i < 3; ++i) {
      if (!(value & (2 << i))) continue;
      if (!(value & 0x20)) LatchCount(channels[i], tick);
      if (!(value & 0x10)) LatchStatus(channels[i], tick);
    }
    return;
  }
  Channel& c = channels[which];
  const int access = (value >> 4) & 3;
  if (access == 0) {
    LatchCount(c, tick);
    return;
  }
  c.access = access;
  c.mode = (value >> 1) & 7;
  if (c.mode > 5) c.mode -= 4;  // 6 and 7 are 2 and 3
  c.counting = false;
  c.null_count = true;
  c.write_high = false;
  c.read_high = false;
  c.latched = false;
  c.status_latched = false;
}

}  // namespace

void ResetPit(Ns now) {
  channels = {};
  edge_known = false;
  // As the BIOS leaves them: the system timer at 18.2 Hz from power-on, memory refresh, and
  // the speaker's tone ready behind a closed gate.
  const std::int64_t tick = PitTicksAt(now) - 1;
  Load(channels[0], 0, tick);
  channels[1].mode = 2;
  Load(channels[1], 18, tick);
  Load(channels[2], 1331, tick);
  channels[2].gate = false;
}

void PitWrite(std::uint16_t port, std::uint8_t value, Ns now) {
  edge_known = false;
  const std::int64_t tick = PitTicksAt(now);
  if (port == kControlPort) {
    Control(value, tick);
    return;
  }
  Channel& c = channels[(port - kPitBase) & 3];
  switch (c.access) {
    case 1:
      Load(c, value, tick);
      break;
    case 2:
      Load(c, static_cast<std::uint16_t>(value << 8), tick);
      break;
    default:
      if (!c.write_high) {
        c.low = value;
        c.write_high = true;
        if (c.mode == 0) c.counting = false;  // the output drops at the first byte
      } else {
        c.write_high = false;
        Load(c, static_cast<std::uint16_t>(c.low | value << 8), tick);
      }
      break;
  }
}

std::uint8_t PitRead(std::uint16_t port, Ns now) {
  // The control word cannot be read back.
  if (port == kControlPort) return 0xFF;
  const std::int64_t tick = PitTicksAt(now);
  Channel& c = channels[(port - kPitBase) & 3];
  if (c.status_latched) {
    c.status_latched = false;
    return c.status;
  }
  const std::uint16_t v = c.latched ? c.latch : CounterValue(c, tick);
  bool high = c.access == 2;
  bool done = true;
  if (c.access == 3) {
    high = c.read_high;
    c.read_high = !c.read_high;
    done = high;
  }
  if (c.latched && done) c.latched = false;
  return static_cast<std::uint8_t>(high ? v >> 8 : v & 0xFF);
}

std::optional<Ns> PitNextTimerEdge() {
  if (!edge_known) {
    next_edge = WorkOutNextEdge();
    edge_known = true;
  }
  return next_edge;
}

void PitTakeTimerEdge() {
  ++channels[0].next_edge;
  edge_known = false;
}

void PitSkipTimerEdges(Ns t) {
  edge_known = false;
  Channel& c = channels[0];
  if (!c.counting) return;
  if (c.mode == 2 || c.mode == 3) {
    // Every period that has ended by t.
    const std::int64_t ended = (PitTicksAt(t) - c.start) / c.count;
    c.next_edge = std::max(c.next_edge, ended + 1);
  } else if (const std::optional<Ns> edge = PitNextTimerEdge(); edge && *edge <= t) {
    PitTakeTimerEdge();
  }
}

void PitSetGate2(bool high, Ns now) {
  Channel& c = channels[2];
  if (high == c.gate) return;
  const std::int64_t tick = PitTicksAt(now);
  if (!high) {
    if (c.mode == 0 || c.mode == 4) c.paused = tick - c.start;
    c.gate = false;
    return;
  }
  c.gate = true;
  if (!c.counting) return;
  if (c.mode == 0 || c.mode == 4) {
    c.start = tick - c.paused;  // counting goes on
  } else {
    c.start = tick + 1;  // a rising gate starts the count again
    c.triggered = true;
  }
}

bool PitOutput2(Ns now) {
  return Output(channels[2], PitTicksAt(now));
}

SpeakerTimer PitSpeakerTimer() {
  const Channel& c = channels[2];
  SpeakerTimer timer;
  timer.mode = c.mode;
  timer.count = c.count;
  timer.start = c.start;
  timer.counting = Running(c);
  timer.high = Output(c, c.start);  // what a count that does not move holds
  return timer;
}

double HighTime(const SpeakerTimer& timer, Ns from, Ns to) {
  if (to <= from) return 0;
  if (!timer.counting) return timer.high ? static_cast<double>(to - from) : 0.0;
  const auto n = static_cast<double>(timer.count);
  const auto start = static_cast<double>(timer.start);
  // The ticks for which the output is high from the count's start up to x ticks after it.
  const auto high_until = [&](double x) -> double {
    if (x <= 0) return timer.mode == 0 || timer.mode == 1 ? 0.0 : x;
    switch (timer.mode) {
      case 0:
      case 1:
        return std::max(0.0, x - n);
      case 2: {
        const double q = std::floor(x / n);
        const double r = x - q * n;
        return x - q - std::max(0.0, r - (n - 1));
      }
      case 3: {
        const double high = std::ceil(n / 2);
        const double q = std::floor(x / n);
        const double r = x - q * n;
        return q * high + std::min(r, high);
      }
      default:
        return x - std::clamp(x - n, 0.0, 1.0);
    }
  };
  const double a = static_cast<double>(from) * kTicksPerNs - start;
  const double b = static_cast<double>(to) * kTicksPerNs - start;
  return (high_until(b) - high_until(a)) / kTicksPerNs;
}

}  // namespace pc
