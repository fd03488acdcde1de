#pragma once
// The dither module's page: the noise-shaping curve over a logarithmic
// frequency grid, the bit meter, the DC offset meter, its own bypass and solo
// buttons and the filter-DC-offset switch. The choice buttons come from the
// layout "Dither Panel"; the panel orders them for the keyboard.
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "ui/panels/modules/base/PanelBase.h"

namespace Controller {
class BoolParam;
class EnumParam;
}
namespace DSP {
class AutoDSPSet;
class CompositeElement;
class Element;
namespace DCOffset {
class DCOffset;
}
namespace Meter {
namespace Bit {
class Bit;
}
}  // namespace Meter
}  // namespace DSP

namespace UI {

class BitMeter;
class DCOffsetMeter;
class FreqScale;
class SaffronProperOnOffButton;
class SpectrumUI;

namespace Panel {

class DitherPanel : public Base {
 public:
  // The frequency markers and grid lines, in Hz, with their labels.
  struct Marker {
    const char* label;
    float hz;
  };
  static const Marker kMarkers[9];
  // The curve view's horizontal place in the panel: scale pixel 0 is x = 52.
  static constexpr int kGridLeft = 52;
  static constexpr int kScaleLength = 837;

  DitherPanel(Frame* frame, Window* parent, DSP::AutoDSPSet* dspSet, HistoryWindow* historyWindow,
              PulseOverlayTimer* pulseTimer, Util::ConfigFile* configFile, unsigned int panelIndex);
  ~DitherPanel() override;

  // ---- Window operations -------------------------------------------------------
  void OnLayoutLoaded() override;
  void draw(DrawContext& dc) override;
  void onShow() override;
  void onHide() override;
  void layoutChildren() override;

  // ---- Panel operations ----------------------------------------------------------
  void updateMeters() override;
  void resetToDefaults() override;
  void setBypass(bool on) override;
  void setSoloMute(bool on) override;
  bool isBypassed() override;
  bool isSoloMuted() override;
  void appendFocusChain(std::vector<Window*>& chain) override;
  void resetMeters() override;
  void onTrackChanged() override;
  void onInit() override;

  // ---- Operations ------------------------------------------------------------------
  // Posts a new curve request to the dither stage and repaints the panel.
  void updateFilterCurve();
  // Harmonic suppression applies only without dither noise and with at most
  // light shaping; elsewhere the switch is turned off and disabled.
  void updateHarmonicSuppressionButton();
  void setDCOffsetFilterAvailable(bool available);
  // The dither amount and noise shaping columns serve the extended type
  // alone: enabled for it, disabled otherwise, and for the type "None" they
  // show the values an export with dither uses in its place.
  void updateTypeColumns();

  // Re-emits every click of "Dither Panel Bypass Button".
  Signal<>& bypassClicked();

  // Curve results ignored because they carried no curve (size 0 or fewer
  // values than the size needs).
  unsigned getRejectedCurveCount() const { return rejectedCurves_; }
  // Curve requests posted so far.
  unsigned getPostedCurveCount() const { return postedCurves_; }

  // ---- Data -----------------------------------------------------------------------
  std::unique_ptr<Signal<>> bypassSignal;
  DSP::Element* globalElement = nullptr;
  DSP::Element* ditherElement = nullptr;
  SaffronProperOnOffButton* harmonicSuppressionButton = nullptr;
  SaffronProperOnOffButton* limitPeaksButton = nullptr;
  SaffronProperOnOffButton* filterDCOffsetButton = nullptr;
  SaffronProperOnOffButton* ditherBypassButton = nullptr;
  SaffronProperOnOffButton* ditherSoloButton = nullptr;
  DSP::AutoDSPSet* dspSet = nullptr;
  DSP::DCOffset::DCOffset* dcOffsetElement = nullptr;
  DCOffsetMeter* dcOffsetMeter = nullptr;
  DSP::Meter::Bit::Bit* bitMeterElement = nullptr;
  BitMeter* bitMeter = nullptr;
  std::unique_ptr<FreqScale> spectrumScale;
  SpectrumUI* shapeSpectrum = nullptr;

 private:
  Controller::BoolParam* moduleBool(const char* name) const;
  Controller::EnumParam* moduleEnum(const char* name) const;
  // A grabbed write: one gesture unless a gesture is already open.
  static void writeGrabbed(Controller::BoolParam* param, bool value);
  void setBitMeterEnabled(bool on);
  void onCurve(unsigned fftSize, const std::vector<float>& curve);
  void bindLayout();
  // Windows made here go with the window tree; the members forget them.
  template <typename W>
  void forgetWhenGone(W*& window);

  std::vector<ScopedConnection> connections_;
  unsigned rejectedCurves_ = 0;
  unsigned postedCurves_ = 0;
};

}  // namespace Panel
}  // namespace UI
