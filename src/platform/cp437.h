// SPDX-License-Identifier: GPL-2.0-or-later
// Code page 437, the PC's character set, as the text mode's font draws it: each byte's glyph as a
// Unicode code point (00h is a blank, 01h a smiling face, ...), and text converted both ways.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

char32_t Cp437ToUnicode(std::uint8_t byte);
void AppendUtf8(std::string& out, char32_t code_point);
// Each byte as the glyph the screen shows, in UTF-8.
std::string Cp437ToUtf8(std::string_view cp437);
// The characters of UTF-8 text that code page 437 has (printable ASCII and the glyphs of its
// upper half); the others, and control characters, are left out.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace platform
