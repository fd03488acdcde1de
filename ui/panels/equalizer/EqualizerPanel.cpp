#include "ui/panels/equalizer/EqualizerPanel.h"

#include <exception>

#include "app-frame/CommandManager.h"
#include "controller/ParamMemory.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/MatchingEQController.h"
#include "dsp/meters/Snapshot.h"
#include "dsp/modules/AltSoloController.h"
#include "dsp/modules/CurveControllers.h"
#include "dsp/modules/EqualizerControllers.h"
#include "ui/core/Canvas.h"
#include "ui/panels/equalizer/BandColorNames.h"
#include "ui/panels/equalizer/BandShapeGroupController.h"
#include "ui/panels/equalizer/DynamicMidSideLabel.h"
#include "ui/panels/equalizer/EQBandShapeView.h"
#include "ui/panels/equalizer/EqualizerController.h"
#include "ui/panels/equalizer/EqualizerPanelParts.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/equalizer/ShapeMenuDelegates.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"
#include "ui/panels/multiband/BandEnableView.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/views/analysis/SnapshotSpectrum.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/DelayScale.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/PhaseScale.h"
#include "ui/views/curves/EQCurve.h"
#include "ui/views/curves/FilterCurveReadout.h"
#include "ui/widgets/saffron/SaffronDelayRuler.h"
#include "ui/widgets/saffron/SaffronFreqRuler.h"
#include "ui/widgets/saffron/SaffronMagRuler.h"
#include "ui/widgets/saffron/SaffronPhaseRuler.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"

namespace UI {
namespace Panel {

// ---- Shared lookups -------------------------------------------------------------

namespace eq_parts {

namespace {

template <class P, class Get>
P* lookUp(DSP::Element* element, const String& name, Get get) {
  if (!element) {
    logBindingFailure(String("No element for the parameter \"%1\"").Arg(name));
    return nullptr;
  }
  P* p = get(element, name);
  if (!p) logBindingFailure(String("Element \"%1\" has no parameter \"%2\"").Arg(element->GetName()).Arg(name));
  return p;
}

}  // namespace

Controller::BoolParam* boolParam(DSP::Element* element, const String& name) {
  return lookUp<Controller::BoolParam>(element, name,
                                       [](DSP::Element* e, const String& n) { return e->GetBoolController(n); });
}

Controller::FloatParam* floatParam(DSP::Element* element, const String& name) {
  return lookUp<Controller::FloatParam>(element, name,
                                        [](DSP::Element* e, const String& n) { return e->GetFloatController(n); });
}

Controller::EnumParam* enumParam(DSP::Element* element, const String& name) {
  return lookUp<Controller::EnumParam>(element, name,
                                       [](DSP::Element* e, const String& n) { return e->GetEnumController(n); });
}

}  // namespace eq_parts

using eq_parts::boolParam;
using eq_parts::enumParam;
using eq_parts::floatParam;
using eq_parts::valueOr;

namespace {

const char* const kNodeImage = "UI/png/Panel/Equalizer/node_assets/Band_%1/node_default.png";
const char* const kSelectedNodeImage = "UI/png/Panel/Equalizer/node_assets/Band_%1/node_selected.png";

DSP::Element* groupChild(DSP::Element* group, const char* name) {
  auto* composite = dynamic_cast<DSP::CompositeElement*>(group);
  if (!composite) return nullptr;
  auto child = composite->GetChildren().find(String(name));
  return child == composite->GetChildren().end() ? nullptr : child->second.element.get();
}

}  // namespace

// ---- Lookups ----------------------------------------------------------------------

DSP::ElementDispatcher* Equalizer::element() const { return eqController ? eqController->element : nullptr; }

DSP::Element* Equalizer::dspElement(const String& name) const {
  return dspSet ? dspSet->GetElementPointer(name) : nullptr;
}

String Equalizer::channelPrefix(unsigned int channel) { return channel == 1 ? String("Aux: ") : String(); }

String Equalizer::bandKeyPath(unsigned int channel, unsigned int band, const char* what) const {
  const String elementName = eqController ? eqController->elementName : String();
  return String("controller.%1-Linked.%2Band %3 %4")
      .Arg(elementName)
      .Arg(channelPrefix(channel))
      .Arg(band + 1)
      .Arg(String(what));
}

Window* Equalizer::processingContainer(unsigned int channel) const {
  return channel == 1 ? auxProcessingContainer : mainProcessingContainer;
}

unsigned int Equalizer::bandCount(unsigned int channel) const {
  if (const auto& curve = curveControllers[channelIndex(channel)]) return curve->getBandCount();
  DSP::ElementDispatcher* eq = element();
  DSP::Element* paths = eq ? eq->GetAttachedElement(1) : nullptr;
  DSP::Element* mainEq = paths ? paths->GetAttachedElement(0) : nullptr;
  return mainEq ? Controller::bandCountOf(mainEq) : 0u;
}

Window* Equalizer::bandControlsContainer(unsigned int channel) const {
  Window* container = processingContainer(channel);
  if (!container) return nullptr;
  Window* view = findChildWindow(container, String("Main View Container"));
  return view ? findChildWindow(view, String("Band Controls Container")) : nullptr;
}

DSP::Meter::SpectrumMeter::Spectrum* Equalizer::spectrumMeter() const {
  return dynamic_cast<DSP::Meter::SpectrumMeter::Spectrum*>(groupChild(dspElement(String("Spectrum")), "Spectrum"));
}

DSP::Element* Equalizer::snapshotMeter() const { return groupChild(dspElement(String("Spectrum")), "Snapshot"); }

// ---- Construction ---------------------------------------------------------------------

Equalizer::Equalizer(Frame* frame, Window* parent, DSP::AutoDSPSet* set, EqualizerController* controller,
                     HistoryWindow* historyWindow, PulseOverlayTimer* pulseTimer, Util::ConfigFile* config,
                     unsigned int panelIndex, Controller::MatchingEQController* matching)
    : Base(frame, parent, controller ? controller->elementName : String(), panelIndex, historyWindow, pulseTimer,
           config),
      dspSet(set),
      configFile(config),
      eqController(controller),
      matchingController(matching) {
  if (!eqController) logBindingFailure(String("Equalizer panel without a controller"));
  DSP::ElementDispatcher* eq = element();
  // The spectrum's settings; its meters are children of the group "Spectrum".
  DSP::Element* spectrumState = dspElement(String("SpectrumState"));
  DSP::Element* global = dspElement(String("Global"));

  soloButton = new SaffronProperOnOffButton(frame, this, String("Solo OnOffButton"), nullptr);
  soloButton->hide();

  showMatchingPanelParam = boolParam(eq, String("Show Matching Panel"));
  if (showMatchingPanelParam)
    showMatchingPanelParam->valueChanged.connect(this, [this](const bool&) { updateGlobalDirtyFlag(); });

  connectMatchingController();

  audioCanvas.reset(new AudioCanvas(global ? global->GetSampleRate() : 44100.0f));

  createMagScales();
  createFreqScale();
  createPhaseScale();
  createDelayScale();
  createRulers();

  DSP::Element* paths = eq ? eq->GetAttachedElement(1) : nullptr;
  DSP::Element* mainEq = paths ? paths->GetAttachedElement(0) : nullptr;
  const unsigned mainBands = mainEq ? Controller::bandCountOf(mainEq) : 0u;
  if (eq) mainControllerSet = std::make_shared<Controller::EQCanopy::ControllerSet>(eq, mainBands, false);

  mainProcessingContainer = new Window(frame, this, String("Main Processing Container"));
  auxProcessingContainer = new Window(frame, this, String("Aux Processing Container"));

  Controller::BoolParam* musicalUnits = boolParam(spectrumState, String("Musical Units"));
  for (unsigned c = 0; c < kChannels; ++c) {
    if (!eq || !getCanvas()) break;
    try {
      curveControllers[c].reset(new Controller::EqualizerFilterCurveController(eq, musicalUnits, getCanvas(), c));
    } catch (const std::exception& e) {
      logBindingFailure(String("The band parameters of channel %1 do not resolve: %2").Arg(c).Arg(String(e.what())));
    }
  }

  if (DSP::ElementDispatcher* first = dynamic_cast<DSP::ElementDispatcher*>(dspElement(String("Equalizer"))))
    altSoloController.reset(new Controller::AltSoloElementController(first));
  else
    logBindingFailure(String("No element \"Equalizer\" for the alt solo"));

  shapeMenuDelegate.reset(new EqualizerShapeMenuDelegate());

  DSP::Meter::SpectrumMeter::Spectrum* meter = spectrumMeter();
  createSnapshotView(meter);
  if (auto* snapshots = dynamic_cast<DSP::Meter::Snapshot::Snapshot*>(snapshotMeter()))
    snapshots->GetChangeSignal().connect(this, [this]() { onSnapshotStateChanged(); });

  createCurves();
  if (Controller::BoolParam* extra = boolParam(dspElement(String("Equalizer")), String("Show Extra Curves")))
    extra->valueChanged.connect(this, [this](const bool& on) { setExtraCurvesVisible(on); });
  if (Controller::EnumParam* mode = enumParam(eq, String("EQ Mode")))
    mode->valueChanged.connect(this, [this](const unsigned&) { onRulerScaleChanged(); });

  Controller::BoolParam* readout = boolParam(spectrumState, String("Readout"));
  for (unsigned c = 0; c < kChannels; ++c) {
    if (!curves[c]) continue;
    const char* name = c == 0 ? "Equalizer Curve Readout Main" : "Equalizer Curve Readout Aux";
    curveReadouts[c] = new FilterCurveReadout(frame, processingContainer(c), String(name), curves[c]);
    curveReadouts[c]->setVisibilityParam(readout);
  }

  createSpectrum();
  connectSpectrum();

  if (eqController) eqController->settingsChanged.connect(this, [this]() { onRulerScaleChanged(); });
  if (spectrum) {
    SnapshotSpectrum* view = spectrum;
    if (freqRuler) freqRuler->layoutChanged.connect(view, [view]() { view->relayoutCurves(); });
    if (magnitudeRuler) magnitudeRuler->layoutChanged.connect(view, [view]() { view->relayoutCurves(); });
    if (spectrumMagnitudeRuler)
      spectrumMagnitudeRuler->layoutChanged.connect(view, [view]() { view->relayoutCurves(); });
  }

  if (Controller::BoolParam* meters = boolParam(global, String("Global Enable Meters")))
    meters->valueChanged.connect(this, [this](const bool&) { updateMetersVisibility(); });
  updateMetersVisibility();

  createBandEnableViews();
  createViewContainers();

  if (showMatchingPanelParam)
    showMatchingPanelParam->valueChanged.connect(this, [this](const bool& on) { onShowMatchingPanelChanged(on); });

  inactiveOverlay = new PanelInactiveOverlay(frame, this, String("Inactive Overlay"), dspSet,
                                             boolParam(eq, String("Bypass")));

  createLabelAndModeView();
  computeZeroLineRows();

  lastActiveView = valueOr<unsigned>(enumParam(eq, String("Active View")), 0u);
  activeViewApplied = true;

  createBandShapeViews();
  createDiscreteQControllers(0);
  createDiscreteQControllers(1);
  createUIPhaseControllers(0);
  createUIPhaseControllers(1);

  finishInit();
  setDynamicLayout(LayoutFactoryMade);
}

Equalizer::~Equalizer() {
  if (matchingController) {
    const auto& flags = matchingController->captureFlags;
    if (flags.size() > 0 && flags[0] && flags[0]->get()) matchingController->stopSourceCapture();
    if (matchingController && flags.size() > 1 && flags[1] && flags[1]->get())
      matchingController->stopTargetCapture();
  }
  // The windows made here borrow the scales, controllers and delegate below;
  // they go first.
  for (Window* w : {static_cast<Window*>(processingModeView), static_cast<Window*>(midSideLabel),
                    auxProcessingContainer, mainProcessingContainer, static_cast<Window*>(spectrum),
                    findChild(String("SnapshotView")), static_cast<Window*>(phaseRuler),
                    static_cast<Window*>(delayRuler), static_cast<Window*>(spectrumMagnitudeRuler),
                    static_cast<Window*>(magnitudeRuler), static_cast<Window*>(freqRuler)}) {
    if (w && hasChild(w)) delete w;
  }
}

void Equalizer::onInit() {}

void Equalizer::connectMatchingController() {
  if (!matchingController) return;
  for (const auto& flag : matchingController->captureFlags)
    if (flag) flag->valueChanged.connect(this, [this](const bool&) { updateSpectrumChannel(); });
  matchingController->aboutToBeDestroyed.connect(this, [this]() { matchingController = nullptr; });
}

void Equalizer::createCurves() {
  DSP::ElementDispatcher* eq = element();
  DSP::Element* paths = eq ? eq->GetAttachedElement(1) : nullptr;
  DSP::Element* mainEq = paths ? paths->GetAttachedElement(0) : nullptr;
  EQCurveOptions::CurveScales scales;
  scales.freqScale = freqScale.get();
  scales.magScale = curveMagScale.get();
  scales.delayScale = delayScale.get();
  scales.phaseScale = phaseScale.get();
  EQCurveOptions::DrawOptions draw;
  draw.setBandColorNames(std::vector<String>(EqualizerBandColorNames.begin(), EqualizerBandColorNames.end()))
      .setDrawAllBandCurves();
  EQCurveOptions::AssetOptions assets;
  assets.nodeImage = String(kNodeImage);
  assets.selectedNodeImage = String(kSelectedNodeImage);
  assets.bandColorName = String(kEqualizerBandColorPattern);

  for (unsigned c = 0; c < kChannels; ++c) {
    if (!curveControllers[c]) continue;
    EQCurve* curve = new EQCurve(getFrame(), processingContainer(c), String(c == 0 ? "EQ Curve Main" : "EQ Curve Aux"),
                                 curveControllers[c].get(), altSoloController.get(), shapeMenuDelegate.get(), scales,
                                 draw, assets);
    curves[c] = curve;
    // Its steps name the module as the band controls' do: "EQ Band 2: ...".
    if (eqController) curve->setUndoPrefix(eqController->shortName + String(c == 0 ? "" : " S/R"));
    if (mainEq) curve->setSampleRate(mainEq->GetSampleRate());
    curve->backgroundPressed.connect(this, [this]() { onCurveBackgroundPressed(); });
    curve->spectrumOptionsSignal.connect(this, [this]() { optionsRequested(1u); });
    curve->eqOptionsSignal.connect(this, [this]() { optionsRequested(2u); });
    curve->extraCurvesChangedSignal.connect(this, [this, c]() { fitCurvesToExtraRulers(c); });
  }
}

void Equalizer::createSpectrum() {
  // The snapshot switches: the matching controller's element, else the group.
  DSP::Element* switches =
      matchingController ? matchingController->getSpectrumElement() : dspElement(String("Spectrum"));
  SnapshotSpectrum::CaptureFlags flags;
  if (matchingController) flags = matchingController->captureFlags;
  if (flags.size() < SnapshotSpectrum::kShownSnapshotSlots) {
    // A panel without matching shows no capture: flags that stay false.
    idleCaptureFlags = {std::make_shared<Controller::BoolParamMemory>(false),
                        std::make_shared<Controller::BoolParamMemory>(false)};
    flags.assign(idleCaptureFlags.begin(), idleCaptureFlags.end());
  }
  spectrum = new SnapshotSpectrum(getFrame(), this, String("EQ Spectrum"), spectrumMeter(),
                                  dynamic_cast<DSP::ElementDispatcher*>(switches), freqScale.get(),
                                  spectrumMagScale.get(), flags);
  // The element owns the parameter; the view only follows it.
  if (showMatchingPanelParam)
    spectrum->setDisplayGate(
        std::shared_ptr<Controller::BoolParam>(showMatchingPanelParam, [](Controller::BoolParam*) {}));
}

void Equalizer::connectSpectrum() {
  DSP::ElementDispatcher* eq = element();
  if (Controller::BoolParam* enable = boolParam(dspElement(String("SpectrumState")), String("Enable EQ Spectrum"))) {
    SnapshotSpectrum* view = spectrum;
    enable->valueChanged.connect(view, [view](const bool& on) { view->setMetersEnabled(on); });
    view->setMetersEnabled(enable->get());
  }
  if (DSP::Meter::SpectrumMeter::Spectrum* meter = spectrumMeter()) {
    DSP::Meter::SpectrumMeter::SpectrumSubscriptionToken token(meter, 0);
    spectrumSubscription = std::move(token);
    meter->enable();
  }

  for (const char* name : {"Processing Mode", "Mid/Side Selection", "Left/Right Selection"})
    if (Controller::EnumParam* p = enumParam(eq, String(name)))
      p->valueChanged.connect(this, [this](const unsigned&) { updateSpectrumChannel(); });

  if (matchingController) {
    matchingController->snapshotUpdated.connect(this, [this](unsigned i) { onSnapshotUpdated(i); });
    matchingController->snapshotCleared.connect(this, [this](unsigned i) { onSnapshotCleared(i); });
    matchingController->guideChanged.connect(this, [this](unsigned i, bool on) { onGuideChanged(i, on); });
  }

  if (SpectrumUI* second = spectrum->getSecondarySpectrum()) second->setMetersEnabled(false);

  mainProcessingContainer->raise(spectrum);
  auxProcessingContainer->raise(spectrum);
}

void Equalizer::createBandEnableViews() {
  for (unsigned c = 0; c < kChannels; ++c) {
    BandEnableView* view = new BandEnableView(getFrame(), processingContainer(c), String("Band Enable View"));
    bandEnableViews[c] = view;
    view->bandClicked.connect(this, [this, c](unsigned band) { onBandClicked(band, c); });
  }
  for (unsigned c = 0; c < kChannels; ++c) {
    if (curves[c]) curves[c]->bandSelectedSignal.connect(this, [this, c]() { onCurvePointSelected(c); });
  }
  for (unsigned c = 0; c < kChannels; ++c)
    bandEnableViews[c]->doubleClicked.connect(this, [this]() { onBandEnableViewDoubleClicked(); });
}

void Equalizer::createViewContainers() {
  for (unsigned c = 0; c < kChannels; ++c) {
    mainViewContainers[c] = new Window(getFrame(), processingContainer(c), String("Main View Container"));
    mainViewContainers[c]->setDynamicLayout(LayoutFactoryMade);
  }
  for (unsigned c = 0; c < kChannels; ++c) {
    allBandsViewContainers[c] = new Window(getFrame(), processingContainer(c), String("All Bands View Container"));
    allBandsViewContainers[c]->setDynamicLayout(LayoutFactoryMade);
  }

  Controller::EnumParam* activeView = enumParam(element(), String("Active View"));
  if (activeView) activeView->valueChanged.connect(this, [this](const unsigned& v) { onActiveViewChanged(v); });
  const unsigned view = valueOr<unsigned>(activeView, 0u);
  for (unsigned c = 0; c < kChannels; ++c) {
    mainViewContainers[c]->setVisible(view == 0);
    allBandsViewContainers[c]->setVisible(view == 1);
  }

  for (unsigned c = 0; c < kChannels; ++c) {
    Window* controls = new Window(getFrame(), mainViewContainers[c], String("Band Controls Container"));
    controls->setDynamicLayout(LayoutFactoryMade);
  }
}

void Equalizer::createLabelAndModeView() {
  DSP::ElementDispatcher* eq = element();
  midSideLabel = new DynamicMidSideLabel(getFrame(), this, String("Equalizer Spectrum Mid Side Label"));
  const unsigned mode = valueOr<unsigned>(enumParam(eq, String("Processing Mode")), 0u);
  midSideLabel->setProcessingMode(mode);
  midSideLabel->lower();
  if (magnitudeRuler) midSideLabel->raise(magnitudeRuler);
  bool second = false;
  if (mode == 1)
    second = valueOr<unsigned>(enumParam(eq, String("Mid/Side Selection")), 0u) != 0;
  else if (mode != 0)
    second = valueOr<unsigned>(enumParam(eq, String("Left/Right Selection")), 0u) != 0;
  if (second)
    midSideLabel->showSecondChannel();
  else
    midSideLabel->showFirstChannel();

  processingModeView = new ProcessingModeView(getFrame(), this, String("Equalizer Processing Mode View"));
  if (eqController) processingModeView->setModuleUndoPrefix(eqController->shortName);
  processingModeView->mainControlSelected.connect(this, [this]() { showMainChannel(); });
  processingModeView->auxControlSelected.connect(this, [this]() { showAuxChannel(); });
  processingModeView->modeChanged.connect(this, [this](unsigned m) { onProcessingModeChosen(m); });
}

void Equalizer::computeZeroLineRows() {
  zeroLineRows.resize(3, 0.0f);
  if (curveMagScale) {
    const value_range<float> r = curveMagScale->getRange();
    if (r.min <= 0.0f && r.max >= 0.0f) zeroLineRows[0] = float(curveMagScale->getPixelForMag(false, 0.0));
  }
  if (phaseScale) {
    const value_range<float> r = phaseScale->getRange();
    if (r.min <= 0.0f && r.max >= 0.0f)
      zeroLineRows[1] = float(phaseScale->getExactPixelForValue(0, false, 0.0).value_or(0.0));
  }
  if (delayScale) {
    const value_range<float> r = delayScale->getRange();
    if (r.min <= 0.0f && r.max >= 0.0f)
      zeroLineRows[2] = float(delayScale->getExactPixelForValue(0, false, 0.0).value_or(0.0));
  }
}

// ---- Handlers of the constructor's connections -------------------------------------------

void Equalizer::syncBothCurves() {
  for (EQCurve* curve : curves)
    if (curve) curve->syncPointsWithBands();
}

void Equalizer::repaintSpectrum() {
  if (spectrum) spectrum->invalidate();
}

void Equalizer::onSnapshotStateChanged() {
  updateSnapshotViewButtons();
  setMatchingPanelVisible(valueOr<bool>(showMatchingPanelParam, false));
  syncBothCurves();
}

void Equalizer::onSnapshotUpdated(unsigned int index) {
  if (matchingController && spectrum) {
    Controller::MatchingEQController::SnapshotCurve record;
    matchingController->getSnapshotCurve(index, record);
    spectrum->setSnapshot(index, record.frequencies, record.magnitudes, record.userTag);
  }
  syncBothCurves();
}

void Equalizer::onSnapshotCleared(unsigned int) {
  repaintSpectrum();
  syncBothCurves();
}

void Equalizer::onGuideChanged(unsigned int index, bool on) {
  if (on && matchingController && spectrum) {
    Controller::MatchingEQController::SnapshotCurve record;
    matchingController->getGuideCurve(index, record);
    spectrum->setGuide(index, record.frequencies, record.magnitudes);
  }
  repaintSpectrum();
  syncBothCurves();
}

void Equalizer::onBandClicked(unsigned int band, unsigned int channel) {
  const unsigned c = channelIndex(channel);
  if (band == 0) return;
  if (EQCurve* curve = curves[c]) curve->setSelectedPoint(curve->findPointIndexForBand(band - 1), true);
  rebindBandInfoViewControls(band - 1, c);
}

void Equalizer::selectABandThatIsOn(unsigned int channel) {
  const unsigned c = channelIndex(channel);
  Controller::EqualizerFilterCurveController* curve = curveControllers[c].get();
  if (!curve) return;
  auto isOn = [curve](unsigned band) {
    const Controller::BoolParam* enable = curve->getBandController(band)->getEnableParam();
    return !enable || enable->get();
  };
  const unsigned count = curve->getBandCount();
  const unsigned selected = selectedBand(c) - 1;
  if (selected >= count || isOn(selected)) return;
  for (unsigned band = 0; band < count; ++band) {
    if (!isOn(band)) continue;
    if (bandEnableViews[c]) bandEnableViews[c]->setActiveBand(band + 1);
    onBandClicked(band + 1, c);
    invalidate();
    return;
  }
}

void Equalizer::onCurvePointSelected(unsigned int channel) {
  const unsigned c = channelIndex(channel);
  EQCurve* curve = curves[c];
  const checked_value<unsigned> selection = curve ? curve->getSelection() : checked_value<unsigned>();
  if (!selection.valid() || selection.get() >= curve->getPointCount()) return;
  const unsigned band = curve->getBandOfPoint(selection.get());
  if (bandEnableViews[c]) bandEnableViews[c]->setActiveBand(band + 1);
  rebindBandInfoViewControls(band, c);
  invalidate();
}

}  // namespace Panel
}  // namespace UI
