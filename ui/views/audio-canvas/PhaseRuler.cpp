/*
 * Ties the lane ruler template to the phase scale: its one explicit instantiation lives here to
 * match the header's extern declaration, and the constructor just adds the fixed form data.
 */
#include "ui/views/audio-canvas/PhaseRuler.h"

namespace UI {

template class LaneValueRuler<PhaseScale>;

namespace {
const LaneRulerForm kPhaseForm = {"Phase Ruler Unit Label", "PhaseRuler Label %1", "PhaseRuler Label %1 Shadow",
                                  50, 15.0f, 10, true, false, 30.0f};
}

PhaseRuler::PhaseRuler(AudioCanvas* canvas, Frame* frame, Window* parent, const String& name, PhaseScale* scale,
                     const checked_value<unsigned int>& font)
    : LaneValueRuler<PhaseScale>(canvas, frame, parent, name, scale, font, kPhaseForm) {}

PhaseRuler::~PhaseRuler() = default;

}  // namespace UI
