// SPDX-License-Identifier: GPL-2.0-or-later
#include "artwork_check.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace artwork {

const std::array<std::array<std::uint8_t, 3>, 16> kTextColours = {{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

namespace {

constexpr std::size_t kPalette = picture::kArtPaletteOffset;
constexpr std::size_t kText = picture::kScrollTextOffset;

// Collects findings, keeping the first few of each rule and counting the rest, so that a
// badly broken picture gives a readable report.
class Report {
 public:
  explicit Report(std::vector<Finding>* out) : out_(out) {}
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;
  ~Report() {
    for (const auto& [name, count] : dropped_) {
      out_->push_back({name, "... and " + std::to_string(count) + " more"});
    }
  }

  void Add(std::string_view name, std::string detail) {
    int& seen = seen_[std::string(name)];
    if (++seen <= kKeep) {
      out_->push_back({std::string(name), std::move(detail)});
    } else {
      dropped_[std::string(name)] = seen - kKeep;
    }
  }

 private:
  static constexpr int kKeep = 8;
  std::vector<Finding>* out_;
  std::map<std::string, int> seen_;
  std::map<std::string, int> dropped_;
};

std::string At(int x, int y) {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

int Pixel(const Block& b, int x, int y) {
  return b[picture::kPictureOffset + static_cast<std::size_t>(y * kWidth + x)];
}

int Component(const Block& b, int entry, int c) {
  return b[kPalette + static_cast<std::size_t>(entry * 3 + c)];
}

std::string EntryColour(const Block& b, int entry) {
  return "(" + std::to_string(Component(b, entry, 0)) + ", " +
         std::to_string(Component(b, entry, 1)) + ", " + std::to_string(Component(b, entry, 2)) +
         ")";
}

std::string ByteName(int v) {
  char text[32];
  if (v >= 0x20 && v < 0x7f) {
    std::snprintf(text, sizeof text, "'%c' (%02Xh)", v, v);
  } else {
    std::snprintf(text, sizeof text, "%02Xh", v);
  }
  return text;
}

// Every pixel that the show reads: the logo panel, the tag piece and the glyph cells.
std::array<bool, static_cast<std::size_t>(kWidth* kHeight)> ReadMask() {
  std::array<bool, static_cast<std::size_t>(kWidth * kHeight)> mask{};
  auto mark = [&](const Rect& r) {
    for (int y = r.y0; y <= r.y1; ++y)
      for (int x = r.x0; x <= r.x1; ++x) mask[static_cast<std::size_t>(y * kWidth + x)] = true;
  };
  mark(kLogoPanel);
  mark(kTagPiece);
  for (const picture::GlyphCell& cell : picture::kCharacterTable) {
    mark({cell.x, cell.y, cell.x + picture::kGlyphSize - 1, cell.y + picture::kGlyphSize - 1});
  }
  return mask;
}

bool InGlyphRows(const picture::GlyphCell& cell) {
  return cell.y == 157 || cell.y == 173;
}

void CheckPalette(const Block& b, Report& report) {
  for (int entry = 0; entry < 256; ++entry) {
    for (int c = 0; c < 3; ++c) {
      if (Component(b, entry, c) > 63) {
        report.Add(rule::kPaletteRange, "entry " + std::to_string(entry) + " is " +
                                            EntryColour(b, entry) + "; components go up to 63");
        break;
      }
    }
  }
  for (int entry = 0; entry < 16; ++entry) {
    const auto& want = kTextColours[static_cast<std::size_t>(entry)];
    if (Component(b, entry, 0) != want[0] || Component(b, entry, 1) != want[1] ||
        Component(b, entry, 2) != want[2]) {
      report.Add(rule::kPaletteTextColours,
                 "entry " + std::to_string(entry) + " is " + EntryColour(b, entry) +
                     "; it must be the text colour (" + std::to_string(want[0]) + ", " +
                     std::to_string(want[1]) + ", " + std::to_string(want[2]) + ")");
    }
  }
  for (int entry = kGreyFirst; entry <= kGreyLast; ++entry) {
    const int level = Component(b, entry, 0);
    const bool grey = Component(b, entry, 1) == level && Component(b, entry, 2) == level;
    if (!grey) {
      report.Add(rule::kPaletteGreyRamp, "entry " + std::to_string(entry) + " is " +
                                             EntryColour(b, entry) + "; not a grey");
    } else if (entry == kGreyFirst && level != 59) {
      report.Add(rule::kPaletteGreyRamp,
                 "entry 16 is " + EntryColour(b, entry) + "; the ramp starts at (59, 59, 59)");
    } else if (entry == kGreyLast && level != 8) {
      report.Add(rule::kPaletteGreyRamp,
                 "entry 31 is " + EntryColour(b, entry) + "; the ramp ends at (8, 8, 8)");
    } else if (entry > kGreyFirst && level >= Component(b, entry - 1, 0)) {
      report.Add(rule::kPaletteGreyRamp, "entry " + std::to_string(entry) + " is " +
                                             EntryColour(b, entry) + "; not darker than entry " +
                                             std::to_string(entry - 1) + " " +
                                             EntryColour(b, entry - 1));
    }
  }
  for (int entry = 224; entry < 256; ++entry) {
    const int want = entry == 255 ? 63 : 0;
    if (Component(b, entry, 0) != want || Component(b, entry, 1) != want ||
        Component(b, entry, 2) != want) {
      report.Add(rule::kPaletteReserved, "entry " + std::to_string(entry) + " is " +
                                             EntryColour(b, entry) + "; it must be " +
                                             (entry == 255 ? "white" : "black"));
    }
  }
}

void CheckPixels(const Block& b, Report& report) {
  const auto read = ReadMask();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int v = Pixel(b, x, y);
      if (v != 0 && !read[static_cast<std::size_t>(y * kWidth + x)] &&
          !kStrayPixels.Contains(x, y)) {
        report.Add(rule::kNeverRead, "pixel " + At(x, y) + " is " + std::to_string(v) +
                                         "; the show never reads it, so it must be 0");
      }
      if (v >= 224) {
        report.Add(rule::kReservedEntry, "pixel " + At(x, y) + " uses entry " + std::to_string(v) +
                                             "; entries 224..255 are kept off the picture");
      }
      if (v >= kMeterFirstEntry && v <= kMeterLastEntry && !kMeterBox.Contains(x, y) &&
          !kTagLettering.Contains(x, y)) {
        report.Add(rule::kMeterEntryOutside,
                   "pixel " + At(x, y) + " uses meter entry " + std::to_string(v) +
                       "; only the level-meter box and the tag lettering may");
      }
    }
  }

  for (int y = kMeterBox.y0; y <= kMeterBox.y1; ++y) {
    for (int x = kMeterBox.x0; x <= kMeterBox.x1; ++x) {
      const int want = MeterBoxEntry(x, y);
      if (Pixel(b, x, y) != want) {
        report.Add(rule::kMeterBox, "pixel " + At(x, y) + " is " + std::to_string(Pixel(b, x, y)) +
                                        "; the box holds " + std::to_string(want) + " there");
      }
    }
  }

  const Rect& f = kMeterFrame;
  auto frame = [&](int x, int y, int want, const char* what) {
    if (Pixel(b, x, y) != want) {
      report.Add(rule::kMeterFrame, "pixel " + At(x, y) + " is " + std::to_string(Pixel(b, x, y)) +
                                        "; the " + what + " is entry " + std::to_string(want));
    }
  };
  for (int x = f.x0; x < f.x1; ++x) frame(x, f.y0, kMeterFrameDark, "frame's top edge");
  for (int y = f.y0; y < f.y1; ++y) frame(f.x0, y, kMeterFrameDark, "frame's left edge");
  for (int x = f.x0 + 1; x <= f.x1; ++x) frame(x, f.y1, kMeterFrameLight, "frame's bottom edge");
  for (int y = f.y0 + 1; y <= f.y1; ++y) frame(f.x1, y, kMeterFrameLight, "frame's right edge");
  for (int x = f.x0 + 1; x < f.x1; ++x) {
    frame(x, f.y0 + 1, kPanelGrey, "space between frame and box");
    frame(x, f.y1 - 1, kPanelGrey, "space between frame and box");
  }
  for (int y = f.y0 + 1; y < f.y1; ++y) {
    frame(f.x0 + 1, y, kPanelGrey, "space between frame and box");
    frame(f.x1 - 1, y, kPanelGrey, "space between frame and box");
  }

  for (int y = kTagLettering.y0; y <= kTagLettering.y1; ++y) {
    for (int x = kTagLettering.x0; x <= kTagLettering.x1; ++x) {
      const int v = Pixel(b, x, y);
      if (v < kMeterFirstEntry || v > kMeterLastEntry) continue;
      const int want = TagLetteringEntry(x);
      if (want == 0) {
        report.Add(rule::kTagLettering, "pixel " + At(x, y) + " uses meter entry " +
                                            std::to_string(v) + "; column " + std::to_string(x) +
                                            " carries no lettering");
      } else if (v != want) {
        report.Add(rule::kTagLettering, "pixel " + At(x, y) + " uses entry " + std::to_string(v) +
                                            "; lettering in column " + std::to_string(x) +
                                            " is drawn in " + std::to_string(want));
      }
    }
  }
  auto tag_frame = [&](int x, int y) {
    const int v = Pixel(b, x, y);
    if (v < kGreyFirst || v > kGreyLast) {
      report.Add(rule::kTagFrame, "pixel " + At(x, y) + " is " + std::to_string(v) +
                                      "; the tag's frame is drawn in the grey ramp 16..31");
    }
  };
  for (int x = kTagFrame.x0; x <= kTagFrame.x1; ++x) {
    tag_frame(x, kTagFrame.y0);
    tag_frame(x, kTagFrame.y1);
  }
  for (int y = kTagFrame.y0 + 1; y < kTagFrame.y1; ++y) {
    tag_frame(kTagFrame.x0, y);
    tag_frame(kTagFrame.x1, y);
  }

  for (const picture::GlyphCell& cell : picture::kCharacterTable) {
    const std::string name = "glyph " + ByteName(static_cast<unsigned char>(cell.character)) +
                             " at " + At(cell.x, cell.y);
    bool ink = false;
    for (int r = 0; r < picture::kGlyphSize; ++r) {
      for (int c = 0; c < picture::kGlyphSize; ++c) {
        const int v = Pixel(b, cell.x + c, cell.y + r);
        if (v == 0) continue;
        ink = true;
        if (r == picture::kGlyphSize - 1) {
          report.Add(rule::kGlyphLastRow, name + ": pixel " + At(cell.x + c, cell.y + r) + " is " +
                                              std::to_string(v) + "; a cell's 16th row is 0");
        }
        if (InGlyphRows(cell) && v >= kFontRampFirst && v <= kFontRampLast &&
            v != kFontRampFirst + r) {
          report.Add(rule::kGlyphRamp, name + ": pixel " + At(cell.x + c, cell.y + r) + " is " +
                                           std::to_string(v) + "; the font's row " +
                                           std::to_string(r) + " is drawn in " +
                                           std::to_string(kFontRampFirst + r));
        }
        if (cell.x == kBlankCellX && cell.y == kBlankCellY) {
          report.Add(rule::kBlankCell, "pixel " + At(cell.x + c, cell.y + r) + " is " +
                                           std::to_string(v) + "; the blank cell is all 0");
        }
      }
    }
    if (!ink && !(cell.x == kBlankCellX && cell.y == kBlankCellY)) {
      report.Add(rule::kGlyphEmpty, name + " has no pixel drawn");
    }
  }

  for (int x = kCommaTagOverlap.x0; x <= kCommaTagOverlap.x1; ++x) {
    const int v = Pixel(b, x, kCommaTagOverlap.y0);
    if (v != 0) {
      report.Add(rule::kCommaTagOverlap,
                 "pixel " + At(x, kCommaTagOverlap.y0) + " is " + std::to_string(v) +
                     "; it ends the comma's cell and starts the tag piece, so it stays 0");
    }
  }
}

}  // namespace

bool HasGlyph(std::uint8_t c) {
  for (const picture::GlyphCell& cell : picture::kCharacterTable) {
    if (static_cast<unsigned char>(cell.character) == c) return true;
  }
  return false;
}

std::array<std::uint8_t, picture::kScrollTextSize> FrameScrollText(std::string_view message) {
  std::array<std::uint8_t, picture::kScrollTextSize> text{};
  std::string framed = "    $@#";
  framed += message;
  framed += "#@$ \r\n\r\n";
  for (std::size_t i = 0; i < framed.size() && i < text.size(); ++i) {
    text[i] = static_cast<std::uint8_t>(framed[i]);
  }
  return text;
}

bool ReadMessageFile(const std::string& path, std::string* message, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  message->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!message->empty() && message->back() == '\n') {
    message->pop_back();
    if (!message->empty() && message->back() == '\r') message->pop_back();
  }
  return true;
}

void AssembleBlock(const IndexedImage& image, std::string_view message, Block* block,
                   std::vector<Finding>* findings) {
  block->fill(0);
  {
    Report report(findings);
    if (image.width != kWidth || image.height != kHeight) {
      report.Add(rule::kPictureFile, "the picture is " + std::to_string(image.width) + "x" +
                                         std::to_string(image.height) + "; it must be 320x200");
    } else {
      std::copy(image.pixels.begin(), image.pixels.end(), block->begin());
    }
    if (image.palette.size() != 256) {
      report.Add(rule::kPictureFile, "the picture's palette has " +
                                         std::to_string(image.palette.size()) +
                                         " entries; it must have all 256");
    }
    for (std::size_t entry = 0; entry < image.palette.size() && entry < 256; ++entry) {
      const Rgb8& c = image.palette[entry];
      const std::uint8_t stored[3] = {c.r, c.g, c.b};
      for (std::size_t k = 0; k < 3; ++k) {
        const int v = DecodeComponent(stored[k]);
        (*block)[kPalette + entry * 3 + k] = static_cast<std::uint8_t>(v);
        if (EncodeComponent(v) != stored[k]) {
          report.Add(rule::kPaletteEncoding,
                     "entry " + std::to_string(entry) + " component " + "RGB"[k] + " is " +
                         std::to_string(stored[k]) + "; a 6-bit value " + std::to_string(v) +
                         " is stored as " + std::to_string(EncodeComponent(v)));
        }
      }
    }
    if (message.size() != static_cast<std::size_t>(kMessageSize)) {
      report.Add(rule::kMessageLength, "the message has " + std::to_string(message.size()) +
                                           " bytes; it must have exactly 229");
    }
  }
  const auto text = FrameScrollText(message.substr(0, kMessageSize));
  std::copy(text.begin(), text.end(), block->begin() + kText);
}

bool LoadAssets(const std::string& picture_path, const std::string& message_path, Block* block,
                std::vector<Finding>* findings) {
  const std::size_t before = findings->size();
  IndexedImage image;
  std::string error;
  if (!ReadIndexedPng(picture_path, &image, &error)) {
    findings->push_back({std::string(rule::kPictureFile), error});
  }
  std::string message;
  if (!ReadMessageFile(message_path, &message, &error)) {
    findings->push_back({std::string(rule::kMessageFile), error});
  }
  AssembleBlock(image, message, block, findings);
  return findings->size() == before;
}

std::vector<Finding> CheckPicture(const Block& block) {
  std::vector<Finding> findings;
  {
    Report report(&findings);
    CheckPalette(block, report);
    CheckPixels(block, report);
  }
  return findings;
}

std::vector<Finding> CheckScrollText(const Block& block) {
  std::vector<Finding> findings;
  {
    Report report(&findings);
    std::array<std::uint8_t, picture::kScrollTextSize> text{};
    std::copy(block.begin() + kText, block.end(), text.begin());
    const std::string message(text.begin() + kMessageOffset,
                              text.begin() + kMessageOffset + kMessageSize);
    const auto framed = FrameScrollText(message);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool in_message = i >= kMessageOffset && i < kMessageOffset + kMessageSize;
      if (in_message) {
        if (!HasGlyph(text[i])) {
          report.Add(rule::kMessageCharacters,
                     "message byte " + std::to_string(i - kMessageOffset) + " (scroll text byte " +
                         std::to_string(i) + ") is " + ByteName(text[i]) + ", which has no glyph");
        }
      } else if (text[i] != framed[i]) {
        report.Add(rule::kScrollFraming, "scroll text byte " + std::to_string(i) + " is " +
                                             ByteName(text[i]) + "; the framing has " +
                                             ByteName(framed[i]) + " there");
      }
    }
  }
  return findings;
}

std::vector<Finding> CheckArtworkBlock(const Block& block) {
  std::vector<Finding> findings = CheckPicture(block);
  for (Finding& f : CheckScrollText(block)) findings.push_back(std::move(f));
  return findings;
}

std::string FormatFinding(const Finding& finding) {
  return "rule " + finding.rule + ": " + finding.detail;
}

std::string BlockSource(const Block& block, std::string_view made_from) {
  std::ostringstream out;
  out << "// Generated by build-artwork from " << made_from << ". Do not edit.\n"
      << "#include \"picture/artwork.h\"\n\n"
      << "namespace picture {\n\n"
      << "extern const std::uint8_t ArtworkBlock[kArtworkBlockSize];\n"
      << "const std::uint8_t ArtworkBlock[kArtworkBlockSize] = {\n";
  for (std::size_t i = 0; i < block.size(); ++i) {
    if (i % 20 == 0) out << "   ";
    out << ' ' << static_cast<int>(block[i]) << ',';
    if (i % 20 == 19 || i + 1 == block.size()) out << '\n';
  }
  out << "};\n\n}  // namespace picture\n";
  return out.str();
}

std::vector<Rgb8> BlockPalettePng(const Block& block) {
  std::vector<Rgb8> palette;
  for (int entry = 0; entry < 256; ++entry) {
    palette.push_back({EncodeComponent(Component(block, entry, 0)),
                       EncodeComponent(Component(block, entry, 1)),
                       EncodeComponent(Component(block, entry, 2))});
  }
  return palette;
}

}  // namespace artwork
