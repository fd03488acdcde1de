/*
 * Draws a button's caption at interface scales below 1 by rebuilding it in device pixels. draw()
 * picks the image for the selection state and has layOutCaption() turn it into a white alpha mask.
 * The mask stays in the object until the image pointer, the scale or the size changes, and is
 * tinted with the image's colour on each such draw. At scale 1 and above, or without an image, the
 * base class draws instead.
 */
#include "ui/panels/equalizer/ShapeCaptionButton.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/graphics/BitmapAlpha.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/RectMath.h"

namespace UI {

namespace {

struct Span {
  int first, last;  // source columns or rows, inclusive
};

// The share of source index i in output cell `cell` when `count` indices
// are averaged down to `cells`.
float share(int i, int count, int cells, int cell) {
  // The cell covers the source stretch from a to b; the result is its overlap with index i, zero
  // where they do not meet. With 5 indices in 2 cells, cell 0 covers 0 to 2.5, so index 2 gives
  // 0.5 to each cell.
  const float a = static_cast<float>(cell) * count / cells, b = static_cast<float>(cell + 1) * count / cells;
  return std::max(0.0f, std::min(b, static_cast<float>(i + 1)) - std::max(a, static_cast<float>(i)));
}

int devicePixels(int units, float scale) { return static_cast<int>(std::lround(units * scale)); }

}  // namespace

std::shared_ptr<DIBits> ShapeCaptionButton::layOutCaption(const DIBits& caption, float scale, int deviceWidth,
                                                          int deviceHeight) {
  // Written as a negation so that a NaN scale is refused too.
  if (!(scale > 0.0f) || deviceWidth <= 0 || deviceHeight <= 0 || caption.isEmpty()) return nullptr;
  const int w = caption.getWidth(), h = caption.getHeight();
  std::vector<bool> column(static_cast<size_t>(w), false);
  // Starts inverted, so the first inked pixel sets both ends.
  Span rows{h, -1};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (caption.getPixel(x, y) >> 24) {
        column[static_cast<size_t>(x)] = true;
        rows.first = std::min(rows.first, y);
        rows.last = std::max(rows.last, y);
      }
  std::vector<Span> letters;
  // Neighbouring inked columns form one letter; a clear column inside a glyph would split it in
  // two.
  for (int x = 0; x < w; ++x) {
    if (!column[static_cast<size_t>(x)]) continue;
    if (letters.empty() || letters.back().last != x - 1) letters.push_back(Span{x, x});
    letters.back().last = x;
  }
  if (letters.empty()) return nullptr;

  // The gaps: one clear source column parts letters, a wider run words.
  std::vector<int> gaps;
  for (size_t i = 1; i < letters.size(); ++i) {
    const int clear = letters[i].first - letters[i - 1].last - 1;
    // The minimum keeps rounding from closing a gap: at scale 0.4 one clear column rounds to 0 and
    // is raised to 1, three round to 1 and are raised to 2.
    gaps.push_back(clear <= 1 ? std::max(1, devicePixels(clear, scale)) : std::max(2, devicePixels(clear, scale)));
  }
  // Each letter as wide as it scales to; narrower where that leaves no clear
  // column at the button's sides.
  auto widths = [&](bool narrow) {
    std::vector<int> out;
    for (const Span& l : letters) {
      // Three columns at scale 0.6 make 1.8: 2 cells when rounded, 1 when narrow. No letter drops
      // below one cell.
      const float exact = static_cast<float>(l.last - l.first + 1) * scale;
      out.push_back(std::max(1, narrow ? static_cast<int>(std::floor(exact)) : static_cast<int>(std::lround(exact))));
    }
    return out;
  };
  auto total = [&](const std::vector<int>& columns) {
    int sum = 0;
    for (int c : columns) sum += c;
    for (int g : gaps) sum += g;
    return sum;
  };
  std::vector<int> columns = widths(false);
  if (total(columns) > deviceWidth - 2) columns = widths(true);
  // Even the narrow widths may not fit; the start then stays at 0 and the drawing loop cuts off
  // what passes the right edge.
  const int start = std::max(0, (deviceWidth - total(columns)) / 2);

  const int inkRows = rows.last - rows.first + 1;
  const int deviceRows = std::min(deviceHeight, std::max(1, devicePixels(inkRows, scale)));
  // Keeps the ink at its scaled height in the picture, moved up where rounding would push its last
  // row out of the bitmap.
  const int top = std::max(0, std::min(deviceHeight - deviceRows, devicePixels(rows.first, scale)));

  std::shared_ptr<DIBits> out = DIBits::create(Size(deviceWidth, deviceHeight), 0u);
  setBitmapAlpha(*out, true);
  out->setScaleFactor(scale);
  int x = start;
  for (size_t i = 0; i < letters.size(); ++i) {
    const Span& l = letters[i];
    const int inkWidth = l.last - l.first + 1, cells = columns[i];
    for (int dy = 0; dy < deviceRows; ++dy)
      for (int dx = 0; dx < cells && x + dx < deviceWidth; ++dx) {
        // Each source pixel's alpha counts by the area it shares with this device pixel; dividing
        // by the summed area keeps solid ink at 255.
        float alpha = 0.0f, area = 0.0f;
        for (int sy = 0; sy < inkRows; ++sy) {
          const float wy = share(sy, inkRows, deviceRows, dy);
          if (wy <= 0.0f) continue;
          for (int sx = 0; sx < inkWidth; ++sx) {
            const float wgt = wy * share(sx, inkWidth, cells, dx);
            if (wgt <= 0.0f) continue;
            alpha += wgt * static_cast<float>(caption.getPixel(l.first + sx, rows.first + sy) >> 24);
            area += wgt;
          }
        }
        const unsigned a = area > 0.0f ? std::min(255u, static_cast<unsigned>(std::lround(alpha / area))) : 0u;
        if (a) out->setPixel(x + dx, top + dy, (a << 24) | 0x00FFFFFFu);
      }
    x += cells + (i < gaps.size() ? gaps[i] : 0);
  }
  return out;
}

void ShapeCaptionButton::draw(DrawContext& dc) {
  const float s = dc.getScaleFactor();
  const std::shared_ptr<DIBits>& image = isSelected() ? getOnImage() : getOffImage();
  if (!(s > 0.0f && s < 1.0f) || !image) {
    SaffronProperRadioButton::draw(dc);
    return;
  }
  const Rect device = Gfx::scaled(getLocalRect(), s);
  if (!laidOut_ || laidOutFrom_ != image.get() || laidOutScale_ != s || laidOutSize_ != getSize()) {
    laidOut_ = layOutCaption(*image, s, device.width(), device.height());
    laidOutFrom_ = image.get();
    laidOutScale_ = s;
    laidOutSize_ = getSize();
  }
  if (!laidOut_) return;
  // The picture's colour (its tint follows the selection and the band).
  unsigned int rgb = 0;
  // A black pixel leaves rgb at zero, so the search goes on in the next row; if no other colour
  // turns up, the tint is black.
  for (int y = 0; y < image->getHeight() && !rgb; ++y)
    for (int x = 0; x < image->getWidth(); ++x)
      if (image->getPixel(x, y) >> 24) {
        rgb = image->getPixel(x, y) & 0x00FFFFFFu;
        break;
      }
  laidOut_->tint(0xFF000000u | rgb, false);
  dc.drawDIBits(laidOut_.get(), getLocalRect(), Point(0, 0), getEffectiveAlpha());
}

}  // namespace UI
