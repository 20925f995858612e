// SPDX-License-Identifier: GPL-2.0-or-later
// The web host's side of the seam (platform/backend.h): the page's clock, and the waits, keys and
// frames. A wait sleeps with emscripten_sleep, which
// returns to the browser until the next frame begins or the wait is over, whichever is first;
// at each wake the keys pressed meanwhile enter the keyboard buffer, the frame that began is
// put on the canvas, and the sound due is mixed.

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/backend.h"

#include "hosts/web/web_audio.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/pc_keys.h"

extern "C" {
// In web_host.js.
double PageClockMs();
void PagePresent(const std::uint32_t* pixels, int width, int height, double retrace,
                 const std::int32_t* runs, int run_count);
int PageNextKey(int* fields, char* text, int text_size);
void PageEnded(int code);
}

namespace hosts::web {
namespace {

using platform::Ticks;

// Runs of changed rows handed to the page at most; runs closer than kJoinRows are one.
constexpr std::size_t kMostRuns = 4;
constexpr int kJoinRows = 8;

struct Web {
  std::int64_t shown = 0;             // the frame on the canvas
  platform::DisplayImage image;       // the frame rendered last
  platform::DisplayImage drawn;       // the frame the canvas holds
  std::vector<std::uint32_t> pixels;  // RGBA bytes in memory order, as the canvas takes them
  std::vector<std::int32_t> runs;     // first row and row count of each run that changed
};

Web web;

// The runs of rows in which `now` differs from `before` (of the same size), into web.runs.
void ChangedRows(const platform::DisplayImage& now, const platform::DisplayImage& before) {
  web.runs.clear();
  const auto width = static_cast<std::size_t>(now.width);
  for (int y = 0; y < now.height; ++y) {
    const std::size_t first = static_cast<std::size_t>(y) * width;
    if (std::equal(now.pixels.begin() + static_cast<std::ptrdiff_t>(first),
                   now.pixels.begin() + static_cast<std::ptrdiff_t>(first + width),
                   before.pixels.begin() + static_cast<std::ptrdiff_t>(first))) {
      continue;
    }
    const std::size_t n = web.runs.size();
    if (n > 0 && y - (web.runs[n - 2] + web.runs[n - 1]) < kJoinRows) {
      web.runs[n - 1] = y + 1 - web.runs[n - 2];
    } else {
      web.runs.insert(web.runs.end(), {y, 1});
    }
  }
  // The nearest runs joined until few enough are left.
  while (web.runs.size() > 2 * kMostRuns) {
    std::size_t closest = 0;
    for (std::size_t i = 2; i + 2 < web.runs.size(); i += 2) {
      if (web.runs[i + 2] - (web.runs[i] + web.runs[i + 1]) <
          web.runs[closest + 2] - (web.runs[closest] + web.runs[closest + 1])) {
        closest = i;
      }
    }
    web.runs[closest + 1] = web.runs[closest + 2] + web.runs[closest + 3] - web.runs[closest];
    web.runs.erase(web.runs.begin() + static_cast<std::ptrdiff_t>(closest) + 2,
                   web.runs.begin() + static_cast<std::ptrdiff_t>(closest) + 4);
  }
}

// Puts frame `frame` on the canvas: only the rows that changed since the frame it holds, and
// nothing when none did.
void Present(std::int64_t frame) {
  platform::RenderDisplay(frame, web.image);
  const auto retrace = static_cast<double>(frame);
  const bool same_size = web.image.width == web.drawn.width && web.image.height == web.drawn.height;
  if (same_size) {
    ChangedRows(web.image, web.drawn);
  } else {
    web.runs.assign({0, web.image.height});
  }
  std::swap(web.image, web.drawn);
  if (web.runs.empty()) {
    PagePresent(nullptr, web.drawn.width, web.drawn.height, retrace, nullptr, 0);
    return;
  }
  web.pixels.resize(web.drawn.pixels.size());
  const auto width = static_cast<std::size_t>(web.drawn.width);
  for (std::size_t r = 0; r < web.runs.size(); r += 2) {
    const std::size_t from = static_cast<std::size_t>(web.runs[r]) * width;
    const std::size_t to = from + static_cast<std::size_t>(web.runs[r + 1]) * width;
    for (std::size_t i = from; i < to; ++i) {
      const std::uint32_t rgb = web.drawn.pixels[i];
      web.pixels[i] = 0xFF000000U | (rgb & 0xFFU) << 16 | (rgb & 0xFF00U) | (rgb >> 16 & 0xFFU);
    }
  }
  PagePresent(web.pixels.data(), web.drawn.width, web.drawn.height, retrace, web.runs.data(),
              static_cast<int>(web.runs.size() / 2));
}

// The frame that began last, once it has begun.
void ShowDueFrame(Ticks now) {
  const std::int64_t frame = platform::FramesBegun(now) - 1;
  if (frame <= web.shown) return;
  web.shown = frame;
  Present(frame);
}

// The keys pressed since the last look, into the keyboard buffer.
void EnterKeys() {
  int fields[7];
  char text[8];
  while (PageNextKey(fields, text, sizeof text)) {
    platform::PcKeyPress press;
    press.scan = static_cast<std::uint8_t>(fields[0]);
    press.keypad = fields[1] != 0;
    press.shift = fields[2] != 0;
    press.ctrl = fields[3] != 0;
    press.alt = fields[4] != 0;
    press.num_lock = fields[5] != 0;
    press.letter = static_cast<char>(fields[6]);
    // The character the page's layout types comes with the key.
    platform::EnterKey(press, text);
  }
}

}  // namespace
}  // namespace hosts::web

namespace platform::backend {

using hosts::web::web;

// The page's clock: milliseconds since the run began, standing still while the page is paused.
Ticks Now() {
  return static_cast<Ticks>(PageClockMs() * static_cast<double>(kTicksPerMs));
}

void SleepUntil(Ticks t, bool wake_on_key) {
  const std::uint64_t keys = KeysEntered();
  for (;;) {
    hosts::web::EnterKeys();
    const Ticks now = Now();
    hosts::web::ShowDueFrame(now);
    hosts::web::FeedAudio(now);
    if ((wake_on_key && KeysEntered() != keys) || now >= t) return;
    const Ticks wake = std::min(t, FrameStart(web.shown + 1));
    const Ticks wait = std::max<Ticks>(wake - now, 0);
    emscripten_sleep(static_cast<unsigned>((wait + kTicksPerMs - 1) / kTicksPerMs));
  }
}

void KeyRequested() {}

void KeyRead(std::uint8_t) {}

void ProgramEnding(int exit_code) {
  // The last screen stays on the page, under the exit code.
  hosts::web::Present(std::max<std::int64_t>(web.shown, FramesBegun(Now()) - 1));
  PageEnded(exit_code);
}

void ShowRuntimeError() {
  hosts::web::Present(web.shown);
}

}  // namespace platform::backend
