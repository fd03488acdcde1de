#pragma once

// The maximizer's page of the main window's panel stack: the module's
// controls (placed by the layout "Maximizer Panel" as direct children of the
// panel), the threshold pair with its level and gain-reduction meter, a meter
// area that shows a scrolling gain-reduction trace or a spectrum, and the
// inactive overlay tied to the module's "Bypass". The panel binds what the
// layout cannot: meters, the enabling rules of the mode controls, the
// "Character" slider's mapping, the meter page, the meter area's menu and the
// focus order.
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/panels/modules/base/PanelBase.h"

namespace DSP {
class AutoDSPSet;
class Element;
}  // namespace DSP

namespace UI {

class MultiTrace;
class SaffronProperMenu;
class ThresholdGroup;

namespace Panel {

class Limiter : public Base {
 public:
  Limiter(Frame* frame, Window* parent, DSP::AutoDSPSet* dspSet, HistoryWindow* history, PulseOverlayTimer* pulseTimer,
          Util::ConfigFile* configFile, unsigned int panelIndex);
  ~Limiter() override;

  // ---- Window operations ----------------------------------------------------------
  void OnLayoutLoaded() override;
  void draw(DrawContext& dc) override;
  // Over the meter view: the menu with "Spectrum Options".
  bool onMouseRightPress(const Point& point, unsigned int modifiers) override;

  // ---- Panel operations -------------------------------------------------------------
  void resetToDefaults() override;
  void setBypass(bool on) override;
  void setSoloMute(bool on) override;
  bool isBypassed() override;
  bool isSoloMuted() override;
  void appendFocusChain(std::vector<Window*>& chain) override;
  void onSampleRateChanged(float rate) override;
  void resetMeters() override;
  void onInit() override;

  // Enables the ZAV III/IV choices and the transient emphasis controls from
  // "Mode" and "Enable Transient Shaping".
  void updateModeControls();
  // "Global Enable Meters" to the trace and the spectra.
  void updateMetersEnabled();

  // ---- Data -------------------------------------------------------------------------
  // The set's "Maximizer" (children "Maximizer" and "MinMax") and "Global".
  DSP::Element* moduleElement = nullptr;
  DSP::Element* globalElement = nullptr;
  // Page 0 of the meter view; null without the module's "MinMax".
  MultiTrace* gainReductionTrace = nullptr;
  // The layout's "Maximizer Threshold Group", once OnLayoutLoaded found it.
  ThresholdGroup* thresholdGroup = nullptr;
  // "Multimeter Context Menu", a top-level window of the frame.
  SaffronProperMenu* contextMenu = nullptr;
  DSP::AutoDSPSet* dspSet = nullptr;

 private:
  DSP::Element* maximizerElement() const;
  String undoPrefix() const;

  bool layoutBound_ = false;
  ScopedConnection contextMenuGone;
};

}  // namespace Panel
}  // namespace UI
