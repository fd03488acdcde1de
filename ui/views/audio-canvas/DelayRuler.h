#pragma once

#include "ui/views/audio-canvas/DelayScale.h"
#include "ui/views/audio-canvas/LaneValueRuler.h"

namespace UI {

extern template class LaneValueRuler<DelayScale>;

// Group delays: labels at powers of two, a value outside the visible range
// gets no label.
class DelayRuler : public LaneValueRuler<DelayScale> {
 public:
  DelayRuler(AudioCanvas* canvas, Frame* frame, Window* parent, const String& name, DelayScale* scale,
             const checked_value<unsigned int>& font);
  ~DelayRuler() override;
};

}  // namespace UI
