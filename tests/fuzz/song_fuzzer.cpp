// SPDX-License-Identifier: GPL-2.0-or-later
// The song file, whatever it holds, loaded and played through our native driver as the program
// does it: a song that cannot be loaded only silences the show; nothing else may happen.
// The first byte chooses the card and the speed the driver is configured with.
//
// The module library is not instrumented, so what it makes of a file is fed back as extra
// counters: the format it takes the file for and its shape, the song load's answer and how loud
// it played.
#include <xmp.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/driver_file.h"
#include "driver_fuzz_support.h"
#include "music/driver_image.h"

namespace {

__attribute__((section("__libfuzzer_extra_counters"))) std::uint8_t library_counters[512];

void Count(std::size_t i) {
  std::uint8_t& c = library_counters[i % sizeof library_counters];
  if (c < 255) ++c;
}

std::uint32_t Hash(const char* text) {
  std::uint32_t h = 2166136261u;
  for (const char* p = text; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  return h;
}

// What the library makes of the file, loaded a second time the way the driver loads it (its
// test functions are another way in, which the program never takes): 0..255 the format (0: not
// a module), then the numbers of channels, patterns and samples, the song load's answer and the
// loudest level heard.
void NoteWhatTheLibrarySaw(const std::uint8_t* data, std::size_t size,
                           const vorn_fuzz::DriverLife& life) {
  static xmp_context context = xmp_create_context();
  if (size > 0 && xmp_load_module_from_memory(context, const_cast<std::uint8_t*>(data),
                                              static_cast<long>(size)) == 0) {
    xmp_module_info info{};
    xmp_get_module_info(context, &info);
    Count(1 + Hash(info.mod->type) % 255);
    Count(256 + static_cast<std::size_t>(info.mod->chn & 31));
    Count(288 + static_cast<std::size_t>(info.mod->pat & 31));
    Count(320 + static_cast<std::size_t>(info.mod->smp & 31));
    xmp_release_module(context);
  } else {
    Count(0);
  }
  Count(352 + (life.song_error ? 1 + life.song_error % 63 : 0));
  Count(416 + (life.loudest >= 96 ? 95 : life.loudest));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn_fuzz::StartMachine();
  const music::NativeDriverImage image = music::BuildNativeDriverImage();
  const std::vector<std::uint8_t> file = driver::MakeDriverFile(image.entries, image.bytes);
  vorn_fuzz::PutDataFile("VORN2_2.dat", file.data(), file.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr std::uint16_t kCards[] = {3, 6, 4, 0};
  static constexpr std::uint16_t kSpeeds[] = {140, 100, 80, 60};
  vorn_fuzz::PutDataFile("VORN2_1.dat", data + 1, size - 1);
  const vorn_fuzz::DriverLife life =
      vorn_fuzz::RunDriverLife(kCards[data[0] & 3], kSpeeds[(data[0] >> 2) & 3], 12);
  if (life.exit_code != 0) __builtin_trap();
  NoteWhatTheLibrarySaw(data + 1, size - 1, life);
  return 0;
}
