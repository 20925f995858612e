// SPDX-License-Identifier: GPL-2.0-or-later
// The key script of the capture runner: the keys a person types, in order, with optional time
// marks ("@12.5s" at a time from the start, "+300ms" after the previous key, "140f" in frames;
// "@song-end" once the song has played once to its loop point).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"

namespace hosts::headless {

struct ScriptKey {
  enum class Timing { kAfterRead, kAt, kAfterPrevious, kSongEnd };
  platform::KeyStroke stroke;
  bool ctrl_break = false;
  Timing timing = Timing::kAfterRead;
  platform::Ticks time = 0;  // for kAt from the start, for kAfterPrevious after the previous press
  std::string token;
};

struct KeyScriptResult {
  std::vector<ScriptKey> keys;
  std::string error;  // empty when the script is good; else names the token
};

KeyScriptResult ParseKeyScript(std::string_view script);

// A time such as "12.5s", "300ms" or "140f"; nullopt when malformed.
std::optional<platform::Ticks> ParseTime(std::string_view text);

// A key name or a printable character; nullopt when unknown.
std::optional<ScriptKey> ParseKeyName(std::string_view token);

}  // namespace hosts::headless
