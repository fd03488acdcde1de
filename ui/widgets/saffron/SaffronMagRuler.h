#pragma once

#include "ui/widgets/saffron/AudioRulers.h"

namespace UI {

// The styled magnitude ruler (vertical): an optional background, colour
// strip and edge line, ticks in "Label and Tick Color" read at every
// repaint, 8 pixels further in when the ruler has a colour strip. Its unit
// label stays hidden. A right-button press asks for the owner's context menu.
class SaffronMagRuler : public MagRuler {
 public:
  SaffronMagRuler(AudioCanvas* canvas, Frame* frame, Window* parent, String name, MagScale* scale, bool colourStrip,
                  int thickness, bool onDialog, bool rightSide, bool drawBackground, bool translucent,
                  bool preRenderedLabels);
  ~SaffronMagRuler() override;

  void draw(DrawContext& dc) override;
  void onAnimationStep() override;
  void onPaletteChanged() override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  // Taken without a second request: the press asked already.
  bool onMouseRightRelease(const Point& pt, unsigned modifiers) override;

  bool isOnDialog() const { return m_bOnDialog; }
  bool areTicksVisible() const { return m_bTicksVisible; }
  void setTicksVisible(bool visible) { m_bTicksVisible = visible; }

 private:
  bool m_bOnDialog;
  bool m_bTicksVisible = true;
};

}  // namespace UI
