// The vintage tape view on the suite set with its layout.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "controller/Param.h"
#include "dsp/modules/TavroVintageTape.h"
#include "ui/panels/modules/VintageTapeCurve.h"
#include "ui/panels/modules/VintageTapeView.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"
#include "ui/panels/modules/tests/VintageViewTestSupport.h"
#include "ui/panels/multiband/FrequencyGrid.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/views/analysis/SpectrumUI.h"

namespace {

using module_page_test::suiteOptions;

// Fixture for the page under test. A test calls open() first, since that makes the page on the
// current set and loads its layout, and only then can window() find anything by name. A layout
// that fails to load is recorded as a failure but does not stop the test, so lookups that matter
// are asserted again where they are used.
class VintageTapeViewTest : public vintage_view_test::VintageViewRig {
 protected:
  UI::View::VintageTapeView* open() {
    auto* view = makePage<UI::View::VintageTapeView>(String("VintageTape"), static_cast<DSP::DSPSetBase*>(set()));
    EXPECT_TRUE(loadLayout("Vintage Tape View"));
    return view;
  }
  Controller::BoolParam* enableMeters() { return element("Global")->GetBoolController(String("Global Enable Meters")); }
};

// Window name and expected type name, as expectWindows() reads them. The test of missing windows
// walks the same table and leaves out one row at a time, so a row added here is covered by both.
const std::vector<std::pair<std::string, std::string>> kWindows = {
    {"Reset PushButton", "UI::TavroPushButton"},
    {"VintageTapeSpectrumView", "UI::SpectrumUI"},
    {"VintageTapeSpectrumGrid", "UI::FrequencyGrid"},
    {"VintageTapeCurve", "UI::VintageTapeCurve"},
    {"VintageTape Inactive Overlay", "UI::PanelInactiveOverlay"},
    {"Vintage Background Image", "UI::Bitmap"},
    {"InputSlider", "UI::TavroSliderGroup"},
    {"BiasSlider", "UI::TavroSliderGroup"},
    {"Speed15RadioButton", "UI::SaffronProperRadioButton"},
    {"Speed30RadioButton", "UI::SaffronProperRadioButton"},
    {"HarmonicsSlider", "UI::TavroSliderGroup"},
    {"LowEmphasisSlider", "UI::TavroSliderGroup"},
    {"HighEmphasisSlider", "UI::TavroSliderGroup"},
};

// The windows are checked before the bindings, because the binding check looks up each bound
// window by name. The closing count catches panel bindings that failed without any window showing
// it.
TEST_F(VintageTapeViewTest, TheLayoutHoldsEveryWindowAndEveryBindingReachesTheElement) {
  open();
  expectWindows(kWindows);
  expectBindingsReachProcessing("Vintage Tape View");
  EXPECT_EQ(UI::Panel::bindingFailureCount(), 0u);
}

// Stacking is read from the index in the parent: the background holds 0, and the grid sits exactly
// one below the spectrum, so no window can slip between them. Sharing the frequency scale matters
// as much as sharing the rectangle, or the grid lines would stand at other frequencies than the
// spectrum's.
TEST_F(VintageTapeViewTest, TheGridCoversTheSpectrumJustBelowItAndTheBackgroundLiesUnderAll) {
  UI::View::VintageTapeView* view = open();
  UI::Window* spectrum = window("VintageTapeSpectrumView");
  auto* grid = windowAs<UI::FrequencyGrid>("VintageTapeSpectrumGrid");
  ASSERT_TRUE(spectrum && grid);
  EXPECT_EQ(grid->getRect(), spectrum->getRect());
  EXPECT_EQ(grid->getIndexInParent() + 1, spectrum->getIndexInParent());
  EXPECT_EQ(window("Vintage Background Image")->getIndexInParent(), 0u);
  EXPECT_EQ(grid->getFrequencyScale(), static_cast<UI::SpectrumUI*>(spectrum)->freqScale);
  EXPECT_EQ(grid->getFrequencies(), (std::vector<float>{100, 200, 500, 1000, 2000, 5000, 10000}));
  EXPECT_EQ(view->getDynamicLayout(), UI::Window::LayoutFactoryMade);
}

TEST_F(VintageTapeViewTest, TheMetersSwitchFollowsAtOnceBothWays) {
  open();
  auto* spectrum = windowAs<UI::SpectrumUI>("VintageTapeSpectrumView");
  ASSERT_NE(spectrum, nullptr);
  // The starting state has to agree before anything is switched. Setting false and then true makes
  // at least one real change whichever way the switch stood, and no block runs or repaint happens
  // in between, so the view must follow within the set() call itself.
  EXPECT_EQ(spectrum->metersEnabled, enableMeters()->get());
  enableMeters()->set(false);
  EXPECT_FALSE(spectrum->metersEnabled);
  enableMeters()->set(true);
  EXPECT_TRUE(spectrum->metersEnabled);
}

// The order is compared as a whole list, so an extra, missing or swapped control fails the test.
// Reset comes first, and the two speed buttons stand between bias and harmonics.
TEST_F(VintageTapeViewTest, FocusRunsFromTheResetButtonThroughTheTapeControlsInOrder) {
  UI::View::VintageTapeView* view = open();
  std::vector<UI::Window*> chain;
  view->appendFocusChain(chain);
  EXPECT_EQ(names(chain), (std::vector<std::string>{"Reset PushButton", "InputSlider", "BiasSlider",
                                                    "Speed15RadioButton", "Speed30RadioButton", "HarmonicsSlider",
                                                    "LowEmphasisSlider", "HighEmphasisSlider"}));
}

TEST_F(VintageTapeViewTest, ResetReturnsEveryStateParameterToItsDefaultAndTheControlsFollow) {
  UI::View::VintageTapeView* view = open();
  DSP::Element* tape = element("Vintage Tape");
  ASSERT_NE(tape, nullptr);
  // Two parameters of different kinds, an enum through a click and a float through its control,
  // are moved first so that the reset has something to undo.
  click(window("Speed15RadioButton"));
  auto* bias = windowAs<UI::ParamView<float>>("BiasSlider");
  bias->getParam()->setInOneGesture(bias->getParam()->getRange().max);
  // Proves that the click arrived on the processing side. Without it the comparison with the
  // defaults could pass although nothing had ever changed.
  ASSERT_EQ(tape->GetEnumParamValue(DSP::kUIThread, String("Tape Speed")), 1u);
  // Just the press is sent, with no release, so the reset has to act on the press.
  view->resetButton->onMouseLeftPress(UI::Point(2, 2), 0);
  for (const auto& p : tape->GetParamMap()) {
    // Parameters saved to the configuration are not part of the state that a reset restores, so
    // they may keep any value.
    if (DSP::GetHandleAttributes(p.second).GetSerializeMode() == DSP::ParamAttributes::kSaveToConfig) continue;
    // The map holds handles of several value types. The visitor takes the default from whichever
    // handle is present and wraps it as a ParamValue, so one comparison serves floats, enums and
    // switches alike.
    EXPECT_EQ(tape->GetParamValue(DSP::kUIThread, p.first), DSP::ParamValue(boost::apply_visitor(
                                                                   [](const auto& h) { return DSP::ParamValue(h.GetDefault()); },
                                                                   p.second)))
        << p.first.StdString();
  }
  // These two read through the controls' own parameters, which shows that the page side followed
  // and not just the element. Speed30 reading 0 means the speed enum is back at its first value,
  // after the click on Speed15 had made it 1.
  EXPECT_EQ(bias->getParam()->get(), bias->getParam()->getDefault());
  EXPECT_EQ(windowAs<UI::RadioButton>("Speed30RadioButton")->getParam()->get(), 0u);
}

// With any one listed window or element removed, the view still builds and draws.
TEST_F(VintageTapeViewTest, ItBuildsAndDrawsWithAnyOneWindowOrElementMissing) {
  // Each round makes a fresh page, so one missing window cannot affect the next round. Nothing is
  // asserted about the outcome: the test passes when layout, drawing, focus chain and reset all
  // get through with the window absent.
  for (const auto& row : kWindows) {
    SCOPED_TRACE(row.first);
    makePage<UI::View::VintageTapeView>(String("VintageTape"), static_cast<DSP::DSPSetBase*>(set()));
    loadLayoutWithout("Vintage Tape View", row.first);
    draw();
    std::vector<UI::Window*> chain;
    static_cast<UI::View::VintageTapeView*>(page())->appendFocusChain(chain);
    static_cast<UI::View::VintageTapeView*>(page())->resetToDefaults();
  }
  // Here the layout is whole and the elements behind it are missing: the module itself, the
  // spectrum meter, and the element that holds the meters switch. The options must be applied
  // before the page is made, since the page is given the set that they produce.
  for (auto options : {suiteOptions().withoutElement("Vintage Tape"), suiteOptions().withoutChild("Spectrum", "Spectrum"),
                       suiteOptions().withoutElement("Global")}) {
    useOptions(options);
    auto* view = makePage<UI::View::VintageTapeView>(String("VintageTape"), static_cast<DSP::DSPSetBase*>(set()));
    EXPECT_TRUE(loadLayout("Vintage Tape View"));
    draw();
    view->resetToDefaults();
  }
  // The barest case has no set and no layout, so drawing and reset find neither elements nor the
  // layout's windows.
  auto* bare = makePage<UI::View::VintageTapeView>(String("VintageTape"), static_cast<DSP::DSPSetBase*>(nullptr));
  draw();
  bare->resetToDefaults();
}

}  // namespace
namespace {

// Marker written over the magnitudes before the blocks run. It is compared exactly, which works
// because it is stored and read back as the same float.
const float kUnfilled = -12345.0f;

// Whether the spectrum fills its magnitudes again over some blocks.
bool spectrumDelivers(UI::SpectrumUI* spectrum, const std::function<void()>& block) {
  // The old magnitudes are wiped first, so data left from an earlier call cannot count as a
  // delivery. After 40 blocks a single value that differs from the marker is enough.
  std::fill(spectrum->magnitudes.begin(), spectrum->magnitudes.end(), kUnfilled);
  for (int i = 0; i < 40; ++i) block();
  return std::any_of(spectrum->magnitudes.begin(), spectrum->magnitudes.end(), [](float m) { return m != kUnfilled; });
}

// A new audio configuration makes the spectrum meter and the module anew:
// the spectrum takes the new meter's data, in the layout's place, and the
// overlay and the meters switch follow the new elements.
TEST_F(VintageTapeViewTest, TheSpectrumDeliversBeforeAndAfterANewAudioConfiguration) {
  UI::View::VintageTapeView* view = open();
  // The element is named and not captured, so the same lambda serves after the configuration
  // change, when another meter stands under that name.
  auto block = [this]() { runBlock("Spectrum", 512); };
  auto* spectrum = windowAs<UI::SpectrumUI>("VintageTapeSpectrumView");
  ASSERT_NE(spectrum, nullptr);
  // Baseline: if the spectrum delivered nothing even here, the later check would say nothing about
  // the new configuration.
  ASSERT_TRUE(spectrumDelivers(spectrum, block));
  // Places and colours are copied by value, because the windows they come from may be replaced
  // further down.
  const UI::Rect spectrumPlace = spectrum->getRect();
  const UI::Rect gridPlace = window("VintageTapeSpectrumGrid")->getRect();
  const unsigned gridColor = window("VintageTapeSpectrumGrid")->getColor();
  const unsigned curveColor = window("VintageTapeCurve")->getColor();
  // A colour of 0 would make the later comparison weak, since a new window that never got its
  // layout colour could match it as well.
  ASSERT_NE(gridColor, 0u) << "the layout colours the grid";
  ASSERT_NE(curveColor, 0u) << "and the curve";

  // Kept for comparing identity only. Once the configuration changes these pointers may dangle, so
  // they must not be followed.
  DSP::Element* meterBefore = element("Spectrum/Spectrum");
  DSP::Element* tapeBefore = element("Vintage Tape");
  set()->SetAudioConfiguration(48000.0f, DSP::kChannelConfigStereo);
  // The view is told of the new rate last, after the set has been reconfigured and published, so
  // that it can look up the new elements and not the old ones.
  product().publish();
  view->onSampleRateChanged(48000.0f);
  ASSERT_NE(element("Spectrum/Spectrum"), meterBefore) << "the case needs a new spectrum meter";
  ASSERT_NE(element("Vintage Tape"), tapeBefore) << "the case needs a new module";

  // Looked up again, since the earlier pointer may belong to a window that the view has replaced.
  spectrum = windowAs<UI::SpectrumUI>("VintageTapeSpectrumView");
  ASSERT_NE(spectrum, nullptr);
  EXPECT_TRUE(spectrumDelivers(spectrum, block)) << "the spectrum follows the new meter";
  EXPECT_EQ(spectrum->getRect(), spectrumPlace);
  EXPECT_EQ(window("VintageTapeSpectrumGrid")->getRect(), gridPlace);
  EXPECT_EQ(window("VintageTapeSpectrumGrid")->getIndexInParent() + 1, spectrum->getIndexInParent());
  auto* overlay = windowAs<UI::PanelInactiveOverlay>("VintageTape Inactive Overlay");
  ASSERT_NE(overlay, nullptr);
  // The overlay must hold the bypass parameter of the new module; one kept from the old module
  // would no longer be the same pointer.
  EXPECT_EQ(overlay->getModuleBypassParam(), element("Vintage Tape")->GetBoolController(String("Bypass")));
  enableMeters()->set(false);
  EXPECT_FALSE(spectrum->metersEnabled) << "the meters switch still reaches the spectrum";
  auto* curve = windowAs<UI::VintageTapeCurve>("VintageTapeCurve");
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->getRect(), spectrumPlace);
  EXPECT_EQ(curve->getColor(), curveColor);
  // The fallback of 0 makes a missing property fail the check in the same way as a wrong
  // thickness.
  EXPECT_EQ(curve->getProperty<float>("Curve Thickness").value_or(0.0f), 2.0f);
  EXPECT_EQ(window("VintageTapeSpectrumGrid")->getColor(), gridColor);
  EXPECT_EQ(static_cast<DSP::Element*>(curve->getElement()), element("Vintage Tape"))
      << "the curve follows the new module";
  // Pointing at the new module is not enough: the curve must also listen to its parameters. Moving
  // the speed to 1 has to raise the update count at once, without a block in between.
  const unsigned updates = curve->getUpdateCount();
  element("Vintage Tape")->GetEnumController(String("Tape Speed"))->setInOneGesture(1u);
  EXPECT_GT(curve->getUpdateCount(), updates);
  draw();
}

// The response curve over the spectrum follows each control of the page at
// once: the speed moves the head bump down, the emphases raise the bump and
// the highs, bias dulls the highs, drive and harmonics move the level.
TEST_F(VintageTapeViewTest, TheCurveFollowsEachSettingThatShapesTheTape) {
  open();
  auto* curve = windowAs<UI::VintageTapeCurve>("VintageTapeCurve");
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->getRect(), window("VintageTapeSpectrumView")->getRect());
  // The order from bottom to top is spectrum, curve, overlay, so the curve shows over the spectrum
  // and the overlay can cover both.
  EXPECT_GT(curve->getIndexInParent(), window("VintageTapeSpectrumView")->getIndexInParent());
  EXPECT_LT(curve->getIndexInParent(), window("VintageTape Inactive Overlay")->getIndexInParent());
  // The curve as drawn and as computed, kept.
  struct Response {
    // Copies of the curve's vectors, because the curve computes them anew with each setting while
    // a kept response must stay as it was.
    std::vector<float> ys, frequencies, magnitudes;
    double bumpHz = 0.0, bumpDb = -1e9;
    double dB(double hz) const {
      // Takes the first point at or above hz, which needs ascending frequencies. With points at
      // 900 and 1100, dB(1000) reads the one at 1100; a frequency beyond the last point reads the
      // last one. A magnitude of 2 gives about 6 dB.
      const size_t i =
          size_t(std::lower_bound(frequencies.begin(), frequencies.end(), float(hz)) - frequencies.begin());
      return 20.0 * std::log10(double(magnitudes[std::min(i, frequencies.size() - 1)]));
    }
  };
  const auto read = [&]() {
    Response r;
    r.ys = curve->getYs();
    r.frequencies = curve->getFrequencies();
    r.magnitudes = curve->getMagnitudes();
    // The bump is the highest point below 200 Hz, so a lift of the highs cannot be mistaken for
    // it. The start value of -1e9 lets the first point win, and on a tie the lower frequency
    // stays.
    for (size_t i = 0; i < curve->getFrequencies().size() && curve->getFrequencies()[i] < 200.0f; ++i) {
      const double dB = 20.0 * std::log10(double(curve->getMagnitudes()[i]));
      if (dB > r.bumpDb) r.bumpDb = dB, r.bumpHz = curve->getFrequencies()[i];
    }
    return r;
  };
  // Taken before any setting moves. The rows below capture it by reference and measure their
  // change against it.
  const Response before = read();
  ASSERT_GT(before.bumpDb, 0.5) << "a head bump at the defaults";
  struct Row {
    const char* param;
    float value;
    std::function<void(const Response&)> expect;
  };
  // One setting per row, with the least change that counts. For the speed, a bump at 50 Hz would
  // have to drop below 40 Hz. Each level is read at a frequency where that setting shows, and the
  // margins in dB keep rounding from passing as a change.
  const Row rows[] = {
      {"Tape Speed", 1.0f, [&](const Response& r) { EXPECT_LT(r.bumpHz, 0.8 * before.bumpHz); }},
      {"Head Bump", 10.0f, [&](const Response& r) { EXPECT_GT(r.bumpDb, before.bumpDb + 1.0); }},
      {"High Frequency Emphasis", 10.0f,
       [&](const Response& r) { EXPECT_GT(r.dB(16000.0), before.dB(16000.0) + 1.0); }},
      {"Bias", 10.0f, [&](const Response& r) { EXPECT_LT(r.dB(5000.0), before.dB(5000.0) - 1.0); }},
      {"Input/Drive", 12.0f, [&](const Response& r) { EXPECT_GT(r.dB(1000.0), before.dB(1000.0) + 0.3); }},
      {"Even Harmonics", 10.0f, [&](const Response& r) { EXPECT_LT(r.dB(1000.0), before.dB(1000.0) - 0.1); }},
  };
  DSP::Element* tape = element("Vintage Tape");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.param);
    // The table does not say which kind a parameter is. The float lookup goes first, and only when
    // it gives null is the name tried as an enum, so exactly one of f and e is set after the
    // assertion.
    Controller::FloatParam* f = tape->GetFloatController(String(row.param));
    Controller::EnumParam* e = f ? nullptr : tape->GetEnumController(String(row.param));
    ASSERT_TRUE(f || e);
    // Enum values travel through float here and return unchanged, as small whole numbers are exact
    // in a float.
    const float old = f ? f->get() : float(e->get());
    f ? f->setInOneGesture(row.value) : e->setInOneGesture(unsigned(row.value));
    const Response after = read();
    EXPECT_NE(after.ys, before.ys) << "the drawn curve moves";
    row.expect(after);
    // Every row is measured against the same starting response, so the setting must be put back
    // before the next row. The points are compared exactly: a setting that left any trace in the
    // curve fails here.
    f ? f->setInOneGesture(old) : e->setInOneGesture(unsigned(old));
    EXPECT_EQ(curve->getYs(), before.ys) << "and comes back";
  }
}

}  // namespace
