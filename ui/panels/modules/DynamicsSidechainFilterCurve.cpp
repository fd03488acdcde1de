/*
 * Shows the strip of side-chain controls while the pointer is over the curve, and keeps it up
 * during a ramp drag that leaves the curve. The flags hovered and rampDragActive decide together:
 * the strip is hidden only when both are false. Entering connects the ramp control before showing
 * the strip, and the end of a drag catches up on a leave that came during it.
 */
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
  // Both handlers capture this, so they are cut off before the object goes.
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

// Connected once per ramp control; a control the layout replaced (its
// signals gone with it) is connected anew.
void DynamicsSidechainFilterCurve::connectRampControl(Window* strip) {
  // The address alone would not do: a replacement control could be allocated where the old one
  // was, and only the dead connection tells them apart.
  if (rampDragStarted.connected() && connectedRamp && strip->findChild(String(kRampName)) == connectedRamp) return;
  ScrubText* ramp = findChildAs<ScrubText>(strip, String(kRampName));
  if (!ramp) return;
  connectedRamp = ramp;
  rampDragStarted = ramp->dragStarted.connect(this, [this]() { rampDragActive = true; });
  rampDragEnded = ramp->released.connect(this, [this]() { onRampDragEnded(); });
}

void DynamicsSidechainFilterCurve::onRampDragEnded() {
  rampDragActive = false;
  // The flag must be cleared first, or this call would still see a drag and leave the strip
  // showing.
  if (!hovered) onMouseLeave();
}

void DynamicsSidechainFilterCurve::onMouseEnter() {
  hovered = true;
  Window* strip = getStrip();
  if (!strip) return;
  connectRampControl(strip);
  strip->show();
}

void DynamicsSidechainFilterCurve::onMouseLeave() {
  hovered = false;
  Window* strip = getStrip();
  if (strip && !rampDragActive) strip->hide();
}

}  // namespace Panel
}  // namespace UI
