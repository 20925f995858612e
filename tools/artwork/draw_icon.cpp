// SPDX-License-Identifier: GPL-2.0-or-later
// The icon: the logo's V, placed on a rounded plate and drawn with the logo's own chrome, sides and
// outline (draw_logo.h), sampled 8x8 (4x4 from 128 pixels up) a pixel; the SVG draws the same
// shapes with gradients and filled paths.

#include "draw_icon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "draw_canvas.h"
#include "draw_logo.h"
#include "draw_palette.h"
#include "draw_shape.h"

namespace artwork::draw {

namespace {

constexpr Point kLight = {-0.6, -0.8};  // towards the light: up and left

// Where everything stands on an icon of `size` pixels.
struct Layout {
  double size;
  double margin;  // around the plate
  double radius;  // of the plate's corners
  double line;    // the plate's dark outer line
  double bevel;   // the plate's lit or shaded rim inside it
  double letter_top;
  double letter_height;  // of the face
  double depth;          // length of the extrusion
  double outline;        // width of the letter's outline
  double rim;            // width of the face's lit rim
  Point shadow;          // offset of the drop shadow
  double blur;           // its softness
  Shape face;            // the V, slanted, in pixels
};

Layout MakeLayout(double size) {
  Layout l{};
  l.size = size;
  l.margin = size / 24;
  l.radius = size * 0.16;
  l.line = std::max(0.6, size * 0.012);
  l.bevel = std::max(0.8, size * 0.03);
  // The letter fills more of the small icons, where every pixel of it counts.
  l.letter_height = size * (0.6 + 0.12 * std::clamp((64 - size) / 48, 0.0, 1.0));
  const double k = l.letter_height / 72;  // pixels per unit of the letter's grid
  l.depth = kDepthOverHeight * l.letter_height;
  const double width = (48 + 72 * kLogoSlant) * k + l.depth * kDepthDir.x;
  const double height = l.letter_height + l.depth * kDepthDir.y;
  const double left = (size - width) / 2;
  l.letter_top = (size - height) / 2;
  // In the picture, the outline is one pixel and the rim 2.2 where the letters are 78 high.
  l.outline = std::max(0.6, l.letter_height / 78);
  l.rim = 2.2 * l.letter_height / 78;
  l.shadow = {l.letter_height * 5 / 78, l.letter_height * 6 / 78};
  l.blur = l.letter_height / 78;
  for (const Polygon& poly : LogoLetter(0)) {
    Polygon placed;
    for (const Point& p : poly) {
      placed.push_back({left + p.x * k + (72 - p.y) * k * kLogoSlant, l.letter_top + p.y * k});
    }
    l.face.contours.push_back(placed);
  }
  return l;
}

// Distance to the plate's outline (a rounded square); negative inside.
double PlateDistance(const Layout& l, double x, double y) {
  const double half = l.size / 2 - l.margin - l.radius;
  const double qx = std::abs(x - l.size / 2) - half;
  const double qy = std::abs(y - l.size / 2) - half;
  return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) -
         l.radius;
}

// The plate: the panel's grey, darker downwards, a bevel lit from the top left, a dark line round.
Colour PlateColour(const Layout& l, double x, double y) {
  const double inside = -PlateDistance(l, x, y);
  if (inside < l.line) return GreyColour(15);
  Colour c = Mix(GreyColour(4), GreyColour(8), y / l.size);
  if (inside < l.line + l.bevel) {
    const double h = 0.25;
    double nx = PlateDistance(l, x + h, y) - PlateDistance(l, x - h, y);
    double ny = PlateDistance(l, x, y + h) - PlateDistance(l, x, y - h);
    const double len = std::hypot(nx, ny);
    if (len > 1e-9) {
      nx /= len;
      ny /= len;
    }
    const double lit = nx * kLight.x + ny * kLight.y;  // the outward side faces the light
    c = lit > 0 ? Mix(c, GreyColour(1), lit) : Mix(c, GreyColour(12), -lit);
  }
  return c;
}

std::uint8_t Byte(double six_bit) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(six_bit * 255 / 63), 0L, 255L));
}

std::string Hex(const Colour& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", Byte(c.r), Byte(c.g), Byte(c.b));
  return text;
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string PathData(const Shape& shape, Point offset = {0, 0}) {
  std::string d;
  for (const Polygon& poly : shape.contours) {
    for (std::size_t i = 0; i < poly.size(); ++i) {
      d += (i == 0 ? "M" : "L") + Number(poly[i].x + offset.x) + "," + Number(poly[i].y + offset.y);
    }
    d += "Z";
  }
  return d;
}

// A summed-area table of a mask, for box averages in constant time.
struct AreaSums {
  int w, h;
  std::vector<double> sums;  // (w + 1) x (h + 1)

  AreaSums(const std::vector<std::uint8_t>& mask, int width, int height)
      : w(width), h(height), sums(static_cast<std::size_t>((width + 1) * (height + 1)), 0.0) {
    for (int y = 0; y < h; ++y) {
      double row = 0;
      for (int x = 0; x < w; ++x) {
        row += mask[static_cast<std::size_t>(y * w + x)];
        At(x + 1, y + 1) = At(x + 1, y) + row;
      }
    }
  }
  double& At(int x, int y) { return sums[static_cast<std::size_t>(y * (w + 1) + x)]; }
  // The mean over [x0, x1) x [y0, y1), clipped to the mask; zero outside it.
  double Mean(int x0, int y0, int x1, int y1) {
    const double area = static_cast<double>(x1 - x0) * (y1 - y0);
    x0 = std::clamp(x0, 0, w);
    x1 = std::clamp(x1, 0, w);
    y0 = std::clamp(y0, 0, h);
    y1 = std::clamp(y1, 0, h);
    if (x1 <= x0 || y1 <= y0) return 0;
    return (At(x1, y1) - At(x0, y1) - At(x1, y0) + At(x0, y0)) / area;
  }
};

}  // namespace

std::vector<std::uint8_t> RenderIcon(int size) {
  const Layout l = MakeLayout(size);
  const int ss = size < 128 ? 8 : 4;  // samples a pixel along each axis
  const int n = size * ss;
  const auto at = [n](int sx, int sy) { return static_cast<std::size_t>(sy * n + sx); };
  const auto centre = [ss](int s) { return (s + 0.5) / ss; };

  std::vector<std::uint8_t> face(static_cast<std::size_t>(n * n));
  for (int sy = 0; sy < n; ++sy) {
    for (int sx = 0; sx < n; ++sx)
      face[at(sx, sy)] = Inside(l.face, centre(sx), centre(sy)) ? 1 : 0;
  }
  // How far behind the face each sample is (0 on it, -1 where the letter does not stand).
  const int depth_steps = static_cast<int>(std::lround(l.depth * ss));
  std::vector<int> depth(static_cast<std::size_t>(n * n), -1);
  std::vector<std::uint8_t> solid(static_cast<std::size_t>(n * n), 0);
  for (int sy = 0; sy < n; ++sy) {
    for (int sx = 0; sx < n; ++sx) {
      for (int t = 0; t <= depth_steps; ++t) {
        const int qx = static_cast<int>(std::lround(sx - t * kDepthDir.x));
        const int qy = static_cast<int>(std::lround(sy - t * kDepthDir.y));
        if (qx >= 0 && qy >= 0 && qx < n && qy < n && face[at(qx, qy)] != 0) {
          depth[at(sx, sy)] = t;
          solid[at(sx, sy)] = 1;
          break;
        }
      }
    }
  }
  const auto solid_at = [&](int sx, int sy) {
    return sx >= 0 && sy >= 0 && sx < n && sy < n && solid[at(sx, sy)] != 0;
  };
  const int reach = std::max(1, static_cast<int>(std::lround(l.outline * ss)));
  const auto on_outline = [&](int sx, int sy) {
    for (int dy = -reach; dy <= reach; dy += std::max(1, reach / 2)) {
      for (int dx = -reach; dx <= reach; dx += std::max(1, reach / 2)) {
        if (!solid_at(sx + dx, sy + dy)) return true;
      }
    }
    return false;
  };
  AreaSums shadow(solid, n, n);
  const int shift_x = static_cast<int>(std::lround(l.shadow.x * ss));
  const int shift_y = static_cast<int>(std::lround(l.shadow.y * ss));
  const int blur = std::max(1, static_cast<int>(std::lround(l.blur * ss)));
  const LogoFrame frame = {l.letter_top, l.letter_height, l.rim};

  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size * 4), 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Colour sum{0, 0, 0};
      int covered = 0;
      for (int j = 0; j < ss; ++j) {
        for (int i = 0; i < ss; ++i) {
          const int sx = x * ss + i;
          const int sy = y * ss + j;
          const double px = centre(sx);
          const double py = centre(sy);
          if (PlateDistance(l, px, py) >= 0) continue;
          const int t = depth[at(sx, sy)];
          Colour c;
          if (t >= 0 && on_outline(sx, sy)) {
            c = EntryColour(kRimFirst + 1);
          } else if (t == 0) {
            c = LogoFaceColour(l.face, frame, px, py);
          } else if (t > 0) {
            const Point back = {px - t * kDepthDir.x / ss, py - t * kDepthDir.y / ss};
            c = LogoSideColour(l.face, back, static_cast<double>(t) / depth_steps);
          } else {
            const double cover = shadow.Mean(sx - shift_x - blur, sy - shift_y - blur,
                                             sx - shift_x + blur + 1, sy - shift_y + blur + 1);
            c = Scale(PlateColour(l, px, py), 1.0 - 0.5 * cover);
          }
          sum.r += c.r;
          sum.g += c.g;
          sum.b += c.b;
          ++covered;
        }
      }
      if (covered == 0) continue;
      const Colour mean = Scale(sum, 1.0 / covered);
      std::uint8_t* p = &rgba[static_cast<std::size_t>((y * size + x) * 4)];
      p[0] = Byte(mean.r);
      p[1] = Byte(mean.g);
      p[2] = Byte(mean.b);
      p[3] = static_cast<std::uint8_t>(std::lround(255.0 * covered / (ss * ss)));
    }
  }
  return rgba;
}

std::string IconSvg(int size) {
  const Layout l = MakeLayout(size);
  const Point d = {l.depth * kDepthDir.x, l.depth * kDepthDir.y};
  const double plate = size - 2 * l.margin;
  std::string svg;
  const auto add = [&svg](const std::string& line) { svg += line + "\n"; };
  const auto stop = [](double at, const Colour& c) {
    return "<stop offset=\"" + Number(at) + "\" stop-color=\"" + Hex(c) + "\"/>";
  };
  const std::string sz = std::to_string(size);
  add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  add("<!-- SPDX-License-Identifier: GPL-2.0-or-later -->");
  add("<!-- The VORN loader's icon, drawn by draw-icons (tools/artwork) from the logo. -->");
  add("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + sz + "\" height=\"" + sz +
      "\" viewBox=\"0 0 " + sz + " " + sz + "\">");
  add("<defs>");
  add("<linearGradient id=\"plate\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"" + sz +
      "\" gradientUnits=\"userSpaceOnUse\">" + stop(0, GreyColour(4)) + stop(1, GreyColour(8)) +
      "</linearGradient>");
  add("<linearGradient id=\"bevel\" x1=\"0\" y1=\"0\" x2=\"" + sz + "\" y2=\"" + sz +
      "\" gradientUnits=\"userSpaceOnUse\">" + stop(0.3, GreyColour(1)) +
      stop(0.7, GreyColour(12)) + "</linearGradient>");
  // The chrome: sky to the horizon, ground below it, as LogoFaceColour has them.
  const double top = l.letter_top;
  const double bottom = l.letter_top + l.letter_height;
  add("<linearGradient id=\"chrome\" x1=\"0\" y1=\"" + Number(top) + "\" x2=\"0\" y2=\"" +
      Number(bottom) + "\" gradientUnits=\"userSpaceOnUse\">" +
      stop(0, EntryColour(kSkyFirst + 0)) + stop(0.26, EntryColour(kSkyFirst + 7)) +
      stop(0.52, EntryColour(kSkyFirst + 15)) + stop(0.52, EntryColour(kGroundFirst + 0)) +
      stop(0.712, EntryColour(kGroundFirst + 6)) + stop(1, EntryColour(kGroundFirst + 15)) +
      "</linearGradient>");
  add("<clipPath id=\"face\"><path d=\"" + PathData(l.face) + "\"/></clipPath>");
  add("<filter id=\"soft\" x=\"-20%\" y=\"-20%\" width=\"140%\" height=\"140%\">"
      "<feGaussianBlur stdDeviation=\"" +
      Number(l.blur) + "\"/></filter>");
  add("</defs>");

  // The plate, its bevel and its outer line.
  const std::string rect = "x=\"" + Number(l.margin) + "\" y=\"" + Number(l.margin) +
                           "\" width=\"" + Number(plate) + "\" height=\"" + Number(plate) + "\"";
  add("<rect " + rect + " rx=\"" + Number(l.radius) + "\" fill=\"url(#plate)\"/>");
  const double inset = l.line + l.bevel / 2;
  add("<rect x=\"" + Number(l.margin + inset) + "\" y=\"" + Number(l.margin + inset) +
      "\" width=\"" + Number(plate - 2 * inset) + "\" height=\"" + Number(plate - 2 * inset) +
      "\" rx=\"" + Number(l.radius - inset) + "\" fill=\"none\" stroke=\"url(#bevel)\"" +
      " stroke-width=\"" + Number(l.bevel) + "\"/>");
  const double half_line = l.line / 2;
  add("<rect x=\"" + Number(l.margin + half_line) + "\" y=\"" + Number(l.margin + half_line) +
      "\" width=\"" + Number(plate - l.line) + "\" height=\"" + Number(plate - l.line) +
      "\" rx=\"" + Number(l.radius - half_line) + "\" fill=\"none\" stroke=\"" +
      Hex(GreyColour(15)) + "\" stroke-width=\"" + Number(l.line) + "\"/>");

  // The letter's solid: the face moved back along the extrusion, and one side for each edge,
  // those facing away first, then those facing the extrusion's way, then the face.
  struct Part {
    std::string d;
    Colour fill;
  };
  // The back, where it shows below the sides, in the sides' colour at the back, darkest.
  std::vector<Part> solid = {
      {PathData(l.face, d),
       Scale(Mix(EntryColour(kDepthFirst + 1), EntryColour(kDepthFirst + 15), 0.55), 0.55)}};
  std::vector<Part> front_sides;
  for (const Polygon& poly : l.face.contours) {
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const Point& a = poly[i];
      const Point& b = poly[(i + 1) % poly.size()];
      const Point mid = {(a.x + b.x) / 2, (a.y + b.y) / 2};
      const Point n = Normal(l.face, mid.x, mid.y);
      const Part side = {"M" + Number(a.x) + "," + Number(a.y) + "L" + Number(b.x) + "," +
                             Number(b.y) + "L" + Number(b.x + d.x) + "," + Number(b.y + d.y) + "L" +
                             Number(a.x + d.x) + "," + Number(a.y + d.y) + "Z",
                         LogoSideColour(l.face, mid, 0.5)};
      (n.x * kDepthDir.x + n.y * kDepthDir.y > 0 ? front_sides : solid).push_back(side);
    }
  }
  solid.insert(solid.end(), front_sides.begin(), front_sides.end());
  const auto paint = [&](bool coloured) {
    for (const Part& part : solid) {
      add("<path d=\"" + part.d + "\"" + (coloured ? " fill=\"" + Hex(part.fill) + "\"" : "") +
          "/>");
    }
  };
  // The drop shadow: the whole letter, moved and softened, darkening the plate by half.
  add("<g transform=\"translate(" + Number(l.shadow.x) + "," + Number(l.shadow.y) +
      ")\" fill=\"#000\" opacity=\"0.5\" filter=\"url(#soft)\">");
  paint(false);
  add("<path d=\"" + PathData(l.face) + "\"/>");
  add("</g>");
  // The outline: a stroke round every part, whose inner half the parts then cover.
  add("<g fill=\"none\" stroke=\"" + Hex(EntryColour(kRimFirst + 1)) + "\" stroke-width=\"" +
      Number(2 * l.outline) + "\" stroke-linejoin=\"round\">");
  paint(false);
  add("<path d=\"" + PathData(l.face) + "\"/>");
  add("</g>");
  paint(true);

  // The face in chrome, and its rim: lit where the edge faces the light, shaded where it faces
  // away.
  add("<path d=\"" + PathData(l.face) + "\" fill=\"url(#chrome)\"/>");
  add("<g clip-path=\"url(#face)\" stroke-width=\"" + Number(2 * l.rim) + "\">");
  for (const Polygon& poly : l.face.contours) {
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const Point& a = poly[i];
      const Point& b = poly[(i + 1) % poly.size()];
      const Point n = Normal(l.face, (a.x + b.x) / 2, (a.y + b.y) / 2);
      const double facing = n.x * kLight.x + n.y * kLight.y;
      if (std::abs(facing) <= 0.2) continue;
      add("<line x1=\"" + Number(a.x) + "\" y1=\"" + Number(a.y) + "\" x2=\"" + Number(b.x) +
          "\" y2=\"" + Number(b.y) + "\" stroke=\"" + (facing > 0 ? "#fff" : "#000") +
          "\" stroke-opacity=\"" + (facing > 0 ? "0.55" : "0.45") + "\"/>");
    }
  }
  add("</g>");
  add("</svg>");
  return svg;
}

}  // namespace artwork::draw
