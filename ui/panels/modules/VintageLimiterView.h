#pragma once

#include <vector>

#include "TsBase/Util/Signal.h"
#include "ui/panels/modules/BaseView.h"

namespace DSP {
class DSPSetBase;
class TavroTubeLimiter;
}  // namespace DSP

namespace UI {

class MultiMeterView;
class MultiTrace;

namespace View {

// The vintage limiter's page: a meter area with the gain-reduction trace
// (page 0) and the spectrum with its frequency grid (page 1), kept in step
// with "Currently Visible Meter"; the threshold group's meter fed from the
// limiter's streams, an exponential law on the character slider, and the
// inactive overlay. The mode buttons, the true-peak switch and the sliders
// come from the layout.
class VintageLimiterView : public BaseView {
 public:
  VintageLimiterView(Frame* frame, Window* parent, const String& name, DSP::DSPSetBase* dspSet);
  ~VintageLimiterView() override;

  void OnLayoutLoaded() override;
  void appendFocusChain(std::vector<Window*>& chain) override;
  void resetToDefaults() override;
  // A new audio configuration makes the set's elements anew: the meter
  // area, its grid and the overlay are made again on the new limiter and
  // spectrum meter, in the places the layout gave the old ones, and the
  // threshold meter takes the new limiter's streams.
  void onSampleRateChanged(float rate) override;

  // Re-reads "Global Enable Meters" and passes it to the trace and the
  // meter area's spectra.
  void updateMetersEnabled();

  MultiTrace* getGainReductionTrace() const { return gainReductionTrace; }
  MultiMeterView* getMeterView() const { return meterView; }

 private:
  DSP::TavroTubeLimiter* findLimiter() const;
  // The meter area, the grid and the overlay on the set's current limiter
  // and spectrum meter; stops at the first one missing (false).
  bool makeMeterArea();
  // The threshold group's meter on the limiter's streams and range; false
  // without the limiter or the group.
  bool attachThresholdMeter(DSP::TavroTubeLimiter* limiter);
  // Follows "Global Enable Meters" of the set's current "Global" element.
  void connectMetersSwitch();
  void onMeterPageChanged();
  void showGridForPage(unsigned page);

  MultiTrace* gainReductionTrace = nullptr;
  MultiMeterView* meterView = nullptr;
  DSP::DSPSetBase* dspSet;
  ScopedConnection meterPageConnection;
  ScopedConnection metersConnection;
};

}  // namespace View
}  // namespace UI
