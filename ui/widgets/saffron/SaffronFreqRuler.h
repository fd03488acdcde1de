#pragma once

#include "ui/widgets/saffron/AudioRulers.h"

namespace UI {

// The styled frequency ruler (horizontal): an optional background and top
// line, short ticks from the top in "RulerTickColor", labels in "Label and
// Tick Color". A right-button press asks for the owner's context menu.
class SaffronFreqRuler : public FreqRuler {
 public:
  SaffronFreqRuler(AudioCanvas* canvas, Frame* frame, Window* parent, String name, bool vertical, FreqScale* scale,
                   int thickness, bool onDialog, bool drawBackground);
  ~SaffronFreqRuler() override;

  void draw(DrawContext& dc) override;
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
