// SPDX-License-Identifier: GPL-2.0-or-later
// The artwork pipeline: the real assets build the block that the program carries and pass every
// rule; each rule catches a small break of the real block; the asset files' own faults are
// reported; the build tool fails with a message that names the rule and the place; the drawing
// program draws a picture that passes from the real font file and names the line of a broken one.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "artwork_check.h"
#include "png_io.h"

namespace {

using artwork::Block;
using artwork::Finding;

// Checks the artwork rules from four sides: the carried block, the asset files, the build tool and
// the drawing program. Most tests take a fresh copy of the carried block or of the picture file,
// break one thing in it, run the checker or the assembler, and look in the findings for the rule
// and the place. The two programs are run through the shell with their error output sent to a log,
// which is read back afterwards. Nothing is shared between tests: those that write files do so in
// a folder named after themselves and remove it at the end.
Block RealBlock() {
  Block block{};
  std::copy(picture::ArtworkBlock, picture::ArtworkBlock + picture::kArtworkBlockSize,
            block.begin());
  return block;
}

// Pixels lie row by row, one byte each, so with rows of 320 pixel (300, 5) is byte 5 * 320 + 300 =
// 1900 of the picture. Returning a reference lets a mutation assign straight into the block. The
// coordinates are not checked.
std::uint8_t& Pixel(Block& b, int x, int y) {
  return b[picture::kPictureOffset + static_cast<std::size_t>(y * artwork::kWidth + x)];
}

// Three bytes to an entry, red, green, blue: entry 40 with c = 1 is the green byte, 40 * 3 + 1 =
// 121 bytes into the palette.
std::uint8_t& Component(Block& b, int entry, int c) {
  return b[picture::kArtPaletteOffset + static_cast<std::size_t>(entry * 3 + c)];
}

// Being a reference, it also yields the address of the text: the framing test reads 256 bytes from
// the address of byte 0.
std::uint8_t& TextByte(Block& b, int i) {
  return b[picture::kScrollTextOffset + static_cast<std::size_t>(i)];
}

std::string Describe(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& f : findings) out += "  " + artwork::FormatFinding(f) + "\n";
  // An empty list still prints something, so a failed expectation shows plainly that no rule was
  // tripped.
  return out.empty() ? "  (none)\n" : out;
}

// The first finding of a rule, or nullptr.
const Finding* FindRule(const std::vector<Finding>& findings, std::string_view rule) {
  for (const Finding& f : findings) {
    // The pointer leads into the caller's vector and holds only until that vector is changed or
    // destroyed.
    if (f.rule == rule) return &f;
  }
  return nullptr;
}

// A folder of the running test's own: ctest runs the tests side by side, each in a process.
std::filesystem::path TempDir() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const auto dir = std::filesystem::path(VORN_ARTWORK_TEST_DIR) /
                   (std::string(test->test_suite_name()) + "." + test->name());
  // Clears what an earlier run that stopped halfway may have left; the tests that expect no output
  // file rely on an empty folder.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  // Binary mode keeps line ends as given, which matters to the test that writes both "\n" and
  // "\r\n". The stream closes on return, so the file is complete before a tool reads it.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The real picture file as read, to be broken in small ways.
artwork::IndexedImage RealImage() {
  artwork::IndexedImage image;
  std::string error;
  // EXPECT rather than ASSERT, because an ASSERT can't be used in a function that returns a value.
  // After a failure the test goes on with whatever was read.
  EXPECT_TRUE(artwork::ReadIndexedPng(VORN_ARTWORK_PICTURE, &image, &error)) << error;
  return image;
}

// The message as the reader delivers it, without the file's line end; the framing test pins its
// length at 229 bytes.
std::string RealMessage() {
  std::string message;
  std::string error;
  EXPECT_TRUE(artwork::ReadMessageFile(VORN_ARTWORK_MESSAGE, &message, &error)) << error;
  return message;
}

}  // namespace

TEST(ArtworkAssets, BuildTheBlockTheProgramCarriesAndPassEveryRule) {
  Block from_files{};
  std::vector<Finding> findings;
  EXPECT_TRUE(
      artwork::LoadAssets(VORN_ARTWORK_PICTURE, VORN_ARTWORK_MESSAGE, &from_files, &findings))
      << Describe(findings);
  // Fails when the picture or the message was changed without the carried block following, or the
  // reverse.
  EXPECT_EQ(from_files, RealBlock());
  // The carried block is checked by itself, so its faults show even if the files could not be
  // loaded.
  const std::vector<Finding> broken = artwork::CheckArtworkBlock(RealBlock());
  EXPECT_TRUE(broken.empty()) << Describe(broken);
}

TEST(ArtworkAssets, ScrollTextIsFramedAroundTheMessage) {
  Block block = RealBlock();
  const std::string message = RealMessage();
  // The offsets below rest on this length: 7 bytes of lead-in plus 229 of message put the closing
  // part at byte 236.
  ASSERT_EQ(message.size(), 229u);
  // The length is given outright because the text ends in zero bytes, which a plain C string would
  // lose.
  std::string text(reinterpret_cast<const char*>(&TextByte(block, 0)), 256);
  EXPECT_EQ(text.substr(0, 7), "    $@#");
  EXPECT_EQ(text.substr(7, 229), message);
  EXPECT_EQ(text.substr(236, 8), "#@$ \r\n\r\n");
  // The closing part takes 8 bytes, 236 to 243, and 12 zeros fill the text up to 256.
  EXPECT_EQ(text.substr(244), std::string(12, '\0'));
}

TEST(ArtworkPalette, SixBitComponentsRoundTripThroughThePng) {
  // Covers all 64 values a component can take, so storing the palette in the PNG's 8-bit form
  // loses nothing.
  for (int v = 0; v <= 63; ++v) {
    EXPECT_EQ(artwork::DecodeComponent(artwork::EncodeComponent(v)), v);
  }
  EXPECT_EQ(artwork::EncodeComponent(63), 255);
  EXPECT_EQ(artwork::EncodeComponent(0), 0);
}

// A small break of the real block and the rule it must trip; `where` must appear in what the
// finding says, so that the report points at the broken place.
struct Mutation {
  // Also becomes the last part of the test's name, so it must be unique in the list and hold only
  // letters and digits or underscores.
  const char* name;
  std::string_view rule;
  // Matched as a substring of the finding's detail, so its spelling must follow the checker's
  // wording, as in "(254, 50)" or "entry 40".
  const char* where;
  // Changes the block in place; the test hands it a private copy.
  std::function<void(Block&)> apply;
};

// GoogleTest finds this overload by the argument's type and uses it in failure output; otherwise
// it would dump the raw bytes of the struct.
void PrintTo(const Mutation& m, std::ostream* os) {
  *os << m.name << " (" << m.rule << ")";
}

class ArtworkMutation : public ::testing::TestWithParam<Mutation> {};

TEST_P(ArtworkMutation, TripsItsRule) {
  const Mutation& m = GetParam();
  Block block = RealBlock();
  m.apply(block);
  const std::vector<Finding> findings = artwork::CheckArtworkBlock(block);
  // A break may trip other rules as well. Only the first finding of the expected rule is looked
  // at, so that one must name the place.
  const Finding* hit = FindRule(findings, m.rule);
  // Must be an ASSERT: the next check dereferences the pointer.
  ASSERT_NE(hit, nullptr) << "expected rule " << m.rule << "; found:\n" << Describe(findings);
  EXPECT_NE(hit->detail.find(m.where), std::string::npos)
      << "the finding should name " << m.where << ": " << artwork::FormatFinding(*hit);
}

namespace rule = artwork::rule;

// Many cases sit right on a boundary, so moving a region means moving them too. Font cells start
// at y = 157 and are 16 lines high: y = 172 is the sixteenth line of the first row (157 + 15), and
// y = 189 the first line below the second row (157 + 32). The ornaments start at y = 15, so (256,
// 14) lies just above them and (260, 30) is a sixteenth line again.
INSTANTIATE_TEST_SUITE_P(
    EveryRule, ArtworkMutation,
    ::testing::Values(
        // Palette.
        Mutation{"ComponentAbove63", rule::kPaletteRange, "entry 40",
                 [](Block& b) { Component(b, 40, 1) = 64; }},
        Mutation{"TextColourChanged", rule::kPaletteTextColours, "entry 4",
                 [](Block& b) { Component(b, 4, 0) = 43; }},
        Mutation{"GreyRampTinted", rule::kPaletteGreyRamp, "entry 20",
                 [](Block& b) {
                   // Raises blue alone, so the three components of entry 20 are no longer equal.
                   // The cast is there because the sum is an int.
                   Component(b, 20, 2) = static_cast<std::uint8_t>(Component(b, 20, 2) + 1);
                 }},
        Mutation{
            "GreyRampWrongStart", rule::kPaletteGreyRamp, "entry 16",
            [](Block& b) { Component(b, 16, 0) = Component(b, 16, 1) = Component(b, 16, 2) = 58; }},
        Mutation{"GreyRampNotFalling", rule::kPaletteGreyRamp, "entry 25",
                 [](Block& b) {
                   // Entry 25 becomes a copy of entry 24: still a pure grey, but the ramp stands
                   // still where it must fall. The finding names the later entry of the pair.
                   for (int c = 0; c < 3; ++c) Component(b, 25, c) = Component(b, 24, c);
                 }},
        Mutation{"HighEntryNotBlack", rule::kPaletteReserved, "entry 230",
                 [](Block& b) { Component(b, 230, 0) = 1; }},
        Mutation{"LastEntryNotWhite", rule::kPaletteReserved, "entry 255",
                 [](Block& b) { Component(b, 255, 2) = 62; }},
        // Pixels that the show never reads.
        Mutation{"RightOfPanel", rule::kNeverRead, "(254, 50)",
                 [](Block& b) { Pixel(b, 254, 50) = 23; }},
        Mutation{"RightOfOrnaments", rule::kNeverRead, "(300, 5)",
                 [](Block& b) { Pixel(b, 300, 5) = 17; }},
        Mutation{"BelowGlyphRows", rule::kNeverRead, "(10, 189)",
                 [](Block& b) { Pixel(b, 10, 189) = 112; }},
        Mutation{"AboveOrnaments", rule::kNeverRead, "(256, 14)",
                 [](Block& b) { Pixel(b, 256, 14) = 20; }},
        Mutation{"BetweenBlueDotAndComma", rule::kNeverRead, "(280, 95)",
                 [](Block& b) { Pixel(b, 280, 95) = 112; }},
        Mutation{"AboveStrayPixels", rule::kNeverRead, "(260, 111)",
                 [](Block& b) { Pixel(b, 260, 111) = 20; }},
        Mutation{"LeftOfTagPiece", rule::kNeverRead, "(260, 120)",
                 [](Block& b) { Pixel(b, 260, 120) = 20; }},
        // Entries the picture must not use.
        Mutation{"Entry224", rule::kReservedEntry, "(100, 100)",
                 [](Block& b) { Pixel(b, 100, 100) = 224; }},
        Mutation{"Entry255", rule::kReservedEntry, "(20, 160)",
                 [](Block& b) { Pixel(b, 20, 160) = 255; }},
        Mutation{"MeterEntryOnPanel", rule::kMeterEntryOutside, "(100, 100)",
                 [](Block& b) { Pixel(b, 100, 100) = 170; }},
        Mutation{"MeterEntryInGlyph", rule::kMeterEntryOutside, "(5, 180)",
                 [](Block& b) { Pixel(b, 5, 180) = 200; }},
        Mutation{"MeterEntryInTagAboveLettering", rule::kMeterEntryOutside, "(270, 123)",
                 [](Block& b) { Pixel(b, 270, 123) = 172; }},
        // The level-meter box and its frame.
        Mutation{"StepsSwapped", rule::kMeterBox, "(237, 134)",
                 [](Block& b) { std::swap(Pixel(b, 237, 136), Pixel(b, 237, 134)); }},
        Mutation{"GapFilled", rule::kMeterBox, "(218, 130)",
                 [](Block& b) { Pixel(b, 218, 130) = 23; }},
        Mutation{"StepPixelDark", rule::kMeterBox, "(226, 122)",
                 [](Block& b) { Pixel(b, 226, 122) = 0; }},
        Mutation{"FrameLeftEdge", rule::kMeterFrame, "(214, 130)",
                 [](Block& b) { Pixel(b, 214, 130) = 23; }},
        Mutation{"FrameBottomEdge", rule::kMeterFrame, "(230, 139)",
                 [](Block& b) { Pixel(b, 230, 139) = 25; }},
        Mutation{"SpaceAroundBox", rule::kMeterFrame, "(227, 121)",
                 [](Block& b) { Pixel(b, 227, 121) = 22; }},
        // The tag piece.
        Mutation{"LetteringInGapColumn", rule::kTagLettering, "(270, 125)",
                 [](Block& b) { Pixel(b, 270, 125) = 172; }},
        Mutation{"LetteringWrongStep", rule::kTagLettering, "(266, 124)",
                 [](Block& b) { Pixel(b, 266, 124) = 171; }},
        Mutation{"TagFrameMissing", rule::kTagFrame, "(264, 125)",
                 [](Block& b) { Pixel(b, 264, 125) = 0; }},
        Mutation{"TagFrameInRed", rule::kTagFrame, "(270, 129)",
                 [](Block& b) { Pixel(b, 270, 129) = 112; }},
        // Glyph cells.
        Mutation{"GlyphSixteenthRow", rule::kGlyphLastRow, "(5, 172)",
                 [](Block& b) { Pixel(b, 5, 172) = 126; }},
        Mutation{"OrnamentSixteenthRow", rule::kGlyphLastRow, "(260, 30)",
                 [](Block& b) { Pixel(b, 260, 30) = 112; }},
        Mutation{"GlyphErased", rule::kGlyphEmpty, "'M'",
                 [](Block& b) {
                   // Blanks the whole 16 by 16 cell, x 192 to 207 and y 157 to 172. An empty cell
                   // has no pixel to point at, so the finding names the character.
                   for (int y = 157; y < 173; ++y)
                     for (int x = 192; x < 208; ++x) Pixel(b, x, y) = 0;
                 }},
        Mutation{"FontRampOffRow", rule::kGlyphRamp, "(8, 160)",
                 [](Block& b) { Pixel(b, 8, 160) = 117; }},
        Mutation{"BlankCellInked", rule::kBlankCell, "(260, 100)",
                 [](Block& b) { Pixel(b, 260, 100) = 112; }},
        Mutation{"CommaCellLastRow", rule::kCommaTagOverlap, "(275, 111)",
                 [](Block& b) { Pixel(b, 275, 111) = 20; }},
        // Scroll text.
        Mutation{"LowerCaseWithoutGlyph", rule::kMessageCharacters, "'r'",
                 [](Block& b) { TextByte(b, 17) = 'r'; }},
        Mutation{"ControlCharacter", rule::kMessageCharacters, "0Dh",
                 [](Block& b) { TextByte(b, 100) = 0x0d; }},
        Mutation{"LeadingBlankReplaced", rule::kScrollFraming, "byte 0",
                 [](Block& b) { TextByte(b, 0) = 'A'; }},
        Mutation{"ClosingDotsSwapped", rule::kScrollFraming, "byte 236",
                 [](Block& b) { TextByte(b, 236) = '$'; }},
        Mutation{"LineEndMissing", rule::kScrollFraming, "byte 240",
                 [](Block& b) { TextByte(b, 240) = 0; }},
        Mutation{"TailNotZero", rule::kScrollFraming, "byte 250",
                 [](Block& b) { TextByte(b, 250) = ' '; }}),
    [](const ::testing::TestParamInfo<Mutation>& param) { return std::string(param.param.name); });

TEST(ArtworkRules, PixelsLeftOfTheTagPieceMayHoldAnything) {
  Block block = RealBlock();
  // These lines are an exception to the never-read rule: in the same column, y = 111 and y = 120
  // each trip it in the list above.
  for (int y = 112; y <= 114; ++y) Pixel(block, 260, y) = 9;
  const std::vector<Finding> findings = artwork::CheckArtworkBlock(block);
  EXPECT_TRUE(findings.empty()) << Describe(findings);
}

TEST(ArtworkRules, ManyBrokenPixelsGiveAShortReport) {
  Block block = RealBlock();
  // Stops at y = 156, the last line above the font cells, so all 157 broken pixels fall under the
  // same rule.
  for (int y = 0; y < 157; ++y) Pixel(block, 300, y) = 1;
  const std::vector<Finding> findings = artwork::CheckArtworkBlock(block);
  ASSERT_FALSE(findings.empty());
  // Eight pixels spelled out and one closing line make nine findings at most.
  EXPECT_LE(findings.size(), 9u) << Describe(findings);
  // 157 broken pixels less the 8 spelled out leave 149.
  EXPECT_EQ(findings.back().detail, "... and 149 more");
}

// Faults of the asset files themselves.
TEST(ArtworkFiles, WrongPictureSizeIsReported) {
  artwork::IndexedImage image = RealImage();
  image.height = 199;
  // The pixels shrink along with the height, so the image agrees with itself and its size is the
  // only fault.
  image.pixels.resize(320 * 199);
  Block block{};
  std::vector<Finding> findings;
  artwork::AssembleBlock(image, RealMessage(), &block, &findings);
  const Finding* hit = FindRule(findings, rule::kPictureFile);
  ASSERT_NE(hit, nullptr) << Describe(findings);
  EXPECT_NE(hit->detail.find("320x199"), std::string::npos) << hit->detail;
}

TEST(ArtworkFiles, ShortPaletteIsReported) {
  artwork::IndexedImage image = RealImage();
  // Drops entries 128 to 255, which the block's palette needs.
  image.palette.resize(128);
  Block block{};
  std::vector<Finding> findings;
  artwork::AssembleBlock(image, RealMessage(), &block, &findings);
  ASSERT_NE(FindRule(findings, rule::kPictureFile), nullptr) << Describe(findings);
}

TEST(ArtworkFiles, PaletteByteThatIsNoSixBitValueIsReported) {
  artwork::IndexedImage image = RealImage();
  // The 64 component values are spread over 0 to 255 with gaps between them, so the byte one above
  // the code for 30 is the code of no value.
  image.palette[40].g = static_cast<std::uint8_t>(artwork::EncodeComponent(30) + 1);
  Block block{};
  std::vector<Finding> findings;
  artwork::AssembleBlock(image, RealMessage(), &block, &findings);
  const Finding* hit = FindRule(findings, rule::kPaletteEncoding);
  ASSERT_NE(hit, nullptr) << Describe(findings);
  EXPECT_NE(hit->detail.find("entry 40 component G"), std::string::npos) << hit->detail;
}

TEST(ArtworkFiles, MessageOfWrongLengthIsReported) {
  // One byte too short and one too long, 228 and 230, to pin the length from both sides.
  for (const std::string& message : {RealMessage().substr(0, 228), RealMessage() + "!"}) {
    Block block{};
    std::vector<Finding> findings;
    artwork::AssembleBlock(RealImage(), message, &block, &findings);
    const Finding* hit = FindRule(findings, rule::kMessageLength);
    ASSERT_NE(hit, nullptr) << Describe(findings);
    // The report must give the length it found, not just say that it is wrong.
    EXPECT_NE(hit->detail.find(std::to_string(message.size()) + " bytes"), std::string::npos)
        << hit->detail;
  }
}

TEST(ArtworkFiles, OneTrailingLineEndOfTheMessageFileIsDropped) {
  const auto dir = TempDir();
  for (const char* ending : {"\n", "\r\n"}) {
    const auto path = dir / "message.txt";
    WriteText(path, RealMessage() + ending);
    Block block{};
    std::vector<Finding> findings;
    EXPECT_TRUE(artwork::LoadAssets(VORN_ARTWORK_PICTURE, path.string(), &block, &findings))
        << Describe(findings);
    // Both endings give the very same block, so "\r\n" counts as one line end and no stray "\r"
    // reaches the scroll text.
    EXPECT_EQ(block, RealBlock());
  }
  // A second line end is part of the message, and so breaks its length.
  const auto path = dir / "message.txt";
  // Only the last line end is dropped; the other stays and makes the message 230 bytes.
  WriteText(path, RealMessage() + "\n\n");
  Block block{};
  std::vector<Finding> findings;
  EXPECT_FALSE(artwork::LoadAssets(VORN_ARTWORK_PICTURE, path.string(), &block, &findings));
  EXPECT_NE(FindRule(findings, rule::kMessageLength), nullptr) << Describe(findings);
  std::filesystem::remove_all(dir);
}

TEST(ArtworkFiles, MissingOrForeignFilesAreReported) {
  const auto dir = TempDir();
  Block block{};
  std::vector<Finding> findings;
  // Both files are missing and both must be reported, so loading may not stop at the first fault.
  EXPECT_FALSE(artwork::LoadAssets((dir / "none.png").string(), (dir / "none.txt").string(), &block,
                                   &findings));
  EXPECT_NE(FindRule(findings, rule::kPictureFile), nullptr) << Describe(findings);
  EXPECT_NE(FindRule(findings, rule::kMessageFile), nullptr) << Describe(findings);

  // A truecolour PNG is not an indexed picture.
  const auto rgb = dir / "rgb.png";
  std::string error;
  // Written at the right size, 320 by 200, so that the colour type is all there is to complain
  // about.
  ASSERT_TRUE(artwork::WriteRgbPng(rgb.string(), 320, 200,
                                   std::vector<artwork::Rgb8>(320 * 200, {0, 0, 0}), &error))
      << error;
  // Without this the picture finding from the missing file would satisfy the search below.
  findings.clear();
  EXPECT_FALSE(artwork::LoadAssets(rgb.string(), VORN_ARTWORK_MESSAGE, &block, &findings));
  const Finding* hit = FindRule(findings, rule::kPictureFile);
  ASSERT_NE(hit, nullptr) << Describe(findings);
  EXPECT_NE(hit->detail.find("indexed"), std::string::npos) << hit->detail;
  std::filesystem::remove_all(dir);
}

// The build tool itself: it fails on a broken picture, naming the rule and the pixel, and
// writes nothing.
TEST(BuildArtworkTool, FailsOnABrokenPictureAndSaysWhere) {
  const auto dir = TempDir();
  artwork::IndexedImage image = RealImage();
  // This is pixel (300, 5), one that the show never reads; the log must name the same place and
  // value.
  image.pixels[5 * 320 + 300] = 17;
  std::string error;
  ASSERT_TRUE(artwork::WriteIndexedPng((dir / "broken.png").string(), image, &error)) << error;
  const auto out = dir / "out.cpp";
  const auto log = dir / "log.txt";
  // The paths are quoted so that folders with spaces work, and the error output goes to a file
  // because std::system returns only a status.
  const std::string command = std::string("\"") + VORN_BUILD_ARTWORK + "\" \"" +
                              (dir / "broken.png").string() + "\" \"" + VORN_ARTWORK_MESSAGE +
                              "\" \"" + out.string() + "\" 2> \"" + log.string() + "\"";
  const int status = std::system(command.c_str());
  // Only zero or not is checked, since how std::system encodes an exit status depends on the
  // platform.
  EXPECT_NE(status, 0);
  EXPECT_FALSE(std::filesystem::exists(out));
  std::ifstream in(log);
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("rule never-read: pixel (300, 5) is 17"), std::string::npos) << text;
  std::filesystem::remove_all(dir);
}

TEST(BuildArtworkTool, WritesTheSourceOfTheRealBlock) {
  const auto dir = TempDir();
  const auto out = dir / "out.cpp";
  const auto bin = dir / "out.bin";
  // The --block option makes the tool write the raw bytes too, so the test can compare them
  // without compiling the generated source.
  const std::string command = std::string("\"") + VORN_BUILD_ARTWORK + "\" \"" +
                              VORN_ARTWORK_PICTURE + "\" \"" + VORN_ARTWORK_MESSAGE + "\" \"" +
                              out.string() + "\" --block \"" + bin.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(bin, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Has to come before the comparison, which reads as many bytes of the carried block as the file
  // holds.
  ASSERT_EQ(bytes.size(), picture::kArtworkBlockSize);
  // The cast matters where char is signed: a file byte of 255 would otherwise compare as -1.
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), picture::ArtworkBlock,
                         [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
  // The generated source is only checked for being there; its contents are not read.
  EXPECT_TRUE(std::filesystem::exists(out));
  std::filesystem::remove_all(dir);
}

// The drawing program: the real font file draws a picture that passes every rule; a font file
// that breaks its format is refused with its name, the line and the fault, and nothing is
// written.
namespace {

// Runs draw-artwork; returns its exit status and what it said.
int RunDrawArtwork(const std::filesystem::path& out, const std::string& font, std::string* said) {
  // The log goes beside the picture, so the folder of the output path must already exist.
  const auto log = out.parent_path() / "draw-log.txt";
  const std::string command = std::string("\"") + VORN_DRAW_ARTWORK + "\" \"" + out.string() +
                              "\" --font \"" + font + "\" 2> \"" + log.string() + "\"";
  const int status = std::system(command.c_str());
  std::ifstream in(log);
  // Replaces what the string held, so a caller may pass the same one again.
  said->assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return status;
}

}  // namespace

TEST(DrawArtworkTool, DrawsAPictureThatPassesEveryRuleFromTheRealFont) {
  const auto dir = TempDir();
  const auto out = dir / "picture.png";
  std::string said;
  ASSERT_EQ(RunDrawArtwork(out, VORN_SCROLL_FONT, &said), 0) << said;
  artwork::IndexedImage image;
  std::string error;
  ASSERT_TRUE(artwork::ReadIndexedPng(out.string(), &image, &error)) << error;
  Block block{};
  std::vector<Finding> findings;
  // The real message goes along because assembling needs one of the right length; another would
  // add a finding that has nothing to do with the drawing.
  artwork::AssembleBlock(image, RealMessage(), &block, &findings);
  EXPECT_TRUE(findings.empty()) << Describe(findings);
  // Assembling reports faults of the file itself, such as size or palette encoding; this call then
  // applies the picture rules to the assembled block.
  const std::vector<Finding> broken = artwork::CheckPicture(block);
  EXPECT_TRUE(broken.empty()) << Describe(broken);
  std::filesystem::remove_all(dir);
}

TEST(DrawArtworkTool, RefusesAFontFileThatBreaksItsFormatAndSaysWhere) {
  struct Case {
    const char* name;
    std::string font;
    std::string said;  // what the message must hold after "font.txt:"
  };
  std::string sixteen_rows;
  for (int r = 0; r < 16; ++r) sixteen_rows += "#\n";
  const std::vector<Case> cases = {
      {"RaggedRow", "; I\nglyph I red\n###\n.#\n", "4: this row is 2 wide"},
      {"UnknownStyle", "glyph I blue\n###\n", "1: unknown style \"blue\""},
      {"DotFromTheFont", "glyph I red\n###\nglyph $ red\n###\n", "3: '$' has no cell"},
      {"SecondGlyph", "glyph I red\n###\n\nglyph I gold\n###\n", "4: a second glyph for 'I'"},
      {"SixteenRows", "glyph I red\n" + sixteen_rows, "17: a glyph is at most 15 rows high"},
      {"StrayText", "glyph I red\n###\nI\n", "3: expected a glyph row"},
  };
  const auto dir = TempDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto font = dir / "font.txt";
    // All cases share this path, so a picture written by one would also fail the cases after it.
    const auto out = dir / "picture.png";
    WriteText(font, c.font);
    std::string said;
    EXPECT_NE(RunDrawArtwork(out, font.string(), &said), 0);
    // The expected text begins with the line number, so this matches file name, line and fault as
    // one run, whatever folder stands before them.
    EXPECT_NE(said.find("font.txt:" + c.said), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  std::filesystem::remove_all(dir);
}
