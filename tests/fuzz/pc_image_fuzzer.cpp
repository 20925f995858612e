// SPDX-License-Identifier: GPL-2.0-or-later
// Any image and entry table on the emulated PC: the input is the driver file's head (seven
// entry offsets) and the plain image. The PC is switched on with the settings of the first
// byte's choosing, each entry is called in the program's order with the sound's interrupts run
// between the start and the stop, and the PC is switched off. Nothing may crash, reach outside
// the megabyte (the sanitizers watch), or run past its budget: each call returns within the
// call's budget, and the interrupts up to a moment end within a handler's budget of it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver_fuzz_support.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace {

constexpr std::size_t kHead = 14;
constexpr std::size_t kImage = 40000;
constexpr pc::TimeLimits kLimits = vorn_fuzz::kTimeLimits;

std::uint16_t WordAt(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pc::SetTimeLimits(kLimits);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHead + 1) return 0;
  std::array<std::uint16_t, 7> entries{};
  for (std::size_t k = 0; k < entries.size(); ++k) entries[k] = WordAt(data + 1 + 2 * k);
  std::vector<std::uint8_t> image(kImage);
  std::copy_n(data + kHead + 1, std::min(size - kHead - 1, kImage), image.begin());
  // The settings, where the program writes them: the card and IRQ by the first byte.
  const std::uint16_t block = std::min<std::uint16_t>(entries[6], kImage - 20);
  const std::uint16_t card = (data[0] & 3) == 0 ? 4 : (data[0] & 3) == 1 ? 3 : 6;
  const std::array<std::uint16_t, 5> settings = {
      card, 60, 1, static_cast<std::uint16_t>(data[0] & 4 ? 7 : 5), 0x220};
  for (std::size_t i = 0; i < settings.size(); ++i) {
    image[block + 2 * i] = static_cast<std::uint8_t>(settings[i]);
    image[block + 2 * i + 1] = static_cast<std::uint8_t>(settings[i] >> 8);
  }
  pc::MachineSetup setup;
  setup.image = image.data();
  setup.image_size = image.size();
  setup.block = block;
  pc::Ns now = 1'000'000'000;
  pc::StartMachine(setup, now);
  static const char kName[] = "VORN2_1.dat";
  for (int entry = 1; entry <= 5; ++entry) {
    const pc::CallResult r = pc::CallMachine(entries[entry], entry == 2 ? kName : nullptr, now);
    if (r.took > kLimits.call) __builtin_trap();
    now = std::max(now + r.took, pc::MachineTime());
    if (entry == 3) {
      // The sound's pulls: 50 ms in steps of a buffer.
      for (int pull = 0; pull < 5; ++pull) {
        now += 10'000'000;
        pc::RunMachineUntil(now);
        if (pc::MachineTime() > now + kLimits.handler) __builtin_trap();
      }
    }
  }
  pc::TakeDosOutput();
  pc::StopMachine();
  return 0;
}
