/*
 * Gives the delay ruler its styled look by handing colours, drawing and height changes to the
 * shared ruler_parts templates, with this class and its base as their arguments.
 */
#include "ui/widgets/saffron/SaffronDelayRuler.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/widgets/saffron/SaffronRulerParts.h"

namespace UI {

SaffronDelayRuler::SaffronDelayRuler(AudioCanvas* canvas, Frame* frame, Window* parent, String name,
                                     DelayScale* scale)
    : DelayRuler(canvas, frame, parent, name, scale, checked_value<unsigned int>(0u)) {
  addStyleClass("SaffronDelayRuler");
  // The palette colour read here is only the property's starting value.
  addStyledProperty<unsigned int>("Label and Tick Color", Util::PropertyTypeName::Color(),
                                  ruler_parts::paletteColor(*this, "TouchscreenPrimaryColor"));
  // Named with its class because virtual dispatch in a constructor does not reach a further
  // subclass.
  SaffronDelayRuler::onPaletteChanged();
}

SaffronDelayRuler::~SaffronDelayRuler() = default;

void SaffronDelayRuler::onPaletteChanged() {
  ruler_parts::applyLaneRulerColors<SaffronDelayRuler, DelayRuler>(*this);
}

void SaffronDelayRuler::draw(DrawContext& dc) {
  ruler_parts::drawLaneRuler<SaffronDelayRuler, DelayRuler>(*this, dc, m_bTicksVisible);
}

void SaffronDelayRuler::onAnimationStep() { ruler_parts::followHeight(*this); }

}  // namespace UI
