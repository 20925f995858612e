// SPDX-License-Identifier: GPL-2.0-or-later
#include "draw_shape.h"

#include <algorithm>
#include <cmath>

namespace artwork::draw {

// Answers point queries against polygon shapes by walking the contour edges, with the last vertex
// joined to the first. Inside flips a flag at each edge that a ray towards larger x crosses, over
// all contours together, so a contour within another cuts a hole. SignedDistance takes its sign
// from Inside, and Normal takes differences of SignedDistance, so one Normal costs four such
// distance queries.
bool Inside(const Shape& shape, double x, double y) {
  bool inside = false;
  for (const Polygon& poly : shape.contours) {
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
      const Point& a = poly[i];
      const Point& b = poly[j];
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
        inside = !inside;
      }
    }
  }
  return inside;
}

double SignedDistance(const Shape& shape, double x, double y) {
  double best = 1e30;
  for (const Polygon& poly : shape.contours) {
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
      const Point& a = poly[j];
      const Point& b = poly[i];
      const double vx = b.x - a.x;
      const double vy = b.y - a.y;
      const double len2 = vx * vx + vy * vy;
      // A repeated vertex gives an edge of no length; t = 0 then measures to that vertex instead
      // of dividing by zero.
      double t = len2 > 0 ? ((x - a.x) * vx + (y - a.y) * vy) / len2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      const double dx = x - (a.x + t * vx);
      const double dy = y - (a.y + t * vy);
      best = std::min(best, dx * dx + dy * dy);
    }
  }
  const double d = std::sqrt(best);
  return Inside(shape, x, y) ? -d : d;
}

Point Normal(const Shape& shape, double x, double y) {
  const double h = 0.35;
  const double gx = SignedDistance(shape, x + h, y) - SignedDistance(shape, x - h, y);
  const double gy = SignedDistance(shape, x, y + h) - SignedDistance(shape, x, y - h);
  const double len = std::sqrt(gx * gx + gy * gy);
  // Where the differences cancel there is no direction to scale, so a fixed unit vector towards
  // smaller y stands in.
  if (len < 1e-9) return {0, -1};
  return {gx / len, gy / len};
}

}  // namespace artwork::draw
