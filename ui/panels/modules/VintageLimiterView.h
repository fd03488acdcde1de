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

  // Re-reads "Global Enable Meters" and passes it to the trace and the
  // meter area's spectra.
  void updateMetersEnabled();

  // The character slider's law, over normalised position and value.
  static float characterToValue(float position);
  static float characterToPosition(float value);

  MultiTrace* getGainReductionTrace() const { return gainReductionTrace; }
  MultiMeterView* getMeterView() const { return meterView; }

 private:
  DSP::TavroTubeLimiter* findLimiter() const;
  void onMeterPageChanged();
  void showGridForPage(unsigned page);

  MultiTrace* gainReductionTrace = nullptr;
  MultiMeterView* meterView = nullptr;
  DSP::DSPSetBase* dspSet;
  std::vector<ScopedConnection> connections;
};

}  // namespace View
}  // namespace UI
