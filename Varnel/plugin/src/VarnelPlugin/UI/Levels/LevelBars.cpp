/*
 * Paints each frame's bars by copying row ranges out of gradient images that render filled
 * beforehand, at an alpha that depends on the part of the bar. render also stores the row count
 * and widths that blitRows and draw read, so until it has run with a non-empty column, draw
 * returns at once. Levels count from the bottom and image rows from the top, so draw turns level r
 * into image row H - r.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/LevelBars.h"

#include <algorithm>

#include "TsBase/Util/String.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/MemoryDrawContext.h"

namespace UI {
inline namespace Varnel {

LevelBarImages::LevelBarImages(unsigned barCount) {
  // The bound is inclusive: barCount images for the bars and one more, the last, for the full
  // width.
  for (unsigned i = 0; i <= barCount; ++i)
    m_images.emplace_back(new MemoryDrawContext(String("Master Meter Memory Context %1").Arg(i)));
}

LevelBarImages::~LevelBarImages() = default;

MemoryDrawContext* LevelBarImages::image(unsigned index) const {
  return index < m_images.size() ? m_images[index].get() : nullptr;
}

void LevelBarImages::render(const std::vector<unsigned int>& column, int barWidth, int fullWidth) {
  m_rows = static_cast<int>(column.size());
  m_widths[0] = std::max(barWidth, 1);
  m_widths[1] = std::max(fullWidth, 1);
  if (m_rows == 0) return;
  for (size_t i = 0; i < m_images.size(); ++i) {
    MemoryDrawContext& img = *m_images[i];
    const int w = m_widths[i + 1 == m_images.size() ? 1 : 0];
    img.setSize(Size(w, m_rows), 1.0f);
    const std::shared_ptr<Native::DIBSection> buffer = img.getDIBSection();
    if (!buffer || !buffer->getPixels()) continue;
    uint32_t* px = buffer->getPixels();
    const unsigned stride = buffer->getStride();
    for (int j = 0; j < m_rows; ++j) {
      uint32_t* row = px + static_cast<size_t>(m_rows - 1 - j) * stride;
      // The images are opaque, so translucency comes from the blit alpha alone.
      std::fill(row, row + w, 0xFF000000u | column[static_cast<size_t>(j)]);
    }
  }
}

void LevelBarImages::blitRows(DrawContext& dc, unsigned index, int x, int from, int to, unsigned char alpha) const {
  // Level -1 gives from = H + 1, past to = H, so an unlit bar copies nothing.
  from = std::max(from, 0);
  to = std::min(to, m_rows - 1);
  if (from > to || index >= m_images.size()) return;
  const int w = m_widths[index + 1 == m_images.size() ? 1 : 0];
  dc.drawContext(m_images[index].get(), Rect(0, w - 1, from, to), Point(x, kTopRows + from), false, alpha);
}

void LevelBarImages::draw(DrawContext& dc, int height, const std::vector<LevelBar>& bars, bool loudness,
                          int fullWidth, const LevelBarLook& look, unsigned char a) const {
  if (m_rows == 0 || bars.empty()) return;
  const int H = m_rows - 1;
  // Scales the stripe colour's own alpha by the frame's, rounded: 255 with 0x80 gives 128.
  const unsigned char stripeAlpha =
      static_cast<unsigned char>((static_cast<unsigned>(a) * (look.stripeColor >> 24) + 127) / 255);
  auto stripes = [&](int x, int width) {
    if (!look.stripes) return;
    for (int y = height - 2; y >= kTopRows; y -= 2) dc.fillRect(Rect(x, x + width - 1, y, y), 0, look.stripeColor, stripeAlpha);
  };
  auto targetLine = [&](int x, int width) {
    if (!look.targetLine) return;
    const int y = (height - 1) - look.targetRow;
    dc.drawLine(Point(x, y), Point(x + width - 1, y), 0xFFFFFFFFu, false, 128);
  };
  if (loudness) {
    const LevelBar& b = bars[0];
    const unsigned full = static_cast<unsigned>(m_images.size() - 1);
    blitRows(dc, full, 0, H - b.lit, H, a);
    blitRows(dc, full, 0, 0, H - b.lit - 1, a >> 4);
    stripes(0, fullWidth);
    if (b.second != b.lit) blitRows(dc, full, 0, H - b.second, H - b.second + 1, a);
    targetLine(0, fullWidth);
    return;
  }
  // The last image is the full-width one and is kept out of the per-bar loop.
  for (unsigned i = 0; i < bars.size() && i + 1 < m_images.size(); ++i) {
    const LevelBar& b = bars[i];
    const bool split = b.second != b.lit;
    blitRows(dc, i, b.x, H - b.lit, H, a);
    // With H 100, lit 40 and second 60, rows 60 to 100 are solid, 40 to 59 half as strong and 0 to
    // 39 dim.
    if (split) blitRows(dc, i, b.x, H - b.second, H - 1 - b.lit, a >> 1);
    const int top = split ? H - b.second : H - b.lit;
    blitRows(dc, i, b.x, 0, top - 1, a >> 4);
    stripes(b.x, b.width);
    if (look.showHold) {
      if (split) blitRows(dc, i, b.x, H - b.second, H - b.second + 1, static_cast<unsigned char>((3u * a) >> 3));
      blitRows(dc, i, b.x, H - b.hold + 2, top - 1, a >> 4);
      blitRows(dc, i, b.x, H - b.hold, H - b.hold + 1, a);
    }
    dc.fillRect(Rect(b.x, b.x + b.width - 1, 0, 4), 1, b.clip ? look.overColor : kUnlitLamp, a);
    targetLine(b.x, b.width);
  }
}

}  // namespace Varnel
}  // namespace UI
