// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/emulated_driver.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "music/card_output.h"
#include "music/driver_image.h"
#include "music/level_writer.h"
#include "music/scramble_pair.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/sb_dsp.h"
#include "pc/speaker.h"
#include "platform/audio_out.h"
#include "platform/clock.h"
#include "platform/runtime.h"
#include "platform/trace.h"

namespace music {
namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
// The speaker's input, high, on the 8-bit scale: what its filters take.
constexpr double kSpeakerSwing = 127.0;
// Filter states this small are silence (and would turn into denormal numbers).
constexpr double kSettled = 1e-9;
constexpr std::uint16_t kCardSoundBlasterPro = 6;
constexpr std::uint16_t kCardPcSpeaker = 4;

enum class Stage { kOff, kOn, kDone };

// The program's side.
Stage stage = Stage::kOff;
bool end_hook_registered = false;

// The PC and its sound: guarded by pc_lock (the program's calls, the output's pulls).
std::mutex pc_lock;
std::uint8_t* level_block = nullptr;
platform::AudioDevice device;
bool output_open = false;
pc::Ns anchor = 0;  // the PC's moment of the output's first frame (away from lock-step)
bool reported_end = false;
// Where the last pull that is heard stood: its first frame, and when that is heard.
bool heard_known = false;
std::int64_t heard_frame = 0;
std::int64_t heard_at = 0;
std::array<OutputChannel, 2> dac_channels{};
OutputChannel speaker_channel;
bool stereo_card = false;
// Frames pulled since the output opened; a pull that finds the PC busy counts its frames too.
std::atomic<std::int64_t> position{0};

// The PC's moment of frame i of a pull whose first frame is `first` (heard at `at`).
pc::Ns FrameTime(std::int64_t first, std::int64_t at, std::int64_t i) {
  if (device.lock_step) return at + i * kNsPerSecond / device.rate;
  return anchor + (first + i) * kNsPerSecond / device.rate;
}

void Settle(OutputChannel& c) {
  const auto small = [](double v) { return std::abs(v) < kSettled; };
  if (small(c.high.x1) && small(c.high.y1) && small(c.low.x1) && small(c.low.x2) &&
      small(c.low.y1) && small(c.low.y2)) {
    c.high.x1 = c.high.y1 = c.low.x1 = c.low.x2 = c.low.y1 = c.low.y2 = 0;
  }
}

// A level word the driver wrote (with pc_lock held): stored when its moment is heard.
void LevelWritten(int word, std::uint16_t value) {
  Levels levels{};
  levels[static_cast<std::size_t>(word)] = value;
  const unsigned mask = 1U << word;
  if (device.lock_step || !heard_known) {
    StoreLevels(level_block, levels, mask);
    return;
  }
  const std::int64_t frame = (pc::MachineTime() - anchor) * device.rate / kNsPerSecond;
  QueueLevels(heard_at + (frame - heard_frame) * kNsPerSecond / device.rate, levels, mask);
}

// Says, once, why the driver was ended, and passes on what it wrote to the screen (with
// pc_lock held; both are safe on the pulling thread).
void Report() {
  const std::string output = pc::TakeDosOutput();
  if (!output.empty()) platform::TracePcOutput(output);
  const std::optional<pc::EndReason> ended = pc::DriverEnded();
  if (!ended || reported_end) return;
  reported_end = true;
  const std::string text = pc::EndReasonText(*ended);
  platform::TracePcEnded(pc::EndReasonName(*ended), text);
  platform::SayVerbose("the driver was ended: " + text + "; the show goes on silent");
}

void Render(std::int16_t* out, int frames, std::int64_t first, std::int64_t at) {
  const bool has_dac = pc::DspPresent() != pc::DspModel::kNone;
  const bool speaker = pc::SpeakerUsed();
  pc::Ns t0 = FrameTime(first, at, 0);
  for (int i = 0; i < frames; ++i) {
    const pc::Ns t1 = FrameTime(first, at, i + 1);
    double left = 0;
    double right = 0;
    if (has_dac) {
      const pc::DacOutput dac = pc::DspOutputAt(t0);
      const double l = dac.speaker ? dac.left - 128.0 : 0.0;
      const double r = dac.speaker ? dac.right - 128.0 : 0.0;
      const double lf = dac_channels[0].Run(l);
      left = dac.filter ? lf : l;
      if (stereo_card) {
        const double rf = dac_channels[1].Run(r);
        right = dac.filter ? rf : r;
      } else {
        right = left;
      }
      Settle(dac_channels[0]);
      Settle(dac_channels[1]);
    }
    if (speaker) {
      const double driven =
          pc::SpeakerDriven(t0, t1) / static_cast<double>(std::max<pc::Ns>(1, t1 - t0));
      const double s = speaker_channel.Run(driven * kSpeakerSwing);
      Settle(speaker_channel);
      left += s;
      right += s;
    }
    out[2 * i] = ToOutput(left);
    out[2 * i + 1] = ToOutput(right);
    t0 = t1;
  }
}

// The output's side: every buffer it needs.
void Pull(std::int16_t* out, int frames, std::int64_t heard) {
  frames = std::max(frames, 0);
  const std::int64_t first = position.fetch_add(frames);
  std::unique_lock lock(pc_lock, std::try_to_lock);
  if (!lock.owns_lock() || !pc::MachineOn() || pc::DriverEnded()) {
    // The program is in a call into the driver, or the driver is no more: silence.
    std::memset(out, 0, sizeof(std::int16_t) * 2 * static_cast<std::size_t>(frames));
    if (lock.owns_lock()) Report();
    return;
  }
  if (!device.lock_step && heard != platform::kHeardNowhere) {
    heard_known = true;
    heard_frame = first;
    heard_at = heard;
  } else if (heard == platform::kHeardNowhere) {
    heard_known = false;
  }
  pc::RunMachineUntil(FrameTime(first, heard, frames));
  Render(out, frames, first, heard);
  Report();
  if (device.pulled_in_waits) StoreHeardLevels(level_block, platform::Now());
}

SoundCard CardOf(std::uint16_t setting) {
  if (setting == kCardSoundBlasterPro) return SoundCard::kSoundBlasterPro;
  if (setting == kCardPcSpeaker) return SoundCard::kPcSpeaker;
  return SoundCard::kSoundBlaster;
}

void AtProgramEnd() {
  end_hook_registered = false;
  EmulatedDriverShutDown();
}

void Start(const platform::DriverCall& call) {
  // The words the program has written since the load: DriverBlock's five settings.
  const SkippedWords settings{call.block / 2U, (call.block + 9U) / 2U - call.block / 2U + 1U};
  // The loader's own pair counts as found when DriverBlock reads as a driver file holds it.
  const std::optional<ScramblePairFound> found =
      BlockLooksDescrambled(call.image, call.loaded, call.block)
          ? ScramblePairFound{call.rotation, call.mask, 0}
          : FindScramblePair(call.image, call.loaded, call.rotation, call.mask, settings);
  unsigned rotation = call.rotation;
  std::uint16_t mask = call.mask;
  if (found && (found->rotation != rotation || found->mask != mask)) {
    Redescramble(call.image, call.loaded, rotation, mask, found->rotation, found->mask, settings);
    rotation = found->rotation;
    mask = found->mask;
  }
  platform::TracePcStart(rotation, mask, found.has_value());
  char line[160];
  std::snprintf(line, sizeof line,
                "driver: the image's own 16-bit code, on the emulated PC; scramble pair: "
                "rotation %u, mask %04Xh (%s)",
                rotation, mask, found ? "found in the image" : "the loader's, none found");
  platform::SayVerbose(line);

  const platform::Ticks now = platform::Now();
  const std::uint16_t card =
      call.block + 1U < kDriverBlockLimit
          ? static_cast<std::uint16_t>(call.image[call.block] | call.image[call.block + 1] << 8)
          : 0;
  platform::AudioDevice opened;
  const bool open = platform::OpenAudioOutput(Pull, opened);
  {
    std::lock_guard lock(pc_lock);
    pc::MachineSetup setup;
    setup.image = call.image;
    setup.image_size = kDriverBlockLimit;
    setup.block = call.block;
    setup.level_sink = LevelWritten;
    level_block = call.image + call.block;
    pc::StartMachine(setup, now);
    device = opened;
    output_open = open;
    anchor = now;
    position = 0;
    heard_known = false;
    reported_end = false;
    const SoundCard sound = CardOf(card);
    stereo_card = sound == SoundCard::kSoundBlasterPro;
    dac_channels = CardChannels(sound == SoundCard::kPcSpeaker ? SoundCard::kSoundBlaster : sound,
                                device.rate);
    speaker_channel = CardChannels(SoundCard::kPcSpeaker, device.rate)[0];
  }
  if (open && !opened.lock_step && !opened.pulled_in_waits) StartLevelWriter(level_block);
  if (!end_hook_registered) {
    end_hook_registered = true;
    platform::OnProgramEnd(AtProgramEnd);
  }
  stage = Stage::kOn;
  if (open) platform::PauseAudioOutput(false);
}

// After the program's last call: nothing of the driver runs any more, and nothing touches the
// image.
void Finish(bool look_for_hooks) {
  if (look_for_hooks) {
    std::lock_guard lock(pc_lock);
    if (!pc::DriverEnded() && pc::DriverStillHooked()) pc::EndDriver(pc::EndReason::kLeftHooked);
    Report();
  }
  EmulatedDriverShutDown();
}

}  // namespace

platform::DriverReturn EmulatedDriverCall(const platform::DriverCall& call) {
  const platform::DriverReturn ended{true, kDriverEndedCode};
  // A program run again from the start (in one process, as tests do) calls entry 1 anew.
  if (stage == Stage::kDone && call.entry == 1) stage = Stage::kOff;
  if (stage == Stage::kDone) return ended;
  if (stage == Stage::kOff) Start(call);
  const platform::Ticks now = platform::Now();
  pc::CallResult result;
  bool was_ended = false;
  {
    std::lock_guard lock(pc_lock);
    result = pc::CallMachine(call.offset, call.entry == 2 ? call.name : nullptr, now);
    was_ended = pc::DriverEnded().has_value();
    Report();
    if (device.pulled_in_waits) StoreHeardLevels(level_block, now);
  }
  // The program's clock shows the time the call took.
  if (result.took > 0) platform::SleepUntil(now + result.took);
  const platform::DriverReturn back =
      was_ended ? ended : platform::DriverReturn{result.carry, result.ax};
  if (call.entry == 5 || (call.entry == 2 && back.carry && back.ax != 0)) Finish(true);
  return back;
}

bool EmulatedDriverOn() {
  return stage == Stage::kOn;
}

void EmulatedDriverShutDown() {
  if (stage != Stage::kOn) return;
  stage = Stage::kDone;
  if (output_open) {
    platform::PauseAudioOutput(true);
    platform::CloseAudioOutput();
  }
  StopLevelWriter();
  std::lock_guard lock(pc_lock);
  output_open = false;
  pc::StopMachine();
  level_block = nullptr;
}

}  // namespace music
