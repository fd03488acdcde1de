#pragma once

#include <vector>

#include "TsBase/Util/Signal.h"
#include "ui/panels/modules/BaseView.h"

namespace DSP {
class DSPSetBase;
}

namespace UI {
namespace View {

// The vintage tape module's page: the spectrum of the module's signal with
// a frequency grid, and the inactive overlay; the tape controls come from
// the layout, which binds them to the "Vintage Tape" element itself.
class VintageTapeView : public BaseView {
 public:
  VintageTapeView(Frame* frame, Window* parent, const String& name, DSP::DSPSetBase* set);
  ~VintageTapeView() override;

  void OnLayoutLoaded() override;
  void appendFocusChain(std::vector<Window*>& chain) override;
  void resetToDefaults() override;

 private:
  void updateMetersEnabled();

  DSP::DSPSetBase* set;
  ScopedConnection metersConnection;
};

}  // namespace View
}  // namespace UI
