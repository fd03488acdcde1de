/*
 * Builds the stereo imaging page and keeps its widgets in step with the parameters and meters of
 * the DSP set. onInit looks up the elements first, then creates the views from whatever was found,
 * logging missing pieces instead of giving up. Controls that come from the layout, such as the
 * band sliders and the stereoizer buttons, are found by name once the layout has loaded. One
 * shared band controller ties together the crossover view, the learner and those sliders.
 * Destroying signals set child window pointers back to null, so later handlers test a pointer
 * before using it.
 */
#include "ui/panels/modules/StereoImagerPanel.h"

#include <cmath>
#include <cstdint>
#include <exception>

#include "TsBase/Util/PropertyTypes.h"
#include "controller/Param.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/ElementChainManager.h"
#include "dsp/chain/wrappers/CrossoverElementWrapper.h"
#include "dsp/element/Element.h"
#include "dsp/meters/AudioStreamer.h"
#include "dsp/meters/PhaseMeter.h"
#include "dsp/meters/SpectrumMeter.h"
#include "dsp/modules/CrossoverLearning.h"
#include "dsp/modules/MultibandCrossoverElement.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/panels/history/HistoryWindow.h"
#include "ui/graphics/DrawContext.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/modules/ElementChildren.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"
#include "ui/panels/multiband/CrossoverView.h"
#include "ui/panels/multiband/MultibandElementViewController.h"
#include "ui/views/analysis/MultiTrace.h"
#include "ui/views/analysis/SingleValueMeter.h"
#include "ui/views/analysis/StereoWidthSpectrum.h"
#include "ui/views/analysis/Vectorscope.h"
#include "ui/views/meters/multi-meter/MultiMeterView.h"
#include "ui/widgets/ButtonGroup.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/product/TavroSliderGroup.h"
#include "ui/widgets/saffron/SaffronButtonGroup.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"

namespace UI {
namespace Panel {

namespace {

// Names both the module's element in the DSP set and the crossover wrapper inside that element;
// lookUpElements uses it for the two lookups.
const char* const kModule = "Stereo Imager";
const char* const kLearningElement = "Crossover Learn";
// The placeholder takes a zero-based crossover index, so the first path ends in "Param 0";
// createBandController fills it in.
const char* const kConstraintPath = "controller.Imager Crossover Constraint.Param %1";
const char* const kVisibleMeter = "Currently Visible Meter";
const char* const kStereoizer = "Enable Stereoizer";
const char* const kReadoutVisible = "Readout Text Visible";
const char* const kIcons = "UI/png/Icons/MiniSpectrumMeters/";
// Ends in the middle of a file name, not at a folder, so modeImage appends the button's name
// directly.
const char* const kImager = "UI/png/Panel/Imager/FX_StereoImager_BTN_";

// Runs a reaction; what it throws ends there, logged.
template <typename F>
void guarded(const char* what, F&& f) {
  guardedReaction("Stereo imager panel", what, std::forward<F>(f));
}

// icon("cross", true) gives "UI/png/Icons/MiniSpectrumMeters/img_spec_cross_active.png"; the
// folder constant already ends in a slash.
String icon(const char* name, bool active) {
  return String("%1img_spec_%2_%3.png").Arg(String(kIcons)).Arg(String(name)).Arg(String(active ? "active" : "inactive"));
}

// modeImage("Lissajous", false) gives "UI/png/Panel/Imager/FX_StereoImager_BTN_Lissajous_Off.png".
String modeImage(const char* name, bool on) {
  return String("%1%2_%3.png").Arg(String(kImager)).Arg(String(name)).Arg(String(on ? "On" : "Off"));
}

}  // namespace

// An exception during initialisation is logged and ends here, so the constructor still completes
// and the panel may be only partly built. Code that runs later therefore cannot assume that every
// child or element exists.
StereoImager::StereoImager(Frame* frame, Window* parent, DSP::AutoDSPSet* set, HistoryWindow* history,
                           PulseOverlayTimer* timer, Util::ConfigFile* config, unsigned int index)
    : Base(frame, parent, String("StereoImager"), index, history, timer, config) {
  setLayoutName(String("Stereo Imager Panel"));
  dspSet = set;
  // onInit reads both dspSet and globalElement, so they are assigned before initialisation starts.
  globalElement = set ? set->GetElementPointer(String("Global")) : nullptr;
  try {
    finishInit();
  } catch (const std::exception& e) {
    logBindingFailure(String("Stereo imager panel construction stopped: %1").Arg(String(e.what())));
  } catch (...) {
    logBindingFailure(String("Stereo imager panel construction stopped"));
  }
  setDynamicLayout(LayoutFactoryMade);
}

StereoImager::~StereoImager() {
  // The reactions capture this panel and the addresses of its members, while the child windows are
  // deleted only later by the window tree. The links are therefore released first, so that no
  // window's destroying signal writes into a panel that is gone.
  bandLinks.clear();
  disableClick.disconnect();
  disableGone.disconnect();
  connections_.clear();
  // The crossover view keeps its share of the controller until the window
  // tree deletes it.
  bandController.reset();
}

// Keeps the address of the pointer passed in, not its value, so the argument must be a member of
// this panel and never a local variable. Call it after the window has been assigned, because null
// is ignored. The slot is cleared without checking what it holds by then, so the member is
// expected to be assigned once.
template <typename W>
void StereoImager::forgetWhenGone(W*& window) {
  if (!window) return;
  W** slot = &window;
  connections_.emplace_back(window->getDestroyingSignal().connect(this, [slot]() { *slot = nullptr; }));
}

// A missing module or parameter reads as false, the same as a switch that is off.
bool StereoImager::moduleBool(const char* name) const {
  Controller::BoolParam* p = moduleElement ? moduleElement->GetBoolController(String(name)) : nullptr;
  return p && p->get();
}

String StereoImager::getPanelUndoPrefix() const { return getProperty<String>("UndoPrefix").value_or(String("")); }

// ---- Construction ----------------------------------------------------------------------

void StereoImager::onInit() {
  auto* solo = new SaffronProperOnOffButton(getFrame(), this, String("Solo OnOffButton"),
                                            static_cast<Controller::BoolParam*>(nullptr));
  soloButton = solo;
  solo->hide();
  // Must come before the views below, which take the elements and meters found here as constructor
  // arguments.
  lookUpElements();

  // The vectorscope and the mode button group receive this same parameter, which is what keeps the
  // lit button and the drawn mode in agreement. It stays null when the audio streamer or the
  // parameter is missing, and both widgets are still created.
  Controller::EnumParam* mode = nullptr;
  VectorscopeConfig scope;
  if (audioStreamElement) {
    mode = audioStreamElement->GetEnumController(String("Vectorscope Mode"));
    scope.modeParam = mode;
    scope.detectionParam = audioStreamElement->GetEnumController(String("Vectorscope Detection Method"));
    scope.historyParam = audioStreamElement->GetBoolController(String("Vectorscope History"));
    scope.autoNormalizeParam = audioStreamElement->GetBoolController(String("Vectorscope Auto-Normalize"));
    if (!mode) logBindingFailure(String("Parameter \"Vectorscope Mode\" of \"AudioStreamer\" is missing"));
  }
  scope.streamer = audioStreamer;
  scope.phaseMeter = phaseMeter;
  vectorscope = new Vectorscope(getFrame(), this, String("Vectorscope"), scope);
  forgetWhenGone(vectorscope);

  stereoWidthSpectrum = new StereoWidthSpectrum(getFrame(), this, String("Stereo Width Spectrum"), spectrumMeter);
  forgetWhenGone(stereoWidthSpectrum);

  multiMeterView = new MultiMeterView(getFrame(), this, String("StereoImager panel meter view"));
  forgetWhenGone(multiMeterView);

  // Runs before createMeterView, which adds the trace as a page only if it exists by then.
  createCorrelationTrace();

  // Each entry pairs a mode's label with its unlit image first and its lit image second.
  const SaffronButtonGroup::ImageTable images = {
      {String("Polar S"), {modeImage("PolarSample", false), modeImage("PolarSample", true)}},
      {String("Polar L"), {modeImage("PolarLevel", false), modeImage("PolarLevel", true)}},
      {String("Liss."), {modeImage("Lissajous", false), modeImage("Lissajous", true)}}};
  modeButtonGroup = new SaffronButtonGroup(getFrame(), this, String("Imager Mode Btn Group"), images, mode);
  forgetWhenGone(modeButtonGroup);

  // The order matters: the crossover view takes the band controller in its constructor, and the
  // meter view embeds the crossover view in its spectrum page.
  createBandController();
  createCrossoverView();
  createMeterView();
  createMeters();

  // Created without a parameter. It has to exist before connectStereoizer, which sets its initial
  // enabled state from the switch.
  stereoizerDelaySlider = new TavroSliderGroup(getFrame(), this, String("Stereoizer Delay"), String(""),
                                               OrientationHorizontal, static_cast<Controller::FloatParam*>(nullptr));
  forgetWhenGone(stereoizerDelaySlider);
  connectStereoizer();

  Controller::BoolParam* bypass = moduleElement ? moduleElement->GetBoolController(String("Bypass")) : nullptr;
  if (moduleElement && !bypass) logBindingFailure(String("Parameter \"Bypass\" of \"Stereo Imager\" is missing"));
  inactiveOverlay =
      new PanelInactiveOverlay(getFrame(), this, String("%1 Inactive Overlay").Arg(panelName), dspSet, bypass);
  forgetWhenGone(inactiveOverlay);

  Controller::BoolParam* meters =
      globalElement ? globalElement->GetBoolController(String("Global Enable Meters")) : nullptr;
  if (meters)
    connections_.emplace_back(meters->valueChanged.connect(
        this, [this](const bool&) { guarded("meters enabled", [this]() { updateMetersEnabled(); }); }));
  else
    logBindingFailure(String("Parameter \"Global Enable Meters\" of \"Global\" is missing"));
  // The signal reports only later changes, so the current state is applied once by hand; this also
  // covers a missing parameter.
  updateMetersEnabled();
}

// A dynamic_cast of null gives null, so an absent element and one of the wrong type end in the
// same log entry, and the member is left null. A missing module returns early, because the
// crossover wrapper is searched for inside it.
void StereoImager::lookUpElements() {
  spectrumMeter = dynamic_cast<DSP::Meter::SpectrumMeter::Spectrum*>(ownedChild(dspSet, "Spectrum", "Spectrum"));
  if (!spectrumMeter) logBindingFailure(String("Stereo imager panel: the spectrum meter is missing"));
  audioStreamElement = dspSet ? dspSet->GetElementPointer(String("AudioStreamer")) : nullptr;
  audioStreamer =
      dynamic_cast<DSP::Meter::AudioStreamer::AudioStreamer*>(ownedChild(dspSet, "AudioStreamer", "AudioStreamer"));
  if (!audioStreamer) logBindingFailure(String("Stereo imager panel: the audio-stream meter is missing"));
  // The phase meter is a child of the "AudioStreamer" element, not an element of its own in the
  // set.
  phaseMeter = dynamic_cast<DSP::Meter::Phase::Phase*>(ownedChild(dspSet, "AudioStreamer", "Phase"));
  if (!phaseMeter) logBindingFailure(String("Stereo imager panel: the phase meter is missing"));
  moduleElement = dspSet ? dspSet->GetElementPointer(String(kModule)) : nullptr;
  if (!moduleElement) {
    logBindingFailure(String("Element \"Stereo Imager\" is missing"));
    return;
  }
  crossoverWrapper = dynamic_cast<DSP::CrossoverElementWrapper*>(namedChild(moduleElement, kModule));
  if (!crossoverWrapper) logBindingFailure(String("The crossover wrapper \"Stereo Imager\" of \"Stereo Imager\" is missing"));
  // The learner is the module's child, or the set's own element of that name.
  learningElement = namedChild(moduleElement, kLearningElement);
  if (!learningElement && dspSet) learningElement = dspSet->GetElementPointer(String(kLearningElement));
  if (!learningElement) logBindingFailure(String("The crossover learning element is missing"));
}

// When one of the three sources is missing no trace is created; the meter view then has no
// correlation page, and the handlers that use the trace skip it.
void StereoImager::createCorrelationTrace() {
  auto* module = dynamic_cast<DSP::ElementImpl*>(moduleElement);
  auto* trace = phaseMeter ? phaseMeter->GetTraceDelegate() : nullptr;
  auto* minMax = audioStreamer ? audioStreamer->GetMinMaxDelegate() : nullptr;
  // The trace needs all three for its whole life.
  if (!module || !trace || !minMax) {
    logBindingFailure(String("Stereo imager panel: the correlation trace's streams are missing"));
    return;
  }
  correlationTrace = new MultiTrace(getFrame(), this, String("Correlation trace"), module, trace, minMax, false);
  forgetWhenGone(correlationTrace);
  correlationTrace->setRulerVisible(false);
  correlationTrace->setWaveformVisible(false);
  correlationTrace->setMagScaleType(MagScaleType::Linear);
  // Correlation lies between -1 and +1, so the extra 0.1 on each side keeps a trace at full
  // correlation off the edge.
  correlationTrace->setMagRange(value_range<float>(-1.1f, 1.1f));
}

void StereoImager::createBandController() {
  if (!moduleElement || !crossoverWrapper) return;
  // Null when the wrapper holds another kind of crossover; the controller is created all the same,
  // with a null crossover.
  auto* crossover = dynamic_cast<DSP::CrossOver::CrossOver*>(crossoverWrapper->GetCrossover().get());
  // The lambdas capture this local copy rather than the panel, because the crossover view shares
  // the controller and can keep it alive after the panel is destroyed.
  DSP::CrossoverElementWrapper* wrapper = crossoverWrapper;
  const auto insert = [wrapper](DSP::ElementThreadID thread, unsigned int band) { wrapper->InsertBand(thread, band); };
  const auto remove = [wrapper](DSP::ElementThreadID thread, unsigned int band) { wrapper->RemoveBand(thread, band); };
  bandController = std::make_shared<UIControllers::MultibandElementViewController>(
      moduleElement, crossover, bandLayoutChanged, insert, remove, 0u);

  constraintParams.clear();
  // N bands have N - 1 cutoffs between them: with a maximum of 4, i runs over 0, 1 and 2. Writing
  // the test as i + 1 avoids the unsigned wrap that a maximum of 0 would cause in N - 1. The loop
  // stops at the first gap, so the list never skips an index.
  for (unsigned int i = 0; i + 1 < bandController->GetMaxBands(); ++i) {
    auto* param = resolveKeyPath<Controller::FloatParam>(this, String(kConstraintPath).Arg(i));
    if (!param) break;
    constraintParams.push_back(param);
  }
  // Without every constraint the cutoffs go to the element directly.
  if (constraintParams.size() + 1 == bandController->GetMaxBands())
    bandController->SetCutoffParams(constraintParams);
  else
    constraintParams.clear();

  connections_.emplace_back(bandController->bandCountChanged.connect(
      this, [this]() { guarded("band count", [this]() { updateBandMeters(); }); }));

  // The learner gets its target before the controller is told about it. The controller receives
  // the element found by lookUpElements, which may be the learner itself or only the element that
  // holds it.
  if (findLearner()) {
    targetLearner();
    bandController->SetLearningElement(learningElement);
  } else if (learningElement) {
    logBindingFailure(String("\"Crossover Learn\" holds no crossover learner"));
  }
}

// The element may be the learner itself or may contain a child of the same name that is; the
// direct cast is tried first. Returns null when neither matches.
DSP::CrossoverAdaptation::CrossoverAdaptation* StereoImager::findLearner() const {
  auto* learner = dynamic_cast<DSP::CrossoverAdaptation::CrossoverAdaptation*>(learningElement);
  if (!learner)
    learner = dynamic_cast<DSP::CrossoverAdaptation::CrossoverAdaptation*>(namedChild(learningElement, kLearningElement));
  return learner;
}

// Points the learner at this module's crossover. If the wrapper holds a different crossover type
// the target is set to null, so the learner does not go on working for a previous target. Called
// during construction and again each time the page is shown.
void StereoImager::targetLearner() {
  DSP::CrossoverAdaptation::CrossoverAdaptation* learner = findLearner();
  if (!learner || !crossoverWrapper) return;
  const bool isCrossOver = dynamic_cast<DSP::CrossOver::CrossOver*>(crossoverWrapper->GetCrossover().get()) != nullptr;
  learner->SetTarget(isCrossOver ? crossoverWrapper->GetCrossover() : nullptr);
}

void StereoImager::createCrossoverView() {
  crossoverView = new CrossoverView(getFrame(), this, String("Stereo Imager Crossover View"), bandController);
  forgetWhenGone(crossoverView);
  connections_.emplace_back(crossoverView->optionsRequested.connect(this, [this](unsigned int tab) {
    guarded("options", [this, tab]() { optionsRequested(tab); });
  }));
  // The crossover's own options request carries no tab number, so it always opens tab 4, while
  // optionsRequested above passes on the tab it was given.
  connections_.emplace_back(crossoverView->crossoverOptionsRequested.connect(
      this, [this]() { guarded("crossover options", [this]() { optionsRequested(4u); }); }));

  // The property is added first, then its change signal is connected, and finally the signal is
  // fired by hand so that the view receives the starting value. Without that last step the prefix
  // would reach the view only after a later change.
  addStyledProperty<String>("Crossover Undo Prefix", Util::PropertyTypeName::StringType(), String("IMG "));
  connections_.emplace_back(getPropertyChangedSignal("Crossover Undo Prefix").connect(this, [this]() {
    if (crossoverView) crossoverView->setUndoPrefix(getProperty<String>("Crossover Undo Prefix").value_or(String("")));
  }));
  getPropertyChangedSignal("Crossover Undo Prefix")();

  // Band copy and paste address the main processor.
  connections_.emplace_back(crossoverView->bandCopyRequested.connect(this, [this](unsigned int band) {
    guarded("band copy", [this, band]() {
      if (bandController) bandController->CopyBandSettings(band, false);
    });
  }));
  connections_.emplace_back(
      crossoverView->bandPasteRequested.connect(this, [this](unsigned int source, unsigned int target) {
        guarded("band paste", [this, source, target]() {
          if (bandController) bandController->PasteBandSettings(source, target, false);
        });
      }));
}

void StereoImager::createMeterView() {
  // The crossover view is shown together with the spectrum as one page, rather than as a page of
  // its own.
  multiMeterView->addSpectrumWithWindow(spectrumMeter, crossoverView, {}, icon("cross", true), icon("cross", false),
                                        String("Crossover View"));
  multiMeterView->addWindowMeter(stereoWidthSpectrum, String("Stereo Width Spectrum"), icon("spectrum", true),
                                 icon("spectrum", false));
  if (correlationTrace)
    multiMeterView->addWindowMeter(correlationTrace, String("Correlation trace"), icon("correlation", true),
                                   icon("correlation", false));

  Controller::EnumParam* visible = moduleElement ? moduleElement->GetEnumController(String(kVisibleMeter)) : nullptr;
  if (moduleElement && !visible) logBindingFailure(String("Parameter \"Currently Visible Meter\" of \"Stereo Imager\" is missing"));
  // Chosen before the page signal is connected: the first page is not
  // written back.
  if (visible) multiMeterView->selectMeter(visible->get());
  connections_.emplace_back(multiMeterView->selectionChanged.connect(
      this, [this]() { guarded("meter page", [this]() { onCurrentMeterChanged(); }); }));
}

void StereoImager::onCurrentMeterChanged() {
  Controller::EnumParam* visible = moduleElement ? moduleElement->GetEnumController(String(kVisibleMeter)) : nullptr;
  // Writes only when the page really differs, so choosing the page that is already stored does not
  // start another parameter gesture.
  if (visible && multiMeterView && visible->get() != multiMeterView->getSelectedMeter())
    visible->setInOneGesture(multiMeterView->getSelectedMeter());
}

namespace {

// The correlation and balance readouts: -1 .. +1 with two decimals; a
// value that rounds to zero shows no sign, and one that is no number
// shows no digits.
String meterReadout(float v) {
  if (!std::isfinite(v)) return String("--");
  // The limit is half of the last shown decimal. -0.004 would otherwise print as "-0.00" and now
  // prints as "0.00", while -0.006 is left alone and prints as "-0.01".
  if (std::fabs(v) < 0.005f) v = 0.0f;
  return String("%1").Arg(v, 2);
}

}  // namespace

void StereoImager::createMeters() {
  const SingleValueMeter::Formatter format = [](float v) { return meterReadout(v); };
  correlationMeter = new SingleValueMeter(getFrame(), this, String("Correlation Meter"),
                                          phaseMeter ? phaseMeter->GetCorrelationDelegate() : nullptr, format);
  forgetWhenGone(correlationMeter);
  balanceMeter = new SingleValueMeter(getFrame(), this, String("Balance Meter"),
                                      phaseMeter ? phaseMeter->GetBalanceDelegate() : nullptr, format);
  forgetWhenGone(balanceMeter);
  for (SingleValueMeter* meter : {correlationMeter, balanceMeter}) {
    // The correlation meter is vertical and the balance meter horizontal; the other settings here
    // are the same for both.
    meter->setVertical(meter == correlationMeter);
    meter->setBarMode(false);
    meter->setRange(value_range<float>(-1.0f, 1.0f));
    meter->setProperty<unsigned int>("Color", kMeterColor);
  }
  // Only later changes of the styled switch act.
  for (SingleValueMeter** slot : {&balanceMeter, &correlationMeter}) {
    SingleValueMeter* meter = *slot;
    meter->addStyledProperty<bool>(kReadoutVisible, Util::PropertyTypeName::Bool(), true);
    connections_.emplace_back(meter->getPropertyChangedSignal(kReadoutVisible).connect(this, [slot]() {
      if (*slot) (*slot)->setReadoutVisible((*slot)->getProperty<bool>(kReadoutVisible).value_or(true));
    }));
  }
}

void StereoImager::connectStereoizer() {
  Controller::BoolParam* stereoizer = moduleElement ? moduleElement->GetBoolController(String(kStereoizer)) : nullptr;
  if (!stereoizer) {
    if (moduleElement) logBindingFailure(String("Parameter \"Enable Stereoizer\" of \"Stereo Imager\" is missing"));
    return;
  }
  connections_.emplace_back(stereoizer->valueChanged.connect(
      this, [this](const bool& on) { guarded("stereoizer", [this, on]() { onStereoizerChanged(on); }); }));
  // Only the slider is set here, because the two stereoizer buttons come from the layout;
  // OnLayoutLoaded brings them in line with the switch.
  if (stereoizerDelaySlider) stereoizerDelaySlider->setEnabled(stereoizer->get());
}

// The two buttons show one switch from opposite sides: with true, "Enable Stereoizer" is pressed
// and "Disable Stereoizer" released. They are looked up on each call, so a layout without them, or
// with new ones, needs no extra handling.
void StereoImager::onStereoizerChanged(bool on) {
  if (stereoizerDelaySlider) stereoizerDelaySlider->setEnabled(on);
  if (auto* enable = dynamic_cast<OnOffButton*>(findChild(String("Enable Stereoizer")))) enable->setPressed(on);
  if (auto* disable = dynamic_cast<OnOffButton*>(findChild(String("Disable Stereoizer")))) disable->setPressed(!on);
}

void StereoImager::updateMetersEnabled() {
  Controller::BoolParam* meters =
      globalElement ? globalElement->GetBoolController(String("Global Enable Meters")) : nullptr;
  // A missing global switch counts as on, so the meters keep running without it.
  if (multiMeterView) multiMeterView->setMetersEnabled(!meters || meters->get());
}

// ---- Band sliders -----------------------------------------------------------------------

void StereoImager::updateBandMeters() {
  // Can be run repeatedly: reactions are connected only for a slider not yet linked, while the
  // enabled state is refreshed each time. It runs after a layout load, when the band count changes
  // and when the focus chain is built.
  if (!bandController) return;
  const unsigned int count = bandController->GetNumBands();
  const unsigned int capacity = bandController->GetMaxBands();
  // Goes up to the capacity, not the current count, so that sliders of unused bands are disabled
  // too. Slider names count from 1 and the controller from 0: "Band 1 Widening" belongs to
  // controller band 0.
  for (unsigned int b = 1; b <= capacity; ++b) {
    auto* slider = findChildAs<TavroSliderGroup>(this, String("Band %1 Widening").Arg(b));
    if (!slider) {
      // Drops the entry together with its connections; a slider that appears later under this name
      // is then linked as new.
      bandLinks.erase(b);
      continue;
    }
    Controller::BoolParam* bypass = bandController->GetBandBypassController(b - 1);
    BandLinks& links = bandLinks[b];
    if (links.slider != slider) {
      // A slider not seen before (first run, or made by a later layout load).
      links.connections.clear();
      links.slider = slider;
      const unsigned int band = b - 1;
      // Changing a band's slider also selects that band in the controller.
      links.connections.emplace_back(slider->valueChanged.connect(this, [this, band]() {
        guarded("band selection", [this, band]() {
          if (bandController) bandController->SelectBand(band);
        });
      }));
      ++bandReactionCount;
      if (bypass) {
        // The slider is looked up each time: it may go before the panel.
        // A band beyond the count stays disabled whatever its bypass.
        links.connections.emplace_back(bypass->valueChanged.connect(this, [this, b](const bool& on) {
          auto it = bandLinks.find(b);
          if (it == bandLinks.end() || !it->second.slider) return;
          const bool inUse = bandController && b <= bandController->GetNumBands();
          it->second.slider->setEnabled(inUse && !on);
        }));
        ++bandReactionCount;
      }
      // The slider's address is compared before clearing, so the end of an old slider cannot wipe
      // out a newer one stored under the same number. Clearing also matters because a new slider
      // could be allocated at the old address and would otherwise be taken for one already linked.
      links.connections.emplace_back(slider->getDestroyingSignal().connect(this, [this, b, slider]() {
        auto it = bandLinks.find(b);
        if (it != bandLinks.end() && it->second.slider == slider) it->second.slider = nullptr;
      }));
    }
    // With 3 of 4 bands in use, slider 4 is disabled regardless of its bypass, and slider 2 is
    // enabled unless band 2 is bypassed. A band without a bypass parameter counts as not bypassed.
    slider->setEnabled(b <= count && !(bypass && bypass->get()));
  }
}

// ---- Window operations -------------------------------------------------------------------

void StereoImager::OnLayoutLoaded() {
  guarded("layout binding", [this]() {
    Base::OnLayoutLoaded();
    updateBandMeters();
    Controller::BoolParam* stereoizer =
        moduleElement ? moduleElement->GetBoolController(String(kStereoizer)) : nullptr;
    // The layout binds "Enable Stereoizer" to the switch; its partner turns
    // the switch off (its press would otherwise only change its own face).
    auto* disable = dynamic_cast<OnOffButton*>(findChild(String("Disable Stereoizer")));
    // A repeated layout load that finds the same button must not connect it twice, or one click
    // would run the reaction twice.
    if (disable && disable != disableButton) {
      disableButton = disable;
      disableClick = disable->clicked.connect(this, [this]() {
        guarded("stereoizer off", [this]() {
          Controller::BoolParam* p = moduleElement ? moduleElement->GetBoolController(String(kStereoizer)) : nullptr;
          if (!p) return;
          p->setInOneGesture(false);
          // Reads the value back instead of assuming false, and updates both faces directly, so
          // they are right even if the switch was already off and its value did not change.
          onStereoizerChanged(p->get());
        });
      });
      // Forgetting the button lets a later layout load connect its replacement, even one created
      // at the same address.
      disableGone = disable->getDestroyingSignal().connect(this, [this]() {
        disableClick.disconnect();
        disableButton = nullptr;
      });
    }
    // The pair's lit face stands out as a styled on/off button's does.
    const unsigned lit = getPaletteColor("ButtonOnFillColor").value_or(0xFF5A5A5Au);
    const unsigned unlit = getPaletteColor("ButtonOffFillColor").value_or(0xFF3A3A3Au);
    for (const char* name : {"Disable Stereoizer", "Enable Stereoizer"})
      if (auto* button = dynamic_cast<TavroOnOffButton*>(findChild(String(name)))) {
        button->setOverlayColors(lit, unlit);
        button->invalidate();
      }
    // The buttons may have just been created, so they take on the switch's current state here
    // rather than at its next change.
    if (stereoizer) onStereoizerChanged(stereoizer->get());
    // The overlay was created in onInit, before the layout's children, so it has to be brought to
    // the front again to cover them.
    if (inactiveOverlay) inactiveOverlay->raise();
  });
}

void StereoImager::onShow() {
  Base::onShow();
  // The learner is shared by the multiband pages: the shown one learns.
  guarded("learning target", [this]() { targetLearner(); });
}

void StereoImager::draw(DrawContext& dc) {
  Base::draw(dc);
  // The mask keeps only the 24 colour bits, because the opacity comes from its own palette entry.
  // If that entry is missing the alpha is 0 and the dividers are invisible.
  const unsigned int color = getPaletteColor("PanelDivLineColor").value_or(0u) & 0xFFFFFFu;
  const unsigned char alpha = getPaletteAlpha("PanelDivLineAlpha").value_or(0);
  const int w = getWidth(), h = getHeight();
  // The left divider has a fixed x and stops 9 units above the bottom; the right one keeps 41
  // units from the right edge and stops 71 above the bottom. Only these ends follow a resize: at a
  // height of 500 they lie at y 491 and y 429.
  dc.drawLine(Point(471, 126), Point(471, h - 9), color, false, alpha);
  dc.drawLine(Point(w - 41, 160), Point(w - 41, h - 71), color, false, alpha);
  AGGInlineRenderer circles(String("Stereo/Mono Circles"), &dc);
  if (circles.isBound()) {
    // The circle renderer takes opacity and colour in one value, with alpha in the top byte: alpha
    // 0x40 and colour 0x112233 give 0x40112233.
    const unsigned int argb = (static_cast<unsigned int>(alpha) << 24) | color;
    circles.drawCircle(argb, 91.0f, 172.0f, 2.0f, 6.5f, 1.0f);
    circles.drawCircle(argb, 73.0f, 172.0f, 2.0f, 6.5f, 1.0f);
    // Centred at x 82, midway between the pair above at 73 and 91.
    circles.drawCircle(argb, 82.0f, 317.0f, 2.0f, 6.5f, 1.0f);
  }
  Window::draw(dc);
}

// ---- Panel operations --------------------------------------------------------------------

void StereoImager::updateMeters() {
  // The controller's learning moves forward only when it is called, so the meter update drives it.
  if (bandController) bandController->UpdateLearning();
}

void StereoImager::resetToDefaults() {
  Base::resetToDefaults();
  DSP::ResetElementToDefaults(moduleElement);
  // "ChannelOps" is a separate element of the set that the module's own reset does not reach. If
  // it is missing, that is logged and the rest of the reset still goes through.
  if (DSP::Element* channelOps = dspSet ? dspSet->GetElementPointer(String("ChannelOps")) : nullptr)
    DSP::ResetElementToDefaults(channelOps);
  else
    logBindingFailure(String("Element \"ChannelOps\" is missing"));
  // Added after both resets, so the step follows the changes it names.
  if (historyWindow) historyWindow->addHistoryStep(String("%1 Module Reset").Arg(getPanelUndoPrefix()));
}

void StereoImager::setBypass(bool on) {
  // Only records a history step; the "Bypass" parameter is not written here.
  if (historyWindow)
    historyWindow->addHistoryStep(
        String("%1 Bypass: %2").Arg(getPanelUndoPrefix()).Arg(String(on ? "On" : "Off")));
}

void StereoImager::setSoloMute(bool on) {
  Controller::BoolParam* solo = moduleElement ? moduleElement->GetBoolController(String("Solo Mute")) : nullptr;
  if (solo) solo->setInOneGesture(on);
}

void StereoImager::appendFocusChain(std::vector<Window*>& chain) {
  // The order of these additions is the keyboard order: meter pages, crossover view, reset button,
  // band sliders, stereoizer delay, stereoizer buttons and last the mode buttons.
  if (multiMeterView) multiMeterView->appendFocusChain(chain);
  if (crossoverView) crossoverView->appendFocusChain(chain);
  std::vector<String> names = {String("Reset PushButton")};
  const unsigned int capacity = bandController ? bandController->GetMaxBands() : 0u;
  // Names are listed for the full capacity, not just for the bands in use, so the chain does not
  // depend on the band count at this moment.
  for (unsigned int b = 1; b <= capacity; ++b) names.push_back(String("Band %1 Widening").Arg(b));
  appendChildrenByName(names, chain, this);
  if (stereoizerDelaySlider) chain.push_back(stereoizerDelaySlider);
  names = {String("Disable Stereoizer"), String("Enable Stereoizer")};
  appendChildrenByName(names, chain, this);
  if (modeButtonGroup)
    for (unsigned int id : {1u, 2u, 0u})
      if (Button* button = modeButtonGroup->getButton(id)) chain.push_back(button);
  // Building the chain is also a chance to link band sliders created since the last run; those
  // already linked only have their enabled state refreshed.
  updateBandMeters();
}

void StereoImager::onSampleRateChanged(float rate) {
  if (correlationTrace) correlationTrace->setSampleRate(rate);
  if (multiMeterView)
    for (const std::shared_ptr<SpectrumUI>& spectrum : multiMeterView->getSpectra()) spectrum->setSampleRate(rate);
}

void StereoImager::resetMeters() {
  if (multiMeterView) multiMeterView->resetMeters();
  if (correlationTrace) correlationTrace->reset(true);
  // The peak hold is separate from the spectrum data, so each is reset by its own call before the
  // display is cleared.
  if (stereoWidthSpectrum) {
    stereoWidthSpectrum->resetPeakHold();
    stereoWidthSpectrum->resetSpectrum();
    stereoWidthSpectrum->clearSpectrum();
  }
  if (vectorscope) {
    // Clearing drops the collected points; the invalidate that follows asks for the repaint that
    // removes them from the screen.
    vectorscope->clear();
    vectorscope->invalidate();
  }
  if (correlationMeter) correlationMeter->reset();
  if (balanceMeter) balanceMeter->reset();
}

}  // namespace Panel
}  // namespace UI
