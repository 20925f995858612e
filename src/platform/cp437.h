// SPDX-License-Identifier: GPL-2.0-or-later
// Code page 437, the PC's character set, as the text mode's font draws it: each byte's glyph as a
// Unicode code point (00h is a blank, 01h a smiling face, ...), and text converted both ways.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

char32_t Cp437ToUnicode(std::uint8_t byte);

// The stand-in a terminal that takes only ASCII shows for each byte: the byte itself where it is
// printable ASCII; a line, a corner or a cross for the box drawing characters ('|', '-', '=',
// '+'); '.', ':', '%' and '#' for the shades and the full block; the letter without its accent,
// the Greek letter's Latin look-alike, and a sign much like the others.
char Cp437ToAscii(std::uint8_t byte);
void AppendUtf8(std::string& out, char32_t code_point);
// Each byte as the glyph the screen shows, in UTF-8.
std::string Cp437ToUtf8(std::string_view cp437);
// The characters of UTF-8 text that code page 437 has (printable ASCII and the glyphs of its
// upper half); the others, and control characters, are left out.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace platform
