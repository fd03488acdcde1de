/*
 * Paints the background, the top edge and the tick marks itself, then the child windows. A palette
 * refresh stores the label and shadow colours in inherited fields, while draw() looks up the tick
 * colour at each repaint.
 */
#include "ui/widgets/saffron/SaffronFreqRuler.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/widgets/saffron/SaffronRulerParts.h"

namespace UI {

using namespace ruler_parts;

SaffronFreqRuler::SaffronFreqRuler(AudioCanvas* canvas, Frame* frame, Window* parent, String name, bool vertical,
                                   FreqScale* scale, int thickness, bool onDialog, bool drawBackground)
    : FreqRuler(canvas, frame, parent, name, vertical ? OrientationVertical : OrientationHorizontal, scale,
                thickness, drawBackground, checked_value<unsigned int>(0u)),
      m_bOnDialog(onDialog) {
  addStyleClass("SaffronFreqRuler");
  addStyledProperty<unsigned int>("Label and Tick Color", Util::PropertyTypeName::Color(),
                                  paletteColor(*this, "RulerTickColor"));
  // The property above has to exist before this first refresh. Inside a constructor a further
  // derived override would not run, and the qualified name makes that plain.
  SaffronFreqRuler::onPaletteChanged();
}

SaffronFreqRuler::~SaffronFreqRuler() = default;

void SaffronFreqRuler::onPaletteChanged() {
  const unsigned int L = labelAndTickColor(*this);
  getCaption()->setProperty<unsigned int>("Color", L);
  getCaption()->setGroupAlpha(static_cast<unsigned char>(L >> 24));
  labelColor = L;
  shadowColor = paletteColor(*this, "RulerLabelShadowColor");
  // The base runs after labelColor and shadowColor are set, so it finds the new values.
  FreqRuler::onPaletteChanged();
}

void SaffronFreqRuler::draw(DrawContext& dc) {
  // Hidden ticks take the background and the edge line with them; the children are still painted.
  if (m_bTicksVisible) {
    const int W = getWidth(), H = getHeight();
    const unsigned int T = paletteColor(*this, "RulerTickColor");
    const unsigned char a = tickAlpha(T, getEffectiveAlpha());
    if (hasBorder()) {
      const unsigned int B = backgroundColor(*this, m_bOnDialog);
      dc.fillRect(Rect(0, W - 1, 0, H - 1), 1, B, static_cast<unsigned char>(B >> 24));
    }
    if (edgeLine) dc.fillRect(Rect(0, W - 1, 0, 0), 1, T, a);
    // Row 0 belongs to the edge line, so ticks start at row 1: major ones run to row 3, minor ones
    // are a single pixel.
    for (int x : getMajorTicks()) dc.drawLine(Point(x, 1), Point(x, 3), T, false, a);
    for (int x : getMinorTicks()) point(dc, x, 1, T, a);
  }
  // The children only: the styled look replaces the base's drawing.
  Window::draw(dc);
}

bool SaffronFreqRuler::onMouseRightPress(const Point&, unsigned) {
  rightClick();
  return true;
}

bool SaffronFreqRuler::onMouseRightRelease(const Point&, unsigned) { return true; }

}  // namespace UI
