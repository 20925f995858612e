// SPDX-License-Identifier: GPL-2.0-or-later
// Text from outside (a key token, an option's value, a path) as a message repeats it: at most
// 40 characters, with control bytes and bytes that are not UTF-8 written as \xNN, so that what
// is echoed can neither flood the terminal nor steer it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hosts {

inline constexpr std::size_t kEchoCharacters = 40;

// The text's head: "a long token that goes on and on for..." when cut.
std::string Echo(std::string_view text);
// A path's tail, where its file's name is: "...folder/that/goes/on/sound.wav" when cut.
std::string EchoPath(std::string_view path);

}  // namespace hosts
