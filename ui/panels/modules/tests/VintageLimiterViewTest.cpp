// The vintage limiter view on the suite set with its layout.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "controller/Param.h"
#include "tests/support/DrawnLines.h"
#include "ui/panels/modules/CharacterLaw.h"
#include "ui/panels/modules/VintageLimiterView.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"
#include "ui/panels/modules/tests/VintageViewTestSupport.h"
#include "ui/panels/multiband/FrequencyGrid.h"
#include "ui/views/analysis/MultiTrace.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/analysis/WaveformView.h"
#include "ui/views/curves/ThresholdGroup.h"
#include "ui/views/meters/ThresholdMeter.h"
#include "ui/views/meters/multi-meter/MultiMeterView.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/sliders/SliderGroup.h"
#include "ui/widgets/controls/PixmapButton.h"

namespace {

using module_page_test::suiteOptions;

// Runs the limiter page against a live suite set, looking windows up by layout name and parameters
// by element name. Most cases open the full layout, change a parameter or a control, and check
// that the other side followed; others build the page with an element or a window left out. The
// last cases replace the audio configuration, which makes new elements, and check that page,
// meters and overlay moved over to them. Elements are therefore fetched again after such a change
// instead of being kept.
class VintageLimiterViewTest : public vintage_view_test::VintageViewRig {
 protected:
  // Builds the view without a layout, so that a case can load one with a piece missing.
  UI::View::VintageLimiterView* make() {
    return makePage<UI::View::VintageLimiterView>(String("VintageLimiter"), static_cast<DSP::DSPSetBase*>(set()));
  }
  UI::View::VintageLimiterView* open() {
    auto* view = make();
    EXPECT_TRUE(loadLayout("Vintage Limiter View"));
    return view;
  }
  // Looks the parameter up at each call, so it still finds the right one after the set has
  // replaced its elements.
  Controller::EnumParam* visibleMeter() {
    return element("Vintage Limiter")->GetEnumController(String("Currently Visible Meter"));
  }
  Controller::BoolParam* enableMeters() { return element("Global")->GetBoolController(String("Global Enable Meters")); }
};

// Pairs of window name and class; a slash leads from a parent to its child. The same table drives
// the check of the full layout and the case that leaves out one window at a time.
const std::vector<std::pair<std::string, std::string>> kWindows = {
    {"Reset PushButton", "UI::TavroPushButton"},
    {"VintageLimiter Meter View", "UI::MultiMeterView"},
    {"VintageLimiter Meter View/VintageLimiter MultiTrace", "UI::MultiTrace"},
    {"VintageLimiterSpectrumGrid", "UI::FrequencyGrid"},
    {"VintageLimiter Inactive Overlay", "UI::PanelInactiveOverlay"},
    {"Vintage Background Image", "UI::Bitmap"},
    {"Threshold Group", "UI::TavroThresholdGroup"},
    {"Threshold Group/Threshold Group Left Slider", "UI::TavroThresholdSliderGroup"},
    {"Threshold Group/Threshold Group Right Slider", "UI::TavroThresholdSliderGroup"},
    {"Character Slider", "UI::TavroSliderGroup"},
    {"Analog Button", "UI::SaffronProperRadioButton"},
    {"Tube Button", "UI::SaffronProperRadioButton"},
    {"Modern Button", "UI::SaffronProperRadioButton"},
    {"True Peak Detection", "UI::SaffronProperOnOffButton"},
};

TEST_F(VintageLimiterViewTest, TheLayoutHoldsEveryWindowAndEveryBindingReachesTheElement) {
  open();
  expectWindows(kWindows);
  expectBindingsReachProcessing("Vintage Limiter View");
}

TEST_F(VintageLimiterViewTest, ThePageFollowsTheParameterAtFirstAndThenTheParameterFollowsThePage) {
  // Set before the page exists, so the page has to pick up the value while it is being built and
  // not from a change signal.
  visibleMeter()->set(1);
  open();
  UI::MultiMeterView* meters = windowAs<UI::MultiMeterView>("VintageLimiter Meter View");
  ASSERT_NE(meters, nullptr);
  EXPECT_EQ(meters->getSelectedMeter(), 1u);
  EXPECT_TRUE(window("VintageLimiterSpectrumGrid")->isVisible());
  // The grid must be the sibling directly before the meter view in their parent's order.
  EXPECT_EQ(window("VintageLimiterSpectrumGrid")->getIndexInParent() + 1,
            window("VintageLimiter Meter View")->getIndexInParent());

  // Counting begins after the page is open, so changes made during setup are not included.
  unsigned gestures = 0;
  visibleMeter()->valueChanged.connect([&gestures](const unsigned&) { ++gestures; });
  meters->selectMeter(0);
  EXPECT_EQ(visibleMeter()->get(), 0u);
  // Exactly one change is expected: a page that wrote the value back in answer to its own signal
  // could raise the count to 2.
  EXPECT_EQ(gestures, 1u);
  EXPECT_FALSE(window("VintageLimiterSpectrumGrid")->isVisible());
  meters->selectMeter(1);
  EXPECT_EQ(visibleMeter()->get(), 1u);
  EXPECT_TRUE(window("VintageLimiterSpectrumGrid")->isVisible());
  // The processing side is read only after a block has run, which gives the change its chance to
  // arrive there.
  runBlock();
  EXPECT_EQ(*processingValue("Vintage Limiter", "Currently Visible Meter"), DSP::ParamValue(1u));
}

TEST_F(VintageLimiterViewTest, TheMetersSwitchHidesTheWaveformAndStopsTheSpectrumAtOnce) {
  open();
  auto* trace = windowAs<UI::MultiTrace>("VintageLimiter Meter View/VintageLimiter MultiTrace");
  auto* meters = windowAs<UI::MultiMeterView>("VintageLimiter Meter View");
  // The list is checked for being empty because front() on an empty vector is undefined.
  ASSERT_TRUE(trace && meters && !meters->getSpectra().empty());
  // No block and no draw comes between the switch and the checks, so the change has to take effect
  // within the call itself.
  enableMeters()->set(false);
  EXPECT_FALSE(trace->isMeterEnabled());
  EXPECT_FALSE(trace->getWaveformView()->isVisible());
  EXPECT_FALSE(meters->getSpectra().front()->metersEnabled);
  enableMeters()->set(true);
  EXPECT_TRUE(trace->isMeterEnabled());
  EXPECT_TRUE(trace->getWaveformView()->isVisible());
  EXPECT_TRUE(meters->getSpectra().front()->metersEnabled);
}

TEST_F(VintageLimiterViewTest, TheThresholdMeterTakesTheLimiterStreamsAndTheThresholdRange) {
  open();
  auto* group = windowAs<UI::ThresholdGroup>("Threshold Group");
  ASSERT_TRUE(group && group->getMeter());
  const auto range = element("Vintage Limiter")->GetFloatController(String("Threshold"))->getRange();
  EXPECT_EQ(group->getMeter()->levelRange.min, range.min);
  EXPECT_EQ(group->getMeter()->levelRange.max, range.max);
  // If the threshold's minimum were -130 too, the two comparisons above would hold even for a
  // meter that was never given the range.
  EXPECT_NE(range.min, -130.0f) << "the meter's own default would pass unseen";
}

TEST_F(VintageLimiterViewTest, TheCharacterLawMapsTheMiddlesBothWays) {
  // The law itself is checked with the maximizer panel's, which shares it.
  open();
  auto* slider = windowAs<UI::SliderGroup>("Character Slider");
  ASSERT_NE(slider, nullptr);
  // The position of the largest value is the full length of the slider's travel.
  const unsigned travel = slider->valueToPosition(slider->getValueRange().max);
  // Keeps the half position meaningful and the divisions by travel away from zero.
  ASSERT_GT(travel, 10u);
  const auto r = slider->getValueRange();
  // The expected value uses the same whole-number half as the slider: with a travel of 101 the
  // position is 50 and the law is asked for 50 / 101, not for 0.5.
  EXPECT_NEAR(slider->positionToValue(travel / 2), r.min + (r.max - r.min) * UI::Panel::characterPositionToValue(
                                                                                 float(travel / 2) / float(travel)),
              1e-4);
  // A fixed figure stands beside the shared function, so a change to the law itself shows up here.
  // On a range of 0 to 10, half travel would give about 3.8.
  EXPECT_NEAR((slider->positionToValue(travel / 2) - r.min) / (r.max - r.min), 0.3775, 0.01);
  // The opposite direction: the middle of the value range sits at 62% of the travel, for example
  // position 124 of 200.
  EXPECT_NEAR(double(slider->valueToPosition(r.min + 0.5f * (r.max - r.min))) / travel, 0.620, 0.01);
}

TEST_F(VintageLimiterViewTest, FocusRunsThroughThePageButtonsTheModesTheThresholdsAndTheSwitches) {
  UI::View::VintageLimiterView* view = open();
  std::vector<UI::Window*> chain;
  view->appendFocusChain(chain);
  const std::vector<std::string> got = names(chain);
  // Two meter page buttons and eight named controls. The size must hold before the first two
  // entries are skipped below.
  ASSERT_EQ(got.size(), 10u);
  const std::vector<std::string> tail(got.begin() + 2, got.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Reset PushButton", "Analog Button", "Tube Button", "Modern Button",
                                            "Threshold Group Left Slider", "Threshold Group Right Slider",
                                            "True Peak Detection", "Character Slider"}));
  auto* meters = windowAs<UI::MultiMeterView>("VintageLimiter Meter View");
  // The page buttons are compared by identity, the rest of the chain by name.
  EXPECT_EQ(chain[0], static_cast<UI::Window*>(meters->getMeterButton(0)));
  EXPECT_EQ(chain[1], static_cast<UI::Window*>(meters->getMeterButton(1)));
}

TEST_F(VintageLimiterViewTest, ResetReturnsTheLimiterToItsDefaults) {
  UI::View::VintageLimiterView* view = open();
  click(window("Modern Button"));
  DSP::Element* limiter = element("Vintage Limiter");
  // Confirms that the click reached the element, so the reset starts from a known mode.
  ASSERT_EQ(limiter->GetEnumParamValue(DSP::kUIThread, String("Vintage Mode")), 2u);
  // Calls the button's press handler directly, at a point in the button's own coordinates.
  view->resetButton->onMouseLeftPress(UI::Point(2, 2), 0);
  EXPECT_EQ(limiter->GetEnumParamValue(DSP::kUIThread, String("Vintage Mode")),
            limiter->GetEnumController(String("Vintage Mode"))->getDefault());
  // Reads the value through a radio button's own parameter, which shows that the controls are
  // still bound to the element that was reset.
  EXPECT_EQ(windowAs<UI::RadioButton>("Analog Button")->getParam()->get(),
            limiter->GetEnumController(String("Vintage Mode"))->getDefault())
      << "the bound controls follow";
}

TEST_F(VintageLimiterViewTest, WithoutTheLimiterOrTheSpectrumTheViewIsBareButBuildsAndFocusesItsControls) {
  for (const char* leftOut : {"Vintage Limiter", "Spectrum meter"}) {
    SCOPED_TRACE(leftOut);
    // Wrapped in a std::string because comparing two character pointers would compare addresses
    // and not text.
    if (std::string(leftOut) == "Vintage Limiter") {
      useOptions(suiteOptions());
      set()->ForgetElement(DSP::kUIThread, String("Vintage Limiter"));
      // The case would prove nothing if the element were still in the set.
      ASSERT_EQ(set()->GetElementPointer(String("Vintage Limiter")), nullptr);
    } else {
      // Here the limiter stays and only the spectrum meter is left out, yet the same windows are
      // expected to be missing.
      useOptions(suiteOptions().withoutChild("Spectrum", "Spectrum"));
    }
    UI::View::VintageLimiterView* view = open();
    EXPECT_EQ(view->getMeterView(), nullptr);
    EXPECT_EQ(view->getGainReductionTrace(), nullptr);
    EXPECT_EQ(window("VintageLimiterSpectrumGrid"), nullptr);
    EXPECT_EQ(window("VintageLimiter Inactive Overlay"), nullptr);
    draw();
    std::vector<UI::Window*> chain;
    view->appendFocusChain(chain);
    // Without the meter view its two page buttons drop out, leaving eight entries in the same
    // order.
    EXPECT_EQ(names(chain), (std::vector<std::string>{"Reset PushButton", "Analog Button", "Tube Button",
                                                      "Modern Button", "Threshold Group Left Slider",
                                                      "Threshold Group Right Slider", "True Peak Detection",
                                                      "Character Slider"}));
    // Has no expectation after it: the call only has to come through, even with the limiter gone.
    view->resetToDefaults();
  }
}

TEST_F(VintageLimiterViewTest, ALayoutMissingOnePieceSetsUpEveryOther) {
  for (const char* leftOut : {"Vintage Background Image", "Threshold Group"}) {
    SCOPED_TRACE(leftOut);
    make();
    ASSERT_TRUE(loadLayoutWithout("Vintage Limiter View", leftOut));
    auto* slider = windowAs<UI::SliderGroup>("Character Slider");
    ASSERT_NE(slider, nullptr);
    const auto r = slider->getValueRange();
    const unsigned travel = slider->valueToPosition(r.max);
    // Uses a wider tolerance than the full layout's case, yet a linear slider, giving about 0.5,
    // would still fail.
    EXPECT_NEAR((slider->positionToValue(travel / 2) - r.min) / (r.max - r.min), 0.3775, 0.02)
        << "the character law, not the group's own";
    // Null in the round that leaves this group out, so the range is checked only when the
    // background image is the missing piece.
    if (auto* group = windowAs<UI::ThresholdGroup>("Threshold Group")) {
      EXPECT_EQ(group->getMeter()->levelRange.min, -20.0f) << "the threshold group was set up";
    }
  }
}

TEST_F(VintageLimiterViewTest, ItBuildsAndDrawsWithAnyOneWindowMissing) {
  for (const auto& row : kWindows) {
    SCOPED_TRACE(row.first);
    auto* view = make();
    // The result is not checked. The case asks only that drawing and collecting the focus chain
    // get through without the window.
    loadLayoutWithout("Vintage Limiter View", row.first);
    draw();
    std::vector<UI::Window*> chain;
    view->appendFocusChain(chain);
  }
}

}  // namespace

namespace {

// Copies row by row, so picture point (x, y) lands at index (y - top) * width + (x - left). With
// left 16, top 32 and width 68, point (20, 33) becomes index 72. The area has to lie inside the
// picture.
golden::Pixels crop(const golden::Pixels& p, int left, int top, int width, int height) {
  golden::Pixels out;
  out.width = width;
  out.height = height;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x) out.argb.push_back(p.at(x, y));
  return out;
}

// The meter page buttons as the layout places them: the trace page's button
// lit, the spectrum page's at rest, then the other way round.
TEST_F(VintageLimiterViewTest, ThePageButtonsShowWhichPageIsUp) {
  visibleMeter()->set(0);
  open();
  // The area covers x from 16 to 83 and y from 32 to 57, which takes in both buttons, so one image
  // shows the lit and the resting state together.
  EXPECT_TRUE(matchesGolden(crop(draw(), 16, 32, 68, 26), "vintage_limiter_page_buttons_trace"));
  windowAs<UI::MultiMeterView>("VintageLimiter Meter View")->selectMeter(1);
  EXPECT_TRUE(matchesGolden(crop(draw(), 16, 32, 68, 26), "vintage_limiter_page_buttons_spectrum"));
}

// The gain reduction graph draws no line through its ruler's labels (its
// centre line ran through "-10").
TEST_F(VintageLimiterViewTest, NoLineOfTheGainReductionGraphRunsThroughItsLabels) {
  // Brings up the trace page, the one that holds the graph under test.
  visibleMeter()->set(0);
  open();
  draw();
  TestSupport::expectNoLineThroughTexts(*frame, window("VintageLimiter Meter View/VintageLimiter MultiTrace"), 3);
}

}  // namespace
namespace {

// A new audio configuration makes the set's elements anew: the page's
// writes and the reset reach the new limiter, and the view survives it.
TEST_F(VintageLimiterViewTest, AfterANewAudioConfigurationThePageAndResetReachTheNewLimiter) {
  visibleMeter()->set(0);
  UI::View::VintageLimiterView* view = open();
  // Kept only to compare addresses later; it is not used as an element after the configuration
  // changes.
  DSP::Element* before = element("Vintage Limiter");
  set()->SetAudioConfiguration(48000.0f, DSP::kChannelConfigStereo);
  // The order matters to the case: the set changes, the product publishes it, and only then is the
  // view told.
  product().publish();
  view->onSampleRateChanged(48000.0f);
  ASSERT_NE(element("Vintage Limiter"), before) << "the case needs a new element";
  for (int i = 0; i < 3; ++i) runBlock();
  draw();
  windowAs<UI::MultiMeterView>("VintageLimiter Meter View")->selectMeter(1);
  EXPECT_EQ(visibleMeter()->get(), 1u);
  visibleMeter()->set(0);
  // Moves the new element's value first, so that the reset has something to bring back.
  element("Vintage Limiter")->GetFloatController(String("Character"))->set(7.0f);
  view->resetToDefaults();
  EXPECT_EQ(element("Vintage Limiter")->GetFloatController(String("Character"))->get(),
            element("Vintage Limiter")->GetFloatController(String("Character"))->getDefault());
  // Closing inside the test makes taking the page down after the change part of what is checked.
  closePage();
}

}  // namespace
namespace {

// What the meters of the page have taken in: trace values, threshold-meter
// samples, and whether the spectrum filled its magnitudes again.
struct Deliveries {
  // The defaults stand for nothing received, which is also what a failed lookup reports.
  size_t trace = 0;
  uint64_t threshold = 0;
  bool spectrum = false;
};

// A marker compared for exact equality; a magnitude that no longer holds it has been written
// since.
const float kUnfilled = -12345.0f;

// Adds a measurement of arriving meter data to the view's fixture, so the same check can run
// before and after the elements are replaced.
class VintageLimiterMetersTest : public VintageLimiterViewTest {
 protected:
  // Clears what the meters hold, runs blocks, and reports what came in.
  Deliveries deliver() {
    auto* trace = windowAs<UI::MultiTrace>("VintageLimiter Meter View/VintageLimiter MultiTrace");
    auto* meters = windowAs<UI::MultiMeterView>("VintageLimiter Meter View");
    auto* group = windowAs<UI::ThresholdGroup>("Threshold Group");
    EXPECT_TRUE(trace && meters && !meters->getSpectra().empty() && group && group->getMeter());
    // EXPECT lets the function go on, so this test repeats the conditions before the pointers are
    // used. The empty result then fails the caller's checks.
    if (!trace || !meters || meters->getSpectra().empty() || !group || !group->getMeter()) return {};
    UI::SpectrumUI* spectrum = meters->getSpectra().front().get();
    // The history is cleared before its size is taken, so the difference counts only what the
    // blocks below bring in.
    trace->reset(true);
    const size_t traceBefore = trace->getHistory().size();
    const uint64_t thresholdBefore = group->getMeter()->getSampleCounter();
    std::fill(spectrum->magnitudes.begin(), spectrum->magnitudes.end(), kUnfilled);
    for (int i = 0; i < 40; ++i) runBlock("Spectrum", 512);
    Deliveries d;
    d.trace = trace->getHistory().size() - traceBefore;
    // The sample counter is not cleared, so only its growth counts: from 1000 to 1200 would report
    // 200.
    d.threshold = group->getMeter()->getSampleCounter() - thresholdBefore;
    // One rewritten magnitude is enough.
    d.spectrum = std::any_of(spectrum->magnitudes.begin(), spectrum->magnitudes.end(),
                             [](float m) { return m != kUnfilled; });
    return d;
  }
};

// A new audio configuration makes the limiter and the spectrum meter anew:
// the trace, the threshold meter and the spectrum take the new ones'
// streams and keep delivering.
TEST_F(VintageLimiterMetersTest, TheMetersDeliverBeforeAndAfterANewAudioConfiguration) {
  UI::View::VintageLimiterView* view = open();
  // Shows that all three meters deliver at the start; otherwise silence after the change could not
  // be put down to the change.
  const Deliveries first = deliver();
  ASSERT_GT(first.trace, 0u);
  ASSERT_GT(first.threshold, 0u);
  ASSERT_TRUE(first.spectrum);

  // Places are noted before the change, so that meter windows made or set up again can be held to
  // the layout's positions.
  const UI::Rect meterPlace = window("VintageLimiter Meter View")->getRect();
  const UI::Rect tracePlace = window("VintageLimiter Meter View/VintageLimiter MultiTrace")->getRect();
  const UI::Rect gridPlace = window("VintageLimiterSpectrumGrid")->getRect();
  DSP::Element* limiterBefore = element("Vintage Limiter");
  DSP::Element* spectrumBefore = element("Spectrum/Spectrum");
  set()->SetAudioConfiguration(48000.0f, DSP::kChannelConfigStereo);
  product().publish();
  view->onSampleRateChanged(48000.0f);
  // If the set had kept its old elements, the deliveries below would say nothing about following
  // new ones.
  ASSERT_NE(element("Vintage Limiter"), limiterBefore) << "the case needs a new limiter";
  ASSERT_NE(element("Spectrum/Spectrum"), spectrumBefore) << "the case needs a new spectrum meter";

  const Deliveries after = deliver();
  EXPECT_GT(after.trace, 0u) << "the trace follows the new limiter";
  EXPECT_GT(after.threshold, 0u) << "the threshold meter follows the new limiter";
  EXPECT_TRUE(after.spectrum) << "the spectrum follows the new meter";
  EXPECT_EQ(window("VintageLimiter Meter View")->getRect(), meterPlace) << "in the layout's place";
  EXPECT_EQ(window("VintageLimiter Meter View/VintageLimiter MultiTrace")->getRect(), tracePlace);
  EXPECT_EQ(window("VintageLimiterSpectrumGrid")->getRect(), gridPlace);
  auto* overlay = windowAs<UI::PanelInactiveOverlay>("VintageLimiter Inactive Overlay");
  ASSERT_NE(overlay, nullptr);
  // Compares parameter identity and not value: the old and the new bypass could both be off and
  // look alike.
  EXPECT_EQ(overlay->getModuleBypassParam(), element("Vintage Limiter")->GetBoolController(String("Bypass")))
      << "the overlay watches the new limiter's bypass";
  // The switch is used after the change, so its link to the trace must have outlasted it or been
  // made again.
  enableMeters()->set(false);
  EXPECT_FALSE(view->getGainReductionTrace()->isMeterEnabled()) << "the meters switch still reaches the trace";
  draw();
}

}  // namespace
