/*
 * Leaves colouring and drawing to the lane ruler templates and its animation step to a shared
 * helper; the template arguments name this class and its base.
 */
#include "ui/widgets/saffron/SaffronPhaseRuler.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/widgets/saffron/SaffronRulerParts.h"

namespace UI {

SaffronPhaseRuler::SaffronPhaseRuler(AudioCanvas* canvas, Frame* frame, Window* parent, String name,
                                     PhaseScale* scale)
    : PhaseRuler(canvas, frame, parent, name, scale, checked_value<unsigned int>(0u)) {
  addStyleClass("SaffronPhaseRuler");
  // Added before the first refresh below, with the palette's colour at construction as the
  // default.
  addStyledProperty<unsigned int>("Label and Tick Color", Util::PropertyTypeName::Color(),
                                  ruler_parts::paletteColor(*this, "TouchscreenPrimaryColor"));
  SaffronPhaseRuler::onPaletteChanged();
}

SaffronPhaseRuler::~SaffronPhaseRuler() = default;

void SaffronPhaseRuler::onPaletteChanged() {
  ruler_parts::applyLaneRulerColors<SaffronPhaseRuler, PhaseRuler>(*this);
}

void SaffronPhaseRuler::draw(DrawContext& dc) {
  ruler_parts::drawLaneRuler<SaffronPhaseRuler, PhaseRuler>(*this, dc, m_bTicksVisible);
}

void SaffronPhaseRuler::onAnimationStep() { ruler_parts::followHeight(*this); }

}  // namespace UI
