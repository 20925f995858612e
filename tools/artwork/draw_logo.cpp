// SPDX-License-Identifier: GPL-2.0-or-later
// The logo: the letters are polygons on a 48x72 grid, slanted and placed on the panel, rendered
// with 4x4 samples a pixel.

#include "draw_logo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "draw_canvas.h"
#include "draw_palette.h"
#include "draw_panel.h"
#include "draw_shape.h"

namespace artwork::draw {

namespace {

// ---------------------------------------------------------------------------------------------
// The letters, drawn on a 48 x 72 grid each, upright

std::vector<Polygon> LetterV() {
  // The notch between the arms ends at (24, 49), which leaves 23 rows of solid foot below it.
  return {{{0, 0}, {15, 0}, {24, 49}, {33, 0}, {48, 0}, {32, 72}, {16, 72}}};
}

std::vector<Polygon> LetterO() {
  // The second contour is the hole. Both run the same way round, so the hole stays open under an
  // even-odd test; a nonzero winding rule would fill it.
  return {{{11, 0}, {37, 0}, {48, 11}, {48, 61}, {37, 72}, {11, 72}, {0, 61}, {0, 11}},
          {{19, 15}, {29, 15}, {33, 19}, {33, 53}, {29, 57}, {19, 57}, {15, 53}, {15, 19}}};
}

std::vector<Polygon> LetterR() {
  return {{{0, 0},
           {37, 0},
           {48, 11},
           {48, 30},
           {41, 37},
           {48, 44},
           {48, 72},
           {33, 72},
           {33, 49},
           {29, 45},
           {15, 45},
           {15, 72},
           {0, 72}},
          {{15, 15}, {29, 15}, {33, 19}, {33, 26}, {29, 30}, {15, 30}}};
}

std::vector<Polygon> LetterN() {
  // The outline maps onto itself under a half turn: (33, 37) pairs with (15, 35). Move such points
  // in pairs to keep the diagonal's two edges parallel.
  return {{{0, 0},
           {15, 0},
           {33, 37},
           {33, 0},
           {48, 0},
           {48, 72},
           {33, 72},
           {15, 35},
           {15, 72},
           {0, 72}}};
}

}  // namespace

std::vector<Polygon> LogoLetter(int index) {
  switch (index) {
    case 0:
      return LetterV();
    case 1:
      return LetterO();
    case 2:
      return LetterR();
    // Any index other than 0, 1 or 2, negatives included, also gives the N; no error is reported.
    default:
      return LetterN();
  }
}

Colour LogoFaceColour(const Shape& letters, const LogoFrame& frame, double px, double py) {
  const Point light = {-0.6, -0.8};  // towards the light: up and left
  // Height within the face, 0 at its top and 1 at its foot; points beyond the frame take the end
  // colours. With top 12 and height 78 the horizon falls at y = 12 + 0.52 * 78 = 52.56.
  const double v = std::clamp((py - frame.top) / frame.height, 0.0, 1.0);
  const double horizon = 0.52;
  Colour c;
  if (v < horizon) {
    c = Sample({{0.0, EntryColour(kSkyFirst + 0)},
                {0.5, EntryColour(kSkyFirst + 7)},
                {1.0, EntryColour(kSkyFirst + 15)}},
               v / horizon);
  } else {
    // The ground ramp starts at its own first stop where the sky ramp reaches its last, so the
    // horizon is a hard break and not a blend.
    c = Sample({{0.0, EntryColour(kGroundFirst + 0)},
                {0.4, EntryColour(kGroundFirst + 6)},
                {1.0, EntryColour(kGroundFirst + 15)}},
               (v - horizon) / (1 - horizon));
  }
  // The distance is negative inside the letters; negated, it is the depth in from the nearest
  // edge, to compare with the rim's width.
  const double inside = -SignedDistance(letters, px, py);
  if (inside < frame.rim) {
    const Point n = Normal(letters, px, py);
    const double facing = -(n.x * light.x + n.y * light.y);  // >0: faces away
    // The light vector has length 1, so an outward normal of (0, -1), a top edge, gives -0.8 and
    // is brightened, while (0, 1) gives 0.8 and is darkened. Edges between -0.2 and 0.2 keep the
    // plain chrome.
    if (facing < -0.2) c = Mix(c, {63, 63, 63}, 0.55);
    if (facing > 0.2) c = Scale(c, 0.55);
  }
  return c;
}

Colour LogoSideColour(const Shape& letters, Point face, double back) {
  const Point n = Normal(letters, face.x, face.y);
  // Sides facing right are brightest: a normal of (1, 0) gives 0.955, (0, 1) gives 0.415 and (-1,
  // 0) gives 0.145.
  const double lit = std::clamp(0.55 + 0.45 * (n.x * 0.9 - n.y * 0.3), 0.0, 1.0);
  const Colour side =
      Sample({{0.0, EntryColour(kDepthFirst + 1)}, {1.0, EntryColour(kDepthFirst + 15)}}, lit);
  return Scale(side, 1.0 - 0.45 * back);
}

namespace {

// Logo placement in picture pixels.
constexpr double kLogoLeft = 14;
constexpr double kLogoTop = 12;
// Stretches the 72 grid rows to 78 pixels; widths stay at one pixel per grid unit.
constexpr double kLogoScaleY = 78.0 / 72.0;
// A letter's 48 units plus a gap of 7.
constexpr double kLogoLetterStep = 55;
constexpr double kLogoHeight = 72 * kLogoScaleY;
constexpr LogoFrame kFrame = {kLogoTop, kLogoHeight, 2.2};
// Keep in step with kDepthOverHeight, which states the same 7 over 78 for other sizes.
constexpr double kDepth = 7;  // extrusion length, pixels

Shape MakeLogo() {
  Shape logo;
  for (int i = 0; i < 4; ++i) {
    for (const Polygon& poly : LogoLetter(i)) {
      Polygon placed;
      for (const Point& p : poly) {
        const double y = kLogoTop + p.y * kLogoScaleY;
        // The slant is measured up from the foot line at y = 90, so feet stay put and tops move
        // right by 78 * 0.16 = 12.48. The V's (0, 0) lands at (26.48, 12).
        const double x =
            kLogoLeft + i * kLogoLetterStep + p.x + (kLogoTop + kLogoHeight - y) * kLogoSlant;
        placed.push_back({x, y});
      }
      // All letters share one shape, so distances and normals refer to the nearest outline of any
      // letter.
      logo.contours.push_back(placed);
    }
  }
  return logo;
}

// ---------------------------------------------------------------------------------------------
// Rendering

constexpr int kSS = 4;  // samples per pixel along each axis
// 7 * 4 = 28 steps. kDepthDir is almost exactly of length 1, so a step moves about one sample.
constexpr int kDepthSteps = static_cast<int>(kDepth * kSS);

// The panel at sample resolution: for each sample, how far back along the extrusion the face
// is (0 on the face itself, -1 where the logo does not stand).
struct Samples {
  int w, h;  // in pixels
  int sw, sh;
  std::vector<int> depth;

  bool Solid(int sx, int sy) const {
    if (sx < 0 || sy < 0 || sx >= sw || sy >= sh) return false;
    return depth[static_cast<std::size_t>(sy * sw + sx)] >= 0;
  }
};

// The sample t steps back along the extrusion from (sx, sy).
void StepBack(int sx, int sy, int t, int* qx, int* qy) {
  *qx = static_cast<int>(std::lround(sx - t * kDepthDir.x));
  *qy = static_cast<int>(std::lround(sy - t * kDepthDir.y));
}

Samples SampleLogo(const Shape& logo) {
  Samples s;
  // The panel's last column and row are inclusive, hence the + 1; the grid starts at pixel (0, 0).
  s.w = kLogoPanel.x1 + 1;
  s.h = kLogoPanel.y1 + 1;
  s.sw = s.w * kSS;
  s.sh = s.h * kSS;
  // Inside is evaluated once per sample and kept, because the search below may look at up to 29
  // positions for each sample.
  std::vector<std::uint8_t> face(static_cast<std::size_t>(s.sw * s.sh));
  for (int sy = 0; sy < s.sh; ++sy) {
    for (int sx = 0; sx < s.sw; ++sx) {
      const double x = (sx + 0.5) / kSS;
      const double y = (sy + 0.5) / kSS;
      face[static_cast<std::size_t>(sy * s.sw + sx)] = Inside(logo, x, y) ? 1 : 0;
    }
  }
  auto face_at = [&](int sx, int sy) {
    if (sx < 0 || sy < 0 || sx >= s.sw || sy >= s.sh) return false;
    return face[static_cast<std::size_t>(sy * s.sw + sx)] != 0;
  };
  s.depth.assign(static_cast<std::size_t>(s.sw * s.sh), -1);
  for (int sy = 0; sy < s.sh; ++sy) {
    for (int sx = 0; sx < s.sw; ++sx) {
      // Searching from t = 0 upwards makes the nearest face win: a face sample gets 0 and hides
      // any side behind it. Without a hit the sample keeps -1.
      for (int t = 0; t <= kDepthSteps; ++t) {
        int qx, qy;
        StepBack(sx, sy, t, &qx, &qy);
        if (face_at(qx, qy)) {
          s.depth[static_cast<std::size_t>(sy * s.sw + sx)] = t;
          break;
        }
      }
    }
  }
  return s;
}

// The drop shadow on the plate, 0..1 a pixel: the solid logo's coverage, shifted and softened.
std::vector<double> DropShadow(const Samples& s) {
  std::vector<double> solid_cover(static_cast<std::size_t>(s.w * s.h), 0.0);
  for (int y = 0; y < s.h; ++y) {
    for (int x = 0; x < s.w; ++x) {
      int n = 0;
      for (int j = 0; j < kSS; ++j)
        for (int i = 0; i < kSS; ++i) n += s.Solid(x * kSS + i, y * kSS + j) ? 1 : 0;
      solid_cover[static_cast<std::size_t>(y * s.w + x)] = n / double(kSS * kSS);
    }
  }
  constexpr int kShadowDx = 5;
  constexpr int kShadowDy = 6;
  constexpr int kBlur = 1;
  std::vector<double> shadow(static_cast<std::size_t>(s.w * s.h), 0.0);
  for (int y = 0; y < s.h; ++y) {
    for (int x = 0; x < s.w; ++x) {
      double sum = 0;
      int n = 0;
      for (int dy = -kBlur; dy <= kBlur; ++dy) {
        for (int dx = -kBlur; dx <= kBlur; ++dx) {
          // Shifting the shadow right and down means reading the coverage from the left and above.
          const int qx = x - kShadowDx + dx;
          const int qy = y - kShadowDy + dy;
          // Positions off the panel count as empty but still enter the divisor, so the shadow
          // fades at the borders.
          ++n;
          if (qx >= 0 && qy >= 0 && qx < s.w && qy < s.h)
            sum += solid_cover[static_cast<std::size_t>(qy * s.w + qx)];
        }
      }
      shadow[static_cast<std::size_t>(y * s.w + x)] = sum / n;
    }
  }
  return shadow;
}

// Side, t steps behind the face: shaded by which way the edge faces, darker further back.
Colour SideColour(const Shape& logo, int sx, int sy, int t) {
  int qx, qy;
  StepBack(sx, sy, t, &qx, &qy);
  return LogoSideColour(logo, {(qx + 0.5) / kSS, (qy + 0.5) / kSS},
                        static_cast<double>(t) / kDepthSteps);
}

// Outline: a solid sample next to the panel.
bool OnOutline(const Samples& s, int sx, int sy) {
  // Probes a 5 x 5 grid at offsets -4, -2, 0, 2 and 4 samples, one pixel each way. Solid covers
  // face and sides alike, so the line follows their joint silhouette, with none drawn where face
  // meets side.
  for (int dy = -kSS; dy <= kSS; dy += kSS / 2) {
    for (int dx = -kSS; dx <= kSS; dx += kSS / 2) {
      if (!s.Solid(sx + dx, sy + dy)) return true;
    }
  }
  return false;
}

}  // namespace

void DrawLogoPanel() {
  // The palette must be filled before this runs, since colours are read from it and matched to it.
  // Every pixel of the panel is overwritten, so screws, engraving and glints have to be drawn
  // afterwards.
  const Shape logo = MakeLogo();
  const Samples s = SampleLogo(logo);
  const std::vector<double> shadow = DropShadow(s);
  // Limits the match to entry 0, the greys and the four logo ramps, so no pixel lands on an entry
  // kept for other parts, such as the meter's.
  const std::vector<int> logo_entries = Entries({{0, 0}, {16, 31}, {32, 95}});
  for (int y = 0; y < s.h; ++y) {
    for (int x = 0; x < s.w; ++x) {
      Colour sum{0, 0, 0};
      // Full shadow halves the plate's brightness. It applies to the plate alone; face and sides
      // replace this colour.
      const double shade = 1.0 - 0.5 * shadow[static_cast<std::size_t>(y * s.w + x)];
      const Colour under = Scale(PanelColour(x, y), shade);
      for (int j = 0; j < kSS; ++j) {
        for (int i = 0; i < kSS; ++i) {
          const int sx = x * kSS + i;
          const int sy = y * kSS + j;
          const int t = s.depth[static_cast<std::size_t>(sy * s.sw + sx)];
          Colour c = under;
          if (t == 0) c = LogoFaceColour(logo, kFrame, (sx + 0.5) / kSS, (sy + 0.5) / kSS);
          if (t > 0) c = SideColour(logo, sx, sy, t);
          // Tested last so that the outline covers both face and side colours.
          if (t >= 0 && OnOutline(s, sx, sy)) c = EntryColour(kRimFirst + 1);
          sum.r += c.r;
          sum.g += c.g;
          sum.b += c.b;
        }
      }
      // Averaging comes before the palette match; matching single samples first would lose the
      // smooth edges.
      const Colour avg = Scale(sum, 1.0 / (kSS * kSS));
      Put(x, y, Nearest(avg, logo_entries));
    }
  }
}

void DrawGlints() {
  // A four-pointed star centred on (cx, cy).
  auto glint = [](int cx, int cy, int arm) {
    Put(cx, cy, 15);
    for (int d = 1; d <= arm; ++d) {
      // The arms dim outwards: entry 15 next to the centre, then 47, then 44 for the rest.
      const int e = d == 1 ? 15 : d == 2 ? kSkyFirst + 15 : kSkyFirst + 12;
      Put(cx - d, cy, e);
      Put(cx + d, cy, e);
      Put(cx, cy - d, e);
      Put(cx, cy + d, e);
    }
    Put(cx - 1, cy - 1, kSkyFirst + 13);
    Put(cx + 1, cy - 1, kSkyFirst + 13);
    Put(cx - 1, cy + 1, kSkyFirst + 13);
    Put(cx + 1, cy + 1, kSkyFirst + 13);
  };
  // Fixed positions on the V's top left corner and the N's lower left foot; they do not follow the
  // placement constants.
  glint(30, 14, 4);
  glint(180, 89, 3);
}

}  // namespace artwork::draw
