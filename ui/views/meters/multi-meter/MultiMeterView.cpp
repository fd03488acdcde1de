/*
 * Builds alternative sets of windows, gives each set a picture button, and shows one set at a
 * time. The add methods create spectrum views, curves or overlays and end in addMeter, which
 * stores the set and its button at the same index. A click reaches selectMeter through the button
 * group's signal, and selectMeter shows that set, hides the others and marks the session dirty.
 * Spectrum views are held by shared pointers, curves and overlays by raw pointers to child
 * windows, and the curves share one frequency scale and one magnitude scale.
 */
#include "ui/views/meters/multi-meter/MultiMeterView.h"

#include <utility>

#include "app-frame/CommandManager.h"
#include "dsp/meters/SpectrumMeter.h"
#include "ui/core/Canvas.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/views/analysis/DifferenceSpectrum.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/curves/FilterCurve.h"
#include "ui/views/meters/multi-meter/CrossoverOverlay.h"
#include "ui/widgets/ButtonGroup.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/saffron/SaffronFilterCurve.h"

namespace UI {

namespace {

const char* const kDirtyCommand = "Session.Update Global Dirty Flag";
// The inactive picture for difference spectra without a curve and for crossover selections, whose
// add methods take just an active image.
const char* const kCrossoverImage = "UI/png/Icons/IconCrossover.png";

// A null meter yields 44100, so callers can ask without testing the pointer first.
float sampleRateOf(const DSP::Meter::SpectrumMeter::Spectrum* meter) {
  return meter ? meter->GetSampleRate() : 44100.0f;
}

// Has the parameters and result of CurveFactory, so resetCurve can put it in place of an empty
// factory.
FilterCurve* makeStyledCurve(Frame* frame, Window* parent, const String& name,
                             Controller::FilterCurveController* controller, FreqScale* freq, MagScale* mag) {
  return new Saffron::SaffronFilterCurve(frame, parent, name, controller, freq, mag);
}

// Null entries stay in the list here; addMeter filters them out.
std::vector<Window*> joined(Window* first, const std::vector<Window*>& rest) {
  std::vector<Window*> all{first};
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

}  // namespace

MultiMeterView::MultiMeterView(Frame* frame, Window* parent, const String& name)
    : Window(frame, parent, name), PluginWindow(this) {
  meterButtons = new ButtonGroup(frame, this, String("Meter Selection ButtonGroup"), true);
  // The group's button ID serves directly as the index into meterSelections.
  meterButtons->selected.connect(this, [this](unsigned int id) { selectMeter(id); });
  setDynamicLayout(LayoutFactoryMade);
}

MultiMeterView::~MultiMeterView() {
  magScale.reset();
  freqScale.reset();
  // Drops raw pointers; the curve windows are still children of the view at this point.
  curves.clear();
  // The spectrum views go here, before the window base deletes the other
  // children: the overlays and curves over them outlive them only briefly.
  while (!spectra.empty()) spectra.pop_back();
  // The selections hold raw pointers to the spectrum views released above, so they go as well.
  meterSelections.clear();
}

// ---- Selections ----------------------------------------------------------------------------

void MultiMeterView::addMeter(const std::vector<Window*>& windows, const String& toolTip, const String& activeImage,
                              const String& inactiveImage) {
  std::vector<Window*> selection;
  for (Window* w : windows)
    if (w) selection.push_back(w);
  // Taken before the push, so it is the new selection's own index; the button's name counts from
  // one, so index 0 gives "selection button 1".
  const size_t index = meterSelections.size();
  meterSelections.push_back(selection);
  // Windows made by the view already have it as parent; a window handed in from elsewhere in the
  // panel is moved here.
  for (Window* w : selection)
    if (w->getParent() != this) w->setParent(this);

  auto* button = new OnOffButton(m_pFrame, this, String("%1 selection button %2").Arg(getName()).Arg(int(index + 1)),
                                 static_cast<Controller::BoolParam*>(nullptr));
  // The pressed pictures are the same as the unpressed ones, so the button changes its look with
  // its on state alone.
  const std::shared_ptr<DIBits> on = loadEmbeddedImage(activeImage, true, 0.0f);
  const std::shared_ptr<DIBits> onPressed = loadEmbeddedImage(activeImage, true, 0.0f);
  const std::shared_ptr<DIBits> off = loadEmbeddedImage(inactiveImage, true, 0.0f);
  const std::shared_ptr<DIBits> offPressed = loadEmbeddedImage(inactiveImage, true, 0.0f);
  button->setImages(on, onPressed, off, offPressed);
  button->setProperty<String>("ToolTip", toolTip);
  button->rightClickEnabled = false;
  meterButtons->addButton(button);
  // The first button added is switched on, which makes selection 0 the starting one. Later
  // selections are hidden below until they are chosen.
  if (meterButtons->getButtonCount() == 1) meterButtons->selectButton(button);
  if (meterSelections.size() >= 2)
    for (Window* w : selection) w->hide();
  // The qualified call runs the base layout even if a derived class overrides layoutChildren.
  Window::layoutChildren();
}

void MultiMeterView::addWindowMeter(Window* window, const String& toolTip, const String& activeImage,
                                    const String& inactiveImage) {
  // A null window still gets a button: addMeter then stores an empty selection, so the indices of
  // later selections do not depend on whether the window exists.
  if (window) {
    const Canvas* canvas = getCanvas();
    const unsigned color = canvas ? canvas->getPaletteColor(String("StereoWidthBorderColor")).value_or(0u) : 0u;
    window->setProperty<unsigned>("Color", color);
  }
  addMeter({window}, toolTip, activeImage, inactiveImage);
}

SpectrumUI* MultiMeterView::makeSpectrum(const String& baseName, SpectrumMeter* meter) {
  // The number is the count of spectrum views of both kinds made so far. In a view named "Meter",
  // a plain view made first is "Meter Spectrum 0" and a difference view made next is "Meter
  // Difference Spectrum 1". Layouts look windows up by name, so changing the order of the add
  // calls changes the names they must use.
  const String name = String("%1 Spectrum %2").Arg(baseName).Arg(static_cast<unsigned>(spectra.size()));
  auto* view = new SpectrumUI(m_pFrame, this, name, sampleRateOf(meter), meter, nullptr, nullptr);
  // Owned by the shared pointer, not by the window tree.
  view->setDeleteWithParent(false);
  spectra.emplace_back(view);
  return view;
}

SpectrumUI* MultiMeterView::makeDifferenceSpectrum(const String& baseName, SpectrumMeter* first,
                                                   SpectrumMeter* second, SpectrumMeter* third) {
  const String name = String("%1 Difference Spectrum %2").Arg(baseName).Arg(static_cast<unsigned>(spectra.size()));
  auto* view =
      new DifferenceSpectrum(m_pFrame, this, name, sampleRateOf(first), first, second, third, nullptr, nullptr);
  view->setDeleteWithParent(false);
  spectra.emplace_back(view);
  // Either meter may be null. The first meter is not switched on here.
  if (second) second->enable();
  if (third) third->enable();
  return view;
}

void MultiMeterView::addSpectrum(SpectrumMeter* meter, const std::vector<Window*>& extra, const String& activeImage,
                                 const String& inactiveImage, const String& toolTip) {
  addMeter(joined(makeSpectrum(getName(), meter), extra), toolTip, activeImage, inactiveImage);
}

void MultiMeterView::addSpectrumWithWindow(SpectrumMeter* meter, Window* last, const std::vector<Window*>& extra,
                                           const String& activeImage, const String& inactiveImage,
                                           const String& toolTip) {
  std::vector<Window*> windows = joined(makeSpectrum(getName(), meter), extra);
  // May be null; addMeter leaves it out.
  windows.push_back(last);
  addMeter(windows, toolTip, activeImage, inactiveImage);
}

void MultiMeterView::addDifferenceSpectrum(SpectrumMeter* first, SpectrumMeter* second, SpectrumMeter* third,
                                           const std::vector<Window*>& extra, const String& activeImage,
                                           const String& toolTip) {
  addMeter(joined(makeDifferenceSpectrum(getName(), first, second, third), extra), toolTip, activeImage,
           String(kCrossoverImage));
}

// Shared end of both add methods with a curve. The spectrum view exists by now, so a factory that
// returns null still leaves a selection with its button, and the false result reports the missing
// curve.
bool MultiMeterView::makeCurveSelection(SpectrumUI* view, const String& baseName, float sampleRate,
                                        Controller::FilterCurveController* controller, const CurveFactory& factory,
                                        bool hideHandles, const String& toolTip, const String& activeImage,
                                        const String& inactiveImage) {
  FilterCurve* curve = resetCurve(baseName, sampleRate, controller, factory);
  // Clears the handles of every curve made so far, not just of the new one.
  if (hideHandles) hideCurveHandles();
  addMeter({view, curve}, toolTip, activeImage, inactiveImage);
  return curve != nullptr;
}

bool MultiMeterView::addSpectrumWithCurve(const SpectrumCurveConfig& config) {
  // Tested before makeSpectrum, because a view made there stays in spectra. A factory of the
  // caller's own may run with a null controller.
  if (config.curveFactory.empty() && !config.controller) return false;
  // The prefix goes into the names of both the view and the curve: "Side " on a view named "Meter"
  // gives "Side Meter Spectrum 0" for a first view and "Side Meter FilterCurve".
  const String baseName = config.namePrefix + getName();
  SpectrumUI* view = makeSpectrum(baseName, config.meter);
  return makeCurveSelection(view, baseName, sampleRateOf(config.meter), config.controller, config.curveFactory,
                            config.hideHandles, config.toolTip, config.activeImage, config.inactiveImage);
}

bool MultiMeterView::addDifferenceSpectrumWithCurve(SpectrumMeter* first, SpectrumMeter* second,
                                                    SpectrumMeter* third,
                                                    Controller::FilterCurveController* controller,
                                                    const String& activeImage, const String& inactiveImage,
                                                    const String& toolTip, bool hideHandles,
                                                    const String& namePrefix) {
  // No factory can be passed here, so the default curve is made, and that one needs a controller.
  if (!controller) return false;
  const String baseName = namePrefix + getName();
  SpectrumUI* view = makeDifferenceSpectrum(baseName, first, second, third);
  return makeCurveSelection(view, baseName, sampleRateOf(first), controller, CurveFactory(), hideHandles, toolTip,
                            activeImage, inactiveImage);
}

// Tests ahead what the overlay would refuse. The overlay's parent is this view, so the grandparent
// it needs for its readouts is this view's parent.
bool MultiMeterView::canMakeOverlay(Controller::FloatParam* low) const { return low && m_pParent; }

CrossoverOverlay* MultiMeterView::makeOverlay(SpectrumUI* over, Controller::FloatParam* low,
                                              Controller::FloatParam* high, const String& lowUndoPrefix,
                                              const String& highUndoPrefix) {
  // The member keeps the newest overlay. An earlier one remains a child window and part of its own
  // selection.
  crossoverOverlay = new CrossoverOverlay(m_pFrame, this, String("%1 Crossover Overlay").Arg(getName()),
                                          over->freqScale, low, high);
  // The left side alone gets units, so the right readout shows a bare number such as "2000.0".
  crossoverOverlay->setLeftUnits(String("Hz"));
  crossoverOverlay->setLeftUndoPrefix(lowUndoPrefix);
  crossoverOverlay->setRightUndoPrefix(highUndoPrefix);
  return crossoverOverlay;
}

bool MultiMeterView::addSpectrumWithCrossover(SpectrumMeter* meter, Controller::FloatParam* low,
                                              Controller::FloatParam* high, const std::vector<Window*>& extra,
                                              const String& activeImage, const String& toolTip,
                                              const String& lowUndoPrefix, const String& highUndoPrefix) {
  // Comes first so that a refusal leaves no spectrum view behind.
  if (!canMakeOverlay(low)) return false;
  SpectrumUI* view = makeSpectrum(getName(), meter);
  std::vector<Window*> windows = joined(view, extra);
  windows.push_back(makeOverlay(view, low, high, lowUndoPrefix, highUndoPrefix));
  addMeter(windows, toolTip, activeImage, String(kCrossoverImage));
  return true;
}

bool MultiMeterView::addCrossoverOverlay(Controller::FloatParam* low, Controller::FloatParam* high,
                                         const std::vector<Window*>& extra, const String& activeImage,
                                         const String& toolTip, const String& lowUndoPrefix,
                                         const String& highUndoPrefix) {
  // The overlay borrows the frequency scale of the newest spectrum view, so one has to exist. The
  // view itself is not put into the new selection.
  if (spectra.empty() || !canMakeOverlay(low)) return false;
  std::vector<Window*> windows = extra;
  windows.push_back(makeOverlay(spectra.back().get(), low, high, lowUndoPrefix, highUndoPrefix));
  addMeter(windows, toolTip, activeImage, String(kCrossoverImage));
  return true;
}

// Appends a curve and leaves earlier ones in place. The factory is taken by value so that an empty
// one can be replaced locally.
FilterCurve* MultiMeterView::resetCurve(const String& name, float sampleRate,
                                        Controller::FilterCurveController* controller, CurveFactory factory) {
  if (factory.empty()) {
    // The styled curve refuses a null controller by throwing.
    if (!controller) return nullptr;
    factory = &makeStyledCurve;
  }
  // Made once and kept, even if the factory then returns no curve. Both scales carry the name
  // given in that first call, and later curves share them whatever their own name is.
  if (!freqScale) {
    freqScale.reset(new FreqScale(String("%1 Freq Scale").Arg(name), false));
    freqScale->laneCount = 1;
    freqScale->setLimits(value_range<float>(20.0f, 20000.0f));
    freqScale->setRange(value_range<float>(20.0f, 20000.0f), false);
    freqScale->setScaleType(FreqScaleType::Log);
  }
  if (!magScale) {
    magScale.reset(new MagScale(String("%1 Mag Scale").Arg(name)));
    magScale->setRange(value_range<float>(-10.0f, 20.0f), true, true);
  }
  FilterCurve* curve = factory(m_pFrame, this, String("%1 FilterCurve").Arg(name), controller, freqScale.get(),
                               magScale.get());
  if (!curve) return nullptr;
  // A raw pointer: the curve was made with this view as parent. The order of these calls is the
  // index that setCurveTitle takes.
  curves.push_back(curve);
  curve->setSampleRate(sampleRate);
  return curve;
}

// ---- Selecting -----------------------------------------------------------------------------

void MultiMeterView::selectMeter(unsigned int index) {
  // Also covers every index while there are no selections yet.
  if (index >= meterSelections.size()) return;
  for (size_t s = 0; s < meterSelections.size(); ++s)
    for (Window* w : meterSelections[s]) {
      if (s == index)
        w->show();
      else
        w->hide();
    }
  // Brings the buttons in step when the call comes from code and not from a click.
  meterButtons->select(index);
  // The loop above has just shown the chosen selection's curve, so with curvesShown off the curves
  // have to be hidden again, and after the loop.
  if (!curves.empty() && !curvesShown)
    for (FilterCurve* c : curves) c->hide();
  // Sent once windows, buttons and curves are settled, so a listener sees the new state. Choosing
  // the current selection again sends it too and marks the session dirty.
  selectionChanged();
  markSessionDirty();
}

unsigned int MultiMeterView::getSelectedMeter() const {
  return meterButtons->getSelectedId().value_or(0u);
}

// The cast yields null both for a missing button and for one of another type.
OnOffButton* MultiMeterView::getMeterButton(unsigned int index) const {
  return dynamic_cast<OnOffButton*>(meterButtons->getButton(index));
}

void MultiMeterView::hideMeterButton(unsigned int index) {
  if (index >= meterSelections.size()) return;
  // Hides the button alone. Its selection stays in the list, the other indices do not shift, and
  // selectMeter can still show it from code.
  if (Button* b = meterButtons->getButton(index)) b->hide();
  invalidate();
  markSessionDirty();
}

void MultiMeterView::showMeterButton(unsigned int index) {
  Button* b = meterButtons->getButton(index);
  if (!b) return;
  b->show();
  invalidate();
  markSessionDirty();
}

// Does nothing while the view has no canvas or the canvas has no command manager.
void MultiMeterView::markSessionDirty() {
  Canvas* canvas = getCanvas();
  Command::CommandManager* commands = canvas ? canvas->getCommandManager() : nullptr;
  if (commands) commands->invokeCommand(String(kDirtyCommand), nullptr);
}

// ---- Spectra and curves ----------------------------------------------------------------------

void MultiMeterView::setMetersEnabled(bool enabled) {
  for (const std::shared_ptr<SpectrumUI>& s : spectra) s->setMetersEnabled(enabled);
}

// Runs over all spectrum views, including those of selections that are hidden.
void MultiMeterView::resetMeters() {
  for (const std::shared_ptr<SpectrumUI>& s : spectra) {
    s->resetPeakHold();
    s->resetSpectrum();
    s->clearSpectrum();
  }
}

// The index counts spectrum views, not selections; the two part once a selection without a new
// spectrum view is added. The visibility applies to all curves together.
bool MultiMeterView::setCurvesShown(bool shown, checked_value<unsigned int> spectrumIndex) {
  const unsigned int index = spectrumIndex.valid() ? spectrumIndex.get() : 0u;
  if (index >= spectra.size()) return false;
  curvesShown = shown;
  // The wish is stored apart from its effect: with shown true and the spectrum view hidden, the
  // curves are hidden now but curvesShown stays true, so selectMeter can show them later.
  const bool visible = curvesShown && spectra[index]->isVisible();
  for (FilterCurve* c : curves) c->setVisible(visible);
  return true;
}

// Counts curves, not spectrum views: after a plain spectrum and then one with a curve, that curve
// has index 0 while its view has index 1. An index without a curve is ignored.
void MultiMeterView::setCurveTitle(const String& title, checked_value<unsigned int> curveIndex) {
  const unsigned int index = curveIndex.valid() ? curveIndex.get() : 0u;
  if (index < curves.size()) curves[index]->setTitle(title);
}

// The rate is not stored, so a curve made later uses the rate passed to resetCurve.
void MultiMeterView::setSampleRate(float sampleRate) {
  for (FilterCurve* c : curves) c->setSampleRate(sampleRate);
}

void MultiMeterView::syncCurvesWithBands() {
  for (FilterCurve* c : curves) c->syncPointsWithBands();
}

void MultiMeterView::hideCurveHandles() {
  for (FilterCurve* c : curves) c->clearXHandleImages();
}

void MultiMeterView::appendFocusChain(std::vector<Window*>& chain) {
  const unsigned int count = static_cast<unsigned int>(meterButtons->getButtonCount());
  // IDs run from 0 without gaps, so the button count bounds them.
  for (unsigned int id = 0; id < count; ++id)
    if (Button* b = meterButtons->getButton(id)) chain.push_back(b);
}

}  // namespace UI
