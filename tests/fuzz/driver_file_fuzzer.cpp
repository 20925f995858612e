// SPDX-License-Identifier: GPL-2.0-or-later
// The driver file, whatever it holds: the loader reads it (or stops with a run-time error
// report), and the driver host runs it: our native driver's records, or anything else on the
// emulated PC.
// The first byte chooses how the rest is taken: even, as the file itself; odd, as the file's
// 14-byte head and then the plain image, which is scrambled here the way driver files are
// prepared, so that the host's recognition sees the bytes as they were given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/driver_file.h"
#include "driver/driver_loader.h"
#include "driver_fuzz_support.h"
#include "pc/machine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // An image that is not ours runs on the emulated PC: short budgets keep each input short.
  pc::SetTimeLimits(vorn_fuzz::kTimeLimits);
  vorn_fuzz::StartMachine();
  const std::vector<std::uint8_t> song = vorn_fuzz::SmallModule();
  vorn_fuzz::PutDataFile("VORN2_1.dat", song.data(), song.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<std::uint8_t> file(data + 1, data + size);
  if (data[0] & 1) {
    if (file.size() > driver::kDriverHeadSize) {
      const std::size_t image =
          std::min(file.size() - driver::kDriverHeadSize, driver::kDriverImageSize);
      driver::ScrambleImage(file.data() + driver::kDriverHeadSize, image);
    }
  }
  vorn_fuzz::PutDataFile("VORN2_2.dat", file.data(), file.size());
  // A file too short for its head is the one run-time error a readable file can give.
  const bool short_head = file.size() < driver::kDriverHeadSize;
  const int code =
      vorn_fuzz::RunDriverLife(static_cast<std::uint16_t>(data[0] >> 1), 60, 3, short_head)
          .exit_code;
  if (code != (short_head ? 100 : 0)) __builtin_trap();
  return 0;
}
