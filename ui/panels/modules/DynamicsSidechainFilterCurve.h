#pragma once

#include "TsBase/Util/Signal.h"
#include "ui/widgets/saffron/SaffronFilterCurve.h"

namespace UI {

class ScrubText;

namespace Panel {

// The dynamics panel's side-chain filter curve: the styled filter curve
// whose strip of side-chain controls ("Sidechain Filter Buttons Background",
// placed on it by the layout) shows only while the pointer is over the curve
// or the strip's "Ramp Amount" is being dragged.
class DynamicsSidechainFilterCurve : public Saffron::SaffronFilterCurve {
 public:
  DynamicsSidechainFilterCurve(Frame* frame, Window* parent, const String& name,
                               Controller::FilterCurveController* controller, FreqScale* freqScale,
                               MagScale* magScale);
  ~DynamicsSidechainFilterCurve() override;

  // The meter view's curve factory (MultiMeterView::CurveFactory).
  static FilterCurve* create(Frame* frame, Window* parent, const String& name,
                             Controller::FilterCurveController* controller, FreqScale* freqScale,
                             MagScale* magScale);

  void onMouseEnter() override;
  void onMouseLeave() override;

  bool isHovered() const { return hovered; }
  bool isRampDragActive() const { return rampDragActive; }
  // The strip, or null when the layout gave the curve none.
  Window* getStrip() const;

 private:
  // Connects the ramp control's drag reactions, once per ramp control.
  void connectRampControl(Window* strip);
  void onRampDragEnded();

  bool rampDragActive = false;
  bool hovered = false;
  ScrubText* connectedRamp = nullptr;
  ScopedConnection rampDragStarted;
  ScopedConnection rampDragEnded;
};

}  // namespace Panel
}  // namespace UI
