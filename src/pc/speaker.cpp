// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/speaker.h"

#include <algorithm>
#include <deque>

#include "pc/pit.h"

namespace pc {
namespace {

constexpr Ns kRefreshToggle = 15'085;  // ns: bit 4 of port 61h
// A driver that changes the speaker more often than the sound is rendered: the oldest
// changes are merged.
constexpr std::size_t kMostChanges = 1 << 16;

struct Stretch {
  Ns from = 0;
  bool on = false;  // bit 1
  SpeakerTimer timer;
};

std::uint8_t port = 0;
bool used = false;
std::deque<Stretch> record;

void Record(Ns now) {
  Stretch s;
  s.from = now;
  s.on = (port & 0x02) != 0;
  s.timer = PitSpeakerTimer();
  used = used || s.on;
  // A change at the same moment replaces the one before it.
  while (!record.empty() && record.back().from >= now) record.pop_back();
  record.push_back(s);
  if (record.size() > kMostChanges) record.pop_front();
}

}  // namespace

void ResetSpeaker(Ns now) {
  port = 0;
  used = false;
  record.clear();
  Record(now);
}

void SpeakerWrite(std::uint8_t value, Ns now) {
  port = value;
  PitSetGate2((value & 0x01) != 0, now);
  Record(now);
}

std::uint8_t SpeakerRead(Ns now) {
  const bool refresh = (now / kRefreshToggle) % 2 != 0;
  return static_cast<std::uint8_t>((port & 0x0F) | (refresh ? 0x10 : 0) |
                                   (PitOutput2(now) ? 0x20 : 0));
}

void SpeakerTimerChanged(Ns now) {
  Record(now);
}

double SpeakerDriven(Ns from, Ns to) {
  double high = 0;
  for (std::size_t i = 0; i < record.size() && record[i].from < to; ++i) {
    const Ns start = std::max(from, record[i].from);
    const Ns end = i + 1 < record.size() ? std::min(to, record[i + 1].from) : to;
    if (end <= start) continue;
    if (record[i].on) high += HighTime(record[i].timer, start, end);
  }
  // What is over is forgotten; the stretch that reaches `to` stays.
  while (record.size() > 1 && record[1].from <= to) record.pop_front();
  return high;
}

bool SpeakerUsed() {
  return used;
}

}  // namespace pc
