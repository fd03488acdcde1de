/*
 * Holds the grid overlay's drawing helpers that do not depend on the ruler type, and instantiates
 * the template for its frequency and time axes.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Grid/GridOverlay.h"

#include <algorithm>
#include <cmath>

#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/TimeRuler.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/widgets/saffron/SaffronFreqRuler.h"

namespace UI {

namespace grid_overlay {

unsigned char dottedAlpha(unsigned char effectiveAlpha, uint32_t color) {
  // The factor is about 1/255: an opacity of 128 with a colour alpha of 128 gives 64.25, rounded
  // to 64.
  const float a = float(effectiveAlpha) * 0.0039215684f * float(color >> 24);
  return static_cast<unsigned char>(std::lround(std::min(a, 255.0f)));
}

void drawDottedGrid(DrawContext& dc, const std::vector<int>& rows, const std::vector<int>& columns, int extentW,
                    int extentH, uint32_t color, unsigned char alpha) {
  // The start keeps x + y odd: row 4 begins at x = 1, row 5 at x = 2. Columns start at x % 2,
  // which keeps the sum even.
  for (int y : rows)
    if (0 < y && y < extentH) dc.drawDottedLine(false, y, (y % 2) + 1, extentW, color, alpha);
  for (int x : columns)
    if (0 < x && x < extentW) dc.drawDottedLine(true, x, x % 2, extentH, color, alpha);
}

void sortedUnique(const std::vector<int>& values, std::vector<int>& out) {
  out.assign(values.begin(), values.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

}  // namespace grid_overlay

// The two axes the views use.
template class GridOverlay<SaffronFreqRuler, FreqScale>;
template class GridOverlay<TimeRuler, TimeScale>;

}  // namespace UI
