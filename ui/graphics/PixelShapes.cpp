/*
 * Draws filled rectangles, one-pixel frames, rounded shapes and lines into a 32-bit pixel buffer.
 * Rounded shapes take their straight parts from fillPixels, which cuts each rectangle to the clip,
 * and their curved edges from coverPixel, which tests the clip pixel by pixel. Lines travel as a
 * LineJob to rasterLine, which chooses a rectangle fill, the plain stepper or the smoothed
 * stepper. Rectangle edges are inclusive, and nothing here knows the size of the buffer, so a clip
 * must lie wholly inside it.
 */
#include "ui/graphics/PixelShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ui/graphics/Blitters.h"
#include "ui/graphics/RectMath.h"

namespace UI {

namespace {

// Gives the weight of the old pixel. From alpha 1 on, it and alpha add up to 256; alpha 0 gives
// 255, which leaves the colour channels unchanged in fillPixels, where the product is divided by
// 255.
inline unsigned blendK(unsigned alpha) { return alpha == 0 ? 255u : 256u - alpha; }

// The weights add up to 255 but the shift divides by 256, so the ends are not exact: 255 over 255
// gives (255 * 255 + 128) >> 8 = 254. The line functions therefore store weight 255 directly and
// skip weight 0.
inline uint32_t lineBlend(uint32_t d, uint32_t c, unsigned w) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned dc = (d >> shift) & 0xFF, cc = (c >> shift) & 0xFF;
    out |= ((dc * (255 - w) + cc * w + 128) >> 8) << shift;
  }
  return out;
}

// For alpha above 0 the weights add up to 256, matching the shift: 100 over 200 at alpha 64 gives
// (200 * 192 + 100 * 64 + 128) >> 8 = 175.
inline uint32_t frameBlend(uint32_t d, uint32_t c, unsigned alpha) {
  const unsigned k = blendK(alpha);
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned dc = (d >> shift) & 0xFF, cc = (c >> shift) & 0xFF;
    out |= (std::min(255u, (dc * k + cc * alpha + 128) >> 8)) << shift;
  }
  return out;
}

inline bool inside(const Rect& clip, int x, int y) {
  return x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
}

// Checks no range: x and y must already be inside the buffer. The row is widened before the
// multiplication so that it is not done in 32 bits on 64-bit targets.
inline uint32_t& at(uint32_t* pixels, unsigned int stride, int x, int y) {
  return pixels[static_cast<size_t>(y) * stride + x];
}

// An anti-aliased edge pixel of coverage q.
void coverPixel(uint32_t* pixels, unsigned int stride, const Rect& clip, int x, int y, uint32_t color, unsigned q) {
  if (q == 0 || !inside(clip, x, y)) return;
  uint32_t& d = at(pixels, stride, x, y);
  // Full coverage is stored directly and made opaque; below that, the coverage takes the place of
  // the colour's own top byte as the alpha of the blend.
  if (q >= 255)
    d = color | 0xFF000000u;
  else
    d = Blend::straightOver(d, (color & 0x00FFFFFFu) | (q << 24));
}

inline unsigned roundCoverage(float v) { return static_cast<unsigned>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

void fillPixels(uint32_t* pixels, unsigned int stride, const Rect& a, const Rect& b, uint32_t color,
                unsigned char alpha) {
  if (!pixels) return;
  const Rect r = Gfx::intersect(a, b);
  if (Gfx::isEmpty(r)) return;
  // Stores the colour as it is, its top byte included, while the blend below forces the top byte
  // to 0xFF.
  if (alpha == 255) {
    for (int y = r.top; y <= r.bottom; ++y) std::fill_n(&at(pixels, stride, r.left, y), Gfx::width(r), color);
    return;
  }
  const unsigned k = blendK(alpha);
  unsigned add[3];
  for (int c = 0; c < 3; ++c) add[c] = (((color >> (8 * c)) & 0xFF) * alpha) / 255;
  for (int y = r.top; y <= r.bottom; ++y) {
    uint32_t* row = &at(pixels, stride, r.left, y);
    for (int x = 0; x < Gfx::width(r); ++x) {
      const uint32_t d = row[x];
      uint32_t out = 0xFF000000u;
      // Both shares can round to a sum of 256: 255 over 255 at alpha 128 gives 128 + 128. Without
      // the cap the carry would spill into the next channel.
      for (int c = 0; c < 3; ++c) out |= std::min(255u, (((d >> (8 * c)) & 0xFF) * k) / 255 + add[c]) << (8 * c);
      row[x] = out;
    }
  }
}

void setPixels(uint32_t* pixels, unsigned int stride, const Rect& a, const Rect& b, uint32_t value) {
  if (!pixels) return;
  const Rect r = Gfx::intersect(a, b);
  if (Gfx::isEmpty(r)) return;
  for (int y = r.top; y <= r.bottom; ++y) std::fill_n(&at(pixels, stride, r.left, y), Gfx::width(r), value);
}

void framePixels(uint32_t* pixels, unsigned int stride, const Rect& clip, const Rect& rect, uint32_t color,
                 unsigned char alpha) {
  if (!pixels || alpha == 0) return;
  const Rect r = Gfx::intersect(rect, clip);
  if (Gfx::isEmpty(r)) return;
  auto put = [&](int x, int y) {
    uint32_t& d = at(pixels, stride, x, y);
    d = alpha == 255 ? color : frameBlend(d, color, alpha);
  };
  // An edge is drawn only where the rectangle's own edge survives the clip. In a frame one pixel
  // high or wide, the opposite edge is dropped so that its pixels are not blended twice.
  const bool top = rect.top >= clip.top;
  const bool bottom = rect.bottom <= clip.bottom && !(top && r.bottom == r.top);
  const bool left = rect.left >= clip.left;
  const bool right = rect.right <= clip.right && !(left && r.right == r.left);
  if (top)
    for (int x = r.left; x <= r.right; ++x) put(x, r.top);
  if (bottom)
    for (int x = r.left; x <= r.right; ++x) put(x, r.bottom);
  // The sides leave out the rows already drawn, which hold the corners: with rows 2 to 5 and both
  // edges drawn, they cover rows 3 and 4.
  const int y0 = r.top + (top ? 1 : 0), y1 = r.bottom - (bottom ? 1 : 0);
  for (int y = y0; y <= y1; ++y) {
    if (left) put(r.left, y);
    if (right) put(r.right, y);
  }
}

// Draws four side bands as thick as the radius, four corners and, if filled, the middle. The
// pieces are disjoint only while twice the radius fits into the width and the height; beyond that,
// overlapping pixels are blended repeatedly.
void roundRectPixels(uint32_t* pixels, unsigned int stride, const Rect& clip, const Rect& rect, int radius,
                     bool filled, uint32_t color, unsigned char alpha) {
  if (!pixels) return;
  const int L = rect.left, R = rect.right, T = rect.top, B = rect.bottom, r = radius;
  const bool shapes = r > 0 && !Gfx::isEmpty(Gfx::intersect(rect, clip));
  if (shapes) {
    fillPixels(pixels, stride, Rect(L, L + r - 1, T + r, B - r), clip, color, alpha);
    fillPixels(pixels, stride, Rect(R - r + 1, R, T + r, B - r), clip, color, alpha);
    fillPixels(pixels, stride, Rect(L + r, R - r, T, T + r - 1), clip, color, alpha);
    fillPixels(pixels, stride, Rect(L + r, R - r, B - r + 1, B), clip, color, alpha);

    // Corner rows below c are drawn as rows, the rest as columns. Since 0.75 is more than 1 /
    // sqrt(2), whatever lies at c or beyond in both directions is outside the circle and needs no
    // drawing.
    const int c = static_cast<int>(std::ceil(0.75f * static_cast<float>(r)));
    // Corner descriptors: inner column and row of the corner square, and the
    // outward directions.
    struct Corner {
      int col, row, dx, dy;
    };
    const Corner corners[4] = {
        {R - r + 1, T + r - 1, +1, -1},  // top-right
        {L + r - 1, T + r - 1, -1, -1},  // top-left
        {R - r + 1, B - r + 1, +1, +1},  // bottom-right
        {L + r - 1, B - r + 1, -1, +1},  // bottom-left
    };
    auto span = [&](int x0, int x1, int y0, int y1) {
      fillPixels(pixels, stride, Rect(std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1)), clip,
                 color, alpha);
    };
    for (int N = 0; N < c; ++N) {
      // Samples the circle at the middle of the row. With radius 4 and N = 2, x = sqrt(16 - 6.25)
      // = 3.12: three solid pixels, then an edge pixel of coverage 0.12 * 255 = 31 at full alpha.
      const float fn = static_cast<float>(N) + 0.5f;
      const float x = std::sqrt(static_cast<float>(r) * static_cast<float>(r) - fn * fn);
      const int i = static_cast<int>(x);
      const float f = x - static_cast<float>(i);
      const unsigned q = roundCoverage(f * static_cast<float>(alpha));
      for (const Corner& k : corners) {
        const int row = k.row + k.dy * N;
        if (i > 0) span(k.col, k.col + k.dx * (i - 1), row, row);
        coverPixel(pixels, stride, clip, k.col + k.dx * i, row, color, q);
        // The same values mirrored along the diagonal fill column N, starting at row c because the
        // rows before it are already drawn.
        if (i >= c) {
          const int col = k.col + k.dx * N;
          // Rows at distance c .. i - 1 from the inner edge.
          if (i > c) span(col, col, k.row + k.dy * c, k.row + k.dy * (i - 1));
          coverPixel(pixels, stride, clip, col, k.row + k.dy * i, color, q);
        }
      }
    }
  }
  // Radius 0 makes this the whole rectangle; the bands and corners above are then skipped.
  if (filled) fillPixels(pixels, stride, Rect(L + r, R - r, T + r, B - r), clip, color, alpha);
}

// The thickness applies to the straight sides. Each corner is an arc whose weight is shared
// between two neighbouring pixels, whatever the thickness.
void roundFramePixels(uint32_t* pixels, unsigned int stride, const Rect& clip, const Rect& rect, int radius,
                      int thickness, uint32_t color, unsigned char alpha) {
  if (!pixels || radius <= 0 || Gfx::isEmpty(Gfx::intersect(rect, clip))) return;
  const int L = rect.left, R = rect.right, T = rect.top, B = rect.bottom, r = radius, t = thickness;
  fillPixels(pixels, stride, Rect(L, L + t - 1, T + r, B - r), clip, color, alpha);
  fillPixels(pixels, stride, Rect(R - t + 1, R, T + r, B - r), clip, color, alpha);
  fillPixels(pixels, stride, Rect(L + r, R - r, T, T + t - 1), clip, color, alpha);
  fillPixels(pixels, stride, Rect(L + r, R - r, B - t + 1, B), clip, color, alpha);

  struct Centre {
    int cx, cy, dx, dy;
  };
  const Centre centres[4] = {{R - r, T + r, +1, -1}, {L + r, T + r, -1, -1}, {R - r, B - r, +1, +1}, {L + r, B - r, -1, +1}};
  // Offset o along the outward direction from centre c: c + o for +1, and the
  // mirrored pixel c - o for -1 (the pixel grid is not symmetric about c).
  auto plot = [&](const Centre& k, int ox, int oy, unsigned q) {
    const int x = k.dx > 0 ? k.cx + ox : k.cx - ox;
    const int y = k.dy < 0 ? k.cy - oy : k.cy + oy;
    coverPixel(pixels, stride, clip, x, y, color, q);
  };
  int X = r;
  int dPrev = 0;
  const float rr = static_cast<float>(r) * static_cast<float>(r);
  for (int y = 0; X > y + 1; ++y) {
    const float x = std::sqrt(rr - static_cast<float>(y) * static_cast<float>(y));
    // D is how far the circle lies inside pixel X, in 255ths. When it falls, x has passed a whole
    // number and X moves in. With radius 5, y = 0 to 3 gives D = 0, 26, 106, 0, so X drops to 4 at
    // y = 3.
    const int D = static_cast<int>(std::floor((std::ceil(x) - x) * 255.0f + 0.5f));
    if (D < dPrev) --X;
    dPrev = D;
    const unsigned qIn = roundCoverage(static_cast<float>(alpha) * static_cast<float>(D) / 255.0f);
    const unsigned qOut = roundCoverage(static_cast<float>(alpha) * static_cast<float>(255 - D) / 255.0f);
    for (const Centre& k : centres) {
      if (D > 0) {
        plot(k, X - 1, y, qIn);
        plot(k, y, X - 1, qIn);
      }
      if (D < 255) {
        plot(k, X, y, qOut);
        plot(k, y, X, qOut);
      }
    }
  }
}

namespace {

void plainLine(const LineJob& job, const Rect& clip) {
  const int dx = job.x2 - job.x1, dy = job.y2 - job.y1;
  const int adx = std::abs(dx), ady = std::abs(dy);
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const int n = std::max(adx, ady);
  int ex = n >> 1, ey = n >> 1;
  int x = job.x1, y = job.y1;
  for (int i = 0; i <= n; ++i) {
    if (inside(clip, x, y)) {
      uint32_t& d = at(job.pixels, job.stride, x, y);
      if (job.mode > 2) {
        // Indexed by the step, clipped pixels included, so the array needs n + 1 entries; without
        // an array the pixel stays.
        d = job.values ? job.values[i] : d;
      } else if (job.alpha == 255) {
        d = job.color;
      } else if (job.alpha != 0) {
        d = lineBlend(d, job.color, job.alpha);
      }
    }
    ey += ady;
    if (ey >= n) {
      y += sy;
      ey -= n;
    }
    ex += adx;
    if (ex >= n) {
      x += sx;
      ex -= n;
    }
  }
}

// Draws three pixels per major step, weighted by their distance from the ideal line. e * g is the
// signed distance of the middle pixel, h that of a neighbour when e is 0. For 4 across and 1 down,
// step 1 has e = 2 and g = 0.121, a distance of 0.243.
void guptaSproullLine(const LineJob& job, const Rect& clip) {
  const int dx = job.x2 - job.x1, dy = job.y2 - job.y1;
  const bool xMajor = std::abs(dx) > std::abs(dy);
  const int u = xMajor ? std::abs(dx) : std::abs(dy);
  const int v = xMajor ? std::abs(dy) : std::abs(dx);
  const int majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
  long long d = 2LL * v - u;
  const long long incE = 2LL * v, incNE = 2LL * (v - u);
  long long e = 0;
  const float root = static_cast<float>(std::sqrt(static_cast<double>(u) * u + static_cast<double>(v) * v));
  // Coinciding end points give a length of 0; the fixed value avoids the division by zero.
  const float g = root < 0.001f ? 499.99997f : 1.0f / (2.0f * root);
  const float h = 2.0f * static_cast<float>(u) * g;
  const float twoThirds = 0.6666667f;
  int major = xMajor ? job.x1 : job.y1;
  int minor = xMajor ? job.y1 : job.x1;

  auto plot = [&](int ma, int mi, float D) {
    const int x = xMajor ? ma : mi, y = xMajor ? mi : ma;
    if (!inside(clip, x, y)) return;
    const float t = D * twoThirds;
    uint32_t& px = at(job.pixels, job.stride, x, y);
    if (job.mode == 2) {
      const long grey = std::clamp(static_cast<long>(255.0f * t * t), 0L, 255L);
      px = 0xFF000000u | static_cast<uint32_t>(grey * 0x010101);
      return;
    }
    // Makes q about alpha * (1 - t * t), reaching 0 at distance 1.5. On a horizontal line at alpha
    // 255, a neighbour at distance 1 gives sum 113 and q 142.
    const long sum = static_cast<long>(static_cast<float>(job.alpha) * t * t) + 255 - job.alpha;
    const unsigned q = sum > 255 ? 0u : static_cast<unsigned>(255 - sum);
    if (q == 255)
      px = job.color;
    else if (q != 0)
      px = lineBlend(px, job.color, q);
  };

  for (int step = 0; step <= u; ++step) {
    const float eg = static_cast<float>(e) * g;
    plot(major, minor, eg);
    plot(major, minor + minorStep, h - eg);
    plot(major, minor - minorStep, h + eg);
    if (d < 0) {
      e = d + u;
      d += incE;
    } else {
      e = d - u;
      minor += minorStep;
      d += incNE;
    }
    major += majorStep;
  }
}

}  // namespace

// Only mode 0 may take the rectangle shortcuts, as higher plain modes read a separate value per
// pixel. Alpha 0 must leave before them, because fillPixels would still set the top bytes. A
// default LineJob has an empty clip and draws nothing.
void rasterLine(const LineJob& job) {
  if (!job.pixels) return;
  const Rect clip(job.clipLeft, job.clipRight, job.clipTop, job.clipBottom);
  if (Gfx::isEmpty(clip)) return;
  if (job.mode == 1 || job.mode == 2) {
    guptaSproullLine(job, clip);
    return;
  }
  if (job.mode == 0 && job.alpha == 0) return;
  if (job.mode == 0 && job.y1 == job.y2) {
    fillPixels(job.pixels, job.stride, Rect(std::min(job.x1, job.x2), std::max(job.x1, job.x2), job.y1, job.y1),
               clip, job.color, job.alpha);
    return;
  }
  if (job.mode == 0 && job.x1 == job.x2) {
    fillPixels(job.pixels, job.stride, Rect(job.x1, job.x1, std::min(job.y1, job.y2), std::max(job.y1, job.y2)),
               clip, job.color, job.alpha);
    return;
  }
  plainLine(job, clip);
}

namespace {
// Leaves job.values null, so it serves modes up to 2.
void runLine(int mode, uint32_t* pixels, unsigned int stride, const Rect& clip, int x1, int y1, int x2, int y2,
             uint32_t color, unsigned char alpha) {
  LineJob job;
  job.x1 = x1;
  job.y1 = y1;
  job.x2 = x2;
  job.y2 = y2;
  job.mode = mode;
  job.color = color;
  job.alpha = alpha;
  job.pixels = pixels;
  job.stride = stride;
  job.clipLeft = clip.left;
  job.clipTop = clip.top;
  job.clipRight = clip.right;
  job.clipBottom = clip.bottom;
  rasterLine(job);
}
}  // namespace

void drawLinePixels(uint32_t* pixels, unsigned int stride, const Rect& clip, int x1, int y1, int x2, int y2,
                    uint32_t color, unsigned char alpha) {
  runLine(0, pixels, stride, clip, x1, y1, x2, y2, color, alpha);
}

void drawLinePixelsAntialiased(uint32_t* pixels, unsigned int stride, const Rect& clip, int x1, int y1, int x2,
                               int y2, uint32_t color, unsigned char alpha) {
  runLine(1, pixels, stride, clip, x1, y1, x2, y2, color, alpha);
}

// Writes grey by squared distance, black on the line; color and alpha have no effect in this mode.
void drawLineDistanceMap(uint32_t* pixels, unsigned int stride, const Rect& clip, int x1, int y1, int x2, int y2,
                         uint32_t color, unsigned char alpha) {
  runLine(2, pixels, stride, clip, x1, y1, x2, y2, color, alpha);
}

}  // namespace UI
