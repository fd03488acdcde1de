// The IO level meter's bar images and its drawing: each frame copies parts of
// the images at different alphas and adds clip lights and marks.
#include <algorithm>
#include <cmath>
#include <vector>

#include "controller/Param.h"
#include "math/HannSmooth.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/views/meters/IOLevelMeter.h"
#include "ui/views/meters/IOReadoutPanel.h"

namespace UI {

namespace {

// Converts decibels to linear amplitude: the factor is ln(10)/20, so -20 dB gives exp(-2.3026) =
// 0.1. Levels below -400 dB, minus infinity among them, become exactly 0.
float lin(float dB) { return dB < -400.0f ? 0.0f : std::exp(0.115129254758358f * dB); }

// Scales the colour's own alpha byte by the window's alpha, with 127 added to round the division:
// 0x80 under a window alpha of 255 stays 128.
unsigned char scaledAlpha(unsigned int color, unsigned char windowAlpha) {
  return static_cast<unsigned char>(((color >> 24) * windowAlpha + 127) / 255);
}

}  // namespace

// A clip light and offset that sum below 0 would reach above the window:
// the images stop at its height.
int IOLevelMeter::getImageHeight() const {
  // A height of 274 with a light of 10 and an offset of 2 leaves 262 rows. The result can be zero
  // or negative when the light fills the window, so callers test for less than 1.
  return std::min(getHeight(), getHeight() - m_nClipLightHeight - m_nClipLightOffset);
}

// Finds the pixels where the middle and top colours begin, for renderBarImages to paint. A start
// left invalid means that zone is absent; with no middle start the whole bar has its base colour.
void IOLevelMeter::updateColorZones() {
  // Returning before the resets keeps the previous zones while a target controller is still
  // unresolved.
  if (!enumController(kLUFSTargetTypeRole) || !floatController(kLoudnessTargetRole) ||
      !floatController(kPeakTargetRole))
    return;
  m_middleStart = checked_value<int>();
  m_topStart = checked_value<int>();
  m_middleColor = checked_value<unsigned int>();
  m_topColor = checked_value<unsigned int>();
  if (m_uDisplayType != 3) return;
  const float lower = floatController(kPeakTargetRole)->get();
  const float upper = lower + 4.0f;
  const float min = m_zoneRange.first, max = m_zoneRange.second;
  // With a range of -96 to 0 and a target of -20, the middle colour starts at -20 dB and the top
  // colour at -16 dB. With a target of -2 the upper edge of +2 lies off the scale, so the middle
  // colour runs to the top.
  if (min < lower) {
    if (lower <= max) m_middleStart = checked_value<int>(pixelWithoutTest(lin(lower)));
    if (upper <= max) m_topStart = checked_value<int>(pixelWithoutTest(lin(upper)));
  } else if (min < upper && upper <= max) {
    m_middleStart = checked_value<int>(pixelWithoutTest(lin(upper)));
  }
}

// Paints one opaque gradient image per column plus one for the loudness bar. It reads the zone
// starts and column widths, so both must be up to date before it runs; draw then only copies rows
// out of these images.
void IOLevelMeter::renderBarImages() {
  const int H = getHeight();
  if (H <= 9) return;
  // With the clip light taking every row there is no image to render.
  const int IH = getImageHeight();
  if (IH < 1) return;
  const bool kSystem = m_uDisplayType == 3;
  const unsigned int red = colorProperty(kRed);
  const unsigned int yellow = colorProperty(kSystem ? kKSystemYellow : kYellow);
  const unsigned int green = colorProperty(kSystem ? kKSystemGreen : kGreen);
  const unsigned int v = m_pMeterSource ? m_pMeterSource->get() : 0u;
  // Half the distance between the two zone starts, so starts at 200 and 217 give 8. The max with 0
  // matters because a negative difference cast to unsigned would become a huge width.
  const unsigned int halfWidth =
      (m_middleStart.valid() && m_topStart.valid())
          ? static_cast<unsigned int>(std::max(0, (m_topStart.get() - m_middleStart.get()) / 2))
          : 5u;
  std::vector<float> channels[3], smoothed[3];
  for (int k = 0; k < 3; ++k) {
    channels[k].resize(size_t(IH));
    smoothed[k].resize(size_t(IH));
  }
  // Index m_uColumns is the loudness bar's image, hence the <= in the bound; the second test
  // guards against fewer contexts than columns.
  for (unsigned int j = 0; j <= m_uColumns && j < m_masterContexts.size(); ++j) {
    unsigned int base;
    if (j == m_uColumns)
      base = colorProperty(kLUFSBar);
    else if (v == 0)
      base = green;
    else if (v == 1 && j == 0)
      base = colorProperty(kMidSideMid);
    else
      base = colorProperty(kMidSideSide);
    m_bottomColor = base;
    m_middleColor = checked_value<unsigned int>(yellow);
    m_topColor = checked_value<unsigned int>(red);
    // p counts upwards from the foot of the bar, like the level pixels. The top start is looked at
    // only once the middle start has been reached, so a top zone needs a valid middle one.
    for (int p = 0; p < IH; ++p) {
      unsigned int color = m_bottomColor;
      if (m_middleStart.valid() && p >= m_middleStart.get())
        color = (m_topStart.valid() && p >= m_topStart.get()) ? m_topColor.get() : m_middleColor.get();
      channels[0][size_t(p)] = float(color >> 16 & 0xFF);
      channels[1][size_t(p)] = float(color >> 8 & 0xFF);
      channels[2][size_t(p)] = float(color & 0xFF);
    }
    for (int k = 0; k < 3; ++k)
      Math::hannSmooth(channels[k].data(), smoothed[k].data(), static_cast<unsigned int>(IH), halfWidth);
    // Channel images take the width of column 0. A wider bar rectangle is cut to the image in
    // copyPixels and not stretched.
    const int width = j == m_uColumns ? m_nLoudnessBarWidth : (m_uColumns ? m_columnWidth[0] : 0);
    MemoryDrawContext& image = *m_masterContexts[j];
    image.setSize(Size(std::max(0, width), IH), 1.0f);
    const std::shared_ptr<Native::DIBSection> buffer = image.getDIBSection();
    if (!buffer || !buffer->getPixels()) continue;
    const int columns = std::min(width, buffer->getWidth()), rows = std::min(IH, buffer->getHeight());
    for (int p = 0; p < rows; ++p) {
      // The image is fully opaque; the differing brightness of lit and unlit parts comes from the
      // alpha given at copy time.
      const uint32_t pixel = 0xFF000000u | uint32_t(std::lround(smoothed[0][size_t(p)])) << 16 |
                             uint32_t(std::lround(smoothed[1][size_t(p)])) << 8 |
                             uint32_t(std::lround(smoothed[2][size_t(p)]));
      // Bitmap rows run downwards while p runs upwards, so p = 0 lands in row IH - 1.
      uint32_t* row = buffer->getPixels() + size_t(IH - 1 - p) * buffer->getStride();
      std::fill(row, row + columns, pixel);
    }
  }
  if (m_pReadoutPanel) m_pReadoutPanel->UpdateToolTips(isLoudnessDisplay(), m_uDisplayType == 6);
}

// ---- Bar rectangles --------------------------------------------------------------------------------

Rect IOLevelMeter::getBarRect(unsigned int c, unsigned int b) {
  // In mid/side mode the labels are Mid and Side in the loudness displays too, without the LUFS
  // suffix.
  if (m_pMeterSource && m_pMeterSource->get() == 1) return findBarRect(String(c == 0 ? "Mid" : "Side"), b, c);
  const bool loudness = isLoudnessDisplay();
  String label;
  if (!m_bTwoChannelMinimum && m_uChannels == 1)
    label = String("Mono");
  else if (m_uChannels == 2 || (m_uChannels <= 1 && m_bTwoChannelMinimum))
    label = String(c == 0 ? "Stereo Left" : "Stereo Right");
  if (loudness) label += String(" LUFS");
  // For up to two channels a child window with the speaking name, such as "Stereo Left LUFS 0",
  // wins; otherwise the lookup goes on with the numbered form, such as "Channel0 LUFS 0".
  if (m_uChannels <= 2 && findChild(label + String(" %1").Arg(b))) return findBarRect(label, b, c);
  label = String("Channel%1").Arg(c);
  if (loudness) label += String(" LUFS");
  return findBarRect(label, b, c);
}

Rect IOLevelMeter::findBarRect(const String& label, unsigned int b, unsigned int c) {
  // A child window of that name sets the place of the bar. Without one, the loudness bar and bar 0
  // of an existing column have computed places, and the rest get an empty rectangle, which callers
  // take as "no such bar".
  if (Window* child = findChild(label + String(" %1").Arg(b))) return child->getRect();
  const int W = getWidth(), H = getHeight();
  if (label == "LUFS") return Rect(5, std::min(m_nLoudnessBarWidth + 4, W - 1), 0, H - 1);
  if (b == 0 && c < m_uColumns) return getColumnRect(c);
  return Rect(0, -1, 0, -1);
}

// ---- Drawing ---------------------------------------------------------------------------------------

void IOLevelMeter::copyPixels(DrawContext& dc, MemoryDrawContext* image, int imageColumns, int p0, int p1, int x,
                              unsigned char alpha) {
  // Callers rely on a reversed range drawing nothing, for example L + 1 to S2 when S2 lies below
  // L.
  if (!image || p1 < p0 || imageColumns < 1) return;
  const std::shared_ptr<Native::DIBSection> buffer = image->getDIBSection();
  if (!buffer) return;
  const int IH = getImageHeight(), H = getHeight();
  // Image rows of pixels p1 (top) to p0 (bottom), cut to the image itself.
  Rect source(0, imageColumns - 1, IH - 1 - p1, IH - 1 - p0);
  // Images sit at the bottom of the window. With H = 274 and IH = 262, pixels 0 to 100 are image
  // rows 161 to 261 and land on window rows 173 to 273.
  Point at(x, H - IH + source.top);
  // A range reaching above the image loses its upper rows, and the destination moves down by the
  // same number so that the remaining rows keep their place.
  if (source.top < 0) {
    at.y -= source.top;
    source.top = 0;
  }
  source.bottom = std::min(source.bottom, buffer->getHeight() - 1);
  source.right = std::min(source.right, buffer->getWidth() - 1);
  if (source.isEmpty()) return;
  dc.drawContext(image, source, at, false, alpha);
}

// Bars go first, reference lines over them, and the base class draws last. The early returns skip
// the base class too, so a disabled meter draws nothing at all.
void IOLevelMeter::draw(DrawContext& dc) {
  const int H = getHeight();
  if (!readBool(kEnableRole, false) || H < 10) return;
  // No columns or no image rows: nothing to show.
  if (m_uColumns == 0 || getImageHeight() < 1) return;
  if (isLoudnessDisplay()) {
    if (m_bDrawSignalsInLUFS) drawChannelBars(dc, true);
    drawLoudnessBar(dc);
  } else {
    drawChannelBars(dc, false);
  }
  if (m_bReferenceLine) drawReferenceLines(dc);
  Window::draw(dc);
}

void IOLevelMeter::drawChannelBars(DrawContext& dc, bool loudness) {
  const int H = getHeight(), IH = getImageHeight();
  const unsigned char A = getEffectiveAlpha();
  // Limited before narrowing, since a property value of 256 would otherwise wrap to 0 and hide the
  // peak bar.
  const unsigned char peakBarAlpha = static_cast<unsigned char>(std::min(255u, uintProperty(kPeakBarAlpha, 0)));
  const int markHeight = static_cast<int>(uintProperty(kPeakIndicatorHeight, 0));
  // The outer checked_value tells whether the property exists, the inner one whether it holds a
  // colour; a border needs both.
  const checked_value<checked_value<unsigned int>> borderProperty =
      getProperty<checked_value<unsigned int>>(String(propertyName(kSignalBorderColor)));
  const bool border = borderProperty.valid() && borderProperty.get().valid();
  const unsigned int borderColor = border ? borderProperty.get().get() : 0u;
  const bool showPeakHold = readBool(kShowPeakHoldRole, false);
  for (unsigned int i = 0; i < m_uColumns; ++i) {
    const int L = m_levelPixels[i], S2 = m_secondPixels[i], Hd = m_holdPixels[i];
    MemoryDrawContext* image = getBarImage(i);
    // A column can have two bars showing the same values; an empty first rectangle ends the search
    // before the second.
    for (unsigned int b = 0; b < 2; ++b) {
      const Rect r = getBarRect(i, b);
      if (r.isEmpty()) break;
      const int columns = r.right - r.left + 1;
      // With a border the image moves one pixel right, leaving r.left free for the frame's left
      // edge.
      const int x = border ? r.left + 1 : r.left;
      if (!loudness) {
        if (L >= 0) {
          copyPixels(dc, image, columns, 0, L, x, A);
          if (border) {
            const int top = H - 1 - std::min(L, IH - 1);
            dc.fillRect(Rect(x - 1, x + columns, top, H - 1), 0, borderColor, 255);
          }
        }
        if (S2 != L) copyPixels(dc, image, columns, L + 1, S2, x, peakBarAlpha);
      } else {
        copyPixels(dc, image, columns, 0, S2, x, peakBarAlpha);
      }
      // The unlit rest of the bar shows at a sixteenth of the window alpha, 15 of 255.
      copyPixels(dc, image, columns, S2 + 1, IH - 1, x, static_cast<unsigned char>(A / 16));
      if (showPeakHold) {
        if (S2 != L) copyPixels(dc, image, columns, S2 - 1, S2, x, static_cast<unsigned char>(3 * A / 8));
        // This lies on top of the faint copy above, so the stretch between the second level and
        // the hold mark looks slightly brighter than the rest.
        copyPixels(dc, image, columns, S2 + 1, Hd - 2, x, static_cast<unsigned char>(A / 16));
        // The mark covers markHeight + 1 rows: a hold pixel of 100 and a height of 2 give pixels
        // 99 to 101.
        const int markTop = Hd - 1 + markHeight, markBottom = Hd - 1;
        copyPixels(dc, image, columns, markBottom, markTop, x, A);
        if (border && markTop >= markBottom)
          dc.fillRect(Rect(x - 1, x + columns, H - 1 - markTop, H - markBottom), 0, borderColor, 255);
      }
      if (!loudness && m_nClipLightHeight > 0) {
        const unsigned int color = colorProperty(m_clipFlags[i] ? kRed : kInactiveClip);
        dc.fillRect(Rect(x, x + columns - 1, 0, m_nClipLightHeight - 1), 1, color, scaledAlpha(color, A));
      }
    }
  }
}

// Shows the values of column 0 with the image behind the last column's. Indexing entry 0 depends
// on draw having returned already when there are no columns.
void IOLevelMeter::drawLoudnessBar(DrawContext& dc) {
  const Rect R = findBarRect(String("LUFS"), 0, 0);
  if (R.isEmpty()) return;
  MemoryDrawContext* image = getBarImage(m_uColumns);
  const int IH = getImageHeight();
  const unsigned char A = getEffectiveAlpha();
  const int L0 = m_levelPixels[0], S0 = m_secondPixels[0];
  const int columns = R.right - R.left + 1;
  copyPixels(dc, image, columns, 0, L0, R.left, A);
  copyPixels(dc, image, columns, L0 + 1, IH - 1, R.left, static_cast<unsigned char>(A / 16));
  if (m_bDrawPeaksInLUFS && S0 != L0) copyPixels(dc, image, columns, S0 - 1, S0, R.left, A);
  drawLoudnessRange(dc, R);
}

void IOLevelMeter::drawLoudnessRange(DrawContext& dc, const Rect& R) {
  if (m_uDisplayType != 6) return;
  const int H = getHeight();
  const int lo = m_rangeLowPixels[0], hi = m_rangeHighPixels[0];
  const unsigned int color = colorProperty(kLRAIndicator);
  const unsigned char A = getEffectiveAlpha();
  // A limit at pixel 0 gets no line, and the lines stop two pixels short of the bar's edges.
  if (hi > 0 && hi < H) dc.drawLine(Point(R.left + 2, H - 1 - hi), Point(R.right - 2, H - 1 - hi), color, true, A);
  if (lo >= 1) dc.drawLine(Point(R.left + 2, H - 1 - lo), Point(R.right - 2, H - 1 - lo), color, true, A);
}

void IOLevelMeter::drawReferenceLines(DrawContext& dc) {
  const int H = getHeight();
  const bool loudness = isLoudnessDisplay();
  float T;
  if (loudness)
    T = readEnum(kLUFSTargetTypeRole, 0) == 1 ? 0.0f : readFloat(kLoudnessTargetRole, -23.0f);
  else
    T = readFloat(kPeakTargetRole, 0.0f);
  // A level under -400 dB is given pixel -1, which is row H, just below the window, so its line is
  // not seen.
  auto rowOf = [&](float level) { return H - 1 - (level < -400.0f ? -1 : pixelOf(lin(level))); };
  if (loudness) {
    const Rect R = findBarRect(String("LUFS"), 0, 0);
    auto line = [&](int y) { dc.drawLine(Point(R.left, y), Point(R.right, y), 0xFFFFFFFFu, false, 128); };
    line(rowOf(T));
    const float t = readFloat(kLoudnessToleranceRole, 0.0f);
    // A target of -23 with a tolerance of 1 adds lines at -22 and -24.
    if (m_bShowLoudnessTolerance && t > 0.0f) {
      line(rowOf(T + t));
      line(rowOf(T - t));
    }
    return;
  }
  // A peak target of 0 dB counts as no target and draws no line.
  if (T == 0.0f) return;
  const int y = rowOf(T);
  const int imageRight = m_uColumns ? m_columnWidth[0] - 1 : -1;
  for (unsigned int i = 0; i < m_uColumns; ++i)
    dc.drawLine(Point(m_columnX[i], y), Point(m_columnX[i] + imageRight, y), 0xFFFFFFFFu, false, 128);
}

}  // namespace UI
