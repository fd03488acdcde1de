// The dither panel on the suite set with its layout: windows and bindings,
// the noise curve it shows, its enabling rules, reset, show and hide, meters,
// focus order, and pages with a window or an element left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <string>
#include <vector>

#include "controller/Param.h"
#include "dsp/modules/DitherElement.h"
#include "ui/cocoa/FrameView.h"
#include "ui/core/ParamView.h"
#include "ui/core/UIClock.h"
#include "ui/panels/modules/DitherPanel.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"
#include "ui/panels/modules/tests/ModulePageRig.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/meters/BitMeter.h"
#include "ui/views/meters/DCOffsetMeter.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/controls/RadioButton.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"

namespace {

using module_page_test::ModulePageRig;
using UI::Panel::DitherPanel;
typedef DSP::Dither::Dither DE;

const char* const kLayout = "Dither Panel";

void click(UI::Window* w) {
  ASSERT_NE(nullptr, w);
  w->onMouseLeftPress(UI::Point(2, 2), 0);
  w->onMouseLeftRelease(UI::Point(2, 2), 0);
}

// A click on the reset button, which waits for a second click: it counts
// once the double-click interval has passed.
void clickAndWait(UI::Frame* frame, UI::Window* w) {
  UI::ManualUIClock clock;
  click(w);
  clock.advance(UI::Native::kDoubleClickIntervalMs);
  frame->onIdle();
}

// The shown curve in dB, straight from the filter polynomial c (order K) and
// the level s in double precision:
// 20 log10 |(C(w) - 0.4 e^-jw C'(w)) / c0| + 20 log10(0.5 s + 0.5), C' the
// first K terms of C.
double oracleDb(const float* c, int K, double s, double w) {
  std::complex<double> full(0.0, 0.0), head(0.0, 0.0);
  for (int k = 0; k <= K; ++k) {
    const std::complex<double> e = std::polar(1.0, -w * k);
    full += double(c[k]) * e;
    if (k < K) head += double(c[k]) * e;
  }
  const std::complex<double> h = (full - 0.4 * std::polar(1.0, -w) * head) / double(c[0]);
  return 20.0 * std::log10(std::abs(h)) + 20.0 * std::log10(0.5 * s + 0.5);
}

class DitherPanelTest : public ModulePageRig {
 protected:
  DitherPanel* open(bool withLayout = true) {
    DitherPanel* panel = makePanel<DitherPanel>(8);
    if (withLayout) { EXPECT_TRUE(loadLayout(kLayout)); }
    return panel;
  }
  Controller::EnumParam* enumParam(const char* name) { return element("Dither")->GetEnumController(String(name)); }
  Controller::BoolParam* boolParam(const char* name) { return element("Dither")->GetBoolController(String(name)); }
  DE* stage() { return dynamic_cast<DE*>(element("Dither/Dither")); }
};

TEST_F(DitherPanelTest, EveryListedWindowExistsWithItsType) {
  DitherPanel* panel = open();
  root->layoutChildren();
  panel->setBounds(0, 0, 980, 400);
  std::map<std::string, std::string> types;
  for (const auto& w : pageWindows()) types[w.first] = w.second;
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Dither Panel Bypass Button", "UI::SaffronProperOnOffButton"},
      {"Dither Panel Solo Button", "UI::SaffronProperOnOffButton"},
      {"Dither Inactive Overlay", "UI::PanelInactiveOverlay"},
      {"Limit Peaks Button", "UI::SaffronProperOnOffButton"},
      {"Harmonic Suppression Button", "UI::SaffronProperOnOffButton"},
      {"DC Offset Meter", "UI::DCOffsetMeter"},
      {"Filter DC Offset Button", "UI::SaffronProperOnOffButton"},
      {"Bit Meter", "UI::BitMeter"},
      {"Dither Shape Spectrum", "UI::SpectrumUI"},
      {"Dither Reset Button", "UI::PixmapButton"},
      {"BitMeter Reset Button", "UI::PixmapButton"},
      {"BitMeter L", "UI::Text"},
      {"BitMeter R", "UI::Text"},
  };
  for (const auto& e : expected) {
    ASSERT_TRUE(types.count(e.first)) << e.first;
    EXPECT_EQ(e.second, types[e.first]) << e.first;
  }
  std::vector<std::string> choices;
  for (const char* d : {"24", "20", "16", "12", "8"}) choices.push_back(std::string("Bit Depth Button ") + d);
  for (const char* a : {"Strong", "Medium", "Low", "Off"}) choices.push_back(std::string("Dither Amount Button ") + a);
  for (const char* s : {"Strong", "High", "Medium Plus", "Medium", "Low", "Lowest", "Off"})
    choices.push_back(std::string("Noise Shaping Button ") + s);
  for (const char* t : {"None", "Adaptive", "Type 1", "Type 2"}) choices.push_back(std::string("Dither Type Button ") + t);
  for (const std::string& name : choices) EXPECT_NE(nullptr, windowAs<UI::RadioButton>(name)) << name;
  for (const DitherPanel::Marker& m : DitherPanel::kMarkers)
    EXPECT_NE(nullptr, windowAs<UI::Text>(std::string(m.label) + " Marker")) << m.label;

  // The members hold the windows, hidden and disabled as made.
  EXPECT_EQ(panel->shapeSpectrum, window("Dither Shape Spectrum"));
  EXPECT_EQ(panel->bitMeter, window("Bit Meter"));
  EXPECT_EQ(panel->inactiveOverlay, window("Dither Inactive Overlay"));
  EXPECT_FALSE(panel->ditherSoloButton->isVisible());
  EXPECT_FALSE(window("Reset PushButton")->isVisible());
  EXPECT_FALSE(window("BitMeter L")->isVisible());
  EXPECT_FALSE(window("BitMeter R")->isVisible());
  EXPECT_FALSE(panel->harmonicSuppressionButton->isEnabled()) << "the defaults add dither noise";
  EXPECT_EQ(nullptr, panel->soloButton);
  EXPECT_EQ(nullptr, panel->multiMeterView);
  EXPECT_EQ(UI::Window::LayoutFactoryMade, panel->getDynamicLayout());
  EXPECT_EQ(panel->inactiveOverlay, panel->getChildren().back()) << "the overlay covers the layout's windows";
  EXPECT_TRUE(panel->shapeSpectrum->externalSource);
  EXPECT_EQ(0xBFDFFFu, panel->shapeSpectrum->getProperty<unsigned int>("Linear Color").value_or(0u));
  EXPECT_FLOAT_EQ(-20.0f, panel->shapeSpectrum->getMagRange().min);
  EXPECT_FLOAT_EQ(35.0f, panel->shapeSpectrum->getMagRange().max);
  EXPECT_EQ(837, panel->spectrumScale->getLength());
  EXPECT_EQ(0u, UI::Panel::bindingFailureCount());
}

// Every control that the layout binds reaches its parameter on the
// processing side after one block: the radios by a click, the switches by a
// toggle.
TEST_F(DitherPanelTest, EveryBoundControlChangesItsParameterAfterOneBlock) {
  open();
  // The amount and shaping columns answer under the type they serve.
  enumParam("Dithering Type")->setInOneGesture(DE::kTypeExtended);
  const auto bindings = module_page_test::layoutBindings(module_page_test::layoutText(kLayout));
  ASSERT_GE(bindings.size(), 22u);
  int checked = 0;
  for (const auto& b : bindings) {
    SCOPED_TRACE(b.window + " -> " + b.keyPath);
    UI::Window* w = window(b.window);
    ASSERT_NE(nullptr, w);
    if (b.keyPath.compare(0, 4, "dsp.") != 0) continue;
    if (auto* radio = dynamic_cast<UI::RadioButton*>(w)) {
      Controller::EnumParam* p = radio->getParam();
      ASSERT_NE(nullptr, p);
      const unsigned number = w->getProperty<unsigned int>("ButtonNumber").value_or(99u);
      p->setInOneGesture(number == 0 ? 1u : 0u);
      runBlock();
      click(w);
      EXPECT_EQ(number, p->get());
      runBlock();
      EXPECT_EQ(DSP::ParamValue(number), *processingValueForKeyPath(b.keyPath));
    } else if (auto* toggle = dynamic_cast<UI::ParamView<bool>*>(w)) {
      Controller::BoolParam* p = toggle->getParam();
      ASSERT_NE(nullptr, p);
      const bool before = p->get();
      click(w);
      ASSERT_EQ(!before, p->get());
      // The DC offset filter runs before the chain: its element is named.
      const std::string owner = b.keyPath.substr(4, b.keyPath.find('.', 4) - 4);
      runBlock(owner.c_str());
      EXPECT_EQ(DSP::ParamValue(!before), *processingValueForKeyPath(b.keyPath));
    } else {
      ADD_FAILURE() << "a bound window of no known control type";
    }
    ++checked;
  }
  EXPECT_EQ(22, checked);
  EXPECT_EQ(0u, UI::Panel::bindingFailureCount());
}

// The type buttons switch the dither on: a quiet tone at 16 bits leaves the
// module changed under every type but "None", which passes it unchanged.
TEST_F(DitherPanelTest, TypeButtonsSwitchTheDitherOnAndNonePassesTheAudio) {
  open();
  enumParam("Dither Resolution")->setInOneGesture(2);  // 16 bits
  struct Case {
    const char* button;
    unsigned type;
    const char* caption;
  };
  const Case cases[] = {{"Type 1", DE::kType1, "Type 1"},
                        {"None", DE::kTypeNone, "None"},
                        {"Adaptive", DE::kTypeExtended, "Selvar+"},
                        {"Type 2", DE::kType2, "Type 2"},
                        {"None", DE::kTypeNone, "None"}};
  const unsigned frames = 512;
  double phase = 0.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    UI::Window* button = window(std::string("Dither Type Button ") + c.button);
    ASSERT_NE(nullptr, button);
    EXPECT_EQ(String(c.caption), button->getProperty<String>("ButtonText").value_or(String()));
    click(button);
    EXPECT_EQ(c.type, enumParam("Dithering Type")->get());
    runBlock();
    ASSERT_EQ(DSP::ParamValue(c.type), *processingValue("Dither/Dither", "Dithering Type"));
    std::vector<float> left(frames), right(frames);
    for (unsigned i = 0; i < frames; ++i, phase += 2.0 * M_PI * 997.0 / 44100.0)
      left[i] = right[i] = 0.002f * static_cast<float>(std::sin(phase));
    const std::vector<float> input = left;
    float* channels[2] = {left.data(), right.data()};
    product().host().ProcessBlock(*element("Dither"), frames, channels);
    double maxError = 0.0;
    unsigned changed = 0;
    for (unsigned i = 0; i < frames; ++i) {
      maxError = std::max(maxError, std::fabs(double(left[i]) - double(input[i])));
      if (left[i] != input[i]) ++changed;
    }
    if (c.type == DE::kTypeNone) {
      EXPECT_EQ(0u, changed);
    } else {
      EXPECT_GT(changed, frames / 2) << "the output is requantised";
      // Dither and shaped noise stay within a few steps of 16 bits.
      EXPECT_LT(maxError, 64.0 / 32768.0);
    }
  }
}

// The dither amount and noise shaping columns serve the extended type: under
// "None" they show what an export with dither uses instead (no shaping, the
// "Strong" amount), under "Type 1" and "Type 2" the stored values, and only
// under the extended type do they answer. The stored values stay as they
// were throughout.
TEST_F(DitherPanelTest, TheAmountAndShapingColumnsShowWhatTheTypeUses) {
  open();
  Controller::EnumParam* amount = enumParam("Dither Dither Amount");
  Controller::EnumParam* shaping = enumParam("Dither Shaping Amount");
  amount->setInOneGesture(1);   // "Low"
  shaping->setInOneGesture(5);  // "High"
  struct Column {
    const char* prefix;
    Controller::EnumParam* param;
    unsigned exportValue;
    std::vector<const char*> buttons;
  };
  const Column columns[] = {
      {"Dither Amount Button ", amount, DE::kExportAmountForNone, {"Strong", "Medium", "Low", "Off"}},
      {"Noise Shaping Button ", shaping, DE::kExportShapingForNone,
       {"Strong", "High", "Medium Plus", "Medium", "Low", "Lowest", "Off"}}};
  EXPECT_EQ(3u, DE::kExportAmountForNone) << "\"Strong\"";
  EXPECT_EQ(0u, DE::kExportShapingForNone) << "\"Off\"";
  for (unsigned type : {unsigned(DE::kTypeNone), unsigned(DE::kTypeExtended), unsigned(DE::kType1),
                        unsigned(DE::kType2), unsigned(DE::kTypeNone)}) {
    SCOPED_TRACE("type " + std::to_string(type));
    enumParam("Dithering Type")->setInOneGesture(type);
    for (const Column& c : columns) {
      unsigned selected = 0;
      for (const char* name : c.buttons) {
        SCOPED_TRACE(std::string(c.prefix) + name);
        auto* button = dynamic_cast<UI::RadioButton*>(window(std::string(c.prefix) + name));
        ASSERT_NE(nullptr, button);
        const unsigned shown = type == DE::kTypeNone ? c.exportValue : c.param->get();
        EXPECT_EQ(button->getButtonNumber() == shown, button->isSelected());
        EXPECT_EQ(type == DE::kTypeExtended, button->isEnabled());
        // The label is dimmed as the circle shows it, not by the stored value.
        ASSERT_NE(nullptr, button->getLabelWindow());
        EXPECT_EQ(button->isSelected(), button->getLabelWindow()->getOwnAlpha() == 255);
        if (button->isSelected()) ++selected;
      }
      EXPECT_EQ(1u, selected) << c.prefix;
    }
    EXPECT_EQ(1u, amount->get());
    EXPECT_EQ(5u, shaping->get());
  }
  // Under the extended type a click chooses, and the column shows it.
  enumParam("Dithering Type")->setInOneGesture(DE::kTypeExtended);
  auto* off = dynamic_cast<UI::RadioButton*>(window("Noise Shaping Button Off"));
  ASSERT_NE(nullptr, off);
  click(off);
  EXPECT_EQ(0u, shaping->get());
  EXPECT_TRUE(off->isSelected());
  // The "None" button says what an export does with it.
  UI::Window* none = window("Dither Type Button None");
  ASSERT_NE(nullptr, none);
  EXPECT_NE(std::string::npos,
            none->getProperty<String>("ToolTip").value_or(String()).StdString().find("flat triangular dither"));
  draw();
}

// The view shows the stage's current curve, within 0.01 dB of the response
// computed here in double precision, and follows each watched parameter.
TEST_F(DitherPanelTest, TheViewShowsTheNoiseCurveOfTheCurrentSettings) {
  DitherPanel* panel = open();
  struct Step {
    const char* parameter;
    unsigned value;
  };
  const Step steps[] = {{"Dithering Type", DE::kType1},     {"Dithering Shape", 4},     {"Dithering Num Bits", 1},
                        {"Dithering Type", DE::kType2},     {"Dithering Shape", 1},     {"Dithering Type", 1},
                        {"Dither Shaping Amount", 6},       {"Dither Dither Amount", 1}, {"Dither Resolution", 4}};
  unsigned posted = panel->getPostedCurveCount();
  EXPECT_EQ(1u, posted) << "construction asks for the first curve";
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.parameter) + " = " + std::to_string(s.value));
    enumParam(s.parameter)->setInOneGesture(s.value);
    runBlock();
    EXPECT_EQ(++posted, panel->getPostedCurveCount());
    const DSP::NoiseShapingFilter& filter = stage()->GetEngine().GetCurrentFilter();
    const double level = stage()->GetEngine().GetDitherAmount();
    const std::vector<float>& shown = panel->shapeSpectrum->magnitudes;
    ASSERT_EQ(1025u, shown.size());
    EXPECT_TRUE(panel->shapeSpectrum->valuesInDb);
    for (unsigned b = 0; b <= 1024; ++b)
      ASSERT_NEAR(shown[b], oracleDb(filter.GetPolynomial(), filter.GetOrder(), level, M_PI * b / 1024.0), 0.01)
          << "bin " << b;
  }
  // The three switches ask for a curve too.
  for (const char* name : {"Dither Auto Blanking", "Dither Minimize Peaks"}) {
    boolParam(name)->setInOneGesture(true);
    EXPECT_EQ(++posted, panel->getPostedCurveCount()) << name;
  }
  EXPECT_EQ(0u, panel->getRejectedCurveCount());
}

// A result without a curve (size 0) leaves the shown curve as it was; it is
// never copied into the view.
TEST_F(DitherPanelTest, AResultWithoutACurveIsIgnored) {
  DitherPanel* panel = open();
  enumParam("Dithering Type")->setInOneGesture(DE::kType1);
  const std::vector<float> before = panel->shapeSpectrum->magnitudes;
  ASSERT_EQ(1025u, before.size());
  std::vector<float> coefficients(65, 0.0f);
  coefficients[0] = 1.0f;
  coefficients[64] = 0.5f;
  DSP::NoiseShapingFilter longFilter(65, false, coefficients.data(), 1.0f);
  stage()->GetEngine().SetNoiseShapingFilter(longFilter);
  panel->updateFilterCurve();
  stage()->UpdateSettings();  // the engine forgets the local filter
  EXPECT_EQ(1u, panel->getRejectedCurveCount());
  EXPECT_EQ(before, panel->shapeSpectrum->magnitudes);
  draw();
}

TEST_F(DitherPanelTest, HarmonicSuppressionFollowsTheTwoAmounts) {
  DitherPanel* panel = open();
  UI::SaffronProperOnOffButton* button = panel->harmonicSuppressionButton;
  Controller::BoolParam* silence = boolParam("Dither Silence Harmonics");
  Controller::EnumParam* dither = enumParam("Dither Dither Amount");
  Controller::EnumParam* shaping = enumParam("Dither Shaping Amount");
  dither->setInOneGesture(0);
  shaping->setInOneGesture(2);  // "Light"
  EXPECT_TRUE(button->isEnabled());
  silence->setInOneGesture(true);
  shaping->setInOneGesture(3);  // "Moderate"
  EXPECT_FALSE(button->isEnabled());
  EXPECT_FALSE(silence->get());
  shaping->setInOneGesture(2);
  EXPECT_TRUE(button->isEnabled());
  EXPECT_FALSE(silence->get()) << "enabling leaves the switch off";
  // Every dither amount but "None" turns it off, at every shaping amount.
  for (unsigned d = 0; d < 4; ++d)
    for (unsigned s = 0; s < 7; ++s) {
      dither->setInOneGesture(0);
      shaping->setInOneGesture(0);
      silence->setInOneGesture(true);
      shaping->setInOneGesture(s);
      dither->setInOneGesture(d);
      const bool applies = d == 0 && s <= 2;
      EXPECT_EQ(applies, button->isEnabled()) << d << ", " << s;
      EXPECT_EQ(applies, silence->get()) << d << ", " << s;
    }
}

TEST_F(DitherPanelTest, DCOffsetFilterAvailability) {
  DitherPanel* panel = open();
  panel->setDCOffsetFilterAvailable(false);
  EXPECT_FALSE(panel->filterDCOffsetButton->isEnabled());
  EXPECT_EQ(String("Filters DC offset in real-time before the maximizer. Maximizer or Vintage Limiter module must be "
                   "in signal chain to enable DC offset filtering"),
            panel->filterDCOffsetButton->getProperty<String>("ToolTip").value_or(String()));
  panel->setDCOffsetFilterAvailable(true);
  EXPECT_TRUE(panel->filterDCOffsetButton->isEnabled());
  EXPECT_EQ(String("Filters DC offset in real-time before limiting"),
            panel->filterDCOffsetButton->getProperty<String>("ToolTip").value_or(String()));
}

TEST_F(DitherPanelTest, BypassButtonClickEmitsOnceAndThePanelIgnoresBypassAndSolo) {
  DitherPanel* panel = open();
  int clicks = 0;
  panel->bypassClicked().connect([&clicks]() { ++clicks; });
  click(panel->ditherBypassButton);
  EXPECT_EQ(1, clicks);
  Controller::BoolParam* bypass = boolParam("Bypass");
  EXPECT_TRUE(bypass->get()) << "the layout binds the button to the module's bypass";
  bypass->setInOneGesture(false);
  panel->setBypass(true);
  panel->setSoloMute(true);
  EXPECT_FALSE(panel->isBypassed());
  EXPECT_FALSE(panel->isSoloMuted());
  EXPECT_FALSE(bypass->get());
}

TEST_F(DitherPanelTest, ResetReturnsTheModuleToItsDefaultsButKeepsBypass) {
  DitherPanel* panel = open();
  std::vector<String> undo;
  panel->getUndoStepSignal().connect([&undo](String s) { undo.push_back(s); });
  boolParam("Bypass")->setInOneGesture(true);
  enumParam("Dither Resolution")->setInOneGesture(4);
  enumParam("Dithering Type")->setInOneGesture(DE::kType2);
  boolParam("Dither Auto Blanking")->setInOneGesture(true);
  clickAndWait(frame, window("Dither Reset Button"));
  EXPECT_EQ(2u, enumParam("Dither Resolution")->get());
  EXPECT_EQ(0u, enumParam("Dithering Type")->get());
  EXPECT_FALSE(boolParam("Dither Auto Blanking")->get());
  EXPECT_TRUE(boolParam("Bypass")->get());
  ASSERT_EQ(1u, undo.size());
  EXPECT_EQ(String("DITHER Module Reset"), undo[0]);
  runBlock();
  EXPECT_EQ(DSP::ParamValue(true), *processingValue("Dither", "Bypass"));
  EXPECT_EQ(DSP::ParamValue(2u), *processingValue("Dither", "Dither Resolution"));
}

// A reset is one undo step, whichever way the steps travel: the texts of
// every window of the page and the history window's own steps together hold
// exactly the module reset, also when the reset turns a switch off.
TEST_F(DitherPanelTest, AResetIsExactlyOneHistoryStep) {
  DitherPanel* panel = open();
  enumParam("Dither Dither Amount")->setInOneGesture(0);
  enumParam("Dither Shaping Amount")->setInOneGesture(1);
  boolParam("Dither Silence Harmonics")->setInOneGesture(true);
  boolParam("Bypass")->setInOneGesture(true);
  std::vector<std::string> steps;
  std::vector<ScopedConnection> connections;
  std::vector<UI::Window*> pending = {panel};
  while (!pending.empty()) {
    UI::Window* w = pending.back();
    pending.pop_back();
    const std::string name = w->getName().StdString();
    connections.emplace_back(
        w->getUndoStepSignal().connect([&steps, name](String s) { steps.push_back(name + ": " + s.StdString()); }));
    for (UI::Window* child : w->getChildren()) pending.push_back(child);
  }
  const size_t historyBefore = history.steps.size();
  clickAndWait(frame, window("Dither Reset Button"));
  for (size_t i = historyBefore; i < history.steps.size(); ++i)
    steps.push_back("history: " + history.steps[i].StdString());
  EXPECT_EQ(std::vector<std::string>{"Panel Dither: DITHER Module Reset"}, steps);
  EXPECT_TRUE(boolParam("Bypass")->get());
  EXPECT_FALSE(boolParam("Dither Silence Harmonics")->get());
}

TEST_F(DitherPanelTest, ShowingAndHidingSwitchTheBitMeter) {
  DitherPanel* panel = open();
  panel->hide();
  Controller::BoolParam* enable = element("BitMeter/BitMeter")->GetBoolController(String("BitMeter Enable"));
  ASSERT_NE(nullptr, enable);
  Controller::BoolParam* soloMute = element("Dither")->GetBoolController(String("Solo Mute"));
  const bool soloBefore = soloMute ? soloMute->get() : false;
  EXPECT_FALSE(enable->get());
  EXPECT_FALSE(panel->bitMeter->isMeterEnabled());
  enumParam("Dither Dither Amount")->setInOneGesture(0);
  enumParam("Dither Shaping Amount")->setInOneGesture(0);
  panel->harmonicSuppressionButton->setEnabled(false);
  panel->show();
  EXPECT_TRUE(enable->get());
  EXPECT_TRUE(panel->bitMeter->isMeterEnabled());
  EXPECT_TRUE(panel->harmonicSuppressionButton->isEnabled()) << "showing re-evaluates the rule";
  panel->hide();
  EXPECT_FALSE(enable->get());
  if (soloMute) { EXPECT_EQ(soloBefore, soloMute->get()); }
}

TEST_F(DitherPanelTest, TrackChangeAndResetButtonResetTheMeters) {
  DitherPanel* panel = open();
  panel->hide();
  panel->show();
  for (int i = 0; i < 4; ++i) runBlock();
  panel->updateMeters();
  const unsigned before = panel->bitMeter->getResetCount();
  panel->onTrackChanged();
  EXPECT_EQ(before + 1, panel->bitMeter->getResetCount());
  click(window("BitMeter Reset Button"));
  EXPECT_EQ(before + 2, panel->bitMeter->getResetCount());
}

TEST_F(DitherPanelTest, FocusOrderFollowsTheListWithBitDepthsDescending) {
  DitherPanel* panel = open();
  std::vector<UI::Window*> chain;
  panel->appendFocusChain(chain);
  std::vector<std::string> names;
  for (UI::Window* w : chain) names.push_back(w->getName().StdString());
  const std::vector<std::string> expected = {
      "Dither Panel Bypass Button", "Dither Reset Button", "Bit Depth Button 24", "Bit Depth Button 20",
      "Bit Depth Button 16", "Bit Depth Button 12", "Bit Depth Button 8", "Dither Amount Button Strong",
      "Dither Amount Button Medium", "Dither Amount Button Low", "Dither Amount Button Off",
      "Harmonic Suppression Button", "Limit Peaks Button", "Noise Shaping Button Strong", "Noise Shaping Button High",
      "Noise Shaping Button Medium Plus", "Noise Shaping Button Medium", "Noise Shaping Button Low",
      "Noise Shaping Button Lowest", "Noise Shaping Button Off", "BitMeter Reset Button", "Filter DC Offset Button"};
  EXPECT_EQ(expected, names);
}

// Markers centred on their frequency's pixel plus 52, at top 3; grid lines
// at the same columns from y = 19 to 119.
TEST_F(DitherPanelTest, MarkersAndGridLinesSitOnTheirFrequencies) {
  DitherPanel* panel = open();
  panel->layoutChildren();
  for (const DitherPanel::Marker& m : DitherPanel::kMarkers) {
    UI::Window* marker = window(std::string(m.label) + " Marker");
    ASSERT_NE(nullptr, marker);
    const int p = panel->spectrumScale->getPixelForFreq(0, true, m.hz).get();
    EXPECT_EQ(p - marker->getWidth() / 2 + 52, marker->getRect().left) << m.label;
    EXPECT_EQ(3, marker->getRect().top) << m.label;
  }
  EXPECT_EQ(0, panel->spectrumScale->getPixelForFreq(0, true, 20.0f).get());
  EXPECT_EQ(836, panel->spectrumScale->getPixelForFreq(0, true, 20000.0f).get());
  // The grid: hide the curve view and the markers, then look at the columns.
  panel->shapeSpectrum->hide();
  panel->inactiveOverlay->hide();
  const golden::Pixels pixels = draw(0xFF000000u);
  const unsigned line = panel->getPaletteColor("PanelDivLineColor").value_or(0u);
  ASSERT_NE(0u, line & 0xFFFFFFu);
  auto lit = [&pixels](int x, int y) { return (pixels.at(x, y) & 0xFFFFFFu) != 0u; };
  for (const DitherPanel::Marker& m : DitherPanel::kMarkers) {
    const int x = panel->spectrumScale->getPixelForFreq(0, true, m.hz).get() + 52;
    EXPECT_TRUE(lit(x, 60)) << m.label;
    EXPECT_TRUE(lit(x, 118)) << m.label;
    if (m.hz > 20.0f) { EXPECT_FALSE(lit(x, 122)) << m.label; }  // 20 Hz shares the divider at x = 52
  }
  EXPECT_FALSE(lit(52 + 300, 60)) << "no line between the grid frequencies";
}

// With any one window of the layout left out, or any element the panel
// looks up missing, the panel builds, loads its layout and draws.
TEST_F(DitherPanelTest, BuildsAndDrawsWithAWindowOrAnElementLeftOut) {
  const std::string text = module_page_test::layoutText(kLayout);
  for (const std::string& path : module_page_test::layoutWindowPaths(text)) {
    SCOPED_TRACE(path);
    DitherPanel* panel = makePanel<DitherPanel>(8);
    ASSERT_TRUE(loadLayoutWithout(kLayout, path));
    panel->show();
    panel->layoutChildren();
    panel->updateMeters();
    panel->resetToDefaults();
    panel->onTrackChanged();
    std::vector<UI::Window*> chain;
    panel->appendFocusChain(chain);
    draw();
    panel->hide();
  }
  const std::vector<module_page_test::FakeProductOptions> variants = {
      module_page_test::suiteOptions().withoutElement("Maximizer"),
      module_page_test::suiteOptions().withoutElement("Spectrum"),
      module_page_test::suiteOptions().withoutElement("BitMeter"),
      module_page_test::suiteOptions().withoutElement("DCOffset"),
      module_page_test::suiteOptions().withoutChild("Dither", "Dither"),
      module_page_test::suiteOptions().withoutElement("Dither"),
  };
  for (size_t i = 0; i < variants.size(); ++i) {
    SCOPED_TRACE(i);
    useOptions(variants[i]);
    DitherPanel* panel = makePanel<DitherPanel>(8);
    ASSERT_TRUE(loadLayout(kLayout));
    panel->show();
    panel->updateFilterCurve();
    panel->updateMeters();
    panel->resetToDefaults();
    panel->onTrackChanged();
    draw();
    panel->hide();
  }
}

}  // namespace

namespace {

golden::Pixels crop(const golden::Pixels& p, int x0, int y0, int w, int h) {
  golden::Pixels out;
  out.width = w;
  out.height = h;
  out.argb.resize(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.argb[size_t(y) * size_t(w) + x] = p.at(x0 + x, y0 + y);
  return out;
}

// The curve of Type 1 with the Psych9 shape over the grid and its markers.
TEST_F(DitherPanelTest, CurveOverTheGridLooksRight) {
  DitherPanel* panel = open();
  enumParam("Dithering Type")->setInOneGesture(DE::kType1);
  enumParam("Dithering Shape")->setInOneGesture(4);
  panel->layoutChildren();
  const golden::Pixels pixels = draw();
  if (const char* out = std::getenv("TAVRO_DITHER_PANEL_PNG")) golden::writePng(out, pixels);
  EXPECT_TRUE(matchesGolden(crop(pixels, 40, 0, 860, 124), "dither-panel-curve"));
}

}  // namespace

namespace {

// The layout binds the panel's bypass button to the module's "Bypass": the
// overlay covers the bypassed page, and a click on the button through it
// turns the module back on.
TEST_F(DitherPanelTest, TheBypassButtonReachesThroughTheOverlay) {
  DitherPanel* panel = open();
  boolParam("Bypass")->setInOneGesture(true);
  ASSERT_TRUE(panel->inactiveOverlay->isVisible());
  EXPECT_EQ(980, panel->inactiveOverlay->getWidth());
  EXPECT_EQ(400, panel->inactiveOverlay->getHeight());
  const UI::Rect r = panel->ditherBypassButton->getFrameRect();
  mouse(UI::MouseLeftDown, r.left + 5, r.top + 5);
  mouse(UI::MouseLeftUp, r.left + 5, r.top + 5);
  EXPECT_FALSE(boolParam("Bypass")->get());
  EXPECT_FALSE(panel->inactiveOverlay->isVisible());
}

}  // namespace

namespace {

// A window that the panel made, deleted by someone else, is forgotten: every
// operation still runs and the page draws.
TEST_F(DitherPanelTest, OperationsSurviveTheLossOfAnyCodeMadeWindow) {
  for (const char* name : {"Dither Panel Bypass Button", "Dither Panel Solo Button", "Dither Inactive Overlay",
                           "Limit Peaks Button", "Harmonic Suppression Button", "DC Offset Meter",
                           "Filter DC Offset Button", "Bit Meter", "Dither Shape Spectrum"}) {
    SCOPED_TRACE(name);
    DitherPanel* panel = open();
    delete window(name);
    ASSERT_EQ(nullptr, window(name));
    panel->hide();
    panel->show();
    enumParam("Dithering Type")->setInOneGesture(DE::kType1);
    enumParam("Dither Dither Amount")->setInOneGesture(0);
    panel->setDCOffsetFilterAvailable(true);
    panel->layoutChildren();
    panel->updateMeters();
    panel->resetToDefaults();
    panel->onTrackChanged();
    std::vector<UI::Window*> chain;
    panel->appendFocusChain(chain);
    draw();
  }
}

}  // namespace
