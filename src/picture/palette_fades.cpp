#include "picture/palette_fades.h"

#include "platform/vga.h"

namespace picture {
namespace {

std::array<std::uint8_t, 768> saved_palette{};

void WriteLevel(int level) {
  for (int i = 0; i < 256; ++i) {
    auto c = [level, i](int k) {
      return static_cast<std::uint8_t>(
          (saved_palette[static_cast<std::size_t>(3 * i + k)] * level + 5) / 10);
    };
    platform::WriteDac(static_cast<std::uint8_t>(i), c(0), c(1), c(2));
  }
}

}  // namespace

void SavePalette() {
  platform::OutPort(platform::kDacReadIndexPort, 0);
  for (auto& c : saved_palette) c = platform::InPort(platform::kDacDataPort);
}

void FadeIn() {
  WriteLevel(10);
}

void FadeOut() {
  WriteLevel(0);
}

const std::array<std::uint8_t, 768>& SavedPalette() {
  return saved_palette;
}

}  // namespace picture
