// SPDX-License-Identifier: GPL-2.0-or-later
// The picture in cells through chafa: converting only the cells that changed, packed side by
// side, gives what converting the whole picture gives.
#include "hosts/term/term_picture.h"

#include <chafa.h>
#include <gtest/gtest.h>

#include <vector>

#include "hosts/term/term_screen.h"
#include "support/capture_run.h"

namespace {

using namespace hosts::term;

struct AreaCase {
  int columns, rows, pixel_width, pixel_height;
  PictureArea area;
};

TEST(TermPicture, TakesTheLargest4To3Area) {
  const AreaCase cases[] = {
      {80, 25, 0, 0, {7, 0, 66, 25}},        // cells taken as twice as high as wide
      {160, 50, 0, 0, {13, 0, 133, 50}},     // the benchmark's terminal
      {80, 60, 0, 0, {0, 15, 80, 30}},       // a tall terminal: the width decides
      {80, 25, 800, 500, {7, 0, 66, 25}},    // 10x20 pixels a cell, as said by the terminal
      {100, 30, 800, 480, {10, 0, 80, 30}},  // 8x16 pixels a cell
  };
  for (const AreaCase& c : cases) {
    const PictureArea area =
        LargestPictureArea(c.columns, c.rows, c.pixel_width / c.columns, c.pixel_height / c.rows);
    EXPECT_EQ(area, c.area) << c.columns << "x" << c.rows;
  }
}

// The show's picture at a retrace of the scroll, as the headless runner displays it.
std::vector<std::uint32_t> ShowFrame(std::int64_t retrace) {
  static const vorn_test::CaptureRun run = vorn_test::RunCapture(
      "TermPictureFrames",
      {"--keys", std::string(vorn_test::kSetupKeys) + "@3s Space", "--frames", "200,201"});
  const auto image = vorn_test::ReadFrame(run.out_dir, retrace);
  EXPECT_TRUE(image.has_value());
  std::vector<std::uint32_t> rgb;
  if (!image) return rgb;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) rgb.push_back(image->At(x, y));
  }
  return rgb;
}

std::vector<Cell> AreaCells(const PictureArea& area) {
  std::vector<Cell> cells;
  for (int row = area.row; row < area.row + area.rows; ++row) {
    for (int column = area.column; column < area.column + area.columns; ++column) {
      Cell cell = Wanted(row, column);
      if (cell.character == U' ') cell.foreground = 0;  // a blank's foreground is not seen
      cells.push_back(cell);
    }
  }
  return cells;
}

TEST(TermPicture, ChangedCellsGiveWhatTheWholePictureGives) {
  const std::vector<std::uint32_t> before = ShowFrame(200);
  const std::vector<std::uint32_t> after = ShowFrame(201);
  ASSERT_EQ(before.size(), 64000U);
  ASSERT_EQ(after.size(), 64000U);
  const PictureArea area = LargestPictureArea(160, 50, 0, 0);
  ResizeScreen(160, 50, ColourMode::kTrueColour);
  OpenPicture();
  PlacePicture(area);
  // Everything is converted at first (but the cells of one colour, which need no chafa), then
  // only the cells where the scroll moved and the meter changed.
  const int first = UpdatePicture(before.data());
  EXPECT_GT(first, area.columns * area.rows / 4);
  const int converted = UpdatePicture(after.data());
  EXPECT_GT(converted, 0);
  EXPECT_LT(converted, first / 10);
  const std::vector<Cell> by_changes = AreaCells(area);
  EXPECT_EQ(UpdatePicture(after.data()), 0);  // nothing changed

  PlacePicture(area);
  EXPECT_GT(UpdatePicture(after.data()), converted);
  const std::vector<Cell> whole = AreaCells(area);
  ClosePicture();
  ASSERT_EQ(by_changes.size(), whole.size());
  int differ = 0;
  for (std::size_t i = 0; i < whole.size(); ++i) differ += by_changes[i] == whole[i] ? 0 : 1;
  EXPECT_EQ(differ, 0);
}

}  // namespace
