/*
 * Builds the dither page and ties its buttons, meters and shaping curve to the "Dither",
 * "DCOffset", "BitMeter" and "Spectrum" elements of the DSP set. A parameter change posts a
 * spectrum command to the dither stage, and its result comes back through onCurve into the
 * spectrum view. Buttons made in code exist from the constructor on, while those from the layout
 * can be bound only in bindLayout, once the layout has loaded. Elements, parameters and windows
 * may each be absent, so methods check their pointers and skip what is not there. The bit meter
 * runs only between onShow and onHide.
 */
#include "ui/panels/modules/DitherPanel.h"

#include <exception>

#include "controller/Param.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/ElementChainManager.h"
#include "dsp/element/Element.h"
#include "dsp/meters/BitMeter.h"
#include "dsp/meters/SpectrumMeter.h"
#include "dsp/modules/DCOffsetElement.h"
#include "dsp/modules/DitherElement.h"
#include "ui/graphics/DrawContext.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/modules/ElementChildren.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/meters/BitMeter.h"
#include "ui/views/meters/DCOffsetMeter.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/controls/RadioButton.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"

namespace UI {
namespace Panel {

namespace {

// Serves as the panel name, as the element's name in the set and as the name of the stage and bit
// meter owner beneath it, so a change here affects all of these look-ups.
const char* const kModule = "Dither";
const char* const kToolTip = "ToolTip";
const char* const kAvailableTip = "Filters DC offset in real-time before limiting";
const char* const kUnavailableTip =
    "Filters DC offset in real-time before the maximizer. Maximizer or Vintage Limiter module must be in signal "
    "chain to enable DC offset filtering";
const unsigned int kCurveColor = 0xBFDFFF;
// These names have to match the layout's buttons exactly: updateTypeColumns finds the buttons by
// them and silently passes over a name it cannot find.
const char* const kAmountButtons[] = {"Dither Amount Button Strong", "Dither Amount Button Medium",
                                      "Dither Amount Button Low", "Dither Amount Button Off"};
const char* const kShapingButtons[] = {"Noise Shaping Button Strong", "Noise Shaping Button High",
                                       "Noise Shaping Button Medium Plus", "Noise Shaping Button Medium",
                                       "Noise Shaping Button Low", "Noise Shaping Button Lowest",
                                       "Noise Shaping Button Off"};
const char* const kTypeNoneTip =
    "No dither while playing. An export with dither adds flat triangular dither of one step, unshaped";

// Runs a reaction; what it throws ends there, logged.
template <typename F>
void guarded(const char* what, F&& f) {
  // The panel name goes along with the reaction's own name, so a log entry can be traced to both.
  guardedReaction("Dither panel", what, std::forward<F>(f));
}

}  // namespace

// Each label is also part of a child window's name, as in "1k Marker", so labels must stay unique
// or two markers would share one text window.
const DitherPanel::Marker DitherPanel::kMarkers[9] = {{"20", 20.0f},     {"100", 100.0f},   {"200", 200.0f},
                                                      {"500", 500.0f},   {"1k", 1000.0f},   {"2k", 2000.0f},
                                                      {"5k", 5000.0f},   {"10k", 10000.0f}, {"20k", 20000.0f}};

DitherPanel::DitherPanel(Frame* frame, Window* parent, DSP::AutoDSPSet* set, HistoryWindow* history,
                         PulseOverlayTimer* timer, Util::ConfigFile* config, unsigned int index)
    : Base(frame, parent, String(kModule), index, history, timer, config) {
  // The try block lets a failed construction step leave a usable, partly built panel: pointers not
  // yet assigned keep their null defaults, which the other methods test for.
  setLayoutName(String("Dither Panel"));
  try {
    dspSet = set;
    globalElement = set ? set->GetElementPointer(String("Global")) : nullptr;
    // The filter belongs to the "Maximizer" element, not to this module. A child of another type
    // casts to null and is logged just like a missing one.
    dcOffsetElement = dynamic_cast<DSP::DCOffset::DCOffset*>(ownedChild(set, "Maximizer", "DCOffset"));
    bitMeterElement = dynamic_cast<DSP::Meter::Bit::Bit*>(ownedChild(set, kModule, "BitMeter"));
    if (!globalElement) logBindingFailure(String("Dither panel: element \"Global\" is missing"));
    if (!dcOffsetElement) logBindingFailure(String("Dither panel: the DC offset element is missing"));
    if (!bitMeterElement) logBindingFailure(String("Dither panel: the bit meter element is missing"));

    // The button gets no parameter. A click goes out through bypassClicked, and whoever listens
    // there decides what happens to the bypass state.
    ditherBypassButton = new SaffronProperOnOffButton(frame, this, String("Dither Panel Bypass Button"), nullptr);
    forgetWhenGone(ditherBypassButton);
    connections_.emplace_back(ditherBypassButton->clicked.connect(
        this, [this]() { guarded("bypass click", [this]() { bypassClicked()(); }); }));

    ditherSoloButton = new SaffronProperOnOffButton(frame, this, String("Dither Panel Solo Button"), nullptr);
    forgetWhenGone(ditherSoloButton);
    ditherSoloButton->hide();

    // The general reset button gives way to the layout's "Dither Reset Button", which bindLayout
    // connects to resetToDefaults.
    if (Window* reset = findChild(String("Reset PushButton"))) reset->hide();

    // Has to be set before the first moduleBool or moduleEnum call below, since both return null
    // without logging while the element is null, and buttons and reactions would then stay
    // unbound.
    ditherElement = set ? set->GetElementPointer(String(kModule)) : nullptr;
    if (!ditherElement) logBindingFailure(String("Dither panel: element \"Dither\" is missing"));
    inactiveOverlay = new PanelInactiveOverlay(frame, this, String("%1 Inactive Overlay").Arg(panelName), set,
                                               moduleBool("Bypass"));
    forgetWhenGone(inactiveOverlay);

    limitPeaksButton =
        new SaffronProperOnOffButton(frame, this, String("Limit Peaks Button"), moduleBool("Dither Minimize Peaks"));
    forgetWhenGone(limitPeaksButton);
    harmonicSuppressionButton = new SaffronProperOnOffButton(frame, this, String("Harmonic Suppression Button"),
                                                             moduleBool("Dither Silence Harmonics"));
    forgetWhenGone(harmonicSuppressionButton);
    // Starts disabled; updateHarmonicSuppressionButton decides the real state when the panel is
    // shown or when one of the two amounts changes.
    harmonicSuppressionButton->setEnabled(false);

    // These parameters affect the shape of the curve, so a change in any of them requests a new
    // one. A missing parameter has been logged by moduleEnum and is simply left unconnected.
    for (const char* name : {"Dither Resolution", "Dithering Type", "Dithering Shape", "Dithering Num Bits"})
      if (Controller::EnumParam* p = moduleEnum(name))
        connections_.emplace_back(p->valueChanged.connect(
            this, [this](const unsigned int&) { guarded("curve update", [this]() { updateFilterCurve(); }); }));
    // The type gets a second reaction beside the curve update above, because it also decides
    // whether the amount and shaping columns can be used.
    if (Controller::EnumParam* p = moduleEnum("Dithering Type"))
      connections_.emplace_back(p->valueChanged.connect(
          this, [this](const unsigned int&) { guarded("type change", [this]() { updateTypeColumns(); }); }));
    // The two amounts drive the curve and also decide whether harmonic suppression is available,
    // so both are refreshed in one reaction.
    for (const char* name : {"Dither Shaping Amount", "Dither Dither Amount"})
      if (Controller::EnumParam* p = moduleEnum(name))
        connections_.emplace_back(p->valueChanged.connect(this, [this](const unsigned int&) {
          guarded("amount change", [this]() {
            updateFilterCurve();
            updateHarmonicSuppressionButton();
          });
        }));
    for (const char* name : {"Dither Auto Blanking", "Dither Minimize Peaks", "Dither Silence Harmonics"})
      if (Controller::BoolParam* p = moduleBool(name))
        connections_.emplace_back(p->valueChanged.connect(
            this, [this](const bool&) { guarded("curve update", [this]() { updateFilterCurve(); }); }));

    auto* global = dynamic_cast<DSP::CompositeElement*>(globalElement);
    dcOffsetMeter = new DCOffsetMeter(frame, this, String("DC Offset Meter"), global, dcOffsetElement);
    forgetWhenGone(dcOffsetMeter);
    filterDCOffsetButton = new SaffronProperOnOffButton(frame, this, String("Filter DC Offset Button"), nullptr);
    forgetWhenGone(filterDCOffsetButton);
    bitMeter = new BitMeter(frame, this, String("Bit Meter"), set, bitMeterElement, false);
    forgetWhenGone(bitMeter);

    // The same 20 to 20000 Hz span is used for limits and range, so the outermost markers, 20 and
    // 20k, lie at the ends of the scale. draw and layoutChildren both take their positions from
    // this object, which keeps labels and grid lines aligned.
    spectrumScale.reset(new FreqScale(String("Dither Spectrum Scale"), false));
    spectrumScale->laneCount = 1;
    spectrumScale->setScaleType(FreqScaleType::Log);
    spectrumScale->setLength(kScaleLength);
    spectrumScale->setLimits(value_range<float>(20.0f, 20000.0f));
    spectrumScale->setRange(value_range<float>(20.0f, 20000.0f), false);

    auto* meter = dynamic_cast<DSP::Meter::SpectrumMeter::Spectrum*>(namedChild(
        set ? set->GetElementPointer(String("Spectrum")) : nullptr, "Spectrum"));
    if (!meter) logBindingFailure(String("Dither panel: the spectrum meter is missing"));
    // Without a spectrum meter the view is still made, at a rate of 44100, so the shaping curve
    // can be shown all the same.
    const float rate = meter ? meter->GetSampleRate() : 44100.0f;
    shapeSpectrum = new SpectrumUI(frame, this, String("Dither Shape Spectrum"), rate, meter, nullptr, nullptr);
    forgetWhenGone(shapeSpectrum);
    // The trace is fed by onCurve through setExternalSpectrum.
    shapeSpectrum->setExternalSource(true);
    shapeSpectrum->setMagRange(value_range<float>(-20.0f, 35.0f));
    shapeSpectrum->setProperty<unsigned int>("Linear Color", kCurveColor);

    // Requests the first curve, so the view need not wait for a parameter change. It comes after
    // shapeSpectrum is made because onCurve drops a result that has no view to go to.
    updateFilterCurve();
  } catch (const std::exception& e) {
    logBindingFailure(String("Dither panel construction stopped: %1").Arg(String(e.what())));
  } catch (...) {
    logBindingFailure(String("Dither panel construction stopped"));
  }
  // Stands outside the try block so that the layout is requested even when construction stopped
  // early.
  setDynamicLayout(LayoutFactoryMade);
}

DitherPanel::~DitherPanel() {
  // The code-made windows borrow the scale and the elements; they go first.
  connections_.clear();
  spectrumScale.reset();
  bypassSignal.reset();
}

template <typename W>
void DitherPanel::forgetWhenGone(W*& window) {
  // Call this after the window has been assigned: a null pointer gets no connection, and a window
  // stored later would not be tracked.
  if (!window) return;
  // The handler keeps the address of the pointer, not its value, so the argument must be a member
  // that lives as long as the connection. A local variable would leave the handler writing to a
  // dead address.
  W** slot = &window;
  connections_.emplace_back(window->getDestroyingSignal().connect(this, [slot]() { *slot = nullptr; }));
}

Signal<>& DitherPanel::bypassClicked() {
  // The signal is made on first use, by a listener or by the first click, whichever comes first.
  // The returned reference stays valid until the destructor resets it.
  if (!bypassSignal) bypassSignal.reset(new Signal<>());
  return *bypassSignal;
}

Controller::BoolParam* DitherPanel::moduleBool(const char* name) const {
  // With no dither element the result is null and nothing is logged, since the constructor has
  // already reported the element. Only a parameter missing from an existing element is logged
  // here, at each call.
  Controller::BoolParam* p = ditherElement ? ditherElement->GetBoolController(String(name)) : nullptr;
  if (ditherElement && !p) logBindingFailure(String("Parameter \"%1\" of \"Dither\" is missing").Arg(String(name)));
  return p;
}

Controller::EnumParam* DitherPanel::moduleEnum(const char* name) const {
  // Follows the same rule as moduleBool: null for a missing element or parameter, with a log entry
  // only for the latter.
  Controller::EnumParam* p = ditherElement ? ditherElement->GetEnumController(String(name)) : nullptr;
  if (ditherElement && !p) logBindingFailure(String("Parameter \"%1\" of \"Dither\" is missing").Arg(String(name)));
  return p;
}

void DitherPanel::writeGrabbed(Controller::BoolParam* param, bool value) {
  if (param) param->setInOneGesture(value);
}

void DitherPanel::setBitMeterEnabled(bool on) {
  // The parameter is written before the view is told to update its settings, and each half works
  // without the other.
  if (bitMeterElement) writeGrabbed(bitMeterElement->GetBoolController(String("BitMeter Enable")), on);
  if (bitMeter) bitMeter->updateSettings();
}

// ---- Curve ---------------------------------------------------------------------------

void DitherPanel::updateFilterCurve() {
  // The stage is the child that bears the same name as its element. Without it no request is
  // posted or counted, but the panel is still repainted.
  auto* stage = dynamic_cast<DSP::Dither::Dither*>(namedChild(ditherElement, kModule));
  if (stage) {
    // The command and its buffers are made here, on the UI side; the
    // element owns it once posted. The connection ends with the panel.
    auto* command = new DSP::Dither::DitherSpectrumCommand(stage, 1);
    command->result.connect(this, [this](unsigned n, const std::vector<float>& curve) {
      // Capturing by reference works because guarded runs the inner function before this handler
      // returns, while n and curve are still alive.
      guarded("curve result", [&]() { onCurve(n, curve); });
    });
    // Counted before the hand-over, as the command must not be touched once it is posted.
    ++postedCurves_;
    stage->PostCommand(command);
  }
  invalidate();
}

void DitherPanel::onCurve(unsigned fftSize, const std::vector<float>& curve) {
  // A transform of n points gives n / 2 + 1 values from zero up to half the sample rate. For size
  // 1024 a curve of 513 values passes and one of 512 is counted as rejected, leaving the view's
  // previous curve in place.
  if (fftSize == 0 || curve.size() < size_t(fftSize / 2) + 1) {
    ++rejectedCurves_;
    return;
  }
  if (shapeSpectrum) shapeSpectrum->setExternalSpectrum(fftSize, curve, uint32_t(curve.size()), 0, true, true);
}

void DitherPanel::updateHarmonicSuppressionButton() {
  if (!harmonicSuppressionButton) return;
  Controller::EnumParam* dither = moduleEnum("Dither Dither Amount");
  Controller::EnumParam* shaping = moduleEnum("Dither Shaping Amount");
  // A missing parameter reads as 0, which counts towards enabling the button.
  const unsigned d = dither ? dither->get() : 0u;
  const unsigned s = shaping ? shaping->get() : 0u;
  // With dither amount 0, shaping values 0, 1 and 2 enable the button, and 3 turns it off. Any
  // dither amount above 0 turns it off whatever the shaping. Enabling does not switch it back on,
  // so the user has to do that again.
  if (d == 0 && s <= 2) {
    harmonicSuppressionButton->setEnabled(true);
    return;
  }
  harmonicSuppressionButton->setOn(false);
  harmonicSuppressionButton->setEnabled(false);
}

void DitherPanel::updateTypeColumns() {
  using Stage = DSP::Dither::Dither;
  Controller::EnumParam* type = moduleEnum("Dithering Type");
  // A missing type parameter is treated as "None": the columns are disabled and show the export
  // values.
  const unsigned t = type ? type->get() : unsigned(Stage::kTypeNone);
  const bool none = t == Stage::kTypeNone;
  auto apply = [&](const char* name, unsigned exportValue) {
    auto* button = findChildAs<RadioButton>(this, String(name));
    if (!button) return;
    // For "None" all buttons of a column get the same shown value, the one an export uses. For
    // other types the empty value removes that override.
    button->setShownValue(none ? checked_value<unsigned int>(exportValue) : checked_value<unsigned int>());
    button->setEnabled(t == Stage::kTypeExtended);
  };
  for (const char* name : kAmountButtons) apply(name, Stage::kExportAmountForNone);
  for (const char* name : kShapingButtons) apply(name, Stage::kExportShapingForNone);
}

void DitherPanel::setDCOffsetFilterAvailable(bool available) {
  if (!filterDCOffsetButton) return;
  // The tooltip changes along with the state, so a disabled button explains what the signal chain
  // needs before it can be used.
  filterDCOffsetButton->setEnabled(available);
  filterDCOffsetButton->setProperty<String>(kToolTip, String(available ? kAvailableTip : kUnavailableTip));
}

// ---- Window operations -----------------------------------------------------------------

void DitherPanel::OnLayoutLoaded() {
  guarded("layout binding", [this]() { bindLayout(); });
}

void DitherPanel::bindLayout() {
  Base::OnLayoutLoaded();
  // A control the layout does not contain is skipped here without a log entry, and so are the ones
  // looked up below.
  if (auto* reset = findChildAs<PixmapButton>(this, String("Dither Reset Button"))) {
    // A double click is one reset: its first click waits and gives way.
    reset->doubleClickEnabled = true;
    reset->clickWaitsForDoubleClick = true;
    // Both gestures lead to the same reset. With the waiting set above, a double click reports
    // only its second signal and so does not leave two undo steps.
    for (Signal<>* gesture : {&reset->clicked, &reset->doubleClicked})
      connections_.emplace_back(
          gesture->connect(this, [this]() { guarded("reset", [this]() { resetToDefaults(); }); }));
  }
  for (const char* name : {"BitMeter L", "BitMeter R"})
    if (auto* label = findChildAs<Text>(this, String(name))) label->hide();
  if (auto* reset = findChildAs<PixmapButton>(this, String("BitMeter Reset Button")))
    connections_.emplace_back(reset->clicked.connect(this, [this]() {
      guarded("bit meter reset", [this]() {
        if (!bitMeter) return;
        bitMeter->reset();
        bitMeter->updateSettings();
      });
    }));
  if (auto* none = findChildAs<Window>(this, String("Dither Type Button None")))
    none->setProperty<String>(kToolTip, String(kTypeNoneTip));
  // The amount and shaping buttons come from the layout, so this is the first moment their state
  // can be applied; later calls come from type changes.
  updateTypeColumns();
  // Raised last, so that the overlay lies above the children the layout has added.
  if (inactiveOverlay) inactiveOverlay->raise();
}

void DitherPanel::draw(DrawContext& dc) {
  Base::draw(dc);
  // If the palette lacks these entries, color and alpha both fall back to 0.
  const unsigned color = getPaletteColor("PanelDivLineColor").value_or(0u);
  const unsigned char alpha = getPaletteAlpha("PanelDivLineAlpha").value_or(0);
  if (spectrumScale)
    for (const Marker& m : kMarkers) {
      const checked_value<int> p = spectrumScale->getPixelForFreq(0, true, m.hz);
      if (!p.valid()) continue;
      // Scale pixels start at the curve view's left edge, so the offset moves them into panel
      // coordinates: pixel 279 is drawn at x = 331.
      const int x = p.get() + kGridLeft;
      dc.drawLine(Point(x, 19), Point(x, 119), color, false, alpha);
    }
  Window::draw(dc);
}

void DitherPanel::layoutChildren() {
  if (!spectrumScale) return;
  const unsigned color = getPaletteColor("PanelDivLineColor").value_or(0u);
  const unsigned char alpha = getPaletteAlpha("PanelDivLineAlpha").value_or(0);
  for (const Marker& m : kMarkers) {
    const checked_value<int> p = spectrumScale->getPixelForFreq(0, true, m.hz);
    const String name = String("%1 Marker").Arg(String(m.label));
    // Labels are made on the first pass and found again by name on later ones, so repeated layouts
    // move them and do not pile up copies.
    Window* marker = findChild(name);
    if (!marker) {
      Text* text = createText(getFrame(), this, name);
      text->setText(String(m.label));
      marker = text;
    }
    const int w = marker->getWidth(), h = marker->getHeight();
    // Centers the label on its grid line. At pixel 279 a label 20 wide starts at 279 - 10 + 52 =
    // 321 and so is centered on x = 331. A frequency without a valid pixel is placed as if at
    // pixel 0.
    marker->setBounds((p.valid() ? p.get() : 0) - w / 2 + kGridLeft, 3, w, h);
    marker->setProperty<unsigned int>("Color", color);
    marker->setAlpha(alpha);
  }
}

void DitherPanel::onShow() {
  setBitMeterEnabled(true);
  // Settles the button's state on each show, as the constructor leaves it disabled and does not
  // run this rule itself.
  updateHarmonicSuppressionButton();
}

void DitherPanel::onHide() { setBitMeterEnabled(false); }

// ---- Panel operations ----------------------------------------------------------------

void DitherPanel::updateMeters() {
  if (bitMeter) bitMeter->pollBits();
  if (dcOffsetMeter) dcOffsetMeter->refresh();
}

void DitherPanel::resetToDefaults() {
  Base::resetToDefaults();
  Controller::BoolParam* bypass = moduleBool("Bypass");
  // The bypass state is read before the reset and written back after it, so resetting the module
  // does not switch it in or out of the signal chain.
  const bool wasBypassed = bypass && bypass->get();
  DSP::ResetElementToDefaults(ditherElement);
  writeGrabbed(bypass, wasBypassed);
  if (bitMeter) bitMeter->updateSettings();
  // The undo step is reported last, after bypass is restored, and so closes the whole reset under
  // one name. Without the "UndoPrefix" property the name is just " Module Reset".
  getUndoStepSignal()(getProperty<String>("UndoPrefix").value_or(String("")) + String(" Module Reset"));
}

void DitherPanel::setBypass(bool) {}

void DitherPanel::setSoloMute(bool) {}

bool DitherPanel::isBypassed() { return false; }

bool DitherPanel::isSoloMuted() { return false; }

void DitherPanel::appendFocusChain(std::vector<Window*>& chain) {
  // The order of this list is the keyboard order, 22 names in all. They must match the window
  // names given in the constructor and in the layout.
  std::vector<String> names = {String("Dither Panel Bypass Button"), String("Dither Reset Button")};
  for (const char* depth : {"24", "20", "16", "12", "8"})
    names.push_back(String("Bit Depth Button %1").Arg(String(depth)));
  for (const char* amount : {"Strong", "Medium", "Low", "Off"})
    names.push_back(String("Dither Amount Button %1").Arg(String(amount)));
  names.push_back(String("Harmonic Suppression Button"));
  names.push_back(String("Limit Peaks Button"));
  for (const char* shaping : {"Strong", "High", "Medium Plus", "Medium", "Low", "Lowest", "Off"})
    names.push_back(String("Noise Shaping Button %1").Arg(String(shaping)));
  names.push_back(String("BitMeter Reset Button"));
  names.push_back(String("Filter DC Offset Button"));
  appendChildrenByName(names, chain, this);
}

void DitherPanel::resetMeters() {
  if (dcOffsetMeter) dcOffsetMeter->reset();
}

void DitherPanel::onTrackChanged() {
  // resetMeters covers only the DC offset meter, so the bit meter is reset separately below.
  resetMeters();
  if (!bitMeter) return;
  bitMeter->reset();
  bitMeter->updateSettings();
}

void DitherPanel::onInit() {}

}  // namespace Panel
}  // namespace UI
