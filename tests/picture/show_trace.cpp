// SPDX-License-Identifier: GPL-2.0-or-later
#include "show_trace.h"

#include <cmath>

#include "support/capture_run.h"

namespace picture_test {
namespace {

using vorn_test::JsonObject;

// One whole palette load or fade level is this many DAC writes, so the fade-in spans 10 * 256 =
// 2560 items and the fade-out 11 * 256 = 2816.
constexpr int kEntries = 256;
constexpr int kMeterBlackOut = 65;  // entries 160..224
constexpr int kFadeInLevels = 10;
constexpr int kFadeOutLevels = 11;

// DAC writes and level reads are kept in one list because their interleaving is what marks off the
// parts of the show. `is_level` says which member counts: `level` when set, `write` otherwise.
struct Item {
  bool is_level = false;
  DacWrite write;
  std::uint16_t level = 0;
};

bool IsBlack(const platform::DacEntry& e) {
  return e == platform::DacEntry{};
}

// Whether items[at..] begin with the black-out of entries 160..224.
bool BlackOutAt(const std::vector<Item>& items, std::size_t at) {
  // Checked first so the loop can index freely; a tail of fewer than 65 items is no black-out.
  if (at + kMeterBlackOut > items.size()) return false;
  for (int k = 0; k < kMeterBlackOut; ++k) {
    const Item& item = items[at + static_cast<std::size_t>(k)];
    // The run must be unbroken and ascending, 160 first and 224 last (k = 64). One level read, one
    // lit entry or one entry out of turn makes it something else.
    if (item.is_level || item.write.index != 160 + k || !IsBlack(item.write.value)) return false;
  }
  return true;
}

// Consumes count * 256 items from `at`, appending each level and replaying its writes into `dac`.
// On failure it sets `problem` and returns false, with `at` and `dac` left where the reading
// stopped and the levels completed so far kept in `levels`.
bool TakeLevels(const std::vector<Item>& items, std::size_t& at, int count,
                std::vector<FadeLevel>& levels, Palette& dac, std::string& problem) {
  for (int l = 0; l < count; ++l) {
    FadeLevel level;
    for (int i = 0; i < kEntries; ++i, ++at) {
      if (at >= items.size() || items[at].is_level) {
        problem = "a fade level is cut short";
        return false;
      }
      level.writes.push_back(items[at].write);
      dac[static_cast<std::size_t>(items[at].write.index)] = items[at].write.value;
    }
    // A level is dated by its first write; 256 writes have just been pushed, so front() exists.
    level.retrace = level.writes.front().retrace;
    levels.push_back(std::move(level));
  }
  return true;
}

}  // namespace

// Gathers the show's events into one list, then walks it with a single cursor `at`: 321 set-up
// items, 256 black ones, the fade-in, the scroll frames, the fade-out. Each part starts where the
// one before ended, so the order of the steps matters. On failure `ok` stays false, `problem` says
// why, and the parts already read remain filled.
ShowTrace ReadShowTrace(const std::string& trace_path) {
  ShowTrace show;
  std::vector<Item> items;
  bool in_graphics = false;
  bool done = false;
  for (const JsonObject& ev : vorn_test::ReadTrace(trace_path)) {
    const std::string& kind = ev.at("ev").text;
    if (kind == "mode") {
      // Mode 19 is the 320x200 graphics mode and mode 3 is 80-column text. A text mode set before
      // any graphics mode is passed over; only the return from the picture ends the reading.
      if (ev.at("mode").Int() == 19) in_graphics = true;
      if (ev.at("mode").Int() == 3 && in_graphics) {
        done = true;
        break;
      }
      continue;
    }
    // Palette writes made before the picture must not be counted as its set-up.
    if (!in_graphics) continue;
    Item item;
    if (kind == "dac") {
      const auto& rgb = ev.at("rgb").array;
      item.write.index = static_cast<int>(ev.at("i").Int());
      item.write.value = platform::DacEntry{static_cast<std::uint8_t>(rgb.at(0)),
                                            static_cast<std::uint8_t>(rgb.at(1)),
                                            static_cast<std::uint8_t>(rgb.at(2))};
      item.write.retrace = ev.at("f").Int();
      item.write.seconds = ev.at("t").number;
    } else if (kind == "level") {
      item.is_level = true;
      item.level = static_cast<std::uint16_t>(ev.at("v").Int());
    } else {
      continue;
    }
    items.push_back(item);
  }
  // The fade-out is found by counting back from the last item, which is only meaningful when the
  // show ran to its end.
  if (!done) {
    show.problem = "the trace has no return to text mode after the picture";
    return show;
  }

  // A running copy of the DAC: each write is replayed here as the cursor passes it, and `loaded`
  // and `before_fade_out` are snapshots of it.
  Palette dac{};
  std::size_t at = 0;
  // The artwork palette, then the meter's entries black.
  const std::size_t setup = kEntries + kMeterBlackOut;
  if (items.size() < setup) {
    show.problem = "the palette set-up is cut short";
    return show;
  }
  for (; at < setup; ++at) {
    if (items[at].is_level) {
      show.problem = "a level was read during the palette set-up";
      return show;
    }
    dac[static_cast<std::size_t>(items[at].write.index)] = items[at].write.value;
  }
  // Taken before the black-out that follows overwrites all that was loaded.
  show.loaded = dac;
  // The whole palette black while the picture is drawn.
  for (int i = 0; i < kEntries; ++i, ++at) {
    if (at >= items.size() || items[at].is_level || !IsBlack(items[at].write.value)) {
      show.problem = "the palette is not blacked before the fade-in";
      return show;
    }
    dac[static_cast<std::size_t>(items[at].write.index)] = items[at].write.value;
  }
  if (!TakeLevels(items, at, kFadeInLevels, show.fade_in, dac, show.problem)) return show;

  const std::size_t fade_out_size = static_cast<std::size_t>(kFadeOutLevels * kEntries);
  // Compared as a sum because the sizes are unsigned; once it passes, the subtraction below cannot
  // wrap and the scroll part is at worst empty.
  if (items.size() < at + fade_out_size) {
    show.problem = "the fade-out is cut short";
    return show;
  }
  const std::size_t fade_out_at = items.size() - fade_out_size;
  // The number of scroll frames is not fixed, so they take whatever lies between the fade-in and
  // the last 2816 items. None at all is accepted.
  while (at < fade_out_at) {
    if (!BlackOutAt(items, at)) {
      show.problem = "a scroll frame does not begin with the black-out of entries 160..224";
      return show;
    }
    ScrollFrame frame;
    frame.retrace = items[at].write.retrace;
    for (int k = 0; k < kMeterBlackOut; ++k, ++at) {
      frame.black_out.push_back(items[at].write);
      dac[static_cast<std::size_t>(items[at].write.index)] = items[at].write.value;
    }
    // A frame lasts until the next full black-out. A lone black write to entry 160 does not end
    // it, since all 65 writes must follow in order.
    while (at < fade_out_at && !BlackOutAt(items, at)) {
      // Within a frame the level reads come before the first lit entry; a read after that means
      // the frame was not split as expected.
      if (items[at].is_level) {
        if (!frame.lit.empty()) {
          show.problem = "a level was read after the meter began to light";
          return show;
        }
        frame.levels.push_back(items[at].level);
      } else {
        frame.lit.push_back(items[at].write);
        dac[static_cast<std::size_t>(items[at].write.index)] = items[at].write.value;
      }
      ++at;
    }
    show.frames.push_back(std::move(frame));
  }
  show.before_fade_out = dac;
  // Normally exactly 2816 items remain. If the last black-out ran past `fade_out_at`, fewer are
  // left and this reports a level cut short.
  if (!TakeLevels(items, at, kFadeOutLevels, show.fade_out, dac, show.problem)) return show;
  show.ok = true;
  return show;
}

std::vector<std::uint8_t> TestArtwork(const std::string& scroll_text) {
  constexpr int kW = 320;
  // Pixels that are not painted below stay index 0.
  std::vector<std::uint8_t> block(picture::kArtworkBlockSize, 0);
  auto set = [&block](int x, int y, int v) {
    block[static_cast<std::size_t>(y * kW + x)] = static_cast<std::uint8_t>(v);
  };
  // The logo panel in ordinary colours.
  for (int y = 0; y <= 156; ++y) {
    // Gives 1..150, so the panel never uses 0 or the meter's entries. At (253, 156): 565 % 150 =
    // 115, index 116.
    for (int x = 0; x <= 253; ++x) set(x, y, 1 + (x + 2 * y) % 150);
  }
  // Glyph cells: a different index at nearly every pixel, and some pixels 0.
  auto glyph_pixel = [](int x, int y) {
    // Gives 0 or 1..159, below the meter's entries. At (0, 161) the first remainder is 0, so the
    // pixel is 0; at (0, 157) it is 19, so the index is 1 + 2041 % 159 = 134.
    return (x * 3 + y) % 23 == 0 ? 0 : 1 + (x * 7 + y * 13) % 159;
  };
  for (int y = 157; y <= 188; ++y) {
    for (int x = 0; x < kW; ++x) set(x, y, glyph_pixel(x, y));
  }
  for (int y = 15; y <= 111; ++y) {
    for (int x = 256; x <= 287; ++x) set(x, y, glyph_pixel(x, y));
  }
  // Starts at 1 to leave entry 0 black. Red carries the low six bits of the index and green the
  // top two, so no two entries are alike: 1 is (1, 3, 40), 65 is (1, 23, 40), 255 is (63, 63, 40).
  // Components stay within the DAC's 0..63.
  for (int i = 1; i < 256; ++i) {
    std::uint8_t* e = &block[picture::kArtPaletteOffset + static_cast<std::size_t>(3 * i)];
    e[0] = static_cast<std::uint8_t>(i & 63);
    e[1] = static_cast<std::uint8_t>(((i >> 6) & 3) * 20 + 3);
    e[2] = 40;
  }
  // Text longer than the field is cut, so it cannot run over what follows in the block.
  for (std::size_t i = 0; i < scroll_text.size() && i < picture::kScrollTextSize; ++i) {
    block[picture::kScrollTextOffset + i] = static_cast<std::uint8_t>(scroll_text[i]);
  }
  return block;
}

// Compares colours as shown, after ShownRgb, not raw palette bytes; the lowest matching index
// wins.
int IndexOfShown(const std::vector<std::uint8_t>& block, std::uint32_t rgb) {
  for (int i = 0; i < 256; ++i) {
    if (i >= 160 && i <= 224) continue;  // the meter's entries are never the artwork's colour
    const std::uint8_t* e = &block[picture::kArtPaletteOffset + static_cast<std::size_t>(3 * i)];
    if (vorn_test::ShownRgb(e[0], e[1], e[2]) == rgb) return i;
  }
  return -1;
}

std::string WriteArtwork(const std::string& name, const std::vector<std::uint8_t>& block) {
  const std::string path = vorn_test::FreshDirectory(name) + "/block.bin";
  vorn_test::WriteFile(path, block);
  return path;
}

// Frame 120 adds "@120f Space". No separator is put in between, so kSetupKeys must end in a way
// that lets "@" follow directly.
std::string KeysEndingAtFrame(long frame) {
  return std::string(vorn_test::kSetupKeys) + "@" + std::to_string(frame) + "f Space";
}

}  // namespace picture_test
