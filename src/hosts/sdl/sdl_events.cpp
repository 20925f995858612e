// SPDX-License-Identifier: GPL-2.0-or-later
// The window's events and keys: key presses become the PC keys they stand for, the window's own
// keys (fullscreen, screenshot, pause, mute) act on the window and never reach the program, a
// close request ends the program, and the signals the loader answers are taken at the next look.
#include "hosts/sdl/sdl_events.h"

#include <SDL.h>

#include <cstdio>

#include "hosts/common/program_clock.h"
#include "hosts/common/signals.h"
#include "hosts/sdl/sdl_display_server.h"
#include "hosts/sdl/sdl_keys.h"
#include "hosts/sdl/sdl_screenshot.h"
#include "hosts/sdl/sdl_window.h"
#include "hosts/sdl_audio/sdl_audio.h"
#include "platform/keyboard.h"
#include "platform/pc_keys.h"
#include "platform/runtime.h"

namespace hosts::sdl {
namespace {

// The window's events are looked at no more often than this: every other frame (each look costs
// calls on the display server's connection, and the program wakes at least once a frame). A key
// is thus seen within 30 ms of its press.
constexpr platform::Ticks kEventInterval = 25 * platform::kTicksPerMs;

// What a text event that follows a key press belongs to.
enum class TextFor {
  kNothing,  // no key press waits for one: its characters take their US scan codes
  kKey,      // the key just pressed types it: the first character takes that key's scan code
  kDrop,     // the key just pressed was entered (or ignored) as it stands
};

struct Events {
  platform::Ticks seen_at = -kEventInterval;
  bool close_ends_program = true;
  bool closed = false;
  bool lost_said = false;
  TextFor text_for = TextFor::kNothing;
  std::uint8_t text_scan = 0;
  bool paused = false;  // Alt+Pause: the program's keys are dropped meanwhile
  bool ended = false;   // the program has ended: the window holds its last screen
  bool hold_over = false;
  std::uint32_t ended_at = 0;  // when the hold began (SDL's ticks): what came before is past
};

Events state;

// Alt+Pause: the program's time, its music and the display's retraces stand still together,
// and the window's title says so.
void SetPaused(bool paused) {
  if (paused == state.paused || state.ended) return;
  state.paused = paused;
  HoldClock(paused);
  sdl_audio::HoldSound(paused);
  MarkTitle(TitleMark::kPaused, paused);
}

// A Ctrl-Break (the keys or SIGINT) ends a pause: the program is to take it at once.
void Break() {
  SetPaused(false);
  platform::PressCtrlBreak();
}

// A key of the PC keyboard, for the program; while the window is paused, only a Ctrl-Break
// reaches it (and ends the pause). A key that types a character waits for the text that follows.
void EnterPcKey(const platform::PcKeyPress& press, bool repeat) {
  const platform::PcKeyEntry entry = platform::BiosEntryFor(press);
  if (state.ended) {
    // Any key that types or means something ends the hold; a modifier alone (the beginning of
    // Alt+Enter or Ctrl+F5) and a key still repeating from before do not.
    if (entry.kind != platform::PcKeyEntry::Kind::kNothing && !repeat) state.hold_over = true;
    return;
  }
  if (state.paused) {
    if (entry.kind == platform::PcKeyEntry::Kind::kBreak) Break();
    return;
  }
  if (platform::EnterKey(entry) == platform::KeyEntered::kTextToCome) {
    state.text_for = TextFor::kKey;
    state.text_scan = entry.stroke.scan;
  }
}

void CloseRequested() {
  if (state.ended) {
    state.hold_over = true;
    return;
  }
  if (state.close_ends_program) platform::EndProgram(255, platform::EndReason::kWindowClosed);
  state.closed = true;
}

// The display server went away, or the window was destroyed from outside: said once, and the
// program ends with 1 (while a run-time error report stands, the report's wait ends instead).
void DisplayLost() {
  if (!state.lost_said) {
    state.lost_said = true;
    std::fputs("vorn-loader: the display connection was lost\n", stderr);
  }
  if (state.ended) {
    state.hold_over = true;
    return;
  }
  if (state.close_ends_program) platform::EndProgram(1, platform::EndReason::kWindowClosed);
  state.closed = true;
}

// Whether an event of SDL's time `timestamp` came before the program ended and the hold began.
bool BeforeTheEnd(std::uint32_t timestamp) {
  return state.ended && static_cast<std::int32_t>(timestamp - state.ended_at) < 0;
}

bool TextEventNext() {
  SDL_Event next;
  return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
         next.type == SDL_TEXTINPUT;
}

void OnKeyDown(const SDL_KeyboardEvent& key) {
  // A key pressed before the program ended was the program's (unread, or in the end screen).
  if (BeforeTheEnd(key.timestamp)) {
    state.text_for = TextFor::kDrop;
    return;
  }
  auto modifiers = static_cast<std::uint16_t>(key.keysym.mod);
  // Where the right Alt key is the layout's AltGr, a key it modifies types a character.
  if ((modifiers & KMOD_RALT) != 0 && (modifiers & (KMOD_LALT | KMOD_CTRL)) == 0 &&
      TextEventNext()) {
    modifiers = static_cast<std::uint16_t>(modifiers & ~KMOD_RALT);
  }
  const KeyAction action = TranslateKeyDown(key.keysym.scancode, key.keysym.sym, modifiers);
  state.text_for = TextFor::kDrop;
  switch (action.kind) {
    case KeyAction::Kind::kPcKey:
      EnterPcKey(action.press, key.repeat != 0);
      break;
    case KeyAction::Kind::kToggleFullscreen:
      if (key.repeat == 0) ToggleFullscreen();
      break;
    case KeyAction::Kind::kScreenshot:
      if (key.repeat == 0) SaveScreenshot();
      break;
    case KeyAction::Kind::kTogglePause:
      if (key.repeat == 0) SetPaused(!state.paused);
      break;
    case KeyAction::Kind::kToggleMute:
      if (key.repeat == 0 && !state.ended) MarkTitle(TitleMark::kMuted, sdl_audio::ToggleMute());
      break;
  }
}

void OnText(const char* utf8) {
  const TextFor text_for = state.text_for;
  state.text_for = TextFor::kNothing;
  if (text_for == TextFor::kDrop || state.paused || state.ended) return;
  platform::EnterText(utf8, text_for == TextFor::kKey ? state.text_scan : 0);
}

void OnWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      CloseRequested();
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      RedrawWindow();
      break;
    default:
      break;
  }
}

}  // namespace

void Pump(platform::Ticks now) {
  if (state.ended) {
    // The program's exit code stands; a signal only ends the hold.
    if (TakeInterrupt() || EndingSignal() != 0) state.hold_over = true;
  } else if (const int signal = EndingSignal()) {
    platform::EndProgram(128 + signal, platform::EndReason::kSignal);
  }
  if (TakeInterrupt()) Break();
  if (DisplayConnectionLost()) DisplayLost();
  if (now - state.seen_at < kEventInterval) return;
  state.seen_at = now;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_SYSWMEVENT:
        NoteSystemEvent(event);
        break;
      case SDL_QUIT:
        CloseRequested();
        break;
      case SDL_WINDOWEVENT:
        OnWindowEvent(event.window);
        break;
      case SDL_KEYDOWN:
        OnKeyDown(event.key);
        break;
      case SDL_TEXTINPUT:
        OnText(event.text.text);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (state.ended && !BeforeTheEnd(event.button.timestamp)) state.hold_over = true;
        break;
      case SDL_RENDER_TARGETS_RESET:
        RedrawWindow();
        break;
      case SDL_RENDER_DEVICE_RESET:
        RendererReset();
        break;
      default:
        break;
    }
  }
}

void SetCloseEndsProgram(bool ends) {
  state.close_ends_program = ends;
}

bool CloseWasRequested() {
  return state.closed;
}

void HoldEndedProgram() {
  SetPaused(false);
  state.ended = true;
  state.ended_at = SDL_GetTicks();
  state.hold_over = false;
  MarkTitle(TitleMark::kEnded, true);
}

bool EndedHoldOver() {
  return state.hold_over;
}

}  // namespace hosts::sdl
