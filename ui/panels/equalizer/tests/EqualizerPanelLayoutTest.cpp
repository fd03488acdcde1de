// The Equalizer panel after its layout is loaded: views, channels, matching
// panel, phase and surgical controls, extra curves and scales, and the panel
// operations, on the product set and the real layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "dsp/element/ElementStateDictionary.h"
#include "tests/support/DrawnTexts.h"
#include "ui/core/ParamView.h"
#include "ui/graphics/Font.h"
#include "ui/panels/equalizer/DynamicMidSideLabel.h"
#include "ui/panels/equalizer/EQBandShapeView.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/equalizer/PanelScales.h"
#include "ui/panels/equalizer/SnapshotView.h"
#include "ui/panels/equalizer/tests/BandInfoTestSupport.h"
#include "ui/panels/equalizer/tests/EqualizerPanelHarness.h"
#include "ui/panels/multiband/BandEnableView.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/views/analysis/SnapshotSpectrum.h"
#include "ui/views/audio-canvas/DelayScale.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/PhaseScale.h"
#include "ui/views/curves/EQCurve.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/saffron/SaffronDelayRuler.h"
#include "ui/widgets/saffron/SaffronFreqRuler.h"
#include "ui/widgets/saffron/SaffronMagRuler.h"
#include "ui/widgets/saffron/SaffronPhaseRuler.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"
#include "ui/widgets/sliders/ScrubText.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace {

using eq_panel_test::EqualizerPanelHarness;
using eq_panel_test::FakeProductOptions;
using UI::Rect;

class EqualizerPanelLayout : public ::testing::Test {
 protected:
  explicit EqualizerPanelLayout(FakeProductOptions options = FakeProductOptions(), const char* element = "Equalizer")
      : h(std::move(options), element) {}

  void open() {
    UI::Panel::clearBindingFailures();
    ASSERT_TRUE(h.open());
    ASSERT_NE(h.panel, nullptr);
    panel = h.panel;
  }
  void set(const char* name, unsigned value) { h.enumParam(name)->setInOneGesture(value); }
  void set(const char* name, bool value) { h.boolParam(name)->setInOneGesture(value); }
  void set(const char* name, float value) { h.floatParam(name)->setInOneGesture(value); }
  UI::BandEnableView* bandEnableView(unsigned c) { return panel->bandEnableViews[c]; }
  int bandEnableTop(unsigned c = 0) { return bandEnableView(c)->getRect().top; }
  UI::Window* snapshot() { return h.window("SnapshotView"); }
  UI::Window* main(const std::string& path) { return h.window("Main Processing Container/" + path); }
  UI::Window* aux(const std::string& path) { return h.window("Aux Processing Container/" + path); }
  void step(uint32_t ms) { h.clock->step(ms); }

  EqualizerPanelHarness h;
  UI::Panel::Equalizer* panel = nullptr;
};

// ---- Views -------------------------------------------------------------------------------

// Each view change takes three 100 ms steps: the old view fades out, then
// the curve, spectrum, rulers, band enable view and divider move, then the
// new view fades in. Views 0, 1 and 2 put the band enable view at y 259,
// 291 and 361 and the curve 20 rows above it.
TEST_F(EqualizerPanelLayout, ViewsMoveTheBandEnableViewInThreeSteps) {
  open();
  ASSERT_EQ(bandEnableTop(), 259);
  UI::EQCurve* curve = panel->curves[0];
  const Rect curveBefore = curve->getRect();
  EXPECT_EQ(curveBefore.height(), 259 - 20);
  UI::Window* divider = h.window("EQ Bottom Divider");
  ASSERT_NE(divider, nullptr);
  EXPECT_EQ(divider->getRect().top, 259);

  struct Case {
    unsigned view;
    int from, to;
    const char* fadedOut;
    const char* fadedIn;
  };
  const Case cases[] = {{1, 259, 291, "Main View Container", "All Bands View Container"},
                        {2, 291, 361, "All Bands View Container", nullptr},
                        {0, 361, 259, nullptr, "Main View Container"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    const int dirtyBefore = h.product->dirtyFlagWrites();
    set("Active View", c.view);
    EXPECT_EQ(h.product->dirtyFlagWrites(), dirtyBefore + 1);
    UI::Window* out = c.fadedOut ? main(c.fadedOut) : nullptr;
    UI::Window* in = c.fadedIn ? main(c.fadedIn) : nullptr;
    // Step 1: only the fade (or a pause).
    step(50);
    EXPECT_EQ(bandEnableTop(), c.from);
    if (out) { EXPECT_NEAR(out->getOwnAlpha(), 128, 2); }
    step(50);
    EXPECT_EQ(bandEnableTop(), c.from);
    // Step 2: the moves.
    step(50);
    EXPECT_EQ(bandEnableTop(), (c.from + c.to + 1) / 2);  // halves away from zero
    if (in) { EXPECT_EQ(in->getOwnAlpha(), 0) << "transparent until the moves are done"; }
    step(50);
    EXPECT_EQ(bandEnableTop(), c.to);
    EXPECT_EQ(curve->getRect().height(), c.to - 20);
    EXPECT_EQ(curve->getRect().top, curveBefore.top);
    EXPECT_EQ(divider->getRect().top, c.to);
    EXPECT_EQ(panel->spectrum->getRect(), curve->getRect());
    // Step 3: the new view fades in.
    step(100);
    if (in) { EXPECT_EQ(in->getOwnAlpha(), 255); }
    h.clock->runUntilIdle();
    EXPECT_EQ(bandEnableTop(), c.to);
    EXPECT_EQ(bandEnableView(0)->displayStyle, static_cast<int>(c.view));
    EXPECT_TRUE(panel->runningViewAnimations.empty());
  }
}

TEST_F(EqualizerPanelLayout, ViewContainersFollowTheViewAndADoubleClickTogglesIt) {
  open();
  struct Case {
    unsigned view;
    bool mainView, allBands;
    unsigned afterDoubleClick;
  };
  const Case cases[] = {{0, true, false, 1}, {1, false, true, 0}, {2, false, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    set("Active View", c.view);
    h.clock->runUntilIdle();
    for (const char* channel : {"Main Processing Container/", "Aux Processing Container/"}) {
      EXPECT_EQ(h.window(std::string(channel) + "Main View Container")->isVisible(), c.mainView);
      EXPECT_EQ(h.window(std::string(channel) + "All Bands View Container")->isVisible(), c.allBands);
    }
    bandEnableView(0)->doubleClicked();
    EXPECT_EQ(h.enumParam("Active View")->get(), c.afterDoubleClick);
    h.clock->runUntilIdle();
  }
}

// A switch made at once while an animated one runs ends every animation of
// the running switch at its end state, and leaves other animations alone.
TEST_F(EqualizerPanelLayout, ASwitchAtOnceEndsTheRunningSwitchWhole) {
  open();
  set("Active View", 1u);
  step(150);  // half way through the moves
  ASSERT_NE(bandEnableTop(), 291);
  panel->applyActiveView(2, bandEnableView(0), false, 0);
  EXPECT_EQ(bandEnableTop(), 361);
  EXPECT_EQ(panel->curves[0]->getRect().height(), 361 - 20);
  step(10);
  EXPECT_EQ(bandEnableTop(), 361) << "a move of the earlier switch went on";
  EXPECT_EQ(panel->curves[0]->getRect().height(), 361 - 20);
  EXPECT_EQ(main("All Bands View Container")->getOwnAlpha(), 255) << "a fade of the earlier switch went on";
  EXPECT_TRUE(panel->runningViewAnimations.empty());

  // Once a switch has ended, its ids may name other animations: a switch at
  // once does not end those.
  h.clock->runUntilIdle();
  UI::Window other(h.frame, h.root, "Other");
  UI::WindowAnimator& animator = *h.frame->getAnimator();
  const unsigned id = animator.animateAlpha(UI::WindowAnimator::Tag(), &other, 100, 0, 200);
  panel->applyActiveView(0, bandEnableView(0), false, 0);
  EXPECT_TRUE(animator.hasAnimation(id));
  EXPECT_EQ(other.getOwnAlpha(), 0);
  animator.removeTagged(UI::WindowAnimator::Tag());
}

// ---- Channels ------------------------------------------------------------------------------

TEST_F(EqualizerPanelLayout, LoadingShowsTheChannelThatTheModeSelects) {
  struct Case {
    unsigned mode, midSide, leftRight;
    bool mainShown;
  };
  const Case cases[] = {{0, 1, 1, true}, {1, 0, 1, true}, {1, 1, 0, false}, {2, 1, 0, true}, {2, 0, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.midSide << " " << c.leftRight);
    set("Processing Mode", c.mode);
    set("Mid/Side Selection", c.midSide);
    set("Left/Right Selection", c.leftRight);
    open();
    EXPECT_EQ(h.window("Main Processing Container")->isVisible(), c.mainShown);
    EXPECT_EQ(h.window("Aux Processing Container")->isVisible(), !c.mainShown);
    // The label sits at the main curve's top right, whichever channel is
    // shown. This system's own placement: left of the gain ruler inside the
    // curve's right edge; over the ruler, the label hid its top number.
    const Rect curve = panel->curves[0]->getRect();
    const Rect label = panel->midSideLabel->getRect();
    const Rect ruler = panel->magnitudeRuler->getRect();
    ASSERT_GT(ruler.width(), 1);
    EXPECT_EQ(ruler.right, curve.right - 1);
    EXPECT_EQ(label.right, ruler.left - 6);
    EXPECT_EQ(label.top, curve.top + 6);
    EXPECT_EQ(panel->midSideLabel->isFirstChannelSelected(), c.mainShown);
  }
}

TEST_F(EqualizerPanelLayout, SwitchingChannelsAppliesTheViewAndBindsTheMatchingSliders) {
  open();
  set("Active View", 1u);
  h.clock->runUntilIdle();
  panel->showAuxChannel();
  EXPECT_FALSE(h.window("Main Processing Container")->isVisible());
  EXPECT_TRUE(h.window("Aux Processing Container")->isVisible());
  EXPECT_EQ(bandEnableTop(1), 291) << "the aux channel takes the view at once";
  auto* amount = dynamic_cast<UI::SliderGroupBase*>(h.window("SnapshotView/Amount Slider"));
  auto* smoothing = dynamic_cast<UI::SliderGroupBase*>(h.window("SnapshotView/Smoothing Slider"));
  ASSERT_TRUE(amount && smoothing);
  const auto linked = [this](const char* name) {
    return UI::Panel::resolveKeyPath<Controller::FloatParam>(
        panel, String("controller.Equalizer-Linked.%1").Arg(String(name)));
  };
  EXPECT_EQ(amount->getParam(), linked("Aux: EQ: Matching Amount"));
  EXPECT_EQ(smoothing->getParam(), linked("Aux: EQ: Smoothing Amount"));
  panel->showMainChannel();
  EXPECT_EQ(amount->getParam(), linked("EQ: Matching Amount"));
  EXPECT_EQ(smoothing->getParam(), linked("EQ: Smoothing Amount"));
}

// A channel whose matching amount does not resolve leaves the slider on a
// parameter of its own, not on the other channel's amount.
TEST_F(EqualizerPanelLayout, AnUnresolvedMatchingAmountUnbindsTheSlider) {
  auto* linked = dynamic_cast<Controller::KeyValueCodingMap*>(boost::any_cast<Controller::KeyValueCoding*>(
      h.product->set().controllerMap->getValueForKey(String("Equalizer-Linked"))));
  ASSERT_NE(linked, nullptr);
  linked->erase(String("Aux: EQ: Matching Amount"));
  open();
  auto* amount = dynamic_cast<UI::SliderGroupBase*>(h.window("SnapshotView/Amount Slider"));
  ASSERT_NE(amount, nullptr);
  Controller::FloatParam* mainAmount =
      UI::Panel::resolveKeyPath<Controller::FloatParam>(panel, String("controller.Equalizer-Linked.EQ: Matching Amount"));
  ASSERT_EQ(amount->getParam(), mainAmount);
  const size_t failures = UI::Panel::bindingFailureCount();
  panel->showAuxChannel();
  EXPECT_NE(amount->getParam(), mainAmount);
  EXPECT_NE(amount->getParam(), nullptr);
  EXPECT_GT(UI::Panel::bindingFailureCount(), failures);
}

// ---- Matching panel ------------------------------------------------------------------------

TEST_F(EqualizerPanelLayout, MatchingButtonsOpenTheMatchingPanelAndModeButtonsCloseIt) {
  open();
  UI::Window* controls = main("Main View Container/Band Controls Container");
  auto* matching = dynamic_cast<UI::OnOffButton*>(main("Main View Container/Matching Button"));
  auto* auxMatching = dynamic_cast<UI::OnOffButton*>(aux("Main View Container/Matching Button"));
  ASSERT_TRUE(matching && auxMatching && controls && snapshot());
  EXPECT_FALSE(snapshot()->isVisible());

  h.click(matching);
  EXPECT_TRUE(h.boolParam("Show Matching Panel")->get());
  EXPECT_TRUE(snapshot()->isVisible());
  EXPECT_FALSE(controls->isVisible());
  EXPECT_FALSE(bandEnableView(0)->isVisible());
  EXPECT_TRUE(auxMatching->isOn());

  h.click(matching);  // already on: stays on, the panel stays open
  EXPECT_TRUE(matching->isOn());
  EXPECT_TRUE(h.boolParam("Show Matching Panel")->get());
  EXPECT_TRUE(snapshot()->isVisible());

  for (const char* mode : {"Digital Mode Button", "Analog Mode Button"}) {
    SCOPED_TRACE(mode);
    set("Show Matching Panel", true);
    h.click(main(std::string("Main View Container/") + mode));
    EXPECT_FALSE(h.boolParam("Show Matching Panel")->get());
    EXPECT_FALSE(snapshot()->isVisible());
    EXPECT_TRUE(controls->isVisible());
    EXPECT_TRUE(bandEnableView(0)->isVisible());
    EXPECT_FALSE(matching->isOn());
    EXPECT_FALSE(auxMatching->isOn());
  }
}

TEST_F(EqualizerPanelLayout, TheMatchingPanelOpensOnlyOverTheMainView) {
  set("Show Matching Panel", true);
  set("Active View", 2u);
  open();
  EXPECT_TRUE(snapshot()->isVisible()) << "loading follows the parameter whatever the view";
  panel->onShow();
  EXPECT_FALSE(snapshot()->isVisible()) << "the full view hides it";
  set("Active View", 0u);
  EXPECT_TRUE(snapshot()->isVisible());
  EXPECT_EQ(snapshot()->getOwnAlpha(), 0) << "it fades in after the curve has moved";
  step(100);
  step(100);
  EXPECT_EQ(snapshot()->getOwnAlpha(), 0);
  step(100);
  EXPECT_EQ(snapshot()->getOwnAlpha(), 255);
  set("Active View", 1u);
  EXPECT_FALSE(snapshot()->isVisible());
}

// ---- Texts -----------------------------------------------------------------------------------

// In each view, with and without the matching panel, and in each processing
// mode, at the layout's own width: every label, radio caption and button
// caption whole inside its windows and the panel, none drawn over another;
// the band strip and the curve right of the processing mode view.
TEST_F(EqualizerPanelLayout, EveryTextIsWholeAndApartInEachViewAndMode) {
  // The editors' fonts 0 and 1 (as Canvas::setDefaultFonts(1) makes them) in
  // place of the test fonts.
  for (const auto& font : {std::make_pair(0u, 11.0f), std::make_pair(1u, 10.0f)}) {
    UI::FontDescription description;
    description.faceName = "Arial";
    description.size = font.second;
    h.canvas->createFont(font.first, description);
  }
  open();
  TiXmlDocument layout;
  layout.Parse(eq_panel_test::layoutText("Equalizer").c_str());
  ASSERT_NE(layout.RootElement(), nullptr);
  int width = 0, height = 0;
  ASSERT_EQ(layout.RootElement()->QueryIntAttribute("Width", &width), TIXML_SUCCESS);
  ASSERT_EQ(layout.RootElement()->QueryIntAttribute("Height", &height), TIXML_SUCCESS);
  panel->setBounds(0, 0, width, height);
  // The matching panel's readouts at their widest.
  set("EQ: Matching Amount", 100.0f);
  set("EQ: Smoothing Amount", 100.0f);
  struct Case {
    unsigned view, mode;
    bool matching;
  };
  std::vector<Case> cases;
  for (unsigned view = 0; view < 3; ++view)
    for (unsigned mode = 0; mode < 3; ++mode) cases.push_back({view, mode, false});
  cases.push_back({0, 0, true});
  cases.push_back({0, 1, true});
  for (const Case& c : cases) {
    SCOPED_TRACE("view " + std::to_string(c.view) + ", mode " + std::to_string(c.mode) +
                 (c.matching ? ", matching panel" : ""));
    set("Active View", c.view);
    set("Processing Mode", c.mode);
    set("Show Matching Panel", c.matching);
    h.clock->runUntilIdle();
    EXPECT_GE(TestSupport::drawnTexts(panel).size(), 3u) << "the mode radios' captions at least";
    for (const std::string& fault : TestSupport::textFaults(*h.frame, panel)) ADD_FAILURE() << fault;
    ASSERT_NE(panel->processingModeView, nullptr);
    const int modeViewRight = panel->processingModeView->getFrameRect().right;
    EXPECT_GT(bandEnableView(0)->getFrameRect().left, modeViewRight);
    EXPECT_GT(panel->curves[0]->getFrameRect().left, modeViewRight);
  }
}

// The gain ruler's labels read as their values: "+" above zero, zero with no
// sign, "-" below. Each stands whole inside the ruler, measured at backing
// scales 1 and 2, and clear of its tick, which beside a number reads as a
// minus. Every zoom of the ruler's menu, the default range and the closest
// zoom at both ends and across zero, in each view's curve height.
TEST_F(EqualizerPanelLayout, TheGainRulersLabelsKeepTheirSignWholeAndClearOfTheirTicks) {
  for (const auto& font : {std::make_pair(0u, 11.0f), std::make_pair(1u, 10.0f)}) {
    UI::FontDescription description;
    description.faceName = "Arial";
    description.size = font.second;
    h.canvas->createFont(font.first, description);
  }
  open();
  panel->setBounds(0, 0, 996, 430);
  UI::SaffronMagRuler* ruler = panel->magnitudeRuler;
  ASSERT_NE(ruler, nullptr);
  UI::Font* font = h.canvas->getFont(checked_value<unsigned int>(0u), false);
  ASSERT_NE(font, nullptr);
  // The tick columns, from the left or the right edge; the colour strip,
  // when there is one, shifts them in. A label keeps two empty columns
  // between itself and its tick.
  const int strip = ruler->hasColourStrip() ? 8 : 0, w = ruler->getWidth();
  const int firstTick = ruler->areTicksOnRight() ? w - 5 - strip : strip + 1, lastTick = firstTick + 3;
  std::vector<value_range<float>> ranges;
  for (const UI::Panel::ZoomPreset& preset : UI::Panel::kMagnitudeZoomPresets) ranges.push_back(preset.range);
  ranges.insert(ranges.end(), {{-9.0f, 5.4f}, {-30.0f, -29.0f}, {14.0f, 15.0f}, {-0.5f, 0.5f}, {-13.1f, -12.1f}});
  bool plus = false, zero = false, minus = false;
  for (unsigned view = 0; view < 3; ++view) {
    set("Active View", view);
    h.clock->runUntilIdle();
    for (const value_range<float>& range : ranges) {
      SCOPED_TRACE("view " + std::to_string(view) + ", " + std::to_string(range.min) + " to " +
                   std::to_string(range.max) + " dB");
      panel->curveMagScale->setRange(range, true, true);
      ruler->updateLayout();
      const UI::MagScale& scale = *panel->curveMagScale;
      const double dbPerRow = std::fabs(scale.getValueAtPixel(false, 0) - scale.getValueAtPixel(false, 1));
      ASSERT_GE(ruler->getLabels().size(), 3u);
      for (const UI::MagRuler::Label& l : ruler->getLabels()) {
        const std::string text = l.text.StdString();
        SCOPED_TRACE(text);
        ASSERT_FALSE(text.empty());
        const double value = scale.getValueAtPixel(false, l.row);
        const double number = std::stod(text);
        EXPECT_NEAR(number, value, dbPerRow);
        if (number == 0 && text.find_first_of("+-") == std::string::npos) {
          zero = true;
        } else if (text[0] == '+') {
          plus = true;
          EXPECT_GT(number, 0);
        } else if (text[0] == '-') {
          minus = true;
          EXPECT_LT(number, 0);
        } else {
          ADD_FAILURE() << "a label without its sign";
        }
        ASSERT_TRUE(l.label->isVisible());
        const int left = l.label->getRect().left;
        EXPECT_GE(left, 0);
        for (float backing : {1.0f, 2.0f}) {
          SCOPED_TRACE("backing scale " + std::to_string(backing));
          const int right = left + font->measureText(l.text, backing) - 1;
          EXPECT_LT(right, w);
          EXPECT_TRUE(right + 3 <= firstTick || left >= lastTick + 3)
              << "columns " << left << " to " << right << ", its tick " << firstTick << " to " << lastTick;
        }
      }
    }
  }
  EXPECT_TRUE(plus && zero && minus);
}

// ---- Phase and surgical controls -----------------------------------------------------------

// The phase slider and surgical button follow the selected band and the EQ
// mode; surgical mode is switched off only outside the Digital mode, so a
// state loaded in Digital mode with surgical on and the selected band off
// keeps surgical on.
TEST_F(EqualizerPanelLayout, SurgicalModeStaysOnInDigitalModeWhenTheSelectedBandIsOff) {
  struct Case {
    unsigned mode;
    bool bandOn;
    bool controlsEnabled;
    bool surgicalAfter;
  };
  const Case cases[] = {{1, false, false, true}, {1, true, true, true}, {0, true, false, false},
                        {0, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " band " << c.bandOn);
    for (const bool throughModeChange : {false, true}) {
      SCOPED_TRACE(throughModeChange ? "state loaded after the layout" : "state loaded before the layout");
      h.close();
      set("EQ Mode", throughModeChange ? 1u - c.mode : c.mode);
      if (!throughModeChange) {
        set("Surgical Enable", true);
        set("Aux: Surgical Enable", true);
      }
      set("Band 1 Enable", c.bandOn);
      set("Aux: Band 1 Enable", c.bandOn);
      open();
      if (throughModeChange) {
        // A state load: surgical first, then the band, then the mode.
        set("Surgical Enable", true);
        set("Aux: Surgical Enable", true);
        set("Band 1 Enable", c.bandOn);
        set("EQ Mode", c.mode);
      }
      EXPECT_EQ(h.boolParam("Surgical Enable")->get(), c.surgicalAfter);
      EXPECT_EQ(h.boolParam("Aux: Surgical Enable")->get(), c.surgicalAfter);
      auto* phase = dynamic_cast<UI::SliderGroup*>(main("Main View Container/Band Controls Container/Phase Slider"));
      UI::Window* surgical = main("Main View Container/Band Controls Container/Surgical Mode Button");
      ASSERT_TRUE(phase && surgical);
      EXPECT_EQ(phase->isEnabled(), c.controlsEnabled);
      EXPECT_EQ(surgical->isEnabled(), c.controlsEnabled);
    }
  }
}

// Each channel's controls follow the enable switch of that channel's
// selected band.
TEST_F(EqualizerPanelLayout, PhaseControlsFollowEachChannelsSelectedBand) {
  set("Band 3 Enable", false);
  set("Aux: Band 5 Enable", true);
  set("Aux: Band 3 Enable", false);
  open();
  bandEnableView(0)->setActiveBand(3);
  bandEnableView(1)->setActiveBand(5);
  set("EQ Mode", 1u);
  auto phaseOf = [this](const char* channel) {
    return dynamic_cast<UI::SliderGroup*>(
        h.window(std::string(channel) + "/Main View Container/Band Controls Container/Phase Slider"));
  };
  ASSERT_TRUE(phaseOf("Main Processing Container") && phaseOf("Aux Processing Container"));
  EXPECT_FALSE(phaseOf("Main Processing Container")->isEnabled());
  EXPECT_TRUE(phaseOf("Aux Processing Container")->isEnabled());
}

// ---- Extra curves, rulers and zero lines ------------------------------------------------------

TEST_F(EqualizerPanelLayout, ExtraCurvesBringThePhaseAndDelayRulersToTheCurvesRightEdge) {
  open();
  ASSERT_FALSE(panel->phaseRuler->isVisible());
  ASSERT_FALSE(panel->delayRuler->isVisible());
  const Rect before = panel->curves[0]->getRect();
  set("Show Extra Curves", true);
  EXPECT_TRUE(panel->extraCurvesVisible);
  for (UI::EQCurve* curve : panel->curves) {
    EXPECT_TRUE(curve->isPhaseResponseCurveOn());
    EXPECT_TRUE(curve->isAnyDelayCurveOn());
  }
  const Rect curve = panel->curves[0]->getRect();
  EXPECT_LT(curve.right, before.right);
  EXPECT_EQ(panel->curves[1]->getRect(), curve);
  ASSERT_TRUE(panel->phaseRuler->isVisible());
  ASSERT_TRUE(panel->delayRuler->isVisible());
  EXPECT_EQ(panel->phaseRuler->getRect().left, curve.right);
  EXPECT_EQ(panel->delayRuler->getRect().left, curve.right + panel->phaseRuler->getWidth());
  EXPECT_EQ(panel->phaseRuler->getRect().top, curve.top);
  EXPECT_EQ(panel->delayRuler->getRect().height(), curve.height());
  set("Show Extra Curves", false);
  EXPECT_FALSE(panel->phaseRuler->isVisible());
  EXPECT_FALSE(panel->delayRuler->isVisible());
  EXPECT_EQ(panel->curves[0]->getRect(), before);
}

TEST_F(EqualizerPanelLayout, RulersFollowTheCurve) {
  open();
  const Rect c = panel->curves[0]->getRect();
  EXPECT_EQ(panel->spectrum->getRect(), c);
  EXPECT_EQ(panel->spectrumMagnitudeRuler->getRect().left, c.left - 2);
  EXPECT_EQ(panel->magnitudeRuler->getRect().right, c.right - 1);
  EXPECT_EQ(panel->magnitudeRuler->getRect().height(), c.height());
  EXPECT_EQ(panel->freqRuler->getRect().left, c.left);
  EXPECT_EQ(panel->freqRuler->getRect().top, 0);
  EXPECT_EQ(panel->freqRuler->getWidth(), c.width());
  EXPECT_EQ(panel->freqScale->getLength(), c.width());
  EXPECT_EQ(panel->curveMagScale->getLength(), c.height());
  EXPECT_EQ(panel->phaseScale->getLength(), c.height());
}

// Moving the curve magnitude scale's 0 dB row moves the phase and delay
// scales so that 0 degrees and 0 ms lie on it, and their new ranges are
// written into their parameters.
TEST_F(EqualizerPanelLayout, PhaseAndDelayZeroLinesFollowTheMagnitudeZeroLine) {
  open();
  set("Show Extra Curves", true);
  set("Curve Magnitude Min", -24.0f);
  set("Curve Magnitude Max", 6.0f);
  const float magnitudeRow = static_cast<float>(panel->curveMagScale->getPixelForMag(false, 0.0));
  const auto row = [](const UI::LaneValueScale& s) {
    return static_cast<float>(s.getExactPixelForValue(0, false, 0.0).value_or(-1.0));
  };
  EXPECT_NEAR(row(*panel->phaseScale), magnitudeRow, 0.51f);
  EXPECT_NEAR(row(*panel->delayScale), magnitudeRow, 0.51f);
  EXPECT_FLOAT_EQ(h.floatParam("Phase Magnitude Min")->get(), panel->phaseScale->getRange().min);
  EXPECT_FLOAT_EQ(h.floatParam("Phase Magnitude Max")->get(), panel->phaseScale->getRange().max);
  EXPECT_FLOAT_EQ(h.floatParam("Delay Magnitude Min")->get(), panel->delayScale->getRange().min);
  EXPECT_LT(panel->delayScale->getRange().min, -5.0f) << "the delay range moved with the magnitude zero row";
  ASSERT_EQ(panel->zeroLineRows.size(), 3u);
  EXPECT_EQ(panel->zeroLineRows[0], magnitudeRow);
}

// ---- Readouts --------------------------------------------------------------------------------

TEST_F(EqualizerPanelLayout, AnAllBandsReadoutSelectsItsBandsPoint) {
  open();
  for (unsigned c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    UI::Window* container = c == 0 ? main("All Bands View Container") : aux("All Bands View Container");
    auto* gain = dynamic_cast<UI::ScrubText*>(container->findChild(String("Band 4 Gain Scrub Text")));
    ASSERT_NE(gain, nullptr);
    gain->valueChangedByUser();
    const checked_value<unsigned> selected = panel->curves[c]->getSelection();
    ASSERT_TRUE(selected.valid());
    EXPECT_EQ(selected.get(), 3u);
  }
}

// A load (a state or preset going in, no gesture) that switches the selected
// band off while another band is on shows the lowest band that is on: its
// readouts, enabled, and its point selected. The user's own switch of the
// selected band leaves it in view, as does a load that leaves no band on.
TEST_F(EqualizerPanelLayout, ALoadThatSwitchesTheSelectedBandOffShowsABandThatIsOn) {
  struct Case {
    const char* what;
    int gesture;  // 0 none (a load), 1 on the element's switch, 2 on the linked one the button holds
    bool thirdBandOn;
    unsigned shownBand;  // from 1
  };
  const Case cases[] = {{"a load", 0, true, 3},
                        {"the user's switch", 1, true, 5},
                        {"the user's band enable button", 2, true, 5},
                        {"a load leaving none on", 0, false, 5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    open();
    DSP::Element* eq = h.eq();
    for (unsigned band : {3u, 5u}) set(String("Band %1 Enable").Arg(band).CStr(), true);
    set("Band 3 Gain", 3.0f);
    set("Band 5 Gain", -2.0f);
    // A press on band 5 of the band enable view.
    panel->bandEnableViews[0]->setActiveBand(5u);
    panel->bandEnableViews[0]->bandClicked(5u);
    ASSERT_EQ(panel->bandEnableViews[0]->getActiveBand(), 5u);
    if (k.gesture == 1) {
      set("Band 5 Enable", false);
    } else if (k.gesture == 2) {
      panel->curveControllers[0]->getBandController(4)->getEnableParam()->setInOneGesture(false);
    } else {
      DSP::ElementParamData data(eq->GetName(), checked_value<unsigned>(eq->GetParamVersion()));
      data.SetBoolParam(String("Band 5 Enable"), false);
      data.SetBoolParam(String("Band 3 Enable"), k.thirdBandOn);
      DSP::LoadParamData(*eq, data);
    }
    EXPECT_EQ(panel->bandEnableViews[0]->getActiveBand(), k.shownBand);
    UI::Window* controls = main("Main View Container/Band Controls Container");
    auto* gain = dynamic_cast<UI::ScrubText*>(controls->findChild(String("Gain Scrub Text")));
    ASSERT_NE(gain, nullptr);
    ASSERT_NE(gain->getParam(), nullptr);
    EXPECT_FLOAT_EQ(gain->getParam()->get(), k.shownBand == 3 ? 3.0f : -2.0f);
    EXPECT_EQ(gain->isEnabled(), k.shownBand == 3);
    UI::EQCurve* curve = panel->curves[0];
    if (k.shownBand == 3) {
      ASSERT_TRUE(curve->getSelection().valid());
      EXPECT_EQ(curve->getBandOfPoint(curve->getSelection().get()), 2u);
    }
  }
}

// A load into a page whose selected band is off (as a new page's is) that
// switches another band on at +3 dB: the page shows that band, its readouts enabled and its point
// selected, not the grey readouts of the band it had.
TEST_F(EqualizerPanelLayout, ALoadThatSwitchesABandOnBesideTheSelectedOffBandShowsIt) {
  {
    open();
    DSP::Element* eq = h.eq();
    const unsigned selected = panel->bandEnableViews[0]->getActiveBand();
    ASSERT_FALSE(eq->GetBoolParamValue(DSP::kUIThread, String("Band %1 Enable").Arg(selected)));
    const unsigned loaded = selected == 3u ? 6u : 3u;
    DSP::ElementParamData data(eq->GetName(), checked_value<unsigned>(eq->GetParamVersion()));
    data.SetBoolParam(String("Band %1 Enable").Arg(loaded), true);
    data.SetFloatParam(String("Band %1 Gain").Arg(loaded), 3.0f);
    DSP::LoadParamData(*eq, data);
    ASSERT_FLOAT_EQ(eq->GetFloatParamValue(DSP::kUIThread, String("Band %1 Gain").Arg(loaded)), 3.0f);
    EXPECT_EQ(panel->bandEnableViews[0]->getActiveBand(), loaded);
    UI::Window* controls = main("Main View Container/Band Controls Container");
    auto* gain = dynamic_cast<UI::ScrubText*>(controls->findChild(String("Gain Scrub Text")));
    ASSERT_NE(gain, nullptr);
    ASSERT_NE(gain->getParam(), nullptr);
    EXPECT_FLOAT_EQ(gain->getParam()->get(), 3.0f);
    EXPECT_TRUE(gain->isEnabled());
    UI::EQCurve* curve = panel->curves[0];
    ASSERT_TRUE(curve->getSelection().valid());
    EXPECT_EQ(curve->getBandOfPoint(curve->getSelection().get()), loaded - 1);
  }
}

// A second load of the layout (an editor's own layout placing the page's
// windows anew) replaces the panel's links instead of adding to them.
TEST_F(EqualizerPanelLayout, ASecondLayoutLoadConnectsNothingTwice) {
  using band_info_test::liveHandlers;
  open();
  auto* gain = dynamic_cast<UI::ScrubText*>(aux("All Bands View Container/Band 4 Gain Scrub Text"));
  auto* analog = dynamic_cast<UI::SaffronProperRadioButton*>(main("Main View Container/Analog Mode Button"));
  auto* matching = dynamic_cast<UI::OnOffButton*>(main("Main View Container/Matching Button"));
  ASSERT_TRUE(gain && analog && matching);
  const size_t gainHandlers = liveHandlers(gain->valueChangedByUser);
  const size_t analogHandlers = liveHandlers(analog->clicked);
  const size_t matchingHandlers = liveHandlers(matching->clicked);
  for (int load = 0; load < 2; ++load) panel->OnLayoutLoaded();
  EXPECT_EQ(liveHandlers(gain->valueChangedByUser), gainHandlers);
  EXPECT_EQ(liveHandlers(analog->clicked), analogHandlers);
  EXPECT_EQ(liveHandlers(matching->clicked), matchingHandlers);
  // The links still act.
  gain->valueChangedByUser();
  ASSERT_TRUE(panel->curves[1]->getSelection().valid());
  EXPECT_EQ(panel->curves[1]->getSelection().get(), 3u);
  set("Show Matching Panel", true);
  h.click(analog);
  EXPECT_FALSE(h.boolParam("Show Matching Panel")->get());
  h.click(matching);
  EXPECT_TRUE(h.boolParam("Show Matching Panel")->get());
}

// A layout without one all-bands readout leaves only that readout unbound:
// the views, the mode buttons and the rest are bound as usual.
TEST_F(EqualizerPanelLayout, AMissingReadoutLeavesTheRestBound) {
  const std::string text = eq_panel_test::layoutWithout(
      eq_panel_test::layoutText("Equalizer"), "Aux Processing Container/All Bands View Container/Band 3 Gain Scrub Text");
  UI::Panel::clearBindingFailures();
  ASSERT_TRUE(h.open(text));
  panel = h.panel;
  EXPECT_GE(UI::Panel::bindingFailureCount(), 1u);
  auto* band4 = dynamic_cast<UI::ScrubText*>(aux("All Bands View Container/Band 4 Gain Scrub Text"));
  ASSERT_NE(band4, nullptr);
  band4->valueChangedByUser();
  ASSERT_TRUE(panel->curves[1]->getSelection().valid());
  EXPECT_EQ(panel->curves[1]->getSelection().get(), 3u);
  set("Show Matching Panel", true);
  h.click(main("Main View Container/Analog Mode Button"));
  EXPECT_FALSE(h.boolParam("Show Matching Panel")->get()) << "the mode buttons are connected";
  EXPECT_EQ(bandEnableTop(), 259);
}

// ---- Panel operations ------------------------------------------------------------------------

UI::Menu* openFrameMenu(UI::Frame* frame) {
  auto* menu = new UI::Menu(frame, nullptr, "Panel Menu", UI::MenuStyle::Plain);
  frame->setActiveMenu(menu);
  return menu;
}

// The magnitude ruler's context signal opens the zoom menu: at (-15.001,
// 15) the 2x preset is item 2, marked and highlighted; choosing "1x" zooms
// the curve scale and its parameters to (-30, 15).
TEST_F(EqualizerPanelLayout, MagnitudeRulerMenuMarksTheCurrentZoom) {
  open();
  UI::Menu* menu = openFrameMenu(h.frame);
  set("Curve Magnitude Min", -15.001f);
  set("Curve Magnitude Max", 15.0f);
  panel->magnitudeRuler->rightClick();
  ASSERT_EQ(menu->getItemCount(), 5u);
  EXPECT_EQ(menu->getItemText(2)->getText(), String("< 2x >"));
  EXPECT_EQ(menu->getItemText(1)->getText(), String("1x"));
  ASSERT_TRUE(menu->getHighlightedItem().valid());
  EXPECT_EQ(menu->getHighlightedItem().get(), 2u);
  const Rect one = menu->getItemRect(1);
  menu->onMouseLeftPress(UI::Point(one.left + 2, (one.top + one.bottom) / 2), 0);
  EXPECT_FLOAT_EQ(h.floatParam("Curve Magnitude Min")->get(), -30.0f);
  EXPECT_FLOAT_EQ(h.floatParam("Curve Magnitude Max")->get(), 15.0f);

  // The frequency ruler's menu at the stored type 4 marks "Extended Log",
  // after "Zoom Out Full" and four types; the spectrum ruler's has the
  // four magnitude laws.
  panel->freqRuler->rightClick();
  ASSERT_EQ(menu->getItemCount(), 7u);
  EXPECT_EQ(menu->getItemText(5)->getText(), String("< Extended Log >"));
  EXPECT_EQ(menu->getHighlightedItem().get(), 5u);
  panel->spectrumMagnitudeRuler->rightClick();
  EXPECT_EQ(menu->getItemCount(), 5u);
  EXPECT_EQ(menu->getItemText(0)->getText(), String("Zoom Out Full"));
  h.frame->setActiveMenu(nullptr);
  delete menu;
}

TEST_F(EqualizerPanelLayout, DoubleClickOnARulerZoomsItsScaleOutFully) {
  open();
  set("Curve Magnitude Min", -3.0f);
  set("Ruler Frequency Min", 200.0f);
  const auto centre = [](const UI::Window* w) {
    const Rect r = w->getRect();
    return UI::Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  EXPECT_TRUE(panel->onMouseLeftDoubleClick(centre(panel->magnitudeRuler), 0));
  EXPECT_FLOAT_EQ(h.floatParam("Curve Magnitude Min")->get(), -9.0f);
  EXPECT_FLOAT_EQ(h.floatParam("Curve Magnitude Max")->get(), 5.4f);
  EXPECT_TRUE(panel->onMouseLeftDoubleClick(centre(panel->freqRuler), 0));
  EXPECT_FLOAT_EQ(h.floatParam("Ruler Frequency Min")->get(), 20.0f);
  const Rect edge = panel->spectrumMagnitudeRuler->getRect();
  EXPECT_TRUE(panel->onMouseLeftDoubleClick(UI::Point(edge.left, edge.bottom), 0)) << "edges count";
  EXPECT_FALSE(panel->onMouseLeftDoubleClick(UI::Point(600, 200), 0));
}

// A reset keeps the view and the matching panel choice and returns the
// matching amounts of both channels to their defaults.
TEST_F(EqualizerPanelLayout, ResetKeepsTheViewAndTheMatchingPanel) {
  struct Case {
    unsigned view;
    bool matching;
    bool snapshotShown;
  };
  const Case cases[] = {{1, true, false}, {0, true, true}, {0, false, false}, {2, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.view << " " << c.matching);
    h.close();
    set("Active View", 0u);
    set("Show Matching Panel", false);
    open();
    set("Active View", c.view);
    set("Show Matching Panel", c.matching);
    h.clock->runUntilIdle();
    for (const char* name : {"EQ: Matching Amount", "Aux: EQ: Matching Amount", "EQ: Smoothing Amount",
                             "Aux: EQ: Smoothing Amount"})
      h.floatParam(name)->setInOneGesture(h.floatParam(name)->getRange().min);
    set("Band 2 Gain", 6.0f);
    h.history.steps.clear();
    panel->resetToDefaults();
    EXPECT_FALSE(panel->resetting);
    EXPECT_EQ(h.enumParam("Active View")->get(), c.view);
    EXPECT_EQ(h.boolParam("Show Matching Panel")->get(), c.matching);
    EXPECT_EQ(snapshot()->isVisible(), c.snapshotShown);
    for (const char* name : {"EQ: Matching Amount", "Aux: EQ: Matching Amount", "EQ: Smoothing Amount",
                             "Aux: EQ: Smoothing Amount", "Band 2 Gain"})
      EXPECT_FLOAT_EQ(h.floatParam(name)->get(), h.floatParam(name)->getDefault()) << name;
    EXPECT_EQ(bandEnableTop(), c.view == 0 ? 259 : c.view == 1 ? 291 : 361);
    EXPECT_TRUE(panel->runningViewAnimations.empty()) << "a reset does not animate";
    ASSERT_FALSE(h.history.steps.empty());
    EXPECT_EQ(h.history.steps.back(), String("EQ Module Reset"));
  }
}

TEST_F(EqualizerPanelLayout, BypassAndSoloMute) {
  open();
  panel->setBypass(true);
  panel->setBypass(false);
  ASSERT_EQ(h.history.steps.size(), 2u);
  EXPECT_EQ(h.history.steps[0], String("EQ Bypass: On"));
  EXPECT_EQ(h.history.steps[1], String("EQ Bypass: Off"));
  EXPECT_FALSE(panel->isBypassed());
  if (Controller::BoolParam* solo = h.boolParam("Solo Mute")) {
    panel->setSoloMute(true);
    EXPECT_TRUE(solo->get());
    panel->hide();
    EXPECT_FALSE(solo->get()) << "hiding the panel switches solo mute off";
  }
  EXPECT_FALSE(panel->isSoloMuted());
}

class PostEqualizerPanelLayout : public EqualizerPanelLayout {
 protected:
  PostEqualizerPanelLayout() : EqualizerPanelLayout(FakeProductOptions(), "Post Equalizer") {}
};

// ---- Band shape rows -----------------------------------------------------------------------

bool overlaps(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool inside(const Rect& outer, const Rect& r) {
  return r.left >= outer.left && r.right <= outer.right && r.top >= outer.top && r.bottom <= outer.bottom;
}

// The band shape view places none of its windows, so the layout must: with
// each shape group current, in every band's view of both channels, the
// group buttons, labels, the current bracket and the current group's shape
// buttons show, each inside the view and none over another.
void expectBandShapeRowsPlaced(EqualizerPanelHarness& h) {
  for (const char* channel : {"Main", "Aux"}) {
    for (unsigned band = 0; band < 8; ++band) {
      const std::string path = std::string(channel) +
                               " Processing Container/Main View Container/Band Controls Container/Band " +
                               std::to_string(band) + " Band Shape View";
      SCOPED_TRACE(path);
      auto* view = dynamic_cast<UI::TavroEQBandShapeView*>(h.window(path));
      ASSERT_NE(view, nullptr);
      const Rect viewRect = view->getRect();
      EXPECT_TRUE(inside(view->getParent()->getLocalRect(), viewRect)) << "the view leaves its container";
      ASSERT_EQ(view->getGroupButtons().size(), 5u);
      for (unsigned group = 0; group < 5; ++group) {
        SCOPED_TRACE("group " + std::to_string(group));
        view->getGroupButtons()[group]->getParam()->setInOneGesture(group);
        h.clock->runUntilIdle();
        // The view's own windows (a radio button's empty caption text is its sibling too).
        std::vector<UI::Window*> own(view->getGroupButtons().begin(), view->getGroupButtons().end());
        own.insert(own.end(), view->getGroupLabels().begin(), view->getGroupLabels().end());
        own.insert(own.end(), view->getGroupBrackets().begin(), view->getGroupBrackets().end());
        for (const auto& row : view->getShapeButtons()) own.insert(own.end(), row.begin(), row.end());
        std::vector<UI::Window*> shown;
        for (UI::Window* w : own)
          if (w->isVisible()) shown.push_back(w);
        EXPECT_EQ(shown.size(), 5u + 5u + 1u + view->getShapeButtons()[group].size());
        for (UI::Window* w : view->getShapeButtons()[group]) EXPECT_TRUE(w->isVisible()) << w->getName().StdString();
        EXPECT_TRUE(view->getGroupBrackets()[group]->isVisible());
        for (size_t i = 0; i < shown.size(); ++i) {
          const UI::Window* w = shown[i];
          EXPECT_GT(w->getWidth(), 0) << w->getName().StdString();
          EXPECT_GT(w->getHeight(), 0) << w->getName().StdString();
          EXPECT_TRUE(inside(view->getLocalRect(), w->getRect())) << w->getName().StdString() << " leaves the view";
          for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(overlaps(w->getRect(), shown[j]->getRect()))
                << w->getName().StdString() << " lies over " << shown[j]->getName().StdString();
        }
      }
    }
  }
}

TEST_F(EqualizerPanelLayout, TheLayoutPlacesEveryBandShapeRow) {
  open();
  expectBandShapeRowsPlaced(h);
}

TEST_F(PostEqualizerPanelLayout, TheLayoutPlacesEveryBandShapeRow) {
  open();
  expectBandShapeRowsPlaced(h);
}

TEST_F(PostEqualizerPanelLayout, BypassEntryNamesThePostEqualizer) {
  open();
  panel->setBypass(true);
  ASSERT_EQ(h.history.steps.size(), 1u);
  EXPECT_EQ(h.history.steps[0], String("POST EQ Bypass: On"));
  // Its layout binds its own element.
  set("Show Matching Panel", true);
  h.click(main("Main View Container/Digital Mode Button"));
  EXPECT_EQ(h.enumParam("EQ Mode")->get(), 1u);
  EXPECT_FALSE(h.boolParam("Show Matching Panel")->get());
}

// A band's shape buttons come when the band is first picked: placed by the
// panel's layout, taken into the focus chain, and a click on one sets the
// band's shape and names one undo step.
TEST_F(EqualizerPanelLayout, ABandsShapeButtonsComeWhenItsBandIsPickedAndWorkAsEver) {
  open();
  const std::string path = "Main Processing Container/Main View Container/Band Controls Container/Band 4 Band Shape View";
  auto* view = dynamic_cast<UI::TavroEQBandShapeView*>(h.window(path));
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->hasMadeWindows()) << "band 5 is not selected";
  set("Band 5 Enable", true);
  // As the editor does once it has opened: every window's undo steps go to the history.
  std::vector<std::string> steps;
  std::vector<UI::Window*> pending{panel};
  while (!pending.empty()) {
    UI::Window* w = pending.back();
    pending.pop_back();
    w->getUndoStepSignal().connect([&steps](String text) { steps.push_back(text.StdString()); });
    pending.insert(pending.end(), w->getChildren().begin(), w->getChildren().end());
  }
  int chainChanges = 0;
  panel->focusChainChanged.connect([&chainChanges]() { ++chainChanges; });
  const auto inChain = [this](const UI::Window* w) {
    std::vector<UI::Window*> chain;
    panel->appendFocusChain(chain);
    return std::find(chain.begin(), chain.end(), w) != chain.end();
  };

  bandEnableView(0)->setActiveBand(5);
  bandEnableView(0)->bandClicked(5u);
  h.clock->runUntilIdle();
  ASSERT_TRUE(view->isVisible());
  ASSERT_TRUE(view->hasMadeWindows());
  EXPECT_EQ(chainChanges, 1);
  auto* bandshelf = dynamic_cast<UI::SaffronProperRadioButton*>(h.window(path + "/Bandshelf Shape Radio Button"));
  ASSERT_NE(bandshelf, nullptr);
  EXPECT_TRUE(inChain(bandshelf));
  EXPECT_EQ(bandshelf->getRect(), Rect(106, 160, 35, 43)) << "the layout's place";
  EXPECT_TRUE(bandshelf->isShowing());

  Controller::EnumParam* shape = h.enumParam("Band 5 Shape");
  ASSERT_NE(shape, nullptr);
  ASSERT_NE(shape->get(), bandshelf->getButtonNumber());
  h.click(bandshelf);
  EXPECT_EQ(shape->get(), bandshelf->getButtonNumber());
  // One step, from the view, named after the band like its other controls.
  EXPECT_EQ(steps, std::vector<std::string>{"EQ Band 5 Shape: Bandshelf"});
}

TEST_F(EqualizerPanelLayout, FocusChainRunsInThePanelsOrder) {
  open();
  std::vector<UI::Window*> chain;
  panel->appendFocusChain(chain);
  std::vector<std::string> names;
  for (UI::Window* w : chain) names.push_back(w->getName().StdString());
  ASSERT_GE(names.size(), 10u);
  EXPECT_EQ(names[0], "Show Full View Button");
  EXPECT_EQ(names[1], "Show Main View Button");
  EXPECT_EQ(names[2], "Show All Bands View Button");
  EXPECT_EQ(names[3], "Stereo Mode Selection");
  const auto at = [&names](const std::string& name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
  };
  EXPECT_LT(at("Reset PushButton"), at("Band 1 Enable Button"));
  EXPECT_LT(at("Band 1 Enable Button"), at("Band 1 Freq Scrub Text"));
  EXPECT_LT(at("Band 1 Discrete Q 48 Button"), at("Band 2 Enable Button"));
  EXPECT_LT(at("Matching Button"), at("Reference Button"));
  EXPECT_LT(at("Amount Slider"), at("Freq Scrub Text"));
  EXPECT_EQ(names.back(), "Phase Slider");
  EXPECT_EQ(std::count(names.begin(), names.end(), "Band 8 Enable Button"), 2);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Phase Slider"), 2);
}

// Stopping ends the source capture when both run, else the target capture.
TEST_F(EqualizerPanelLayout, StoppingEndsOneRunningCapture) {
  open();
  Controller::MatchingEQController* matching = h.product->matching();
  ASSERT_NE(matching, nullptr);
  matching->startSourceCapture();
  matching->startTargetCapture();
  panel->stopMatchingCapture();
  EXPECT_FALSE(matching->captureFlags[0]->get());
  EXPECT_TRUE(matching->captureFlags[1]->get());
  panel->stopMatchingCapture();
  EXPECT_FALSE(matching->captureFlags[1]->get());
  panel->stopMatchingCapture();  // nothing runs: nothing happens
  matching->startTargetCapture();
  panel->resetMeters();
  EXPECT_FALSE(matching->captureFlags[1]->get()) << "a display reset ends the capture too";
}

TEST_F(EqualizerPanelLayout, SampleRateReachesBothSpectraAndBothCurves) {
  open();
  panel->onSampleRateChanged(96000.0f);
  UI::SpectrumUI* second = panel->spectrum->getSecondarySpectrum();
  ASSERT_NE(second, nullptr);
  EXPECT_FLOAT_EQ(panel->spectrum->sampleRate, 96000.0f);
  EXPECT_FLOAT_EQ(second->sampleRate, 96000.0f);
  for (UI::EQCurve* curve : panel->curves) {
    ASSERT_NE(curve, nullptr);
    EXPECT_FLOAT_EQ(curve->sampleRate, 96000.0f);
  }
  // A rate no device runs at leaves the curves at the last good one.
  for (float rate : {0.0f, -48000.0f, std::nanf(""), INFINITY, 1e30f}) {
    panel->onSampleRateChanged(rate);
    for (UI::EQCurve* curve : panel->curves) EXPECT_FLOAT_EQ(curve->sampleRate, 96000.0f) << rate;
  }
}

}  // namespace

namespace {

// The window's parameter view holds what the key path names.
template <class P>
::testing::AssertionResult boundToIn(eq_panel_test::EqualizerPanelHarness& h, const std::string& path,
                                    const std::string& keyPath) {
  auto* view = dynamic_cast<UI::ParamView<typename P::ValueType>*>(h.window(path));
  if (!view) return ::testing::AssertionFailure() << path << " is not a parameter view";
  P* expected = UI::Panel::resolveKeyPath<P>(h.panel, String(keyPath.c_str()));
  if (!expected) return ::testing::AssertionFailure() << keyPath << " names nothing";
  if (view->getParam() != expected) return ::testing::AssertionFailure() << path << " is bound elsewhere";
  return ::testing::AssertionSuccess();
}

// The real layout names every window that the panel looks up, and the
// post equalizer's layout is the same geometry over its own element.
class LayoutContents : public EqualizerPanelLayout {
 protected:
  template <class P>
  ::testing::AssertionResult boundTo(const std::string& path, const std::string& keyPath) {
    return boundToIn<P>(h, path, keyPath);
  }
};

TEST_F(LayoutContents, TheLayoutHoldsEveryWindowThePanelLooksUp) {
  open();
  set("Active View", 1u);
  h.clock->runUntilIdle();
  panel->showAuxChannel();
  panel->onShow();
  std::vector<UI::Window*> chain;
  panel->appendFocusChain(chain);
  std::string failures;
  for (const String& line : UI::Panel::bindingFailures()) failures += line.StdString() + "\n";
  EXPECT_EQ(UI::Panel::bindingFailureCount(), 0u) << failures;

  // The controls that the layout binds by key path are bound.
  for (const char* c : {"Main", "Aux"}) {
    SCOPED_TRACE(c);
    const std::string view = std::string(c) + " Processing Container/Main View Container/";
    const std::string surgical =
        std::string("controller.Equalizer-Linked.") + (std::string(c) == "Aux" ? "Aux: " : "") + "Surgical Enable";
    EXPECT_TRUE(boundTo<Controller::BoolParam>(view + "Band Controls Container/Surgical Mode Button", surgical));
    EXPECT_TRUE(boundTo<Controller::EnumParam>(view + "Analog Mode Button", "dsp.Equalizer.EQ Mode"));
    EXPECT_TRUE(boundTo<Controller::BoolParam>(view + "Matching Power Button", "dsp.Equalizer.Matching"));
  }
  EXPECT_TRUE(boundTo<Controller::EnumParam>("Show Full View Button", "dsp.Equalizer.Active View"));

  std::string post = eq_panel_test::layoutText("Post Equalizer");
  std::string equalizer = eq_panel_test::layoutText("Equalizer");
  ASSERT_FALSE(post.empty());
  for (const char* keyPrefix : {"dsp.", "controller."})
    for (size_t at = 0; (at = equalizer.find(std::string(keyPrefix) + "Equalizer", at)) != std::string::npos;
         at += 5)
      equalizer.insert(at + std::string(keyPrefix).size(), "Post ");
  EXPECT_EQ(post, equalizer);
}

}  // namespace

namespace {

// A band edited on the curve names the module and shows its values as the
// page does: a bell of Q 1 reads Q 1.00, as its Q slider shows it.
TEST_F(EqualizerPanelLayout, ACurveStepNamesTheModuleAndTheQThePageShows) {
  open();
  UI::EQCurve* curve = panel->curves[0];
  ASSERT_NE(curve, nullptr);
  std::vector<std::string> steps;
  ScopedConnection listening = curve->getUndoStepSignal().connect([&](String s) { steps.push_back(s.StdString()); });
  set("Band 2 Enable", true);
  set("Band 2 Frequency", 1996.0f);
  set("Band 2 Gain", 3.6f);
  // The page's Q slider shows the shelves' slope, the flat cuts' slope in
  // dB per octave and the vintage shelves' cut; the step and the curve's Q
  // readout show the same.
  struct Case {
    unsigned shape;
    float q;
    const char* expected;
    const char* readout;
  } const cases[] = {{0u, 1.0f, "EQ Band 2: [B / 1996 / 3.6 / 1.00]", "Q: 1.00"},
                     {1u, 2.0f, "EQ Band 2: [LSA / 1996 / 3.6 / 4.51]", "Slope: 4.51"},
                     {2u, 2.0f, "EQ Band 2: [HSA / 1996 / 3.6 / 4.51]", "Slope: 4.51"},
                     {5u, 2.0f, "EQ Band 2: [LPF / 1996 / 3.6 / 12.00]", "Slope: 12"},
                     {9u, 2.0f, "EQ Band 2: [LSV / 1996 / 3.6 / 0.15]", "Cut: 0.15"},
                     {13u, 2.0f, "EQ Band 2: [LSR / 1996 / 3.6 / 0.55]", "Q: 0.55"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    set("Band 2 Shape", c.shape);
    set("Band 2 Q", c.q);
    curve->setSelectedPoint(curve->findPointIndexForBand(1), true);
    steps.clear();
    curve->commitEdit();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0], c.expected);
    curve->updateSelectedReadout();
    EXPECT_EQ(curve->getReadoutText(UI::ControlCurve::XHandleReadout).StdString(), c.readout);
  }
}

}  // namespace

namespace {

// A double click on the curve away from every node moves the nearest band
// there as a bell of the default Q, whatever Q its shape showed before: a
// flat cut's slope of 12 stands for several Q values, and the new bell
// takes the default one, not the narrowest or widest behind that slope.
TEST_F(EqualizerPanelLayout, ADoubleClickTurnsAFlatCutIntoABellOfTheDefaultQ) {
  open();
  UI::EQCurve* curve = panel->curves[0];
  ASSERT_NE(curve, nullptr);
  // Every band in use (none free), band 2 a flat cut at 1 kHz.
  const float spread[8] = {60.0f, 1000.0f, 150.0f, 300.0f, 3000.0f, 6000.0f, 10000.0f, 15000.0f};
  for (unsigned b = 1; b <= 8; ++b) {
    const std::string band = "Band " + std::to_string(b) + " ";
    set((band + "Enable").c_str(), true);
    set((band + "Shape").c_str(), 0u);
    set((band + "Frequency").c_str(), spread[b - 1]);
    set((band + "Gain").c_str(), -6.0f);
  }
  const float defaultQ = h.floatParam("Band 2 Q")->getDefault();
  for (float q : {0.2f, 0.5f}) {
    SCOPED_TRACE(q);
    set("Band 2 Shape", 5u);
    set("Band 2 Q", q);
    set("Band 2 Frequency", 1000.0f);
    int x = 0;
    for (int px = 30; px < curve->getWidth() - 30; ++px)
      if (curve->getFrequencyForPixel(px, false) >= 1100.0f) {
        x = px;
        break;
      }
    ASSERT_GT(x, 0);
    const UI::Point at(x, curve->getPixelForGain(6.0f, false));
    curve->setSelectedPoint(checked_value<unsigned>(), true);
    EXPECT_TRUE(curve->onMouseLeftDoubleClick(at, 0));
    curve->onMouseLeftRelease(at, 0);
    EXPECT_EQ(h.enumParam("Band 2 Shape")->get(), 0u) << "the nearest band is not the one moved";
    EXPECT_FLOAT_EQ(h.floatParam("Band 2 Q")->get(), defaultQ);
  }
}

}  // namespace
