#pragma once

// The vintage compressor's module view: one set of controls for the
// element's main and aux compressors, rebound on every change of its
// "Processing Mode" or "Mid/Side Selection"; a meter area with each
// compressor's side-chain filter over the spectrum and its gain-reduction
// trace; the frequency grid, inactive overlay, processing-mode buttons and
// mid/side label.
#include <vector>

#include "TsBase/Util/String.h"
#include "ui/panels/modules/BaseView.h"

namespace Controller {
class FilterCurveController;
}

namespace DSP {
class AutoDSPSet;
class DSPSetBase;
class TavroVintageCompressor;
}  // namespace DSP

namespace UI {

class DynamicMidSideLabel;
class FrequencyGrid;
class MultiMeterView;
class MultiTrace;
class PanelInactiveOverlay;
class ProcessingModeView;

namespace View {

class VintageCompressorView : public BaseView {
 public:
  // The layout the view loads: "UI/Layout/Vintage Compressor View.layout".
  static const char* const kLayoutName;

  VintageCompressorView(Frame* frame, Window* parent, const String& name, DSP::DSPSetBase* dspSet);
  ~VintageCompressorView() override;

  void OnLayoutLoaded() override;
  void appendFocusChain(std::vector<Window*>& chain) override;
  void resetToDefaults() override;

  // ---- Mode binding -----------------------------------------------------------------
  // Rebinds the controls, the threshold meter, the label and the meter
  // pages to the compressor the two mode parameters select.
  void updateProcessingMode();
  // Each control is bound on its own: a missing control or parameter skips
  // only that control.
  void bindGainControls(const String& keyPrefix, const String& undoInfix);
  void bindDynamicsControls(const String& keyPrefix, const String& undoInfix);
  void bindKneeControls(const String& keyPrefix, const String& undoInfix);
  // Into the top right corner of the first spectrum view.
  void placeMidSideLabel();
  void updateMetersEnabled();

  // The element, or null.
  DSP::TavroVintageCompressor* element() const;
  DSP::AutoDSPSet* autoSet() const;
  FrequencyGrid* getFrequencyGrid() const { return frequencyGrid; }
  PanelInactiveOverlay* getInactiveOverlay() const { return inactiveOverlay; }

  // ---- Members ------------------------------------------------------------------------
  // The trace of the main compressor is named "VintageCompressor Aux
  // MultiTrace", that of the aux one "VintageCompressor Main MultiTrace".
  MultiTrace* mainTrace = nullptr;
  MultiTrace* auxTrace = nullptr;
  MultiMeterView* meterView = nullptr;
  ProcessingModeView* processingModeView = nullptr;
  DynamicMidSideLabel* midSideLabel = nullptr;
  DSP::DSPSetBase* dspSet = nullptr;
  // Main then aux; owned.
  std::vector<Controller::FilterCurveController*> sidechainCurveControllers;
  // The meter pages of the main and the aux side-chain filter.
  std::vector<int> filterPageIndices;

 private:
  void build();
  void createProcessingModeView();
  void createMidSideLabel();
  void onMeterPageChanged();
  void showGridForPage(unsigned int page);
  void feedThresholdMeter(bool aux);

  FrequencyGrid* frequencyGrid = nullptr;
  PanelInactiveOverlay* inactiveOverlay = nullptr;
  std::vector<ScopedConnection> connections;
};

}  // namespace View
}  // namespace UI
