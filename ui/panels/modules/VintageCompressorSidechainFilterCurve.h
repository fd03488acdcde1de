#pragma once

#include "ui/widgets/saffron/SaffronFilterCurve.h"

namespace UI {
namespace View {

// The vintage compressor's side-chain filter curve: high-pass (point 0),
// bell (1) and high shelf (2). The wheel does nothing over it; the gain
// readout shows only while the bell or the shelf is selected, and both
// readouts sit 11 pixels above the bottom row, the frequency readout left of
// a gain point and centred on the high-pass.
class VintageCompressorSidechainFilterCurve : public Saffron::SaffronFilterCurve {
 public:
  VintageCompressorSidechainFilterCurve(Frame* frame, Window* parent, const String& name,
                                        Controller::FilterCurveController* controller, FreqScale* freqScale,
                                        MagScale* magScale);
  ~VintageCompressorSidechainFilterCurve() override;

  // The meter view's curve factory (MultiMeterView::CurveFactory).
  static FilterCurve* create(Frame* frame, Window* parent, const String& name,
                             Controller::FilterCurveController* controller, FreqScale* freqScale,
                             MagScale* magScale);

  // Consumed, changes nothing.
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;
  void onNodeDoubleClicked() override;
  void onDragBegin(int dragKind) override;
  void onDragEnd(int dragKind) override;
  Point getXAxisReadoutPosition(const Point& position, unsigned readout) override;
  Point getYAxisReadoutPosition(const Point& position, unsigned readout) override;

  // A point other than the high-pass is selected.
  bool gainReadoutWanted() const;
  bool isGainReadoutEnabled() const { return readoutEnabled[YAxisReadout]; }
  bool isGainReadoutActive() const { return readoutActive[YAxisReadout]; }
};

}  // namespace View
}  // namespace UI
