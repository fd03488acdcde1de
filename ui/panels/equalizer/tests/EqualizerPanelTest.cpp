/*
 * Builds real equalizer panels on a fake product and checks what they bind, show and write back. A
 * test makes a rig with build(), reaches parameters through the rig's element and then either
 * changes a parameter and reads the panel, or acts on the panel and reads the parameter. Tests of
 * what the constructor reads set the parameters first and then call rebuild(), which puts a new
 * panel on the same set and stores. Channel index 0 is the main channel and 1 the aux channel;
 * band lists count from 0 while band names count from 1.
 */
#include "ui/panels/equalizer/EqualizerPanel.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "controller/ParamMemory.h"
#include "dsp/chain/MatchingEQController.h"
#include "dsp/meters/Snapshot.h"
#include "dsp/modules/AltSoloController.h"
#include "dsp/modules/CurveControllers.h"
#include "ui/panels/equalizer/BandShapeGroupController.h"
#include "ui/panels/equalizer/DynamicMidSideLabel.h"
#include "ui/panels/equalizer/EQBandShapeView.h"
#include "ui/panels/equalizer/EqualizerPanelParts.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/equalizer/tests/EqualizerPanelTestSupport.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"
#include "ui/panels/multiband/BandEnableView.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/views/analysis/SnapshotSpectrum.h"
#include "ui/views/audio-canvas/DelayScale.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/PhaseScale.h"
#include "ui/views/curves/EQCurve.h"
#include "ui/views/curves/FilterCurveReadout.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/saffron/SaffronDelayRuler.h"
#include "ui/widgets/saffron/SaffronMagRuler.h"
#include "ui/widgets/saffron/SaffronPhaseRuler.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using eq_panel_test::EqualizerPanelRig;
using eq_panel_test::FakeProductOptions;
using UI::Window;
using UI::Panel::Equalizer;

// A click on a button that the layout has not placed yet.
void click(Window* button) {
  // A fatal assertion returns from this helper only, so the calling test goes on and its own
  // checks fail as well.
  ASSERT_NE(button, nullptr);
  // The press and the release at (2, 2) must lie inside the button, so it gets a 20 by 12 area
  // first.
  button->setBounds(0, 0, 20, 12);
  button->onMouseLeftPress(UI::Point(2, 2), 0);
  button->onMouseLeftRelease(UI::Point(2, 2), 0);
}

// A null parent gives null, so lookups can be chained: a container that was not built shows up as
// a failed comparison instead of a crash.
Window* childOf(Window* parent, const char* name) { return parent ? parent->findChild(String(name)) : nullptr; }

class EqualizerPanelTest : public widget_test::WidgetFixture {
 protected:
  // The list of binding failures is reached through free functions, not through a panel, so
  // entries would carry over from one test to the next. Some tests expect it empty and others
  // expect it filled, so each starts from a cleared list.
  void SetUp() override { UI::Panel::clearBindingFailures(); }
  void TearDown() override { UI::Panel::clearBindingFailures(); }

  // The element name chooses which equalizer the panel edits, and withMatching set to false builds
  // the panel without handing it a matching controller. The options are taken by value, so a
  // caller's copy stays as it was.
  std::unique_ptr<EqualizerPanelRig> build(FakeProductOptions options = FakeProductOptions(),
                                           const char* element = "Equalizer", bool withMatching = true) {
    return std::unique_ptr<EqualizerPanelRig>(new EqualizerPanelRig(canvas.get(), frame, root, std::move(options),
                                                                    element, withMatching));
  }

  // A new panel on the same set, controller and stores.
  void rebuild(EqualizerPanelRig& rig, unsigned panelIndex = 0) {
    // The old panel goes before the new one is made, so two panels never follow the same
    // parameters here. References taken from the old panel dangle afterwards; read rig.panel again
    // after this call.
    delete rig.panel;
    // The product's matching controller is passed here whatever withMatching was in build(), so a
    // rig built without one does not stay that way after a rebuild.
    rig.panel = new Equalizer(frame, root, &rig.product->set(), rig.controller.get(), &rig.history, rig.pulse.get(),
                              &rig.preferences, panelIndex, rig.product->matching());
  }

  // The name is looked up in the element the rig was built for. On a "Post Equalizer" rig this
  // gives that element's own parameter; the first equalizer has to be asked through the product.
  static Controller::FloatParam* floatOf(EqualizerPanelRig& rig, const String& name) {
    return rig.eq()->GetFloatController(name);
  }
  static Controller::EnumParam* enumOf(EqualizerPanelRig& rig, const String& name) {
    return rig.eq()->GetEnumController(name);
  }
  static Controller::BoolParam* boolOf(EqualizerPanelRig& rig, const String& name) {
    return rig.eq()->GetBoolController(name);
  }

  // What a panel has after its constructor whatever its set lacks: the
  // windows and parameters of the steps after the spectrum.
  static void expectBuiltWhole(Equalizer& panel, const char* label) {
    // Several tests share these checks, so the label and the channel index are attached to each
    // failure to tell the cases apart.
    SCOPED_TRACE(label);
    for (unsigned c = 0; c < Equalizer::kChannels; ++c) {
      SCOPED_TRACE(c);
      Window* container = panel.processingContainer(c);
      // This leaves the function at once, so a missing container also skips the other checks of
      // this channel and the checks of the whole panel below.
      ASSERT_NE(container, nullptr);
      // Finding the window by name under its parent and comparing it with the member proves name,
      // parent and pointer together. Two nulls would compare equal, so the pointer is also checked
      // on its own.
      EXPECT_EQ(childOf(container, "Band Enable View"), panel.bandEnableViews[c]);
      EXPECT_NE(panel.bandEnableViews[c], nullptr);
      EXPECT_EQ(childOf(container, "Main View Container"), panel.mainViewContainers[c]);
      EXPECT_EQ(childOf(container, "All Bands View Container"), panel.allBandsViewContainers[c]);
      Window* controls = childOf(panel.mainViewContainers[c], "Band Controls Container");
      EXPECT_NE(controls, nullptr);
      EXPECT_EQ(panel.bandControlsContainer(c), controls);
      // There is one entry per band, eight in all, and index i belongs to band i + 1. The slope
      // lists hold three entries, for 12, 24 and 48.
      EXPECT_EQ(panel.bandShapeViews[c].size(), 8u);
      EXPECT_EQ(panel.bandShapeGroupControllers[c].size(), 8u);
      EXPECT_EQ(panel.discreteQParams[c].size(), 8u);
      EXPECT_EQ(panel.uiPhaseParams[c].size(), 8u);
      EXPECT_EQ(panel.bandInfoSlopeButtons[c].size(), 3u);
      EXPECT_EQ(panel.slopeButtonConnections[c].size(), 3u);
      EXPECT_NE(panel.curves[c], nullptr);
      EXPECT_NE(panel.curveReadouts[c], nullptr);
    }
    EXPECT_NE(panel.spectrum, nullptr);
    EXPECT_NE(panel.inactiveOverlay, nullptr);
    EXPECT_EQ(childOf(&panel, "Inactive Overlay"), panel.inactiveOverlay);
    EXPECT_EQ(childOf(&panel, "Equalizer Spectrum Mid Side Label"), panel.midSideLabel);
    EXPECT_EQ(childOf(&panel, "Equalizer Processing Mode View"), panel.processingModeView);
    EXPECT_NE(panel.midSideLabel, nullptr);
    EXPECT_NE(panel.processingModeView, nullptr);
    // The rows are ordered magnitude, phase, delay; a scale without a zero line still has its
    // entry, so the size stays 3.
    EXPECT_EQ(panel.zeroLineRows.size(), 3u);
    EXPECT_TRUE(panel.activeViewApplied);
  }
};

// ---- Construction -----------------------------------------------------------------------

TEST_F(EqualizerPanelTest, BuildsItsWindowsByNameUnderTheirParents) {
  auto rig = build();
  Equalizer& panel = *rig->panel;
  expectBuiltWhole(panel, "full set");
  // With nothing left out, each recorded failure is an error, and printing the lines one by one
  // names what did not bind.
  for (const String& line : UI::Panel::bindingFailures()) ADD_FAILURE() << line.StdString();

  EXPECT_EQ(childOf(panel.mainProcessingContainer, "EQ Curve Main"), panel.curves[0]);
  EXPECT_EQ(childOf(panel.auxProcessingContainer, "EQ Curve Aux"), panel.curves[1]);
  EXPECT_EQ(childOf(panel.mainProcessingContainer, "Equalizer Curve Readout Main"), panel.curveReadouts[0]);
  EXPECT_EQ(childOf(panel.auxProcessingContainer, "Equalizer Curve Readout Aux"), panel.curveReadouts[1]);
  EXPECT_EQ(childOf(&panel, "EQ Spectrum"), panel.spectrum);
  Window* snapshotView = childOf(&panel, "SnapshotView");
  ASSERT_NE(snapshotView, nullptr);
  EXPECT_FALSE(snapshotView->isVisible());
  ASSERT_NE(panel.soloButton, nullptr);
  EXPECT_EQ(panel.soloButton->getName(), String("Solo OnOffButton"));
  EXPECT_FALSE(panel.soloButton->isVisible());
  EXPECT_EQ(panel.matchingController, rig->product->matching());

  // Both containers lie right over the spectrum, the main one uppermost;
  // the label lies right over the magnitude ruler.
  const auto index = [&panel](Window* w) { return panel.indexOfChild(w).value_or(1000u); };
  // A window that is not a child counts as index 1000, so a missing one cannot match by chance.
  // With the spectrum at index 4, the aux container must be at 5 and the main one at 6.
  EXPECT_EQ(index(panel.auxProcessingContainer), index(panel.spectrum) + 1);
  EXPECT_EQ(index(panel.mainProcessingContainer), index(panel.spectrum) + 2);
  EXPECT_EQ(index(panel.midSideLabel), index(panel.magnitudeRuler) + 1);

  // Shape views carry the 0-based band index in both channels and show the
  // channel's own shape parameter.
  for (unsigned c = 0; c < 2; ++c) {
    for (unsigned i = 0; i < 8; ++i) {
      // The view's name uses i as it is and the parameter's name uses i + 1: for i = 2 the view is
      // "Band 2 Band Shape View" and its parameter ends in "Band 3 Shape".
      EXPECT_EQ(panel.bandShapeViews[c][i]->getName(), String("Band %1 Band Shape View").Arg(i));
      EXPECT_EQ(panel.bandShapeViews[c][i]->getParent(), panel.bandControlsContainer(c));
      const String shape =
          String("controller.Equalizer-Linked.%1Band %2 Shape").Arg(Equalizer::channelPrefix(c)).Arg(i + 1);
      // The pointers are compared, not the values, so a controller holding the other channel's
      // shape parameter fails even while both show the same shape.
      EXPECT_EQ(panel.bandShapeGroupControllers[c][i]->getShapeParam(),
                UI::Panel::resolveKeyPath<Controller::EnumParam>(&panel, shape));
    }
  }
}

// Each row leaves out one item; the panel still builds every later step.
// (The constructor once returned at the missing spectrum switch and
// dereferenced a missing matching controller.)
TEST_F(EqualizerPanelTest, AMissingItemSkipsOnlyTheStepsThatNeedIt) {
  // passMatching says whether build() hands over the controller, expectMatching whether the panel
  // ends up with one. They differ when the set lacks something the controller depends on.
  struct Row {
    const char* label;
    std::function<void(FakeProductOptions&)> leaveOut;
    bool passMatching;
    bool expectMatching;
  };
  // The first two rows expect no matching controller although passMatching is true: without the
  // Spectrum group or its meter there is none for the panel to keep.
  const std::vector<Row> rows = {
      {"no Spectrum group", [](FakeProductOptions& o) { o.spectrumGroup = false; }, true, false},
      {"no spectrum meter", [](FakeProductOptions& o) { o.spectrumMeter = false; }, true, false},
      {"no Enable EQ Spectrum", [](FakeProductOptions& o) { o.eqSpectrumSwitch = false; }, true, true},
      {"no Post Equalizer", [](FakeProductOptions& o) { o.postEqualizer = false; }, true, true},
      {"no Curve Magnitude Min", [](FakeProductOptions& o) { o.without("Equalizer", "Curve Magnitude Min"); }, true,
       true},
      {"matching controller not passed", [](FakeProductOptions&) {}, false, false},
  };
  for (const Row& row : rows) {
    // Fresh options for each row keep the omissions from adding up, so a failure points to one
    // missing item.
    FakeProductOptions options;
    row.leaveOut(options);
    auto rig = build(options, "Equalizer", row.passMatching);
    Equalizer& panel = *rig->panel;
    expectBuiltWhole(panel, row.label);
    EXPECT_EQ(panel.matchingController != nullptr, row.expectMatching) << row.label;
    EXPECT_NE(childOf(&panel, "SnapshotView"), nullptr) << row.label;
    // The spectrum keeps its two capture flag entries even in the rows where the panel has no
    // matching controller.
    EXPECT_EQ(panel.spectrum->captureFlags.size(), 2u) << row.label;
  }
}

// Each end of the zoom is bound on its own, so losing the minimum must not cut the link between
// the scale and the maximum.
TEST_F(EqualizerPanelTest, AMissingZoomParameterLeavesItsEndOnTheDefault) {
  FakeProductOptions options;
  options.without("Equalizer", "Curve Magnitude Min");
  auto rig = build(options);
  Equalizer& panel = *rig->panel;
  // The lower end falls back to -9 because no parameter supplies it, while the upper end still
  // comes from its parameter.
  EXPECT_FLOAT_EQ(panel.curveMagScale->getRange().min, -9.0f);
  EXPECT_FLOAT_EQ(panel.curveMagScale->getRange().max, floatOf(*rig, String("Curve Magnitude Max"))->get());
  // A zoom writes the end that exists and nothing else fails.
  panel.curveMagScale->setRange(value_range<float>(-12.0f, 12.0f), true, true);
  EXPECT_FLOAT_EQ(floatOf(*rig, String("Curve Magnitude Max"))->get(), 12.0f);
}

// A band parameter missing from the element leaves the curves out (their
// controllers need every band's key paths) and nothing else.
TEST_F(EqualizerPanelTest, AMissingBandParameterLeavesOutOnlyWhatNeedsIt) {
  FakeProductOptions options;
  options.without("Equalizer", "Band 3 Phase");
  auto rig = build(options);
  Equalizer& panel = *rig->panel;
  for (unsigned c = 0; c < 2; ++c) {
    // The name left out carries no channel prefix, yet neither channel gets a curve or a readout.
    EXPECT_EQ(panel.curves[c], nullptr);
    EXPECT_EQ(panel.curveReadouts[c], nullptr);
  }
  for (unsigned c = 0; c < 2; ++c) {
    // The lists keep all eight entries when one band lacks a parameter. Index and band therefore
    // stay aligned, and band 4 is still found at index 3 below.
    EXPECT_EQ(panel.bandShapeViews[c].size(), 8u);
    EXPECT_EQ(panel.discreteQParams[c].size(), 8u);
    EXPECT_EQ(panel.uiPhaseParams[c].size(), 8u);
  }
  EXPECT_GT(UI::Panel::bindingFailureCount(), 0u);
  // Band 4 of the main channel is still kept in step.
  Controller::FloatParam* phase = UI::Panel::resolveKeyPath<Controller::FloatParam>(
      &panel, String("controller.Equalizer-Linked.Band 4 Phase"));
  ASSERT_NE(phase, nullptr);
  // A band phase of -0.5 must appear as 50 percent, which shows that the bands after the
  // incomplete one were linked too.
  phase->setInOneGesture(-0.5f);
  EXPECT_FLOAT_EQ(panel.uiPhaseParams[0][3]->get(), 50.0f);
  // Clicks that reach the missing curve do nothing.
  panel.bandEnableViews[0]->bandClicked(2u);
  // Both curves are null here. Nothing is compared afterwards; the check is that fitting either
  // channel returns normally.
  panel.fitCurvesToExtraRulers(0);
  panel.fitCurvesToExtraRulers(1);
}

// Destroying the panel ends both running captures, source first.
TEST_F(EqualizerPanelTest, DestructionEndsRunningCaptures) {
  auto rig = build();
  Controller::MatchingEQController* matching = rig->product->matching();
  ASSERT_NE(matching, nullptr);
  // The target starts first and the source second, so the order expected at the end cannot come
  // from simply repeating the order of starting.
  matching->startTargetCapture();
  matching->startSourceCapture();
  std::vector<unsigned> stored;
  // The connection is made after both starts, so the list holds only what is announced from here
  // on, which is what the panel's destruction causes.
  matching->snapshotUpdated.connect([&stored](unsigned i) { stored.push_back(i); });
  delete rig->panel;
  // The rig must not keep the address of the deleted panel.
  rig->panel = nullptr;
  // The flags belong to the controller in the product, which outlives the panel, so they can still
  // be read.
  EXPECT_FALSE(matching->captureFlags[0]->get());
  EXPECT_FALSE(matching->captureFlags[1]->get());
  ASSERT_FALSE(stored.empty());
  // Index 0 is the source capture, and it has to be announced before the target's index 1.
  EXPECT_EQ(stored.front(), 0u);
}

// A missing element is a harder case than a missing parameter: the windows that need no element
// are still made, while whatever is bound to its bands is left out.
TEST_F(EqualizerPanelTest, PostEqualizerPanelOnASetWithoutItStillBuilds) {
  FakeProductOptions options;
  options.postEqualizer = false;
  auto rig = build(options, "Post Equalizer");
  Equalizer& panel = *rig->panel;
  EXPECT_EQ(panel.element(), nullptr);
  EXPECT_NE(panel.spectrum, nullptr);
  EXPECT_NE(panel.bandEnableViews[0], nullptr);
  EXPECT_NE(panel.midSideLabel, nullptr);
  EXPECT_EQ(panel.curves[0], nullptr);
  // No band views are made at all, unlike the case of a single missing band parameter, where the
  // list still has eight.
  EXPECT_EQ(panel.bandShapeViews[0].size(), 0u);
  EXPECT_GT(UI::Panel::bindingFailureCount(), 0u);
}

TEST_F(EqualizerPanelTest, ActiveViewAtConstructionShowsItsContainers) {
  for (unsigned view : {0u, 1u, 2u}) {
    auto rig = build();
    // The parameter belongs to the set and survives the rebuild, so the new panel has to apply the
    // view while it is constructed and not in answer to a change.
    enumOf(*rig, String("Active View"))->setInOneGesture(view);
    rebuild(*rig);
    Equalizer& panel = *rig->panel;
    for (unsigned c = 0; c < 2; ++c) {
      // View 0 shows the main container and view 1 the one with all bands; with view 2 both are
      // hidden.
      EXPECT_EQ(panel.mainViewContainers[c]->isVisible(), view == 0) << view;
      EXPECT_EQ(panel.allBandsViewContainers[c]->isVisible(), view == 1) << view;
    }
    EXPECT_EQ(panel.lastActiveView, view);
  }
}

TEST_F(EqualizerPanelTest, MidSideLabelChannelFollowsModeAndSelection) {
  struct Row {
    unsigned mode, midSide, leftRight;
    bool first;
  };
  // Mode 1 follows the mid/side selection and mode 2 the left/right one. In those rows the other
  // selection holds the opposite value, so reading the wrong one fails: {2, 0, 1} must give the
  // second channel although mid/side is 0. Mode 0 gives the first channel even with both
  // selections at 1.
  const Row rows[] = {{0, 1, 1, true}, {1, 0, 1, true}, {1, 1, 0, false}, {2, 1, 0, true}, {2, 0, 1, false}};
  for (const Row& row : rows) {
    auto rig = build();
    enumOf(*rig, String("Processing Mode"))->setInOneGesture(row.mode);
    enumOf(*rig, String("Mid/Side Selection"))->setInOneGesture(row.midSide);
    enumOf(*rig, String("Left/Right Selection"))->setInOneGesture(row.leftRight);
    // The label is read after a rebuild, so this covers the state set at construction rather than
    // the reaction to a change.
    rebuild(*rig);
    EXPECT_EQ(rig->panel->midSideLabel->getProcessingMode(), row.mode);
    EXPECT_EQ(rig->panel->midSideLabel->isFirstChannelSelected(), row.first)
        << row.mode << " " << row.midSide << " " << row.leftRight;
  }
}

TEST_F(EqualizerPanelTest, CurveBackgroundMenusRequestOptionsPages) {
  auto rig = build();
  std::vector<unsigned> pages;
  rig->panel->optionsRequested.connect([&pages](unsigned page) { pages.push_back(page); });
  rig->panel->curves[0]->spectrumOptionsSignal();
  rig->panel->curves[1]->eqOptionsSignal();
  rig->panel->curves[1]->spectrumOptionsSignal();
  rig->panel->curves[0]->eqOptionsSignal();
  // The spectrum menu asks for page 1 and the EQ menu for page 2, from either curve. Comparing the
  // whole list also proves one request per signal and their order.
  EXPECT_EQ(pages, (std::vector<unsigned>{1, 2, 1, 2}));
}

TEST_F(EqualizerPanelTest, ZeroLineRowsOnlyForScalesWhoseRangeHoldsZero) {
  auto rig = build();
  floatOf(*rig, String("Curve Magnitude Min"))->setInOneGesture(-30.0f);
  floatOf(*rig, String("Curve Magnitude Max"))->setInOneGesture(15.0f);
  floatOf(*rig, String("Phase Magnitude Max"))->setInOneGesture(20.0f);
  floatOf(*rig, String("Phase Magnitude Min"))->setInOneGesture(10.0f);
  rebuild(*rig);
  Equalizer& panel = *rig->panel;
  ASSERT_FLOAT_EQ(panel.curveMagScale->getRange().min, -30.0f);
  ASSERT_FLOAT_EQ(panel.phaseScale->getRange().min, 10.0f);
  EXPECT_FLOAT_EQ(panel.zeroLineRows[0], float(panel.curveMagScale->getPixelForMag(false, 0.0)));
  // The phase range is 10 to 20 and does not contain zero, so its row stays 0. The magnitude range
  // of -30 to 15 does contain it, so row 0 must equal the scale's own pixel for zero.
  EXPECT_EQ(panel.zeroLineRows[1], 0.0f);
  EXPECT_FLOAT_EQ(panel.zeroLineRows[2],
                  float(panel.delayScale->getExactPixelForValue(0, false, 0.0).value_or(-1.0)));
}

TEST_F(EqualizerPanelTest, BandEnableViewAndCurveSelectEachOthersBand) {
  auto rig = build();
  Equalizer& panel = *rig->panel;
  UI::EQCurve* aux = panel.curves[1];
  for (unsigned band : {1u, 3u, 6u}) boolOf(*rig, String("Aux: Band %1 Enable").Arg(band))->setInOneGesture(true);
  // Band 2 is switched off so that it has no point on the curve; the last step of this test
  // depends on that.
  boolOf(*rig, String("Aux: Band 2 Enable"))->setInOneGesture(false);
  // The curve's points have to match the enabled bands before a band can be looked up by its
  // point.
  aux->syncPointsWithBands();
  panel.bandEnableViews[1]->bandClicked(3u);
  ASSERT_TRUE(aux->getSelection().valid());
  // The band view counts from 1 and the curve from 0, so a click on band 3 selects the point of
  // band index 2.
  EXPECT_EQ(aux->getBandOfPoint(aux->getSelection().get()), 2u);
  EXPECT_FALSE(panel.curves[0]->getSelection().valid());

  // Selecting the point of band index 5 on the curve selects band 6.
  const checked_value<unsigned> point = aux->findPointIndexForBand(5);
  ASSERT_TRUE(point.valid());
  aux->setSelectedPoint(point, true);
  // The test emits the signal itself, since the panel learns of a new selection through it. It
  // carries a point index, which has to be translated to a band: band index 5 becomes band 6 in
  // the view.
  aux->selectionSignal(point);
  EXPECT_EQ(panel.bandEnableViews[1]->getActiveBand(), 6u);
  EXPECT_NE(panel.bandEnableViews[0]->getActiveBand(), 6u);

  // A band without a point clears the selection.
  panel.bandEnableViews[1]->bandClicked(2u);
  EXPECT_FALSE(aux->getSelection().valid());
}

// A panel on the second equalizer has two sources: the extra curves switch and the alt solo state
// come from the first equalizer, the rest from its own element.
TEST_F(EqualizerPanelTest, PostEqualizerPanelTakesExtraCurvesAndAltSoloFromTheEqualizer) {
  auto rig = build(FakeProductOptions(), "Post Equalizer");
  Equalizer& panel = *rig->panel;
  DSP::Element* first = rig->product->element("Equalizer");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(panel.altSoloController->getActiveParam(), first->GetBoolController(String("Alt Solo Active")));
  first->GetBoolController(String("Show Extra Curves"))->setInOneGesture(true);
  EXPECT_TRUE(panel.extraCurvesVisible);
  // Everything else is its own element's: its zoom follows its own
  // parameters, not the first equalizer's.
  EXPECT_EQ(rig->panel->element(), rig->product->element("Post Equalizer"));
  floatOf(*rig, String("Curve Magnitude Max"))->setInOneGesture(12.0f);
  EXPECT_EQ(panel.curveMagScale->getRange().max, 12.0f);
  // The first equalizer's maximum becomes 3 while this panel's scale must stay at 12, so the zooms
  // of the two are independent in this direction.
  first->GetFloatController(String("Curve Magnitude Max"))->setInOneGesture(3.0f);
  EXPECT_EQ(panel.curveMagScale->getRange().max, 12.0f);
  panel.curveMagScale->setRange(value_range<float>(-20.0f, 10.0f), true, true);
  EXPECT_EQ(floatOf(*rig, String("Curve Magnitude Min"))->get(), -20.0f);
  // The zoom to -20 and 10 just made on this panel must leave the first equalizer's maximum at 3.
  EXPECT_EQ(first->GetFloatController(String("Curve Magnitude Max"))->get(), 3.0f);
}

TEST_F(EqualizerPanelTest, ForgetsTheMatchingControllerWhenItGoes) {
  auto rig = build();
  ASSERT_NE(rig->panel->matchingController, nullptr);
  // This drops the set's controller while the panel is still alive, so the panel's pointer has to
  // become null by itself before a handler uses it.
  rig->product->set().matchingEQController.reset();
  EXPECT_EQ(rig->panel->matchingController, nullptr);
  // The panel's own handlers still run without it.
  rig->panel->updateSpectrumChannel();
  // The meter's change signal is emitted by hand to run the connected handlers; the check is that
  // they return with no controller present.
  rig->product->snapshotMeter()->GetChangeSignal()();
}

TEST_F(EqualizerPanelTest, SnapshotAndGuideSignalsReachTheSpectrum) {
  auto rig = build();
  Equalizer& panel = *rig->panel;
  Controller::MatchingEQController* matching = rig->product->matching();
  ASSERT_NE(matching, nullptr);
  Controller::MatchingEQController::SnapshotCurve snapshot, guide;
  // The expected curves are read from the controller first, then each signal is emitted by hand,
  // so the comparison shows that the panel passes on the data of the index it was given.
  matching->getSnapshotCurve(1, snapshot);
  matching->getGuideCurve(1, guide);
  matching->snapshotUpdated(1u);
  EXPECT_EQ(panel.spectrum->snapshotFreqs[1], snapshot.frequencies);
  EXPECT_EQ(panel.spectrum->snapshotMags[1], snapshot.magnitudes);
  matching->guideChanged(1u, true);
  EXPECT_EQ(panel.spectrum->guideFreqs[1], guide.frequencies);
  EXPECT_EQ(panel.spectrum->guideMags[1], guide.magnitudes);
}

TEST_F(EqualizerPanelTest, SpectrumFollowsItsSwitchAndKeepsTheMeterRunning) {
  auto rig = build();
  Equalizer& panel = *rig->panel;
  Controller::BoolParam* enable =
      rig->product->element("SpectrumState")->GetBoolController(String("Enable EQ Spectrum"));
  ASSERT_NE(enable, nullptr);
  EXPECT_EQ(panel.spectrum->metersEnabled, enable->get());
  // Two flips show both states whatever the switch started with, and end on the starting value.
  enable->setInOneGesture(!enable->get());
  EXPECT_EQ(panel.spectrum->metersEnabled, enable->get());
  enable->setInOneGesture(!enable->get());
  EXPECT_EQ(panel.spectrum->metersEnabled, enable->get());
  ASSERT_NE(panel.spectrum->getSecondarySpectrum(), nullptr);
  EXPECT_FALSE(panel.spectrum->getSecondarySpectrum()->metersEnabled);
  // The switch decides whether the spectrum shows its meters; the meter in the product stays
  // enabled in either position.
  EXPECT_TRUE(rig->product->spectrumMeter()->isEnabled());

  // Without the switch the spectrum is still made, subscribed and switched on.
  FakeProductOptions options;
  options.eqSpectrumSwitch = false;
  auto bare = build(options);
  EXPECT_TRUE(bare->product->spectrumMeter()->isEnabled());
  EXPECT_FALSE(bare->panel->spectrum->getSecondarySpectrum()->metersEnabled);
}

// ---- Spectrum and panel handlers -----------------------------------------------------------

TEST_F(EqualizerPanelTest, SpectrumChannelFollowsModeSelectionAndCapture) {
  struct Row {
    unsigned mode, midSide, leftRight;
    bool capturing;
    uint32_t channel;
  };
  // Mode 0 gives channel 0, mode 1 gives 0 or 1 by mid/side, and mode 2 gives 2 or 3 by
  // left/right, so left/right 1 means channel 3. Mode 3 with left/right 1 also gives 3. A running
  // capture forces channel 0 whatever is selected.
  const Row rows[] = {
      {0, 1, 1, false, 0}, {1, 0, 1, false, 0}, {1, 1, 0, false, 1}, {2, 1, 0, false, 2},
      {2, 0, 1, false, 3}, {2, 0, 1, true, 0},  {1, 1, 0, true, 0},  {3, 0, 1, false, 3},
  };
  auto rig = build();
  Equalizer& panel = *rig->panel;
  Controller::MatchingEQController* matching = rig->product->matching();
  ASSERT_NE(matching, nullptr);
  for (const Row& row : rows) {
    enumOf(*rig, String("Processing Mode"))->setInOneGesture(row.mode);
    enumOf(*rig, String("Mid/Side Selection"))->setInOneGesture(row.midSide);
    enumOf(*rig, String("Left/Right Selection"))->setInOneGesture(row.leftRight);
    matching->captureFlags[1]->setInOneGesture(row.capturing);
    EXPECT_EQ(panel.spectrum->getChannel(), row.channel) << row.mode << row.midSide << row.leftRight << row.capturing;
    // The flag is cleared before the next row, so that row starts without a capture.
    matching->captureFlags[1]->setInOneGesture(false);
  }
  // Ending a capture returns to the selected channel.
  enumOf(*rig, String("Processing Mode"))->setInOneGesture(2u);
  enumOf(*rig, String("Left/Right Selection"))->setInOneGesture(1u);
  // The rows used flag 1; this uses flag 0, so either capture has to switch the channel and give
  // it back.
  matching->captureFlags[0]->setInOneGesture(true);
  EXPECT_EQ(panel.spectrum->getChannel(), 0u);
  matching->captureFlags[0]->setInOneGesture(false);
  EXPECT_EQ(panel.spectrum->getChannel(), 3u);
}

TEST_F(EqualizerPanelTest, GlobalMetersSwitchHidesTheSpectrumOfBothPanels) {
  auto rig = build();
  // The second panel, with index 1, shares the set, the controller and the stores with the first,
  // as two open panels would. The rig does not know of it, so the test deletes it itself.
  Equalizer* second = new Equalizer(frame, root, &rig->product->set(), rig->controller.get(), &rig->history,
                                    rig->pulse.get(), &rig->preferences, 1, rig->product->matching());
  Controller::BoolParam* meters = rig->product->element("Global")->GetBoolController(String("Global Enable Meters"));
  ASSERT_NE(meters, nullptr);
  // Switching on first gives a known state whatever the default is, so the hiding below is a real
  // change.
  meters->setInOneGesture(true);
  EXPECT_TRUE(rig->panel->spectrum->isVisible());
  EXPECT_TRUE(second->spectrum->isVisible());
  meters->setInOneGesture(false);
  EXPECT_FALSE(rig->panel->spectrum->isVisible());
  EXPECT_FALSE(second->spectrum->isVisible());
  delete second;
}

TEST_F(EqualizerPanelTest, MatchingPanelSwitchMarksTheSessionChanged) {
  auto rig = build();
  // Building the panel may already have written the flag, so only the difference counts: one write
  // for opening and one for closing.
  const int before = rig->product->dirtyFlagWrites();
  boolOf(*rig, String("Show Matching Panel"))->setInOneGesture(true);
  boolOf(*rig, String("Show Matching Panel"))->setInOneGesture(false);
  EXPECT_EQ(rig->product->dirtyFlagWrites(), before + 2);
}

TEST_F(EqualizerPanelTest, BackgroundPressOnEitherCurveClearsHeldPeaks) {
  auto rig = build();
  UI::SnapshotSpectrum* spectrum = rig->panel->spectrum;
  spectrum->setBounds(0, 0, 200, 100);
  for (UI::EQCurve* curve : rig->panel->curves) {
    // Every entry gets 7, a row near the top that differs from the height of 100. A cleared peak
    // equals the height, so an entry that was skipped is noticed. The list is longer than the 200
    // pixel width to catch a partial reset.
    spectrum->peakHoldY.assign(220, 7);
    curve->backgroundPressed();
    for (int32_t y : spectrum->peakHoldY) ASSERT_EQ(y, spectrum->getHeight());
  }
}

// ---- Discrete slope and phase -----------------------------------------------------------------

TEST_F(EqualizerPanelTest, SlopeAndPhaseRules) {
  using namespace UI::Panel::eq_parts;
  // The steps change exactly at 4 and 8. A NaN lands in the last step, as it does with tests of
  // the form q < limit, because such a comparison with NaN is false. A negative Q counts as the
  // first step.
  const struct {
    float q;
    unsigned index;
  } slopes[] = {{0.0f, 0}, {3.99f, 0}, {4.0f, 1}, {7.99f, 1}, {8.0f, 2}, {12.0f, 2},
                {std::numeric_limits<float>::quiet_NaN(), 2}, {-1.0f, 0}};
  for (const auto& s : slopes) EXPECT_EQ(slopeIndexForQ(s.q), s.index) << s.q;
  // The Q written for an index lies inside that index's own step: 6 is between 4 and 8 and so maps
  // back to 1. An index above 2 is treated as the last.
  EXPECT_EQ(qForSlopeIndex(0), 0.0f);
  EXPECT_EQ(qForSlopeIndex(1), 6.0f);
  EXPECT_EQ(qForSlopeIndex(2), 12.0f);
  EXPECT_EQ(qForSlopeIndex(7), 12.0f);
  // The displayed phase is the magnitude times 100, and the way back is always negative. The sign
  // is therefore lost on a round trip: 0.3 shows as 30, which would return as -0.3.
  EXPECT_FLOAT_EQ(uiPhaseForBandPhase(-0.25f), 25.0f);
  EXPECT_FLOAT_EQ(uiPhaseForBandPhase(0.3f), 30.0f);
  EXPECT_FLOAT_EQ(bandPhaseForUIPhase(40.0f), -0.4f);
}

TEST_F(EqualizerPanelTest, BandQAndSlopeButtonsFollowEachOther) {
  auto rig = build();
  Equalizer& panel = *rig->panel;
  for (unsigned c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    Controller::FloatParam* q = floatOf(*rig, Equalizer::channelPrefix(c) + String("Band 3 Q"));
    ASSERT_NE(q, nullptr);
    // Index 2 belongs to band 3.
    Controller::EnumParamMemory* discrete = panel.discreteQParams[c][2].get();
    for (const auto& step : {std::make_pair(3.99f, 0u), std::make_pair(4.0f, 1u), std::make_pair(8.0f, 2u),
                             std::make_pair(6.0f, 1u)}) {
      q->setInOneGesture(step.first);
      EXPECT_EQ(discrete->get(), step.second) << step.first;
    }
    // The 48 button of band 3 sets the Q to 12; band 2 keeps its own.
    const float band2 = floatOf(*rig, Equalizer::channelPrefix(c) + String("Band 2 Q"))->get();
    click(childOf(panel.allBandsViewContainers[c], "Band 3 Discrete Q 48 Button"));
    EXPECT_EQ(q->get(), 12.0f);
    EXPECT_EQ(discrete->get(), 2u);
    EXPECT_EQ(floatOf(*rig, Equalizer::channelPrefix(c) + String("Band 2 Q"))->get(), band2);
    // "12" asks for Q 0; the module keeps Q within its own range.
    click(childOf(panel.allBandsViewContainers[c], "Band 3 Discrete Q 12 Button"));
    // The expected Q is 0 or the parameter's minimum, whichever is larger. The discrete value
    // stays on step 0 either way.
    EXPECT_EQ(q->get(), std::max(0.0f, q->getRange().min));
    EXPECT_EQ(discrete->get(), 0u);
  }
}

TEST_F(EqualizerPanelTest, SlopeButtonsAreMadeOncePerChannel) {
  auto rig = build();
  Equalizer& panel = *rig->panel;
  const auto buttons = [&panel]() {
    unsigned count = 0;
    for (Window* w : panel.allBandsViewContainers[0]->getChildren())
      if (dynamic_cast<UI::SaffronProperRadioButton*>(w)) ++count;
    return count;
  };
  // Eight bands with three slopes each make 24 buttons.
  EXPECT_EQ(buttons(), 24u);
  for (unsigned n = 1; n <= 8; ++n)
    for (const char* slope : {"12", "24", "48"}) {
      auto* button = dynamic_cast<UI::SaffronProperRadioButton*>(childOf(
          panel.allBandsViewContainers[1], String("Band %1 Discrete Q %2 Button").Arg(n).Arg(String(slope)).CStr()));
      ASSERT_NE(button, nullptr) << n << slope;
      EXPECT_EQ(button->getText(), String(slope)) << button->getName().StdString();
      // The button works on the address of the list's parameter, so that object has to stay the
      // same as long as the button exists.
      EXPECT_EQ(button->getParam(), panel.discreteQParams[1][n - 1].get());
    }
  Controller::EnumParamMemory* first = panel.discreteQParams[0][0].get();
  // A second call must find its work done: the button count, the list sizes and the first
  // parameter's address stay as they were.
  panel.createDiscreteQControllers(0);
  EXPECT_EQ(buttons(), 24u);
  EXPECT_EQ(panel.discreteQParams[0].size(), 8u);
  EXPECT_EQ(panel.discreteQParams[0][0].get(), first);
  EXPECT_EQ(panel.bandInfoSlopeButtons[0].size(), 3u);
  const char* names[] = {"Discrete Q 12 Button", "Discrete Q 24 Button", "Discrete Q 48 Button"};
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(panel.bandInfoSlopeButtons[0][i]->getName(), String(names[i]));
    // The button number is the slope index, so the buttons for 12, 24 and 48 select 0, 1 and 2.
    EXPECT_EQ(panel.bandInfoSlopeButtons[0][i]->getButtonNumber(), i);
  }
}

TEST_F(EqualizerPanelTest, BandPhaseShowsAsAPercentageBothWays) {
  auto rig = build();
  Equalizer& panel = *rig->panel;
  for (unsigned c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    Controller::FloatParam* phase = UI::Panel::resolveKeyPath<Controller::FloatParam>(
        &panel, String("controller.Equalizer-Linked.%1Band 4 Phase").Arg(Equalizer::channelPrefix(c)));
    ASSERT_NE(phase, nullptr);
    Controller::FloatParamMemory* ui = panel.uiPhaseParams[c][3].get();
    EXPECT_EQ(ui->getUnits(), String("%"));
    EXPECT_EQ(ui->getRange().min, 0.0f);
    EXPECT_EQ(ui->getRange().max, 100.0f);
    phase->setInOneGesture(-0.25f);
    EXPECT_FLOAT_EQ(ui->get(), 25.0f);
    // A positive band phase from outside keeps its sign, also when its
    // value is announced again.
    ASSERT_GE(phase->getRange().max, 0.3f);
    phase->setInOneGesture(0.3f);
    EXPECT_FLOAT_EQ(ui->get(), 30.0f);
    EXPECT_FLOAT_EQ(phase->get(), 0.3f);
    // Announcing the same value runs the panel's handler again. If the display value 30 were
    // written back there, the phase would turn into -0.3.
    phase->notifyValueChanged();
    EXPECT_FLOAT_EQ(phase->get(), 0.3f);
    // An edit of the percentage does write the band: 40 becomes -0.4, and the change coming back
    // yields 40 again, so the pair settles.
    ui->setInOneGesture(40.0f);
    EXPECT_FLOAT_EQ(phase->get(), -0.4f);
    EXPECT_FLOAT_EQ(ui->get(), 40.0f);
  }

  // A panel made over a positive band phase shows it and leaves it so.
  Controller::FloatParam* phase =
      UI::Panel::resolveKeyPath<Controller::FloatParam>(&panel, String("controller.Equalizer-Linked.Band 5 Phase"));
  ASSERT_NE(phase, nullptr);
  phase->setInOneGesture(0.6f);
  // The panel reference above is no longer valid after this line, so rig->panel is read again; the
  // phase parameter belongs to the set and stays valid.
  rebuild(*rig);
  EXPECT_FLOAT_EQ(rig->panel->uiPhaseParams[0][4]->get(), 60.0f);
  EXPECT_FLOAT_EQ(phase->get(), 0.6f);
}

// ---- Scales and rulers --------------------------------------------------------------------------

TEST_F(EqualizerPanelTest, CurveZoomIsWrittenToItsParametersAndFollowsThem) {
  auto rig = build();
  Equalizer& panel = *rig->panel;
  Controller::FloatParam* low = floatOf(*rig, String("Curve Magnitude Min"));
  Controller::FloatParam* high = floatOf(*rig, String("Curve Magnitude Max"));
  panel.curveMagScale->setRange(value_range<float>(-12.0f, 12.0f), true, true);
  EXPECT_EQ(low->get(), -12.0f);
  EXPECT_EQ(high->get(), 12.0f);

  // A preset moves the scale; the write-back stores what the parameters
  // already hold.
  int writes = 0;
  // The counters are connected after the first zoom, so they see only the preset's changes.
  low->valueChanged.connect([&writes](const float&) { ++writes; });
  high->valueChanged.connect([&writes](const float&) { ++writes; });
  low->setInOneGesture(-6.0f);
  high->setInOneGesture(6.0f);
  EXPECT_EQ(panel.curveMagScale->getRange().min, -6.0f);
  EXPECT_EQ(panel.curveMagScale->getRange().max, 6.0f);
  // Setting low to -6 moves the scale to -6 and 12, and its write-back finds 12 already in high.
  // Setting high to 6 works the same way. That leaves one announcement for each parameter; a
  // write-back that announced unchanged values would raise the count.
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(low->get(), -6.0f);
  EXPECT_EQ(high->get(), 6.0f);

  // The other four scales follow their own parameters.
  floatOf(*rig, String("Delay Magnitude Max"))->setInOneGesture(3.0f);
  EXPECT_EQ(panel.delayScale->getRange().max, 3.0f);
  floatOf(*rig, String("Ruler Frequency Min"))->setInOneGesture(100.0f);
  EXPECT_EQ(panel.freqScale->getRange().min, 100.0f);
  EXPECT_EQ(panel.phaseScale->getDefaultRange().min, -185.0f);
  // The current maximum was just set to 3, yet the default stays 5: following a parameter moves
  // the range in use, not the default one.
  EXPECT_EQ(panel.delayScale->getDefaultRange().max, 5.0f);
}

TEST_F(EqualizerPanelTest, FrequencyScaleTypeIsStoredUnderThePanelName) {
  for (const char* element : {"Equalizer", "Post Equalizer"}) {
    auto rig = build(FakeProductOptions(), element);
    Equalizer& panel = *rig->panel;
    const std::string key = std::string(element) + ".FreqScaleType";
    EXPECT_EQ(panel.freqScaleTypeKey().StdString(), key);
    EXPECT_EQ(panel.freqScale->scaleType, UI::FreqScaleType::ExtendedLog) << element;
    panel.freqScale->setScaleType(UI::FreqScaleType::Bark);
    // Types are stored as integers, Bark as 2 and Mel as 1. A key that was never written makes
    // at() throw, which fails the test.
    EXPECT_EQ(rig->preferences.ints.at(key), 2) << element;
  }
  // A stored type is applied by the next panel.
  auto rig = build();
  // The value has to be in the store before the rebuild, because the new panel takes it over while
  // it is constructed.
  rig->preferences.ints["Equalizer.FreqScaleType"] = 1;
  rebuild(*rig);
  EXPECT_EQ(rig->panel->freqScale->scaleType, UI::FreqScaleType::Mel);
}

// Two 30 pixel rulers narrow the curves by 30 + 30 - 14 pixels, one by
// 16; switching them off gives the curves back their width exactly.
TEST_F(EqualizerPanelTest, ExtraRulersNarrowBothCurvesAndGiveTheWidthBack) {
  auto rig = build();
  Equalizer& panel = *rig->panel;
  UI::EQCurve* main = panel.curves[0];
  UI::EQCurve* aux = panel.curves[1];
  main->setBounds(53, 20, 600, 200);
  aux->setBounds(53, 20, 600, 200);
  // The rulers' width is the layout's; here 30 pixels each.
  panel.phaseRuler->setFixedWidth(30);
  panel.delayRuler->setFixedWidth(30);
  // The full rectangle is kept so that the end of the test can compare position and size, not just
  // the width.
  const UI::Rect original = main->getRect();

  panel.extraCurvesVisible = true;
  main->setExtraCurveOn(UI::EQCurve::PhaseResponseCurve, true);
  main->setExtraCurveOn(UI::EQCurve::GroupDelayCurve, true);
  panel.fitCurvesToExtraRulers(0);
  EXPECT_EQ(main->getWidth(), 600 - 46);
  // Fitting for channel 0 makes the main curve the model: the aux curve takes over its rectangle
  // and its extra curve switches.
  EXPECT_EQ(aux->getRect(), main->getRect());
  EXPECT_TRUE(aux->isPhaseResponseCurveOn());
  EXPECT_TRUE(aux->isExtraCurveOn(UI::EQCurve::GroupDelayCurve));

  // Fitting again does not narrow twice; one kind takes one ruler.
  panel.fitCurvesToExtraRulers(0);
  // The width is taken from the full 600 each time. Narrowing the already narrowed 554 again would
  // give 508.
  EXPECT_EQ(main->getWidth(), 600 - 46);
  main->setExtraCurveOn(UI::EQCurve::GroupDelayCurve, false);
  panel.fitCurvesToExtraRulers(0);
  EXPECT_EQ(main->getWidth(), 600 - 16);

  // From the aux curve's own signal (the aux curve is the active one), then
  // off.
  aux->setExtraCurveOn(UI::EQCurve::PhaseDelayCurve, true);
  aux->extraCurvesChangedSignal();
  // The aux curve already had the phase response copied from the main one. Adding the phase delay
  // brings in the delay ruler, so both rulers are needed again.
  EXPECT_EQ(aux->getWidth(), 600 - 46);
  EXPECT_TRUE(main->isExtraCurveOn(UI::EQCurve::PhaseDelayCurve));
  panel.extraCurvesVisible = false;
  panel.fitCurvesToExtraRulers(1);
  // The curves' own switches are still on here; hiding the extra curves at the panel is enough to
  // restore the width.
  EXPECT_EQ(main->getRect(), original);
  EXPECT_EQ(aux->getRect(), original);
  // The shrink state has to be cleared together with the width, or a later fit would give back
  // pixels that were not taken.
  EXPECT_FALSE(panel.curveShrunk);
  EXPECT_EQ(panel.curveShrinkAmount, 0);
}

}  // namespace
