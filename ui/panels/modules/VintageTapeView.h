#pragma once

#include <vector>

#include "TsBase/Util/Signal.h"
#include "ui/panels/modules/BaseView.h"

namespace DSP {
class AutoDSPSet;
class DSPSetBase;
}

namespace UI {
namespace View {

// The vintage tape module's page: the spectrum of the module's signal with
// a frequency grid, the tape's response curve with its labels over it, and
// the inactive overlay; the tape controls come from
// the layout, which binds them to the "Vintage Tape" element itself.
class VintageTapeView : public BaseView {
 public:
  VintageTapeView(Frame* frame, Window* parent, const String& name, DSP::DSPSetBase* set);
  ~VintageTapeView() override;

  void OnLayoutLoaded() override;
  void appendFocusChain(std::vector<Window*>& chain) override;
  void resetToDefaults() override;
  // A new audio configuration makes the set's elements anew: the spectrum,
  // its grid, the curve and the overlay are made again on the new meter and module,
  // in the places the layout gave the old ones.
  void onSampleRateChanged(float rate) override;

 private:
  // The spectrum, the curve, the overlay and the grid on the set's current meter and
  // module; each missing one leaves out only what needs it.
  void makeMeterArea(DSP::AutoDSPSet* autoSet);
  // Follows "Global Enable Meters" of the set's current "Global" element.
  void connectMetersSwitch();
  void updateMetersEnabled();

  DSP::DSPSetBase* set;
  ScopedConnection metersConnection;
};

}  // namespace View
}  // namespace UI
