#pragma once

#include "ui/views/curves/FilterCurve.h"

namespace UI {
namespace Saffron {

// The styled filter curve: at every palette refresh its lines, readouts,
// curves and shading take the palette's colours, the readouts the curve's
// own "Readout Color" when one is set, and the band curves "Control Curve
// Color"; the points are then rebuilt. Until the first refresh it keeps the
// base's colours; after it, rebuilds keep the palette's composite colour.
class SaffronFilterCurve : public FilterCurve {
 public:
  SaffronFilterCurve(Frame* frame, Window* parent, const String& name, Controller::FilterCurveController* controller,
                     FreqScale* freqScale, MagScale* magScale);
  ~SaffronFilterCurve() override;

  void onPaletteChanged() override;
  void syncPointsWithBands() override;

 private:
  checked_value<unsigned int> paletteCompositeColor;
};

}  // namespace Saffron
}  // namespace UI
