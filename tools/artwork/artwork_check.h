// SPDX-License-Identifier: GPL-2.0-or-later
// Building the artwork block from its asset files and checking it against every rule that the
// show relies on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "artwork_layout.h"
#include "png_io.h"

namespace artwork {

using Block = std::array<std::uint8_t, picture::kArtworkBlockSize>;

// A broken rule: the rule's name and what was found where.
struct Finding {
  std::string rule;
  std::string detail;
};

// Rule names, as the findings carry them.
namespace rule {
// Reading the asset files.
inline constexpr std::string_view kPictureFile = "picture-file";
inline constexpr std::string_view kPaletteEncoding = "palette-encoding";
inline constexpr std::string_view kMessageFile = "message-file";
inline constexpr std::string_view kMessageLength = "message-length";
// The palette.
inline constexpr std::string_view kPaletteRange = "palette-range";
inline constexpr std::string_view kPaletteTextColours = "palette-text-colours";
inline constexpr std::string_view kPaletteGreyRamp = "palette-grey-ramp";
inline constexpr std::string_view kPaletteReserved = "palette-reserved";
// The picture.
inline constexpr std::string_view kNeverRead = "never-read";
inline constexpr std::string_view kReservedEntry = "reserved-entry";
inline constexpr std::string_view kMeterEntryOutside = "meter-entry-outside";
inline constexpr std::string_view kMeterBox = "meter-box";
inline constexpr std::string_view kMeterFrame = "meter-frame";
inline constexpr std::string_view kTagLettering = "tag-lettering";
inline constexpr std::string_view kTagFrame = "tag-frame";
inline constexpr std::string_view kGlyphLastRow = "glyph-last-row";
inline constexpr std::string_view kGlyphEmpty = "glyph-empty";
inline constexpr std::string_view kGlyphRamp = "glyph-ramp";
inline constexpr std::string_view kBlankCell = "blank-cell";
inline constexpr std::string_view kCommaTagOverlap = "comma-tag-overlap";
// The scroll text.
inline constexpr std::string_view kMessageCharacters = "message-characters";
inline constexpr std::string_view kScrollFraming = "scroll-framing";
}  // namespace rule

// A 6-bit DAC component as the PNG stores it, and back. The pair round-trips exactly.
constexpr std::uint8_t EncodeComponent(int v) {
  return static_cast<std::uint8_t>((v * 255 + 31) / 63);
}
constexpr int DecodeComponent(int p) {
  return (p * 63 + 127) / 255;
}

// The VGA's 16 text colours, as 6-bit components.
extern const std::array<std::array<std::uint8_t, 3>, 16> kTextColours;

// True if the character table has a glyph for c.
bool HasGlyph(std::uint8_t c);

// The 256 bytes of scroll text around a message.
std::array<std::uint8_t, picture::kScrollTextSize> FrameScrollText(std::string_view message);

// Reads the message file: its bytes, less one trailing line end (LF or CR LF) if present.
bool ReadMessageFile(const std::string& path, std::string* message, std::string* error);

// Puts picture, palette (8-bit PNG components) and message into a block. Problems with the
// files' form (size, palette entries, message length) are added to *findings; the block is
// filled as far as it can be.
void AssembleBlock(const IndexedImage& image, std::string_view message, Block* block,
                   std::vector<Finding>* findings);

// Reads both asset files and assembles the block; false if anything was wrong with the files.
bool LoadAssets(const std::string& picture_path, const std::string& message_path, Block* block,
                std::vector<Finding>* findings);

// The rules of the picture and the palette.
std::vector<Finding> CheckPicture(const Block& block);
// The rules of the scroll text.
std::vector<Finding> CheckScrollText(const Block& block);
// Everything.
std::vector<Finding> CheckArtworkBlock(const Block& block);

std::string FormatFinding(const Finding& finding);

// The C++ source that defines picture::ArtworkBlock with these bytes.
std::string BlockSource(const Block& block, std::string_view made_from);

// The palette of a block as 8-bit PNG components.
std::vector<Rgb8> BlockPalettePng(const Block& block);

}  // namespace artwork
