#pragma once

#include "ui/views/audio-canvas/PhaseScale.h"
#include "ui/views/audio-canvas/LaneValueRuler.h"

namespace UI {

extern template class LaneValueRuler<PhaseScale>;

// Phases in degrees: labels at 1 or 5 times a power of ten; values below
// the lane get a hidden label and their minor ticks.
class PhaseRuler : public LaneValueRuler<PhaseScale> {
 public:
  PhaseRuler(AudioCanvas* canvas, Frame* frame, Window* parent, const String& name, PhaseScale* scale,
             const checked_value<unsigned int>& font);
  ~PhaseRuler() override;
};

}  // namespace UI
