#pragma once

#include "ui/widgets/saffron/AudioRulers.h"

namespace UI {

// The styled phase ruler; it looks like the styled delay ruler.
class SaffronPhaseRuler : public PhaseRuler {
 public:
  SaffronPhaseRuler(AudioCanvas* canvas, Frame* frame, Window* parent, String name, PhaseScale* scale);
  ~SaffronPhaseRuler() override;

  void draw(DrawContext& dc) override;
  void onAnimationStep() override;
  void onPaletteChanged() override;

  bool areTicksVisible() const { return m_bTicksVisible; }
  void setTicksVisible(bool visible) { m_bTicksVisible = visible; }

 private:
  bool m_bTicksVisible = true;
};

}  // namespace UI
