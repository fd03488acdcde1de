/*
 * Builds a dynamic EQ panel and keeps its views in step with the model. onInit() makes the canvas
 * and the scales first, then the rulers, spectrum and curve that borrow them, and connects the
 * model's parameters. OnLayoutLoaded() fits those windows to the curve's rectangle and makes the
 * connections that belong to a layout. The selected band travels both ways between the curve and
 * the current-band parameter. The destructor takes things down in the opposite direction:
 * connections, windows, then what the windows borrowed.
 */
#include "ui/panels/equalizer/DynamicEQPanel.h"

#include <utility>

#include "controller/KeyValueCoding.h"
#include "controller/Param.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/ElementChainManager.h"
#include "dsp/element/Element.h"
#include "dsp/modules/DynEqController.h"
#include "ui/panels/history/HistoryWindow.h"
#include "ui/panels/equalizer/BandColorNames.h"
#include "ui/panels/equalizer/DynamicMidSideLabel.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/equalizer/PanelScales.h"
#include "ui/panels/equalizer/ShapeMenuDelegates.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/DelayScale.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/PhaseScale.h"
#include "ui/views/curves/EQCurve.h"
#include "ui/views/curves/ThresholdGroup.h"
#include "ui/views/curves/ThresholdSliderGroup.h"
#include "ui/views/meters/ThresholdMeter.h"
#include "ui/widgets/saffron/SaffronFreqRuler.h"
#include "ui/widgets/saffron/SaffronMagRuler.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"

namespace UI {
namespace Panel {

namespace {

const char* const kModuleElement = "Dynamic EQ";
const char* const kSpectrumElement = "Spectrum";
// Holds the spectrum switches ("Enable EQ Spectrum") beside the meter group.
const char* const kSpectrumStateElement = "SpectrumState";
// Key paths, resolved starting from the panel, unlike the names above, which are looked up in the
// DSP set.
const char* const kControllerPath = "controller.dyneq";
const char* const kCurveControllerPath = "controller.dyneq.filter_curve_controller";
const char* const kAltSoloPath = "controller.dyneq.alt_solo_controller";
const char* const kCurrentBandPath = "controller.dyneq.current_band.index";
const char* const kShownChannelPath = "controller.DynamicEQ-AuxSelection.ui_selected_mode";
// Used when neither the controller nor the module element can give a rate.
const float kFallbackSampleRate = 44100.0f;

// The band of a current-band value, when it names one of the six.
checked_value<unsigned int> validBand(const checked_value<unsigned int>& value) {
  if (value.valid() && value.get() < DynamicEQ::kBandCount) return value;
  return checked_value<unsigned int>();
}

// Blocks a connection for a scope unless it was blocked already.
class BlockGuard {
 public:
  // Remembering the state on entry lets guards nest: an inner guard finds the connection blocked
  // and leaves it so, and the outer one unblocks it.
  explicit BlockGuard(ScopedConnection& c) : connection_(c), wasBlocked_(c.blocked()) {
    if (!wasBlocked_) connection_.block();
  }
  ~BlockGuard() {
    if (!wasBlocked_) connection_.unblock();
  }
  // A copy would unblock the connection when it went, while the first guard still counted on the
  // block.
  BlockGuard(const BlockGuard&) = delete;
  BlockGuard& operator=(const BlockGuard&) = delete;

 private:
  ScopedConnection& connection_;
  bool wasBlocked_;
};

}  // namespace

// The set is stored and the layout named before finishInit() is called, so that the work it starts
// finds both.
DynamicEQ::DynamicEQ(Frame* frame, Window* parent, DSP::AutoDSPSet* set, HistoryWindow* history,
                     PulseOverlayTimer* pulseTimer, Util::ConfigFile* preferences, unsigned int index)
    : Base(frame, parent, String("DynamicEQ"), index, history, pulseTimer, preferences), dspSet(set) {
  setLayoutName(String("Dynamic EQ Panel"));
  finishInit();
}

DynamicEQ::~DynamicEQ() {
  // Nothing follows the model while the panel comes apart.
  modelConnections.clear();
  layoutConnections.clear();
  // The code-made windows borrow the delegate, the scales and the audio
  // canvas: they go before those do.
  releaseCodeMadeWindows();
  shapeMenuDelegate.reset();
  curveSelectionConnection.disconnect();
  bandShapeConnection.disconnect();
  bandEnableConnection.disconnect();
  // Overwriting the token gives up the one taken in onInit().
  spectrumSubscription = DSP::Meter::SpectrumMeter::SpectrumSubscriptionToken();
  delayScale.reset();
  phaseScale.reset();
  spectrumMagScale.reset();
  curveMagScale.reset();
  freqScale.reset();
  audioCanvas.reset();
}

// Takes the address of the pointer passed in, so that must be a member and not a local. When the
// window is destroyed by someone else the member becomes null, which is what the null checks in
// the handlers and in releaseCodeMadeWindows() rely on. A null pointer is passed over.
template <typename W>
void DynamicEQ::forgetWhenGone(W*& window) {
  if (!window) return;
  W** slot = &window;
  codeWindowGone.emplace_back(window->getDestroyingSignal().connect(this, [slot]() { *slot = nullptr; }));
}

void DynamicEQ::releaseCodeMadeWindows() {
  // Dropped first, since the members are set to null by hand below.
  codeWindowGone.clear();
  // The pointers are copied and the members cleared before the first delete, so code that runs
  // during a deletion sees null and not a window half gone. Deleting null does nothing, so windows
  // that were not made or have already gone need no check.
  Window* windows[] = {curve, spectrum, midSideLabel, magnitudeRuler, spectrumMagnitudeRuler, freqRuler};
  curve = nullptr;
  spectrum = nullptr;
  midSideLabel = nullptr;
  magnitudeRuler = spectrumMagnitudeRuler = nullptr;
  freqRuler = nullptr;
  for (Window* w : windows) delete w;
}

// ---- Look-ups ----------------------------------------------------------------------

DSP::Element* DynamicEQ::findElement(const char* name) const {
  DSP::Element* element = dspSet ? dspSet->GetElementPointer(String(name)) : nullptr;
  if (!element) logBindingFailure(String("Element \"%1\" is missing").Arg(String(name)));
  return element;
}

Controller::EnumParam* DynamicEQ::findEnum(const char* elementName, const char* name) const {
  DSP::Element* element = findElement(elementName);
  Controller::EnumParam* param = element ? element->GetEnumController(String(name)) : nullptr;
  // Logged only when the element exists, because findElement() has already reported a missing one.
  if (element && !param)
    logBindingFailure(String("Parameter \"%1\" of \"%2\" is missing").Arg(String(name)).Arg(String(elementName)));
  return param;
}

// A missing parameter reads as 0, so callers carry on as if mode or selection 0 were set.
unsigned int DynamicEQ::enumValue(const char* elementName, const char* name) const {
  Controller::EnumParam* param = findEnum(elementName, name);
  return param ? param->get() : 0u;
}

bool DynamicEQ::isAuxShown() const {
  auto* shown = resolveKeyPath<Controller::EnumParam>(this, String(kShownChannelPath));
  // A missing parameter counts as the main channel being shown.
  return shown && shown->get() != 0;
}

String DynamicEQ::getPanelUndoPrefix() const { return getProperty<String>("UndoPrefix").value_or(String("")); }

// ---- Construction ------------------------------------------------------------------

void DynamicEQ::onInit() {
  // The cast gives the null a type, so that the constructor for a parameter is chosen. The button
  // is bound to none and is hidden at once.
  auto* solo = new SaffronProperOnOffButton(getFrame(), this, String("Solo OnOffButton"),
                                            static_cast<Controller::BoolParam*>(nullptr));
  soloButton = solo;
  solo->hide();

  float sampleRate = kFallbackSampleRate;
  // The controller's rate comes first, then the module element's, then the fallback. The element
  // is looked up only when the controller is missing, so its absence is not logged needlessly.
  auto* controller = dynamic_cast<Controller::DynamicEQController*>(
      resolveKeyPath<Controller::KeyValueCoding>(this, String(kControllerPath)));
  if (controller) {
    sampleRate = controller->getSampleRate();
  } else if (DSP::Element* module = findElement(kModuleElement)) {
    sampleRate = module->GetSampleRate();
  }
  audioCanvas.reset(new AudioCanvas(sampleRate));

  // The scales come before createRulers(), which passes plain pointers to them, as do the spectrum
  // and the curve below.
  createFreqScale();
  createMagScale();
  createPhaseScale();
  createDelayScale();
  createRulers();

  DSP::Meter::SpectrumMeter::Spectrum* meter = nullptr;
  DSP::Element* spectrumElement = findElement(kSpectrumElement);
  // The element found is a group, and the meter is its child of the same name. If either cast or
  // the look-up fails, meter stays null and no spectrum view is made.
  if (auto* group = dynamic_cast<DSP::CompositeElement*>(spectrumElement)) {
    auto child = group->GetChildren().find(String(kSpectrumElement));
    if (child != group->GetChildren().end())
      meter = dynamic_cast<DSP::Meter::SpectrumMeter::Spectrum*>(child->second.element.get());
  }
  if (spectrumElement && !meter) logBindingFailure(String("The spectrum meter \"Spectrum\" is missing"));
  if (meter) {
    spectrum = new SpectrumUI(getFrame(), this, String("EQ Spectrum"), sampleRate, meter, freqScale.get(),
                              spectrumMagScale.get());
    forgetWhenGone(spectrum);
    // The spectrum state element holds the switch; a spectrum group that
    // forwards it answers for it as well.
    Controller::BoolParam* enable = nullptr;
    // The state element is asked first, and the group only when that gives no switch. dspSet needs
    // no null check here, as the meter was found through it.
    for (DSP::Element* holder : {dspSet->GetElementPointer(String(kSpectrumStateElement)), spectrumElement})
      if (!enable && holder) enable = holder->GetBoolController(String("Enable EQ Spectrum"));
    if (enable) {
      modelConnections.emplace_back(enable->valueChanged.connect(this, [this](const bool& on) {
        if (spectrum) spectrum->setMetersEnabled(on);
      }));
      // The signal reports later changes only, so the present value is applied by hand.
      spectrum->setMetersEnabled(enable->get());
    } else {
      logBindingFailure(String("Parameter \"Enable EQ Spectrum\" is missing"));
    }
    // Shared by the three rulers. The spectrum may be destroyed before them, hence the check.
    const auto relayout = [this]() {
      if (!spectrum) return;
      spectrum->recomputeLayout(false);
      spectrum->invalidate();
    };
    // The casts bring the ruler types into one list. dynamic_cast gives null for a null pointer,
    // so a missing ruler is skipped. Connecting here, and not in layoutRulers(), keeps a reloaded
    // layout from adding the handlers again.
    for (Window* ruler : {static_cast<Window*>(freqRuler), static_cast<Window*>(magnitudeRuler),
                          static_cast<Window*>(spectrumMagnitudeRuler)}) {
      if (auto* f = dynamic_cast<FreqRuler*>(ruler)) f->layoutChanged.connect(this, relayout);
      if (auto* m = dynamic_cast<MagRuler*>(ruler)) m->layoutChanged.connect(this, relayout);
    }
  }

  auto* curveController = resolveKeyPath<Controller::EQCurveController>(this, String(kCurveControllerPath));
  auto* altSolo = resolveKeyPath<Controller::AltSoloController>(this, String(kAltSoloPath));
  shapeMenuDelegate.reset(new DynamicEQShapeMenuDelegate());
  // Without its controller no curve is made, and the later steps that need one test for it.
  if (curveController) {
    EQCurveOptions::CurveScales scales;
    scales.freqScale = freqScale.get();
    scales.magScale = curveMagScale.get();
    scales.delayScale = delayScale.get();
    scales.phaseScale = phaseScale.get();
    EQCurveOptions::DrawOptions draw;
    draw.bandColorNames.assign(DynamicEQBandColorNames.begin(), DynamicEQBandColorNames.end());
    EQCurveOptions::AssetOptions assets;
    // The %1 stays in these paths and in the colour pattern, for the band's number to be filled in
    // later. There are three pairs, plain, compressing and expanding, each with a selected
    // version.
    assets.nodeImage = String("UI/png/Panel/Dynamic EQ/node_assets/node%1_default.png");
    assets.selectedNodeImage = String("UI/png/Panel/Dynamic EQ/node_assets/node%1_selected.png");
    assets.compressNodeImage = String("UI/png/Panel/Dynamic EQ/node_assets/node%1_default_down.png");
    assets.compressSelectedNodeImage = String("UI/png/Panel/Dynamic EQ/node_assets/node%1_selected_down.png");
    assets.expandNodeImage = String("UI/png/Panel/Dynamic EQ/node_assets/node%1_default_up.png");
    assets.expandSelectedNodeImage = String("UI/png/Panel/Dynamic EQ/node_assets/node%1_selected_up.png");
    assets.bandColorName = String(kDynamicEQBandColorPattern);
    curve = new EQCurve(getFrame(), this, String("EQ Curve"), curveController, altSolo, shapeMenuDelegate.get(), scales,
                        draw, assets);
    forgetWhenGone(curve);
  }

  auto* bandIndex = resolveKeyPath<BandIndexParam>(this, String(kCurrentBandPath));
  if (bandIndex) {
    // An unset or out-of-range value starts the panel on band 0, without writing that back to the
    // parameter.
    const checked_value<unsigned int> band = validBand(bandIndex->get());
    currentBand = band.valid() ? band.get() : 0u;
  }
  // Kept in a member of its own and not in modelConnections, so that onCurveSelection() can block
  // just this connection.
  if (curve)
    curveSelectionConnection =
        curve->selectionSignal.connect(this, [this](checked_value<unsigned int> point) { onCurveSelection(point); });
  if (bandIndex)
    modelConnections.emplace_back(bandIndex->valueChanged.connect(
        this, [this](const checked_value<unsigned int>& band) { onCurrentBandChanged(band); }));

  if (curve) {
    curve->setSampleRate(sampleRate);
    curve->setDynamicLayout(Window::LayoutFactoryMade);
    // Guide lines through the selected node (drawn by curves that show
    // target lines; a filter curve shows none).
    curve->setTargetLineThickness(1);
    // Both signals end in optionsRequested() and differ in the number passed: 1 from the
    // spectrum's entry, 5 from the EQ's.
    curve->spectrumOptionsSignal.connect(this, [this]() { optionsRequested(1u); });
    curve->setOptionsMenuText(String("Dynamic EQ Options"));
    curve->eqOptionsSignal.connect(this, [this]() { optionsRequested(5u); });
    curve->setUndoPrefix(String("DYN EQ"));
  }

  auto* shown = resolveKeyPath<Controller::EnumParam>(this, String(kShownChannelPath));
  // Which meters apply depends on the band and on the shown channel, so a change of either binds
  // them again. This is separate from the curve's handler above and works without a curve.
  if (bandIndex)
    modelConnections.emplace_back(
        bandIndex->valueChanged.connect(this, [this](const checked_value<unsigned int>&) { RebindMeters(); }));
  if (shown)
    modelConnections.emplace_back(shown->valueChanged.connect(this, [this](const unsigned int&) { RebindMeters(); }));

  midSideLabel = new DynamicMidSideLabel(getFrame(), this, String("Dynamic EQ Spectrum Mid Side Label"));
  forgetWhenGone(midSideLabel);
  const unsigned int mode = enumValue(kModuleElement, "Processing Mode");
  midSideLabel->setProcessingMode(mode);
  // Mode 0 has no second channel. Modes 1 and 2 read their own selection parameter: mode 2 with a
  // "Left/Right Selection" of 1 shows the second channel. Another mode leaves the label as it was
  // made.
  if (mode == 0) {
    midSideLabel->showFirstChannel();
  } else if (mode == 1 || mode == 2) {
    const unsigned int second = enumValue(kModuleElement, mode == 1 ? "Mid/Side Selection" : "Left/Right Selection");
    if (second != 0)
      midSideLabel->showSecondChannel();
    else
      midSideLabel->showFirstChannel();
  }

  onPaletteChanged();

  DSP::Element* module = findElement(kModuleElement);
  Controller::BoolParam* bypass = module ? module->GetBoolController(String("Bypass")) : nullptr;
  if (module && !bypass) logBindingFailure(String("Parameter \"Bypass\" of \"Dynamic EQ\" is missing"));
  inactiveOverlay = new PanelInactiveOverlay(getFrame(), this, String("Inactive Overlay"), dspSet, bypass);

  // The token is kept in a member, so the subscription lasts until the destructor replaces it.
  if (meter) {
    spectrumSubscription = DSP::Meter::SpectrumMeter::SpectrumSubscriptionToken(meter, 0u);
    meter->enable();
  }

  if (shown) {
    modelConnections.emplace_back(
        shown->valueChanged.connect(this, [this](const unsigned int& s) { onShownChannelChanged(s); }));
    // A session saved with the aux channel shown opens on it.
    onShownChannelChanged(shown->get());
  }
}

// ---- Scales and rulers ----------------------------------------------------------------

namespace {

// The module element's float parameter, looked up by name at each use.
ZoomParamLookup moduleZoomLookup(DSP::AutoDSPSet* set) {
  // The lambda keeps the plain pointer to the set, which must therefore outlive the scales. A
  // missing set, element or parameter gives null without a log entry, unlike findElement().
  return [set](const String& name) -> Controller::FloatParam* {
    DSP::Element* element = set ? set->GetElementPointer(String(kModuleElement)) : nullptr;
    return element ? element->GetFloatController(name) : nullptr;
  };
}

}  // namespace

// The scale is bound while still a local and moved into the member afterwards. Besides its zoom
// parameters it is given the config file and the panel's name, from which its type is bound.
void DynamicEQ::createFreqScale() {
  std::unique_ptr<FreqScale> scale(new FreqScale(String("Frequency Scale"), false));
  bindFreqScale(*scale, kFrequencyZoom, moduleZoomLookup(dspSet), this);
  bindFreqScaleType(*scale, configFile, panelName, this);
  freqScale = std::move(scale);
}

// Two separate scales, bound to different zoom settings, so the curve's gain range and the
// spectrum's level range can be zoomed independently.
void DynamicEQ::createMagScale() {
  std::unique_ptr<MagScaleInt> curveScale(new MagScaleInt(String("EQ Curve Magnitude Scale")));
  bindMagScale(*curveScale, kCurveMagnitudeZoom, moduleZoomLookup(dspSet), this);
  curveMagScale = std::move(curveScale);
  std::unique_ptr<MagScale> spectrumScale(new MagScale(String("Spectrum Magnitude Scale")));
  bindMagScale(*spectrumScale, kSpectrumMagnitudeZoom, moduleZoomLookup(dspSet), this);
  spectrumMagScale = std::move(spectrumScale);
}

// Handed to the curve alone; createRulers() makes no ruler for it, and the same goes for the delay
// scale.
void DynamicEQ::createPhaseScale() {
  std::unique_ptr<PhaseScale> scale(new PhaseScale(String("EQ Curve Phase Scale")));
  bindPhaseScale(*scale, kPhaseZoom, moduleZoomLookup(dspSet), this);
  phaseScale = std::move(scale);
}

void DynamicEQ::createDelayScale() {
  std::unique_ptr<DelayScale> scale(new DelayScale(String("EQ Curve Delay Scale")));
  bindDelayScale(*scale, kDelayZoom, moduleZoomLookup(dspSet), this);
  delayScale = std::move(scale);
}

void DynamicEQ::createRulers() {
  // The rulers borrow the canvas and a scale, so both must exist by now. The callbacks fetch the
  // scale when the menu is asked for.
  magnitudeRuler =
      makeMagnitudeRuler(audioCanvas.get(), this, curveMagScale.get(), [this]() { showMagnitudeZoomMenu(); });
  spectrumMagnitudeRuler = makeSpectrumMagnitudeRuler(audioCanvas.get(), this, spectrumMagScale.get(),
                                                      [this]() { showSpectrumScaleMenu(); });
  freqRuler = makeFreqRuler(audioCanvas.get(), this, freqScale.get(), [this]() { showFrequencyScaleMenu(); });
  forgetWhenGone(magnitudeRuler);
  forgetWhenGone(spectrumMagnitudeRuler);
  forgetWhenGone(freqRuler);
}

// The Panel:: prefix is needed: inside the class the bare name finds the member, which takes no
// arguments, and hides the free function.
void DynamicEQ::showMagnitudeZoomMenu() { Panel::showMagnitudeZoomMenu(*this, curveMagScale.get()); }
void DynamicEQ::showSpectrumScaleMenu() { Panel::showSpectrumScaleMenu(*this, spectrumMagScale.get()); }
void DynamicEQ::showFrequencyScaleMenu() { Panel::showFrequencyScaleMenu(*this, freqScale.get()); }

// ---- Layout -----------------------------------------------------------------------------

void DynamicEQ::OnLayoutLoaded() {
  // A layout loaded again replaces the connections of the first.
  layoutConnections.clear();
  // The layout decides whether this child exists; without it the rest of the set-up still runs.
  if (auto* group = findChildAs<ThresholdGroup>(this, String("Threshold Slider"))) {
    if (ThresholdMeter* meter = group->getMeter()) {
      // Pairs a property of the meter with the palette entry that fills it. A name the palette
      // lacks sets the property to 0.
      const std::pair<const char*, const char*> colours[] = {
          {"Meter Background Color", "ThresholdMeterBackgroundColor"},
          {"Boost Color", "LightMeterColor"},
          {"Reduction Color", "ClippingColor"}};
      for (const auto& c : colours)
        meter->setProperty<unsigned int>(c.first, getPaletteColor(String(c.second)).value_or(0u));
    }
    for (Window* slider : {static_cast<Window*>(group->getLeftGroup()), static_cast<Window*>(group->getRightGroup())})
      if (slider) slider->setProperty<bool>("Ticks Visible", false);
  }
  RebindMeters();
  // Comes before setupMidSideLabel(), since the label is placed by the gain ruler's width.
  layoutRulers();
  setupMidSideLabel();
}

void DynamicEQ::draw(DrawContext& dc) { Window::draw(dc); }

void DynamicEQ::layoutRulers() {
  // The other windows are placed relative to the curve, so without one there is nothing to lay
  // out.
  if (!curve) return;
  const Rect& r = curve->getRect();
  // The right and bottom edges belong to the rectangle: left 10 and right 109 make a width of 100.
  const int width = r.right - r.left + 1, height = r.bottom - r.top + 1;
  if (spectrum) spectrum->setBounds(r.left, r.top, width, height);
  if (spectrumMagnitudeRuler) {
    // The ruler keeps its own width and starts 2 pixels left of the curve; only its height follows
    // the curve.
    spectrumMagnitudeRuler->setBounds(r.left - 2, r.top, spectrumMagnitudeRuler->getWidth(), height);
    // The length is set first, so that updateLayout() works from the new one.
    spectrumMagScale->setLength(height);
    spectrumMagnitudeRuler->updateLayout();
  }
  // Outside the ruler's check, because the curve uses this scale even when there is no ruler. The
  // frequency scale below is set likewise.
  curveMagScale->setLength(height);
  if (magnitudeRuler) {
    // Sits inside the curve's right edge: with the edge at 500 and a ruler 30 wide, it starts at
    // 470.
    magnitudeRuler->setBounds(r.right - magnitudeRuler->getWidth(), r.top, magnitudeRuler->getWidth(), height);
    magnitudeRuler->updateLayout();
  }
  freqScale->setLength(width);
  if (freqRuler) {
    freqRuler->setBounds(r.left, 0, width, freqRuler->getHeight());
    freqRuler->updateLayout();
  }
  const auto sync = [this]() {
    if (curve) curve->syncPointsWithBands();
  };
  // Connected after the updateLayout() calls above, so this pass does not set off its own
  // handlers. Held in layoutConnections, which OnLayoutLoaded() empties, so a second layout does
  // not double them.
  if (magnitudeRuler) layoutConnections.emplace_back(magnitudeRuler->layoutChanged.connect(this, sync));
  if (spectrumMagnitudeRuler) layoutConnections.emplace_back(spectrumMagnitudeRuler->layoutChanged.connect(this, sync));
  if (freqRuler) {
    layoutConnections.emplace_back(freqRuler->layoutChanged.connect(this, sync));
    // Note labels follow the frequency axis, so they are rebuilt for this ruler and not for the
    // magnitude ones.
    layoutConnections.emplace_back(freqRuler->layoutChanged.connect(this, [this]() {
      if (curve) curve->rebuildNoteLabels();
    }));
  }
}

void DynamicEQ::setupMidSideLabel() {
  auto* view = findChildAs<ProcessingModeView>(this, String("Processing Mode View"));
  if (view) view->setModuleUndoPrefix(getModuleShortName(panelIndex));
  if (view && midSideLabel) {
    layoutConnections.emplace_back(view->mainControlSelected.connect(this, [this]() {
      // The label may be destroyed before the view, and forgetWhenGone() then leaves null here.
      if (!midSideLabel) return;
      midSideLabel->showFirstChannel();
      placeMidSideLabel();
    }));
    layoutConnections.emplace_back(view->auxControlSelected.connect(this, [this]() {
      if (!midSideLabel) return;
      midSideLabel->showSecondChannel();
      placeMidSideLabel();
    }));
    layoutConnections.emplace_back(view->modeChanged.connect(this, [this](unsigned int mode) {
      if (!midSideLabel) return;
      midSideLabel->setProcessingMode(mode);
      placeMidSideLabel();
    }));
    // The handlers are connected first, so that a mode change raised here already reaches the
    // label.
    view->setMode(enumValue(kModuleElement, "Processing Mode"));
    // Raises the view's own signal by hand, so the starting state goes through the same handlers
    // as a click and the label shows the right channel.
    if (view->isMainControlSelected())
      view->mainControlSelected();
    else
      view->auxControlSelected();
  }
  if (midSideLabel) {
    midSideLabel->lower();
    if (magnitudeRuler) midSideLabel->raise(magnitudeRuler);
  }
  // Also needed when the view is missing, as no handler has placed the label in that case.
  placeMidSideLabel();
}

void DynamicEQ::placeMidSideLabel() {
  if (!midSideLabel || !curve) return;
  const Rect& r = curve->getRect();
  // Left of the gain ruler inside the curve's right edge: over it, the label
  // hid the ruler's top number.
  const int ruler = magnitudeRuler ? magnitudeRuler->getWidth() : 0;
  // With the curve's right edge at 500, a ruler 30 wide and a label 40 wide, the left edge is 500
  // - 30 - 5 - 40 = 425. The label ends at 465, 5 pixels short of the ruler. Its width is read
  // afresh at each call, as the handlers call this after changing what the label shows.
  midSideLabel->setBounds(r.right - ruler - 5 - midSideLabel->getWidth(), r.top + 6, midSideLabel->getWidth(),
                          midSideLabel->getHeight());
}

// ---- Handlers ---------------------------------------------------------------------------

void DynamicEQ::onCurveSelection(checked_value<unsigned int> point) {
  // Losing the selection leaves the current band as it is.
  if (!point.valid() || !curve) return;
  // A point's index is not its band number, so the curve translates it. onCurrentBandChanged()
  // goes the other way with findPointIndexForBand().
  const unsigned int band = curve->getBandOfPoint(point.get());
  if (band >= kBandCount) return;
  auto* index = resolveKeyPath<BandIndexParam>(this, String(kCurrentBandPath));
  if (!index) return;
  // Setting the parameter leads to onCurrentBandChanged(), which selects a point on the curve
  // again. The block keeps that from coming back here, and it ends with the scope.
  BlockGuard blocked(curveSelectionConnection);
  index->setInOneGesture(checked_value<unsigned int>(band));
}

void DynamicEQ::onCurrentBandChanged(const checked_value<unsigned int>& value) {
  if (!curve) return;
  const checked_value<unsigned int> band = validBand(value);
  // An unset or out-of-range band clears the curve's selection.
  curve->setSelectedPoint(band.valid() ? curve->findPointIndexForBand(band.get()) : checked_value<unsigned int>(),
                          false);
}

void DynamicEQ::onShownChannelChanged(unsigned int shown) {
  if (!spectrum) return;
  const unsigned int mode = enumValue(kModuleElement, "Processing Mode");
  // Mode 1 uses channels 0 and 1, other modes except 0 use 2 and 3, and mode 0 keeps 0 whatever is
  // shown. Mode 2 with shown at 1 gives channel 3.
  unsigned int channel = 0;
  if (mode == 1)
    channel = shown != 0 ? 1u : 0u;
  else if (mode != 0)
    channel = shown != 0 ? 3u : 2u;
  spectrum->setChannel(channel);
}

// ---- Panel operations -----------------------------------------------------------------

void DynamicEQ::resetToDefaults() {
  // The reset goes first, so the history step is added with the defaults in place.
  if (DSP::Element* module = findElement(kModuleElement)) DSP::ResetElementToDefaults(module);
  if (historyWindow) historyWindow->addHistoryStep(String("%1 Module Reset").Arg(getPanelUndoPrefix()));
}

void DynamicEQ::setBypass(bool) {}

void DynamicEQ::setSoloMute(bool) {}

void DynamicEQ::appendHeaderButtons(std::vector<Window*>&) {}

void DynamicEQ::onSampleRateChanged(float rate) {
  // The parts are tested one by one, because the spectrum and the curve are made only when their
  // meter or controller was found.
  if (audioCanvas) audioCanvas->setSampleRate(rate);
  if (curve) curve->setSampleRate(rate);
  if (spectrum) spectrum->setSampleRate(rate);
}

void DynamicEQ::resetMeters() {}

void DynamicEQ::appendFocusChain(std::vector<Window*>& chain) {
  // The order of the calls below is the order in which focus moves. One list serves the stages in
  // turn and is not emptied here, so whatever appendChildrenByName() leaves in it goes on to the
  // next stage.
  std::vector<String> names;
  if (Window* view = findChildWindow(this, String("Processing Mode View"))) {
    for (const char* n : {"Stereo Mode Selection", "Mid/Side Mode Selection", "Left/Right Mode Selection"})
      names.push_back(String(n));
    // Gives 14 names, seven for either mode, such as "Mid/Side Main Power Button".
    for (const char* mode : {"Mid/Side", "Left/Right"})
      for (const char* part : {"Main Power Button", "Main Solo Button", "Main Control Button", "Link Controls Button",
                               "Aux Control Button", "Aux Power Button", "Aux Solo Button"})
        names.push_back(String("%1 %2").Arg(String(mode)).Arg(String(part)));
    appendChildrenByName(names, chain, view);
  }
  names.push_back(String("Reset PushButton"));
  appendChildrenByName(names, chain, this);
  if (Window* bands = findChildWindow(this, String("Band Enable View"))) {
    // The number of buttons comes from the view itself, and their names count from 1. Without the
    // property the count is 0 and no button is added.
    const unsigned int count = bands->getProperty<unsigned int>("Num Bands").value_or(0u);
    for (unsigned int n = 1; n <= count; ++n) names.push_back(String("Band %1 Enable Button").Arg(n));
    appendChildrenByName(names, chain, bands);
  }
  if (Window* modes = findChildWindow(this, String("Filter Mode View"))) {
    names.push_back(String("Analog Mode Button"));
    names.push_back(String("Digital Mode Button"));
    appendChildrenByName(names, chain, modes);
  }
  // The shape buttons; their label texts, siblings in the same container,
  // take no focus.
  if (Window* shapes = findChildWindow(this, String("Filter Shape")))
    for (Window* child : shapes->getChildren())
      if (dynamic_cast<SaffronProperRadioButton*>(child)) chain.push_back(child);
  // These are looked up from the panel itself, unlike the names before and after them that belong
  // to a child view.
  for (const char* n : {"Q Scrub Text", "Gain Scrub Text", "Frequency Scrub Text", "Static Gain Scrub Text"})
    names.push_back(String(n));
  appendChildrenByName(names, chain, this);
  if (Window* threshold = findChildWindow(this, String("Threshold Slider"))) {
    names.push_back(String("Threshold Slider Left Slider"));
    appendChildrenByName(names, chain, threshold);
  }
  names.push_back(String("Expansion Mode Button"));
  appendChildrenByName(names, chain, this);
  // As with the other child views, a layout without this one just leaves its controls out of the
  // chain.
  if (Window* times = findChildWindow(this, String("Attack/Release View"))) {
    for (const char* n : {"Auto Attack/Release Button", "Attack Scrub Text", "Release Scrub Text"})
      names.push_back(String(n));
    appendChildrenByName(names, chain, times);
  }
}

}  // namespace Panel
}  // namespace UI
