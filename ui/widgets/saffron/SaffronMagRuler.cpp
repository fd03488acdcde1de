/*
 * Paints a vertical ruler's background, colour strip, edge line and ticks, then its child windows.
 * A palette refresh stores the label colours in inherited fields, chosen by whether the ruler is
 * translucent; draw() reads the tick colour anew each time, so a changed property shows at the
 * next repaint. Tick positions come as fractions and are rounded to pixel rows.
 */
#include "ui/widgets/saffron/SaffronMagRuler.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/widgets/saffron/SaffronRulerParts.h"

namespace UI {

using namespace ruler_parts;

namespace {
// Serves both as the last column of the strip and as the extra indent of the ticks, so the two
// change together.
const int kStripWidth = 8;
const unsigned char kTranslucentAlpha = 0x78;

// Replaces the top byte and keeps the rest: 0xFF336699 with alpha 0x78 gives 0x78336699.
unsigned int withAlpha(unsigned int color, unsigned char alpha) {
  return (color & 0x00FFFFFFu) | (static_cast<unsigned int>(alpha) << 24);
}

// Half away from zero.
int nearestRow(float v) { return static_cast<int>(v < 0 ? v - 0.5f : v + 0.5f); }
}  // namespace

SaffronMagRuler::SaffronMagRuler(AudioCanvas* canvas, Frame* frame, Window* parent, String name, MagScale* scale,
                                 bool colourStrip, int thickness, bool onDialog, bool rightSide, bool drawBackground,
                                 bool translucent, bool preRenderedLabels)
    : MagRuler(canvas, frame, parent, name, scale, colourStrip, thickness, rightSide, drawBackground, translucent,
               preRenderedLabels, checked_value<unsigned int>(0u), checked_value<unsigned int>(), true),
      m_bOnDialog(onDialog) {
  addStyleClass("SaffronMagRuler");
  addStyledProperty<unsigned int>("Label and Tick Color", Util::PropertyTypeName::Color(),
                                  paletteColor(*this, "RulerTickColor"));
  SaffronMagRuler::onPaletteChanged();
}

SaffronMagRuler::~SaffronMagRuler() = default;

void SaffronMagRuler::onPaletteChanged() {
  Text* unit = getCaption();
  const unsigned int shadow = paletteColor(*this, "RulerLabelShadowColor");
  if (isTranslucent()) {
    const unsigned int primary = paletteColor(*this, "TouchscreenPrimaryColor");
    unit->setProperty<unsigned int>("Color", primary);
    // Equal to kTranslucentAlpha (0x78), so the unit label and the tick labels share one opacity.
    unit->setGroupAlpha(120);
    labelColor = withAlpha(primary, kTranslucentAlpha);
    shadowColor = withAlpha(shadow, kTranslucentAlpha);
  } else {
    const unsigned int L = labelAndTickColor(*this);
    unit->setProperty<unsigned int>("Color", L);
    unit->setGroupAlpha(static_cast<unsigned char>(L >> 24));
    labelColor = L;
    shadowColor = shadow;
  }
  // Repeated at each refresh, so a unit label shown in the meantime is hidden again.
  unit->hide();
  MagRuler::onPaletteChanged();
}

void SaffronMagRuler::draw(DrawContext& dc) {
  if (m_bTicksVisible) {
    const int W = getWidth(), H = getHeight();
    const unsigned int T = labelAndTickColor(*this);
    const unsigned char a = tickAlpha(T, getEffectiveAlpha());
    if (isOpaque()) {
      const unsigned int B = backgroundColor(*this, m_bOnDialog);
      dc.fillRect(Rect(0, W - 1, 0, H - 1), 1, B, static_cast<unsigned char>(B >> 24));
    }
    // The scale may be null, so it is tested before the loop uses it. Each pixel row takes the
    // colour of the value the scale has there.
    if (hasColourStrip() && isOpaque() && H > 0 && getScale())
      for (int i = 0; i < H; ++i)
        dc.drawLine(Point(1, i), Point(kStripWidth, i), getScale()->getColorForValue(float(getScale()->getValueAtPixel(true, i))),
                    false, a);
    // With W = 40 and a strip, major ticks run from x 30 to 27 on the right or from 9 to 12 on the
    // left; without one, from 38 to 35 or from 1 to 4.
    const int s = hasColourStrip() ? kStripWidth : 0;
    const int X1 = W - 1;
    if (edgeLine) {
      const int x = areTicksOnRight() ? X1 : 0;
      dc.drawLine(Point(x, 0), Point(x, H - 1), T, false, a);
    }
    for (float v : getMajorTicks()) {
      const int y = nearestRow(v);
      if (areTicksOnRight())
        dc.drawLine(Point(X1 - s - 1, y), Point(X1 - s - 4, y), T, false, a);
      else
        dc.drawLine(Point(s + 1, y), Point(s + 4, y), T, false, a);
    }
    for (float v : getMinorTicks()) point(dc, areTicksOnRight() ? X1 - s - 1 : s + 1, nearestRow(v), T, a);
  }
  // The children only: the styled look replaces the base's drawing.
  Window::draw(dc);
}

void SaffronMagRuler::onAnimationStep() { followHeight(*this); }

bool SaffronMagRuler::onMouseRightPress(const Point&, unsigned) {
  rightClick();
  return true;
}

bool SaffronMagRuler::onMouseRightRelease(const Point&, unsigned) { return true; }

}  // namespace UI
