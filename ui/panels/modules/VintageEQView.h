#pragma once

// The page of the vintage equaliser module: six frequency switches and
// eight sliders bound to the channel that the processing mode edits, the
// module's spectrum with a frequency grid and a channel label, and the
// equaliser's response curve.
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/panels/modules/BaseView.h"

namespace DSP {
class DSPSetBase;
class TavroVintageEQ;
}  // namespace DSP

namespace UI {

class DynamicMidSideLabel;
class FrequencyGrid;
class PanelInactiveOverlay;
class ProcessingModeView;
class SpectrumUI;
class VintageEQCurve;

namespace View {

class VintageEQView : public BaseView {
 public:
  // The main window passes "VintageEQ". Without a "Vintage EQ" element of
  // the set the view stays bare (the reset button only).
  VintageEQView(Frame* frame, Window* parent, const String& name, DSP::DSPSetBase* set);
  ~VintageEQView() override;

  void OnLayoutLoaded() override;
  void appendFocusChain(std::vector<Window*>& chain) override;
  // The set remakes the module at a new rate: the view follows the new
  // element and the curve's model runs at the new rate.
  void onSampleRateChanged(float rate) override;
  // Every saved parameter of the module to its default.
  void resetToDefaults() override;

  // The element shown; null while there is none.
  DSP::TavroVintageEQ* getElement() const { return element; }

  DSP::DSPSetBase* set;
  ProcessingModeView* processingModeView = nullptr;
  SpectrumUI* spectrum = nullptr;
  VintageEQCurve* curve = nullptr;
  DynamicMidSideLabel* modeLabel = nullptr;
  FrequencyGrid* grid = nullptr;
  PanelInactiveOverlay* inactiveOverlay = nullptr;

 private:
  DSP::TavroVintageEQ* findElement() const;
  // The connections and children that hang on the element.
  void attachElement(DSP::TavroVintageEQ* module);
  void updateProcessingMode();
  void updateMetersEnabled();
  void bindControls(const String& prefix, const String& undoInfix);
  void placeModeLabel();
  template <class W>
  void forgetWhenGone(W*& window);

  DSP::TavroVintageEQ* element = nullptr;
  std::vector<ScopedConnection> elementConnections;
  std::vector<ScopedConnection> windowConnections;
  ScopedConnection metersConnection;
};

}  // namespace View
}  // namespace UI
