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
void PagePresent(const std::uint32_t* pixels, int width, int height, double retrace);
int PageNextKey(int* fields, char* text, int text_size);
void PageEnded(int code);
}

namespace hosts::web {
namespace {

using platform::Ticks;

struct Web {
  std::int64_t shown = 0;             // the frame on the canvas
  platform::DisplayImage image;       // the frame rendered last
  platform::DisplayImage drawn;       // the frame the canvas holds
  std::vector<std::uint32_t> pixels;  // RGBA bytes in memory order, as the canvas takes them
};

Web web;

// Puts frame `frame` on the canvas; a frame like the one it holds is not drawn again.
void Present(std::int64_t frame) {
  platform::RenderDisplay(frame, web.image);
  const auto retrace = static_cast<double>(frame);
  if (web.image.width == web.drawn.width && web.image.height == web.drawn.height &&
      web.image.pixels == web.drawn.pixels) {
    PagePresent(nullptr, web.drawn.width, web.drawn.height, retrace);
    return;
  }
  std::swap(web.image, web.drawn);
  web.pixels.resize(web.drawn.pixels.size());
  for (std::size_t i = 0; i < web.pixels.size(); ++i) {
    const std::uint32_t rgb = web.drawn.pixels[i];
    web.pixels[i] = 0xFF000000u | (rgb & 0xFFu) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFFu);
  }
  PagePresent(web.pixels.data(), web.drawn.width, web.drawn.height, retrace);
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
