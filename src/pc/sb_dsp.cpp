// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/sb_dsp.h"

#include <array>
#include <deque>

#include "pc/dma.h"
#include "pc/pic.h"

namespace pc {
namespace {

// Models the card lazily: nothing runs between calls, so port reads and writes first let
// DspAdvance catch up to the given time. It pulls the DMA bytes that have come due, records each
// resulting output in `changes` with its own moment, and hands finished blocks to EndOfBlock.
// Command bytes gather in Command and take effect in Run, which sets up the transfer that
// DspAdvance then plays. DspOutputAt later reads the record in time order. ResetDsp comes first,
// since no port belongs to the card while the model is kNone.
constexpr int kDmaChannel = 1;
constexpr std::uint8_t kResetAnswer = 0xAA;
constexpr std::uint8_t kMixerOutput = 0x0E;
constexpr std::uint8_t kStereoBit = 0x02;
constexpr std::uint8_t kFilterOffBit = 0x20;
constexpr std::size_t kMostChanges = 1 << 16;
constexpr std::uint8_t kPowerOnTimeConstant = 156;  // 10 kHz

enum class Transfer { kNone, kSingle, kAuto };

struct Dsp {
  DspModel model = DspModel::kNone;
  std::uint16_t base = 0;
  int irq_line = -1;
  // Reset and the data the processor has for the driver.
  bool in_reset = false;
  std::deque<std::uint8_t> answers;
  std::uint8_t last_answer = 0xFF;
  // The command being written.
  std::uint8_t command = 0;
  int args_needed = 0;
  int args_got = 0;
  std::array<std::uint8_t, 2> args{};
  // Output.
  std::uint8_t time_constant = kPowerOnTimeConstant;
  // Held as the length minus one, as command 48h sends it: 07FFh means 2048 bytes.
  std::uint16_t block_size = 0x07FF;
  bool speaker = false;
  Transfer transfer = Transfer::kNone;
  bool high_speed = false;
  bool paused = false;
  bool exit_after_block = false;
  std::int64_t block_left = 0;
  std::int64_t bytes_played = 0;  // since the transfer began: the stereo turns
  Ns next_byte = 0;
  bool irq_raised = false;  // not yet acknowledged
  std::array<std::uint8_t, 256> mixer{};
  std::uint8_t mixer_index = 0;
  DacOutput now;
};

Dsp dsp;
std::deque<DacOutput> changes;

bool Stereo() {
  return dsp.model == DspModel::kSoundBlasterPro && (dsp.mixer[kMixerOutput] & kStereoBit);
}

void ResetMixer() {
  dsp.mixer.fill(0);
  // Volumes at their middle, mono, the output filter in.
  for (const int reg : {0x04, 0x22, 0x26, 0x28, 0x2E})
    dsp.mixer[static_cast<std::size_t>(reg)] = 0x99;
}

// Stores a full snapshot of the output, so dropping records at or after `at` loses no state and
// keeps the times strictly rising. Beyond 65536 records the oldest goes.
void Change(Ns at) {
  dsp.now.at = at;
  dsp.now.filter = (dsp.mixer[kMixerOutput] & kFilterOffBit) == 0;
  while (!changes.empty() && changes.back().at >= at) changes.pop_back();
  changes.push_back(dsp.now);
  if (changes.size() > kMostChanges) changes.pop_front();
}

// A time constant of 156 gives 100,000 ns. Even 255 gives 1000, never zero, so the loop in
// DspAdvance always moves forward.
Ns BytePeriod() {
  return Ns{256 - dsp.time_constant} * 1000;
}

void RaiseIrq() {
  if (dsp.irq_raised) return;  // the line is still high: no new edge
  dsp.irq_raised = true;
  PicRaise(dsp.irq_line);
}

void StartTransfer(Transfer kind, std::int64_t length, Ns now) {
  dsp.transfer = kind;
  dsp.paused = false;
  dsp.exit_after_block = false;
  dsp.block_left = length;
  dsp.bytes_played = 0;
  dsp.next_byte = now + BytePeriod();
}

void Answer(std::uint8_t byte) {
  dsp.answers.push_back(byte);
}

// The bytes each command takes after it.
int ArgumentsOf(std::uint8_t command) {
  switch (command) {
    case 0x10:
    case 0x40:
    case 0xE0:
      return 1;
    case 0x14:
    case 0x48:
      return 2;
    default:
      return 0;
  }
}

void Run(Ns now) {
  const std::uint8_t* a = dsp.args.data();
  switch (dsp.command) {
    case 0x10:
      dsp.now.left = a[0];
      dsp.now.right = a[0];
      Change(now);
      break;
    case 0x14:
      // The two bytes are the length minus one, low byte first: FFh, 07h play 2048 bytes.
      StartTransfer(Transfer::kSingle, (a[0] | a[1] << 8) + 1, now);
      break;
    case 0x1C:
      StartTransfer(Transfer::kAuto, dsp.block_size + 1, now);
      break;
    case 0x90:
    case 0x91:
      StartTransfer(dsp.command == 0x90 ? Transfer::kAuto : Transfer::kSingle, dsp.block_size + 1,
                    now);
      dsp.high_speed = true;
      break;
    case 0x40:
      // The byte already scheduled keeps its time; the new pace counts from there on.
      dsp.time_constant = a[0];
      break;
    case 0x48:
      dsp.block_size = static_cast<std::uint16_t>(a[0] | a[1] << 8);
      break;
    case 0xD0:
      dsp.paused = true;
      break;
    case 0xD4:
      // Without a new due time, the bytes missed during the pause would all play at once. A D4h
      // while output runs leaves the pace alone.
      if (dsp.paused) dsp.next_byte = now + BytePeriod();
      dsp.paused = false;
      break;
    case 0xDA:
      dsp.exit_after_block = true;
      break;
    case 0xD1:
    case 0xD3:
      dsp.speaker = dsp.command == 0xD1;
      dsp.now.speaker = dsp.speaker;
      Change(now);
      break;
    case 0xD8:
      Answer(dsp.speaker ? 0xFF : 0x00);
      break;
    case 0xE0:
      Answer(static_cast<std::uint8_t>(~a[0]));
      break;
    case 0xE1:
      Answer(dsp.model == DspModel::kSoundBlasterPro ? 3 : 2);
      Answer(dsp.model == DspModel::kSoundBlasterPro ? 2 : 1);
      break;
    case 0x20:
      Answer(0x80);  // the input is silent
      break;
    case 0xF2:
      RaiseIrq();
      break;
    default:
      break;
  }
}

void Command(std::uint8_t value, Ns now) {
  if (dsp.high_speed) return;  // only a reset ends high-speed output
  if (dsp.args_needed == 0) {
    dsp.command = value;
    dsp.args_needed = ArgumentsOf(value);
    dsp.args_got = 0;
  } else {
    dsp.args[static_cast<std::size_t>(dsp.args_got++)] = value;
  }
  // A command without arguments meets this at once (0 == 0); 14h meets it on its second argument.
  // Clearing args_needed makes the next byte a command again.
  if (dsp.args_got == dsp.args_needed) {
    dsp.args_needed = 0;
    Run(now);
  }
}

// Leaves AAh as the only answer waiting. The time constant, block size, mixer and last DAC levels
// survive.
void Reset(Ns now) {
  dsp.answers.clear();
  Answer(kResetAnswer);
  dsp.args_needed = 0;
  dsp.transfer = Transfer::kNone;
  dsp.high_speed = false;
  dsp.paused = false;
  dsp.speaker = false;
  dsp.now.speaker = false;
  Change(now);
}

void EndOfBlock() {
  RaiseIrq();
  if (dsp.transfer == Transfer::kAuto && !dsp.exit_after_block) {
    // Reloaded from the current block size, so a 48h sent during a block counts from the next one.
    dsp.block_left = dsp.block_size + 1;
    return;
  }
  // Single-cycle output, and auto-initialised output told to end, stop; so does high speed.
  dsp.transfer = Transfer::kNone;
  dsp.high_speed = false;
  dsp.exit_after_block = false;
}

}  // namespace

void ResetDsp(DspModel model, std::uint16_t base, int irq_line, Ns now) {
  dsp = Dsp{};
  dsp.model = model;
  dsp.base = base;
  dsp.irq_line = irq_line;
  ResetMixer();
  changes.clear();
  // Puts in the first record, after ResetMixer because Change reads the filter bit from the mixer.
  Change(now);
}

DspModel DspPresent() {
  return dsp.model;
}

bool IsDspPort(std::uint16_t port) {
  // The 16-bit cast wraps ports below the base to large values: with base 220h, port 21Fh gives
  // FFFFh and is refused.
  return dsp.model != DspModel::kNone && static_cast<std::uint16_t>(port - dsp.base) < 16;
}

void DspWrite(std::uint16_t port, std::uint8_t value, Ns now) {
  // Bytes due before this write must play under the old settings.
  DspAdvance(now);
  switch (port - dsp.base) {
    case 0x04:
      dsp.mixer_index = value;
      break;
    case 0x05:
      if (dsp.model != DspModel::kSoundBlasterPro) break;
      if (dsp.mixer_index == 0x00) {
        ResetMixer();
      } else {
        dsp.mixer[dsp.mixer_index] = value;
      }
      Change(now);
      break;
    case 0x06:
      // A reset takes two writes, bit 0 set and then clear; a clear alone does nothing.
      if (value & 1) {
        dsp.in_reset = true;
      } else if (dsp.in_reset) {
        dsp.in_reset = false;
        Reset(now);
      }
      break;
    case 0x0C:
      Command(value, now);
      break;
    default:
      break;
  }
}

std::uint8_t DspRead(std::uint16_t port, Ns now) {
  DspAdvance(now);
  switch (port - dsp.base) {
    case 0x05:
      return dsp.model == DspModel::kSoundBlasterPro ? dsp.mixer[dsp.mixer_index] : 0xFF;
    case 0x0A:
      // With nothing waiting, the last byte read is repeated.
      if (!dsp.answers.empty()) {
        dsp.last_answer = dsp.answers.front();
        dsp.answers.pop_front();
      }
      return dsp.last_answer;
    case 0x0C:
      return 0x7F;  // ready for a command
    case 0x0E:
      dsp.irq_raised = false;  // the acknowledgement
      return dsp.answers.empty() ? 0x7F : 0xFF;
    default:
      return 0xFF;
  }
}

void DspAdvance(Ns now) {
  while (dsp.transfer != Transfer::kNone && !dsp.paused && dsp.next_byte <= now) {
    const Ns at = dsp.next_byte;
    dsp.next_byte += BytePeriod();
    const std::optional<std::uint8_t> byte = DmaTakeByte(kDmaChannel);
    // The block count and the left/right turn stay put, so the block ends one period later and
    // stereo keeps its order.
    if (!byte) continue;  // the channel gives nothing: the processor waits
    if (!Stereo()) {
      dsp.now.left = *byte;
      dsp.now.right = *byte;
    } else if (dsp.bytes_played % 2 == 0) {
      dsp.now.left = *byte;
    } else {
      dsp.now.right = *byte;
    }
    ++dsp.bytes_played;
    Change(at);
    if (--dsp.block_left == 0) EndOfBlock();
  }
}

std::optional<Ns> DspNextBlockEnd() {
  if (dsp.transfer == Transfer::kNone || dsp.paused) return std::nullopt;
  // next_byte is already the first remaining byte's time, hence the minus one: 3 bytes left, due
  // from 1000 ns at 100,000 ns each, end at 201,000.
  return dsp.next_byte + (dsp.block_left - 1) * BytePeriod();
}

// Drops records until the second one lies after t: with records at 0, 100 and 200, t = 150 returns
// the one at 100. It does not play DMA itself, so DspAdvance must have reached t.
DacOutput DspOutputAt(Ns t) {
  while (changes.size() > 1 && changes[1].at <= t) changes.pop_front();
  return changes.empty() ? DacOutput{} : changes.front();
}

}  // namespace pc
