// The dynamics panel's operations for the main window: reset, solo, the
// meter tick, the sample rate, the meter reset, drawing and the keyboard
// focus order.
#include "controller/Param.h"
#include "dsp/chain/ElementChainManager.h"
#include "dsp/element/Element.h"
#include "ui/graphics/DrawContext.h"
#include "ui/panels/history/HistoryWindow.h"
#include "ui/panels/modules/DynamicsPanel.h"
#include "ui/panels/multiband/CrossoverView.h"
#include "ui/panels/multiband/MultibandElementViewController.h"
#include "ui/views/analysis/MultiTrace.h"
#include "ui/views/analysis/WaveformView.h"
#include "ui/views/curves/DynamicsCurve.h"
#include "ui/views/curves/ThresholdGroup.h"
#include "ui/views/meters/multi-meter/MultiMeterView.h"
#include "ui/widgets/product/TavroPushButton.h"

namespace UI {
namespace Panel {

namespace {

// The order here is also the focus order: appendFocusChain walks the main container before the aux
// one.
const char* const kPathContainers[] = {"Main Processing Container", "Aux Processing Container"};

// The child of that name under the chain of names from the parent; null
// when any step is missing.
Window* descend(const Window* parent, std::initializer_list<String> names) {
  // A null parent gives null, so calls can be nested on look-ups that may have failed. An empty
  // list of names gives back the parent itself.
  const Window* at = parent;
  for (const String& name : names) {
    if (!at) return nullptr;
    at = at->findChild(name);
  }
  // The walk itself only reads, hence the const pointer; the cast hands callers a window that they
  // can put in the focus chain.
  return const_cast<Window*>(at);
}

// Lets a look-up be passed straight in, and keeps null entries out of the chain when a control is
// absent.
void appendIfFound(std::vector<Window*>& chain, Window* window) {
  if (window) chain.push_back(window);
}

}  // namespace

// Resets the module but keeps what the user is looking at. The selected band and "Show All Bands"
// are read before the reset, because it may change them, and put back afterwards.
void Dynamics::resetToDefaults() {
  const unsigned int band = bandController ? bandController->GetSelectedBand() : 0u;
  const bool allBands = moduleBool("Show All Bands");
  if (moduleElement) DSP::ResetElementToDefaults(moduleElement);
  // The history step is added once the defaults are in and before the band and the view switch are
  // restored.
  if (historyWindow) historyWindow->addHistoryStep(String("%1 Module Reset").Arg(getPanelUndoPrefix()));
  selectBand(band);
  if (Controller::BoolParam* show = moduleElement ? moduleElement->GetBoolController(String("Show All Bands")) : nullptr)
    show->setInOneGesture(allBands);
}

void Dynamics::setBypass(bool) {}

void Dynamics::setSoloMute(bool on) {
  if (Controller::BoolParam* mute = moduleElement ? moduleElement->GetBoolController(String("Solo Mute")) : nullptr)
    mute->setInOneGesture(on);
}

// Each meter tick moves the crossover learning along; without a band controller the tick does
// nothing.
void Dynamics::updateMeters() {
  if (bandController) bandController->UpdateLearning();
}

void Dynamics::appendHeaderButtons(std::vector<Window*>&) {}

// Entries of gainReductionTraces turn null when their window is destroyed, hence the test on each
// one.
void Dynamics::onSampleRateChanged(float rate) {
  for (MultiTrace* trace : gainReductionTraces)
    if (trace) trace->setSampleRate(rate);
  if (multiMeterView) multiMeterView->setSampleRate(rate);
}

void Dynamics::resetMeters() {
  if (multiMeterView) multiMeterView->resetMeters();
  // Bounded by both counts, since the vector can be shorter than the band count when a band's
  // streams were missing at creation.
  for (size_t b = 0; b < gainReductionTraces.size() && b < maxBands(); ++b)
    if (gainReductionTraces[b]) gainReductionTraces[b]->reset(true);
  for (const auto& row : bandDynamicsCurves)
    for (const std::shared_ptr<DynamicsCurve>& curve : row)
      if (curve) curve->clearLevelMarker();
  // Both tables are walked whichever view is showing, so that switching between one band and all
  // bands does not bring up old meter readings.
  for (const auto* table : {&singleBandThresholdGroups, &allBandsThresholdGroups})
    for (const auto& row : *table)
      for (ThresholdGroup* group : row)
        if (group) group->resetMeter();
}

// The order of calls sets the layering: the dividers go over what Base::draw paints and under what
// Window::draw paints.
void Dynamics::draw(DrawContext& dc) {
  Base::draw(dc);
  // A palette without these entries yields 0 for both colour and alpha, so drawing goes on without
  // them.
  const unsigned int color = getPaletteColor(String("PanelDivLineColor")).value_or(0u);
  const unsigned char alpha = getPaletteAlpha(String("PanelDivLineAlpha")).value_or(0);
  struct Line {
    int x0, y0, x1, y1;
  };
  static const Line allBandsLines[] = {{780, 129, 780, 389}};
  static const Line singleBandLines[] = {
      {300, 258, 564, 258}, {570, 129, 570, 389}, {571, 179, 779, 179}, {571, 389, 778, 389}, {780, 129, 780, 389}};
  static const Line last = {792, 207, 890, 207};
  // Counted afresh on each draw: the all-bands view ends at 2 lines (1 + 1) and the single-band
  // view at 6 (5 + 1).
  drawnDividerLines = 0;
  const auto line = [&](const Line& l) {
    dc.drawLine(Point(l.x0, l.y0), Point(l.x1, l.y1), color, false, alpha);
    ++drawnDividerLines;
  };
  if (showAllBands)
    for (const Line& l : allBandsLines) line(l);
  else
    for (const Line& l : singleBandLines) line(l);
  // This divider belongs to both views, so it stays outside the choice above.
  line(last);
  Window::draw(dc);
}

// The order in which windows are appended is the keyboard order, so moving a block here moves its
// controls in the tab sequence. Look-ups go by window name, and a control that is not found is
// left out without breaking the rest.
void Dynamics::appendFocusChain(std::vector<Window*>& chain) {
  const String meterName("Dynamics panel meter view");
  Window* meter = findChild(meterName);
  // Buttons are visited as 1, 4, 2 and not by rising number; the remaining selection buttons are
  // not put in the chain.
  for (unsigned int button : {1u, 4u, 2u})
    appendIfFound(chain, descend(meter, {String("%1 selection button %2").Arg(meterName).Arg(button)}));
  if (crossoverView) crossoverView->appendFocusChain(chain);

  Window* strip = descend(meter, {String("%1 FilterCurve").Arg(meterName), String("Sidechain Filter Buttons Background")});
  if (strip) {
    Controller::EnumParam* mode =
        moduleElement ? moduleElement->GetEnumController(String("Sidechain Filter Mode")) : nullptr;
    if (mode) {
      // The range includes its maximum: a range of 0 to 6 tries seven button names, and a value
      // without a button in the layout is skipped.
      const value_range<unsigned int> range = mode->getRange();
      for (unsigned int v = range.min; v <= range.max; ++v)
        appendIfFound(chain, strip->findChild(String("Sidechain Filter Mode %1 Button").Arg(v)));
    }
    // Slope and ramp are both appended although applySlopeOrRampRule shows one at a time, because
    // visibility is not tested here.
    for (const char* name : {"Sidechain Slope", "Ramp Amount", "Sidechain Solo Button"})
      appendIfFound(chain, strip->findChild(String(name)));
  }

  if (Window* modes = findChild(String("Dynamics Processing Mode View")))
    for (const char* name : {"Stereo Mode Selection", "Mid/Side Mode Selection", "Mid/Side Main Power Button",
                             "Mid/Side Main Solo Button", "Mid/Side Main Control Button",
                             "Mid/Side Link Controls Button", "Mid/Side Aux Control Button",
                             "Mid/Side Aux Power Button", "Mid/Side Aux Solo Button"})
      appendIfFound(chain, modes->findChild(String(name)));
  appendIfFound(chain, findChild(String("Reset PushButton")));

  const unsigned int bands = maxBands();
  static const char* const kAllBandsControls[] = {"Gain",        "Lim Ratio",    "Lim Attack",   "Lim Release",
                                                  "Comp Ratio",  "Comp Attack",  "Comp Release", "Mix"};
  static const char* const kSingleBandControls[] = {"Lim Ratio",    "Lim Attack",  "Lim Release",
                                                    "Lim Soft Knee", "Comp Ratio", "Comp Attack",
                                                    "Comp Release", "Comp Soft Knee", "Mix"};
  // Within a path the order is: all-bands controls band by band, then the single-band thresholds
  // of every band, then the detection buttons, then the other single-band controls.
  for (const char* containerName : kPathContainers) {
    Window* container = findChild(String(containerName));
    if (!container) continue;
    Window* allBands = container->findChild(String("All Bands Container"));
    Window* singleView = container->findChild(String("Single Band View"));
    for (unsigned int n = 1; n <= bands; ++n) {
      // A missing group is passed on as null to the slider look-ups below, which then find
      // nothing.
      Window* group = descend(allBands, {String("All Bands %1 Threshold Group").Arg(n)});
      for (const char* side : {"Left", "Right"})
        appendIfFound(chain, descend(group, {String("All Bands %1 Threshold Group %2 Slider").Arg(n).Arg(String(side))}));
      for (const char* what : kAllBandsControls)
        appendIfFound(chain, descend(allBands, {String("All Bands %1 %2").Arg(n).Arg(String(what))}));
    }
    for (unsigned int n = 1; n <= bands; ++n) {
      // Band containers are numbered from 0 and the controls inside them from 1: n = 1 looks in
      // "Band 0 Container" for "Single Band 1 Threshold Group". Both numberings must stay as the
      // layout names them.
      Window* group = descend(singleView, {String("Band %1 Container").Arg(n - 1),
                                           String("Single Band %1 Threshold Group").Arg(n)});
      for (const char* side : {"Left", "Right"})
        appendIfFound(chain,
                      descend(group, {String("Single Band %1 Threshold Group %2 Slider").Arg(n).Arg(String(side))}));
    }
    if (Window* detection = descend(singleView, {String("Detection Method View")}))
      for (const char* name : {"Peak Button", "Envelope Button", "RMS Button"})
        appendIfFound(chain, detection->findChild(String(name)));
    // A second pass over the bands, because the detection buttons sit between the thresholds and
    // these controls in the focus order.
    for (unsigned int n = 1; n <= bands; ++n) {
      Window* band = descend(singleView, {String("Band %1 Container").Arg(n - 1)});
      for (const char* what : kSingleBandControls)
        appendIfFound(chain, descend(band, {String("Single Band %1 %2").Arg(n).Arg(String(what))}));
    }
  }

  // The casts give the list a single element type, as the buttons are held under their own
  // classes. Any of them may be null.
  for (Window* button : {static_cast<Window*>(singleBandLeftArrow), static_cast<Window*>(showSingleBandButton),
                         static_cast<Window*>(singleBandRightArrow), static_cast<Window*>(showAllBandsButton)})
    appendIfFound(chain, button);
  appendIfFound(chain, findChild(String("Link Bands Button")));

  // The containers are walked again so that the gains of both paths come after the band arrows and
  // the link button, not among each path's other controls.
  for (const char* containerName : kPathContainers) {
    Window* container = findChild(String(containerName));
    if (!container) continue;
    appendIfFound(chain, descend(container, {String("All Bands Container"), String("Global Gain")}));
    Window* singleView = container->findChild(String("Single Band View"));
    // The gain of every band is appended, not just the selected one's, using the same container
    // numbering from 0.
    for (unsigned int n = 1; n <= bands; ++n)
      appendIfFound(chain, descend(singleView, {String("Band %1 Container").Arg(n - 1),
                                                String("Single Band %1 Gain").Arg(n)}));
    appendIfFound(chain, container->findChild(String("PDR Button")));
    appendIfFound(chain, container->findChild(String("Auto Gain Compensation")));
  }
}

}  // namespace Panel
}  // namespace UI
