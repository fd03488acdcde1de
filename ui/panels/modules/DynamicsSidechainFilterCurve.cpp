#include "ui/panels/modules/DynamicsSidechainFilterCurve.h"

#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/widgets/sliders/ScrubText.h"

namespace UI {
namespace Panel {

namespace {
const char* const kStripName = "Sidechain Filter Buttons Background";
const char* const kRampName = "Ramp Amount";
}  // namespace

DynamicsSidechainFilterCurve::DynamicsSidechainFilterCurve(Frame* frame, Window* parent, const String& name,
                                                           Controller::FilterCurveController* controller,
                                                           FreqScale* freqScale, MagScale* magScale)
    : Saffron::SaffronFilterCurve(frame, parent, name, controller, freqScale, magScale) {}

DynamicsSidechainFilterCurve::~DynamicsSidechainFilterCurve() {
  rampDragStarted.disconnect();
  rampDragEnded.disconnect();
}

FilterCurve* DynamicsSidechainFilterCurve::create(Frame* frame, Window* parent, const String& name,
                                                  Controller::FilterCurveController* controller,
                                                  FreqScale* freqScale, MagScale* magScale) {
  return new DynamicsSidechainFilterCurve(frame, parent, name, controller, freqScale, magScale);
}

// The strip is optional: a curve without one only tracks the pointer.
Window* DynamicsSidechainFilterCurve::getStrip() const { return findChild(String(kStripName)); }

void DynamicsSidechainFilterCurve::connectRampControl(Window* strip) {
  (void)strip;
}

void DynamicsSidechainFilterCurve::onRampDragEnded() {}

void DynamicsSidechainFilterCurve::onMouseEnter() { hovered = true; }

void DynamicsSidechainFilterCurve::onMouseLeave() { hovered = false; }

}  // namespace Panel
}  // namespace UI
