#pragma once

// Drawing and colour steps that the styled rulers share.
#include <cmath>

#include "ui/core/Window.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/AudioRulers.h"

namespace UI {
namespace ruler_parts {

const unsigned int kLaneSeparatorColor = 0xFF868686u;
const unsigned int kEdgeLineColor = 0xFF52585Du;

inline unsigned int paletteColor(const Window& w, const char* name) {
  return w.getPaletteColor(String(name)).value_or(0u);
}

// "Label and Tick Color", 0 when missing or not a colour.
inline unsigned int labelAndTickColor(const Window& w) {
  return w.getProperty<unsigned int>("Label and Tick Color").value_or(0u);
}

// The colour's alpha byte scaled by the window's alpha, in single precision.
inline unsigned char tickAlpha(unsigned int color, unsigned char windowAlpha) {
  return static_cast<unsigned char>(
      std::lround(static_cast<float>(color >> 24) * (static_cast<float>(windowAlpha) * (1.0f / 255.0f))));
}

inline unsigned int backgroundColor(const Window& w, bool onDialog) {
  return paletteColor(w, onDialog ? "RulerOnDialogWindowBackgroundColor" : "RulerBackgroundColor");
}

inline void point(DrawContext& dc, int x, int y, unsigned int color, unsigned char alpha) {
  dc.drawLine(Point(x, y), Point(x, y), color, false, alpha);
}

// The delay and phase rulers: ticks, lane separators, edge line, labels.
template <typename R, typename Base>
void drawLaneRuler(R& ruler, DrawContext& dc, bool ticksVisible) {
  const int W = ruler.getWidth(), H = ruler.getHeight();
  const unsigned char A = ruler.getEffectiveAlpha();
  if (ticksVisible) {
    const unsigned int T = paletteColor(ruler, "TouchscreenPrimaryColor");
    for (int y : ruler.getMajorTicks()) dc.drawLine(Point(1, y), Point(3, y), T, false, A);
    for (int y : ruler.getMinorTicks()) point(dc, 1, y, T, A);
    const LaneValueScale* scale = ruler.getScale();
    if (scale && scale->laneCount >= 2)
      for (int k = 1; k < scale->laneCount; ++k) {
        const int y = scale->getLaneBounds(unsigned(k)).min - 1;
        dc.drawLine(Point(0, y), Point(W - 1, y), kLaneSeparatorColor, false, A);
      }
  }
  dc.drawLine(Point(0, 0), Point(0, H), kEdgeLineColor, false, 255);
  // The children only: the styled look replaces the base's drawing.
  ruler.Window::draw(dc);
}

// The delay and phase rulers' label colours.
template <typename R, typename Base>
void applyLaneRulerColors(R& ruler) {
  const unsigned int L = labelAndTickColor(ruler);
  ruler.getCaption()->template setProperty<unsigned int>("Color", L);
  ruler.labelColor = L;
  ruler.shadowColor = paletteColor(ruler, "RulerLabelShadowColor");
  ruler.Base::onPaletteChanged();
}

template <typename R>
void followHeight(R& ruler) {
  if (!ruler.isVisible() || !ruler.getScale()) return;
  ruler.getScale()->setLength(ruler.getHeight());
  ruler.updateLayout();
}

}  // namespace ruler_parts
}  // namespace UI
