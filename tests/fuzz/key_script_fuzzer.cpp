// SPDX-License-Identifier: GPL-2.0-or-later
// The key script of the capture runner: any text is parsed to keys or refused with a message
// that names the token, never anything else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hosts/headless/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  const auto result = hosts::headless::ParseKeyScript(script);
  if (result.error.empty()) {
    for (const auto& key : result.keys) {
      if (key.token.empty() || key.time < 0) __builtin_trap();
    }
  } else if (result.error.find('\'') == std::string::npos) {
    __builtin_trap();
  }
  return 0;
}
