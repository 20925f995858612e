// SPDX-License-Identifier: GPL-2.0-or-later
// Shapes made of polygons, filled by the even-odd rule: whether a point is inside, how far it is
// from the outline, and which way the outline faces there.
#pragma once

#include <vector>

namespace artwork::draw {

struct Point {
  double x, y;
};

using Polygon = std::vector<Point>;

struct Shape {
  std::vector<Polygon> contours;  // filled by the even-odd rule
};

bool Inside(const Shape& shape, double x, double y);

// Distance to the outline; negative inside.
double SignedDistance(const Shape& shape, double x, double y);

// Outward normal of the outline near (x, y).
Point Normal(const Shape& shape, double x, double y);

}  // namespace artwork::draw
