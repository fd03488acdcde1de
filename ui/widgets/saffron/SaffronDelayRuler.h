#pragma once

#include "ui/widgets/saffron/AudioRulers.h"

namespace UI {

// The styled delay ruler: short ticks on the left in the palette's
// "TouchscreenPrimaryColor", grey separators between lanes, a dark edge
// line, and labels in "Label and Tick Color" with "RulerLabelShadowColor"
// shadows.
class SaffronDelayRuler : public DelayRuler {
 public:
  SaffronDelayRuler(AudioCanvas* canvas, Frame* frame, Window* parent, String name, DelayScale* scale);
  ~SaffronDelayRuler() override;

  void draw(DrawContext& dc) override;
  // Follows an animated height: the scale takes the ruler's height.
  void onAnimationStep() override;
  void onPaletteChanged() override;

  bool areTicksVisible() const { return m_bTicksVisible; }
  void setTicksVisible(bool visible) { m_bTicksVisible = visible; }

 private:
  bool m_bTicksVisible = true;
};

}  // namespace UI
