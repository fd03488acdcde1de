/*
 * Sets up the lane value ruler template for delays through one constant form, leaving the
 * behaviour to that base.
 */
#include "ui/views/audio-canvas/DelayRuler.h"

namespace UI {

// Supplies the instantiation the header declares extern; without it these members would not link.
template class LaneValueRuler<DelayScale>;

namespace {
const LaneRulerForm kDelayForm = {"Delay Ruler Unit Label", "DelayRuler Label %1", "DelayRuler Label %1 Shadow",
                                  41, 12.0f, 2, false, true, 40.0f};
}

DelayRuler::DelayRuler(AudioCanvas* canvas, Frame* frame, Window* parent, const String& name, DelayScale* scale,
                     const checked_value<unsigned int>& font)
    : LaneValueRuler<DelayScale>(canvas, frame, parent, name, scale, font, kDelayForm) {}

DelayRuler::~DelayRuler() = default;

}  // namespace UI
