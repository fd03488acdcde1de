// The stereo imager panel on the suite set with its shipped layout.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "controller/Param.h"
#include "dsp/chain/CrossoverConstraint.h"
#include "dsp/chain/wrappers/CrossoverElementWrapper.h"
#include "dsp/modules/CrossoverLearning.h"
#include "ui/core/ParamView.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/modules/StereoImagerPanel.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"
#include "ui/panels/modules/tests/ModulePageRig.h"
#include "ui/panels/multiband/CrossoverView.h"
#include "ui/panels/multiband/MultibandElementViewController.h"
#include "ui/views/analysis/MultiTrace.h"
#include "ui/views/analysis/SingleValueMeter.h"
#include "ui/views/analysis/StereoWidthSpectrum.h"
#include "ui/views/analysis/Vectorscope.h"
#include "ui/views/analysis/WaveformView.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/views/audio-canvas/MagRuler.h"
#include "ui/widgets/Text.h"
#include "ui/views/meters/multi-meter/MultiMeterView.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/product/TavroSliderGroup.h"
#include "ui/widgets/saffron/SaffronButtonGroup.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"

namespace {

using UI::Panel::StereoImager;

const char* const kLayout = "Stereo Imager Panel";

class StereoImagerPanelTest : public module_page_test::ModulePageRig {
 protected:
  StereoImager* open() {
    StereoImager* panel = makePanel<StereoImager>(StereoImager::kPanelIndex);
    EXPECT_TRUE(loadLayout(kLayout));
    return panel;
  }
  DSP::Element* module() { return element("Stereo Imager"); }
  Controller::BoolParam* moduleBool(const char* name) { return module()->GetBoolController(String(name)); }
  Controller::EnumParam* moduleEnum(const char* name) { return module()->GetEnumController(String(name)); }
  Controller::FloatParam* moduleFloat(const char* name) { return module()->GetFloatController(String(name)); }
  UI::TavroSliderGroup* bandSlider(unsigned b) {
    return windowAs<UI::TavroSliderGroup>("Band " + std::to_string(b) + " Widening");
  }
  void setBands(unsigned n) { moduleEnum("Num Bands")->setInOneGesture(n); }
};

// Every window of the panel exists with its type, the constraints of all
// three crossover points resolve, and nothing is logged.
TEST_F(StereoImagerPanelTest, EveryListedWindowExistsWithItsType) {
  StereoImager* panel = open();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Solo OnOffButton", "UI::SaffronProperOnOffButton"},
      {"Vectorscope", "UI::Vectorscope"},
      {"StereoImager panel meter view", "UI::MultiMeterView"},
      {"StereoImager panel meter view/Stereo Width Spectrum", "UI::StereoWidthSpectrum"},
      {"StereoImager panel meter view/Correlation trace", "UI::MultiTrace"},
      {"StereoImager panel meter view/Stereo Imager Crossover View", "UI::CrossoverView"},
      {"Imager Mode Btn Group", "UI::SaffronButtonGroup"},
      {"Correlation Meter", "UI::SingleValueMeter"},
      {"Balance Meter", "UI::SingleValueMeter"},
      {"Stereoizer Delay", "UI::TavroSliderGroup"},
      {"StereoImager Inactive Overlay", "UI::PanelInactiveOverlay"},
      {"Reset PushButton", "UI::TavroPushButton"},
      {"Band 1 Widening", "UI::TavroSliderGroup"},
      {"Band 2 Widening", "UI::TavroSliderGroup"},
      {"Band 3 Widening", "UI::TavroSliderGroup"},
      {"Band 4 Widening", "UI::TavroSliderGroup"},
      {"Disable Stereoizer", "UI::TavroOnOffButton"},
      {"Enable Stereoizer", "UI::TavroOnOffButton"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.first);
    UI::Window* w = window(e.first);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(e.second, module_page_test::typeName(*w));
  }
  EXPECT_EQ(panel->vectorscope, window("Vectorscope"));
  EXPECT_EQ(panel->crossoverView, window("StereoImager panel meter view/Stereo Imager Crossover View"));
  EXPECT_EQ("StereoImager Inactive Overlay", panel->inactiveOverlay->getName().StdString());
  EXPECT_EQ(panel->getMultiMeterView(), panel->multiMeterView);
  ASSERT_TRUE(panel->getBandController());
  EXPECT_EQ(4u, panel->getBandController()->GetMaxBands());
  EXPECT_EQ(3u, panel->getConstraintParams().size());
  for (Controller::FloatParam* p : panel->getConstraintParams()) EXPECT_NE(nullptr, p);
  // One mode button per value of "Vectorscope Mode", its images by label.
  for (unsigned id : {0u, 1u, 2u}) EXPECT_NE(nullptr, panel->modeButtonGroup->getButton(id)) << id;
  EXPECT_EQ(3u, panel->modeButtonGroup->getImageTable().size());
  EXPECT_EQ(String("IMG "), panel->crossoverView->getUndoPrefix());
  EXPECT_EQ(0u, UI::Panel::bindingFailureCount());
}

// The correlation trace: no ruler, no waveform, a linear -1.1 .. +1.1 axis.
// The meters: vertical correlation, horizontal balance, ticks over -1 .. +1.
TEST_F(StereoImagerPanelTest, TraceAndMetersAreSetUp) {
  StereoImager* panel = open();
  UI::MultiTrace* trace = panel->correlationTrace;
  ASSERT_NE(nullptr, trace);
  EXPECT_FALSE(trace->getMagRuler()->isVisible());
  EXPECT_FALSE(trace->getWaveformView()->isVisible());
  EXPECT_EQ(UI::MagScaleType::Linear, trace->getMagScale().scaleType);
  EXPECT_FLOAT_EQ(-1.1f, trace->getMagScale().getRange().min);
  EXPECT_FLOAT_EQ(1.1f, trace->getMagScale().getRange().max);
  EXPECT_FLOAT_EQ(-1.1f, trace->getMagScale().getLimits().min);
  EXPECT_FLOAT_EQ(1.1f, trace->getMagScale().getLimits().max);
  EXPECT_TRUE(panel->correlationMeter->vertical);
  EXPECT_FALSE(panel->balanceMeter->vertical);
  for (UI::SingleValueMeter* m : {panel->correlationMeter, panel->balanceMeter}) {
    EXPECT_FALSE(m->barMode);
    EXPECT_FLOAT_EQ(-1.0f, m->range.min);
    EXPECT_FLOAT_EQ(1.0f, m->range.max);
    EXPECT_EQ(StereoImager::kMeterColor, m->getProperty<unsigned int>("Color").value_or(0u));
  }
  // "Readout Text Visible" of one meter changes only its own readout.
  ASSERT_NE(nullptr, panel->balanceMeter->readout);
  ASSERT_NE(nullptr, panel->correlationMeter->readout);
  const bool correlationShown = panel->correlationMeter->readout->isVisible();
  panel->balanceMeter->setProperty<bool>("Readout Text Visible", false);
  EXPECT_FALSE(panel->balanceMeter->readout->isVisible());
  EXPECT_EQ(correlationShown, panel->correlationMeter->readout->isVisible());
  panel->balanceMeter->setProperty<bool>("Readout Text Visible", true);
  EXPECT_TRUE(panel->balanceMeter->readout->isVisible());
}

// The meters' readouts: two decimals, no "-0.00" for a value that rounds to
// zero, and no "nan" or "inf" for a value that is no number.
TEST_F(StereoImagerPanelTest, MeterReadoutsShowTwoDecimals) {
  StereoImager* panel = open();
  const struct {
    float value;
    const char* text;
  } cases[] = {{0.0f, "0.00"},  {1.0f, "1.00"},   {-1.0f, "-1.00"},
               {0.853f, "0.85"}, {-0.004f, "0.00"}, {-0.3f, "-0.30"},
               {std::numeric_limits<float>::quiet_NaN(), "--"},
               {std::numeric_limits<float>::infinity(), "--"},
               {-std::numeric_limits<float>::infinity(), "--"}};
  for (UI::SingleValueMeter* m : {panel->correlationMeter, panel->balanceMeter}) {
    ASSERT_NE(nullptr, m->readout);
    for (const auto& c : cases) {
      m->setValue(c.value);
      EXPECT_EQ(c.text, m->readout->getText().StdString()) << m->getName().StdString() << " at " << c.value;
    }
  }
}

// Every control the layout binds reaches its parameter on the processing
// side after one block.
TEST_F(StereoImagerPanelTest, EveryBoundControlChangesItsParameterAfterOneBlock) {
  open();
  moduleBool("Enable Stereoizer")->setInOneGesture(true);
  setBands(4);
  const auto bindings = module_page_test::layoutBindings(module_page_test::layoutText(kLayout));
  int checked = 0;
  for (const auto& b : bindings) {
    SCOPED_TRACE(b.window + " -> " + b.keyPath);
    UI::Window* w = window(b.window);
    ASSERT_NE(nullptr, w);
    if (auto* slider = dynamic_cast<UI::SliderGroup*>(w)) {
      Controller::FloatParam* p = slider->getParam();
      ASSERT_NE(nullptr, p);
      const float target = p->getRange().min + 0.25f * (p->getRange().max - p->getRange().min);
      slider->setValue(target);
      runBlock();
      const auto v = processingValueForKeyPath(b.keyPath);
      ASSERT_TRUE(v.has_value());
      EXPECT_NEAR(target, boost::get<float>(*v), 1e-4f);
    } else if (auto* toggle = dynamic_cast<UI::ParamView<bool>*>(w)) {
      Controller::BoolParam* p = toggle->getParam();
      ASSERT_NE(nullptr, p);
      const bool before = p->get();
      w->onMouseLeftPress(UI::Point(2, 2), 0);
      w->onMouseLeftRelease(UI::Point(2, 2), 0);
      ASSERT_EQ(!before, p->get());
      runBlock();
      EXPECT_EQ(DSP::ParamValue(!before), *processingValueForKeyPath(b.keyPath));
    } else {
      ADD_FAILURE() << "a bound window of no known control type";
    }
    ++checked;
  }
  // Four band widths, the delay and both buttons of the stereoizer switch.
  EXPECT_EQ(7, checked);
  EXPECT_EQ(0u, UI::Panel::bindingFailureCount());
}

// The focus order: meter page buttons, the crossover view's, reset, the
// band sliders, the delay slider, the stereoizer pair, then Polar S,
// Polar L, Liss.
TEST_F(StereoImagerPanelTest, FocusOrderEndsWithPolarSPolarLLissajous) {
  StereoImager* panel = open();
  std::vector<UI::Window*> chain;
  panel->appendFocusChain(chain);
  std::vector<UI::Window*> expected;
  panel->multiMeterView->appendFocusChain(expected);
  panel->crossoverView->appendFocusChain(expected);
  for (const char* name : {"Reset PushButton", "Band 1 Widening", "Band 2 Widening", "Band 3 Widening",
                           "Band 4 Widening", "Stereoizer Delay", "Disable Stereoizer", "Enable Stereoizer",
                           "Imager Mode Btn Group 1 Button", "Imager Mode Btn Group 2 Button",
                           "Imager Mode Btn Group 0 Button"})
    expected.push_back(window(name));
  ASSERT_EQ(expected, chain);
  ASSERT_GE(chain.size(), 3u);
  EXPECT_EQ(panel->modeButtonGroup->getButton(1), chain[chain.size() - 3]);
  EXPECT_EQ(panel->modeButtonGroup->getButton(2), chain[chain.size() - 2]);
  EXPECT_EQ(panel->modeButtonGroup->getButton(0), chain.back());
  EXPECT_EQ(panel->multiMeterView->getMeterButton(0), chain.front());
}

// Two of four bands: sliders 1 and 2 on, 3 and 4 off; a bypass disables
// exactly its own band's slider whatever the count; adding a band enables
// the next slider.
TEST_F(StereoImagerPanelTest, BandCountAndBypassEnableTheSliders) {
  StereoImager* panel = open();
  setBands(2);
  auto enabled = [&]() {
    std::vector<bool> out;
    for (unsigned b = 1; b <= 4; ++b) out.push_back(bandSlider(b)->isEnabled());
    return out;
  };
  EXPECT_EQ(std::vector<bool>({true, true, false, false}), enabled());
  Controller::BoolParam* bypass1 = panel->getBandController()->GetBandBypassController(1);
  ASSERT_NE(nullptr, bypass1);
  bypass1->setInOneGesture(true);
  EXPECT_EQ(std::vector<bool>({true, false, false, false}), enabled());
  bypass1->setInOneGesture(false);
  EXPECT_EQ(std::vector<bool>({true, true, false, false}), enabled());
  // A band beyond the count stays off through a bypass change.
  Controller::BoolParam* bypass3 = panel->getBandController()->GetBandBypassController(3);
  ASSERT_NE(nullptr, bypass3);
  bypass3->setInOneGesture(true);
  bypass3->setInOneGesture(false);
  EXPECT_EQ(std::vector<bool>({true, true, false, false}), enabled());
  setBands(3);
  EXPECT_EQ(std::vector<bool>({true, true, true, false}), enabled());
  panel->getBandController()->GetBandBypassController(0)->setInOneGesture(true);
  EXPECT_EQ(std::vector<bool>({false, true, true, false}), enabled());
  // The focus rebuild and a second layout load keep the rule.
  std::vector<UI::Window*> chain;
  panel->appendFocusChain(chain);
  EXPECT_EQ(std::vector<bool>({false, true, true, false}), enabled());
  // Processing side: the bypass reached the element.
  runBlock();
  EXPECT_EQ(DSP::ParamValue(true), *processingValue("Stereo Imager", "Band 0 Bypass"));
}

// Touching a band's slider selects that band, once per change, however
// often the reactions were asked to be made (focus rebuilds, band count
// changes, layout loads).
TEST_F(StereoImagerPanelTest, ReactionsAreConnectedOnce) {
  StereoImager* panel = open();
  setBands(4);
  const unsigned made = panel->getBandReactionCount();
  EXPECT_EQ(8u, made);
  std::vector<UI::Window*> chain;
  for (int i = 0; i < 3; ++i) panel->appendFocusChain(chain);
  setBands(3);
  setBands(4);
  panel->OnLayoutLoaded();
  EXPECT_EQ(made, panel->getBandReactionCount());
  std::vector<unsigned> selected;
  ScopedConnection c = panel->getBandController()->bandSelected.connect(
      panel, [&selected](unsigned band) { selected.push_back(band); });
  bandSlider(2)->setValue(40.0f);
  EXPECT_EQ(std::vector<unsigned>({1u}), selected);
  EXPECT_EQ(1u, panel->getBandController()->GetSelectedBand());
  // A change from outside the slider selects nothing.
  moduleFloat("Band 3 Width Percent")->setInOneGesture(-20.0f);
  EXPECT_EQ(std::vector<unsigned>({1u}), selected);
}

// A reset returns the imager's and the channel operations' parameters to
// their defaults and adds one "IMG Module Reset" step.
TEST_F(StereoImagerPanelTest, ResetAlsoResetsChannelOps) {
  StereoImager* panel = open();
  DSP::Element* ops = element("ChannelOps");
  ASSERT_NE(nullptr, ops);
  moduleFloat("Band 1 Width Percent")->setInOneGesture(55.0f);
  moduleBool("Enable Stereoizer")->setInOneGesture(true);
  ops->GetBoolController(String("Mono"))->setInOneGesture(true);
  ops->GetFloatController(String("Phase Rotation Amount"))->setInOneGesture(40.0f);
  history.steps.clear();
  panel->resetToDefaults();
  EXPECT_FLOAT_EQ(0.0f, moduleFloat("Band 1 Width Percent")->get());
  EXPECT_FALSE(moduleBool("Enable Stereoizer")->get());
  EXPECT_FALSE(ops->GetBoolController(String("Mono"))->get());
  EXPECT_FLOAT_EQ(0.0f, ops->GetFloatController(String("Phase Rotation Amount"))->get());
  EXPECT_EQ(std::vector<String>({String("IMG Module Reset")}), history.steps);
  runBlock();
  EXPECT_EQ(DSP::ParamValue(false), *processingValue("ChannelOps", "Mono"));
  EXPECT_EQ(DSP::ParamValue(0.0f), *processingValue("Stereo Imager", "Band 1 Width Percent"));
}

// setBypass records a step and writes nothing; the two queries answer
// false; solo mute is a grabbed write.
TEST_F(StereoImagerPanelTest, BypassAndSoloMute) {
  StereoImager* panel = open();
  history.steps.clear();
  panel->setBypass(true);
  panel->setBypass(false);
  EXPECT_EQ(std::vector<String>({String("IMG Bypass: On"), String("IMG Bypass: Off")}), history.steps);
  EXPECT_FALSE(moduleBool("Bypass")->get());
  EXPECT_FALSE(panel->isBypassed());
  panel->setSoloMute(true);
  EXPECT_TRUE(moduleBool("Solo Mute")->get());
  EXPECT_FALSE(panel->isSoloMuted());
  EXPECT_EQ(2u, history.steps.size());
}

// The page follows "Currently Visible Meter" at construction without
// writing it; a later page change writes it.
TEST_F(StereoImagerPanelTest, MeterPageAndParameterStayEqual) {
  product();
  Controller::EnumParam* visible = moduleEnum("Currently Visible Meter");
  ASSERT_NE(nullptr, visible);
  visible->setInOneGesture(2);
  unsigned writes = 0;
  ScopedConnection c = visible->valueChanged.connect(root, [&writes](const unsigned&) { ++writes; });
  StereoImager* panel = open();
  EXPECT_EQ(2u, panel->multiMeterView->getSelectedMeter());
  EXPECT_TRUE(panel->correlationTrace->isVisible());
  EXPECT_FALSE(panel->stereoWidthSpectrum->isVisible());
  EXPECT_EQ(0u, writes);
  panel->multiMeterView->selectMeter(1);
  EXPECT_EQ(1u, visible->get());
  EXPECT_EQ(1u, writes);
  runBlock();
  EXPECT_EQ(DSP::ParamValue(1u), *processingValue("Stereo Imager", "Currently Visible Meter"));
}

// The stereoizer switch drives the delay slider and the button pair, also
// for a panel built with it off; "Disable Stereoizer" turns it off.
TEST_F(StereoImagerPanelTest, StereoizerSwitchesTheDelaySliderAndTheButtons) {
  StereoImager* panel = open();
  auto* enable = windowAs<UI::OnOffButton>("Enable Stereoizer");
  auto* disable = windowAs<UI::OnOffButton>("Disable Stereoizer");
  ASSERT_NE(nullptr, enable);
  ASSERT_NE(nullptr, disable);
  EXPECT_FALSE(panel->stereoizerDelaySlider->isEnabled());
  EXPECT_TRUE(disable->isPressed());
  EXPECT_FALSE(enable->isPressed());
  moduleBool("Enable Stereoizer")->setInOneGesture(true);
  EXPECT_TRUE(panel->stereoizerDelaySlider->isEnabled());
  EXPECT_FALSE(disable->isPressed());
  EXPECT_TRUE(enable->isPressed());
  disable->onMouseLeftPress(UI::Point(2, 2), 0);
  disable->onMouseLeftRelease(UI::Point(2, 2), 0);
  EXPECT_FALSE(moduleBool("Enable Stereoizer")->get());
  EXPECT_FALSE(panel->stereoizerDelaySlider->isEnabled());
  EXPECT_TRUE(disable->isPressed());
  EXPECT_FALSE(enable->isPressed());
  // The pair is the switch's two values: a click on the lit one keeps it.
  const struct {
    UI::OnOffButton* clicked;
    bool after;
  } clicks[] = {{disable, false}, {enable, true}, {enable, true}, {disable, false}};
  for (const auto& c : clicks) {
    c.clicked->onMouseLeftPress(UI::Point(2, 2), 0);
    c.clicked->onMouseLeftRelease(UI::Point(2, 2), 0);
    EXPECT_EQ(moduleBool("Enable Stereoizer")->get(), c.after) << c.clicked->getName().StdString();
  }
}

// The crossover view's requests: spectrum options pass their tab, crossover
// options become 4; copy and paste address the main processor.
TEST_F(StereoImagerPanelTest, CrossoverViewRequests) {
  StereoImager* panel = open();
  std::vector<unsigned> tabs;
  ScopedConnection c = panel->optionsRequested.connect(root, [&tabs](unsigned t) { tabs.push_back(t); });
  panel->crossoverView->optionsRequested(1u);
  panel->crossoverView->crossoverOptionsRequested();
  EXPECT_EQ(std::vector<unsigned>({1u, 4u}), tabs);
  setBands(3);
  moduleFloat("Band 1 Width Percent")->setInOneGesture(60.0f);
  panel->crossoverView->bandCopyRequested(0u);
  panel->crossoverView->bandPasteRequested(0u, 2u);
  EXPECT_FLOAT_EQ(60.0f, moduleFloat("Band 3 Width Percent")->get());
  // The styled prefix reaches the view on a change.
  panel->setProperty<String>("Crossover Undo Prefix", String("X "));
  EXPECT_EQ(String("X "), panel->crossoverView->getUndoPrefix());
}

// A new rate: both time scales of the trace span the waveform view's
// seconds at that rate; the spectrum pages take it.
TEST_F(StereoImagerPanelTest, SampleRateResizesTheTrace) {
  StereoImager* panel = open();
  panel->correlationTrace->getWaveformView()->historySeconds = 3.0f;
  panel->onSampleRateChanged(44100.0f);
  const UI::TimeScale& wave = panel->correlationTrace->getWaveformView()->getTimeScale();
  const UI::TimeScale& own = panel->correlationTrace->getTimeScale();
  EXPECT_EQ(132300u, wave.length);
  EXPECT_EQ(132300u, own.length);
  EXPECT_EQ(0, wave.view.min);
  EXPECT_EQ(132299, wave.view.max);
  EXPECT_EQ(0, own.view.min);
  EXPECT_EQ(132299, own.view.max);
  EXPECT_FLOAT_EQ(44100.0f, panel->correlationTrace->getSampleRate());
  for (const auto& s : panel->multiMeterView->getSpectra()) EXPECT_FLOAT_EQ(44100.0f, s->sampleRate);
}

// "Global Enable Meters" off stops the spectrum pages at once.
TEST_F(StereoImagerPanelTest, GlobalMeterSwitchReachesTheSpectra) {
  StereoImager* panel = open();
  Controller::BoolParam* meters = element("Global")->GetBoolController(String("Global Enable Meters"));
  ASSERT_NE(nullptr, meters);
  meters->setInOneGesture(false);
  ASSERT_FALSE(panel->multiMeterView->getSpectra().empty());
  for (const auto& s : panel->multiMeterView->getSpectra()) EXPECT_FALSE(s->metersEnabled);
  meters->setInOneGesture(true);
  for (const auto& s : panel->multiMeterView->getSpectra()) EXPECT_TRUE(s->metersEnabled);
}

// With any one layout window or element left out the panel still builds,
// answers every operation and draws.
TEST_F(StereoImagerPanelTest, BuildsAndDrawsWithAWindowOrAnElementLeftOut) {
  auto exercise = [this](StereoImager* panel) {
    panel->show();
    panel->layoutChildren();
    panel->updateMeters();
    panel->resetToDefaults();
    panel->onTrackChanged();
    panel->onSampleRateChanged(48000.0f);
    panel->setSoloMute(true);
    std::vector<UI::Window*> chain;
    panel->appendFocusChain(chain);
    draw();
    panel->hide();
  };
  const std::string text = module_page_test::layoutText(kLayout);
  for (const std::string& path : module_page_test::layoutWindowPaths(text)) {
    SCOPED_TRACE(path);
    StereoImager* panel = makePanel<StereoImager>(4);
    ASSERT_TRUE(loadLayoutWithout(kLayout, path));
    exercise(panel);
  }
  const std::vector<module_page_test::FakeProductOptions> variants = {
      module_page_test::suiteOptions().withoutElement("Stereo Imager"),
      module_page_test::suiteOptions().withoutChild("Stereo Imager", "Stereo Imager"),
      module_page_test::suiteOptions().withoutElement("AudioStreamer"),
      module_page_test::suiteOptions().withoutElement("Phase"),
      module_page_test::suiteOptions().withoutElement("Spectrum"),
      module_page_test::suiteOptions().withoutElement("Crossover Learn"),
      module_page_test::suiteOptions().withoutElement("ChannelOps"),
      module_page_test::suiteOptions().withoutElement("Global"),
  };
  for (size_t i = 0; i < variants.size(); ++i) {
    SCOPED_TRACE(i);
    useOptions(variants[i]);
    StereoImager* panel = makePanel<StereoImager>(4);
    ASSERT_TRUE(loadLayout(kLayout));
    exercise(panel);
  }
}

}  // namespace

namespace {

using UI::Panel::StereoImager;

class StereoImagerLearningTest : public module_page_test::ModulePageRig {};

// Crossover learning driven by the meter tick ends after six seconds of
// audio, once, and leaves the learned cutoffs applied on the processing side.
TEST_F(StereoImagerLearningTest, TheMeterTickEndsLearningAfterSixSecondsWithTheLearnedCutoffs) {
  element("Stereo Imager")->GetEnumController(String("Num Bands"))->setInOneGesture(4);
  auto* panel = makePanel<StereoImager>(StereoImager::kPanelIndex);
  ASSERT_TRUE(loadLayout("Stereo Imager Panel"));
  auto controller = panel->getBandController();
  ASSERT_TRUE(controller);
  int stopped = 0;
  ScopedConnection c = controller->learningStopped.connect(panel, [&stopped]() { ++stopped; });
  const std::vector<float> before = controller->GetCutoffs();
  controller->EnableLearning();
  ASSERT_TRUE(controller->IsLearningEnabled());
  const unsigned frames = 2048;
  unsigned processed = 0;
  std::vector<float> learned;
  while (stopped == 0 && processed < 10u * 44100u) {
    runBlock("Crossover Learn", frames);
    processed += frames;
    panel->updateMeters();
    if (stopped == 0) learned = controller->GetCutoffs();
  }
  EXPECT_EQ(1, stopped);
  EXPECT_GE(processed, 6u * 44100u);
  EXPECT_LT(processed, 6u * 44100u + 4u * frames);
  EXPECT_FALSE(controller->IsLearningEnabled());
  ASSERT_EQ(3u, learned.size());
  EXPECT_NE(before, learned) << "the cutoffs followed the learning";
  EXPECT_EQ(learned, controller->GetCutoffs()) << "and stay where it left them";
  runBlock();
  for (unsigned i = 0; i < 3; ++i) {
    const auto v = processingValue("Stereo Imager", String("Crossover Cutoff %1").Arg(i + 1).StdString().c_str());
    ASSERT_TRUE(v.has_value());
    EXPECT_NEAR(learned[i], boost::get<float>(*v), 0.01f) << i;
  }
  panel->updateMeters();
  EXPECT_EQ(1, stopped) << "a tick after the end does nothing";
}

}  // namespace

namespace {

// The crossover learner is one element shared by the multiband pages, each
// of which targets it when built: showing the imager page makes it learn
// the imager's crossover again (its band count, not another module's).
TEST_F(StereoImagerLearningTest, ShowingThePageTargetsTheSharedLearnerAgain) {
  element("Stereo Imager")->GetEnumController(String("Num Bands"))->setInOneGesture(2);
  element("Dynamics")->GetEnumController(String("Num Bands"))->setInOneGesture(4);
  auto* panel = makePanel<UI::Panel::StereoImager>(UI::Panel::StereoImager::kPanelIndex);
  ASSERT_TRUE(loadLayout("Stereo Imager Panel"));
  panel->hide();
  auto* learner = dynamic_cast<DSP::CrossoverAdaptation::CrossoverAdaptation*>(element("Crossover Learn"));
  if (!learner)
    learner = dynamic_cast<DSP::CrossoverAdaptation::CrossoverAdaptation*>(element("Crossover Learn/Crossover Learn"));
  ASSERT_NE(nullptr, learner);
  runBlock("Crossover Learn");
  EXPECT_EQ(1u, learner->GetCutoffCount());
  // Another page built later takes the learner.
  auto* dynamics = DSP::FindCrossoverWrapper(element("Dynamics"));
  ASSERT_NE(nullptr, dynamics);
  learner->SetTarget(dynamics->GetCrossover());
  runBlock("Crossover Learn");
  ASSERT_EQ(3u, learner->GetCutoffCount());
  panel->show();
  runBlock("Crossover Learn");
  EXPECT_EQ(1u, learner->GetCutoffCount());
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

// The left half below the meter view: the mode buttons with Polar S
// pressed, the stereo/mono circles, the quiet vectorscope, the two meters
// and the divider line at x = 471.
TEST_F(StereoImagerPanelTest, LeftHalfLooksRight) {
  StereoImager* panel = open();
  panel->layoutChildren();
  const golden::Pixels pixels = draw();
  if (const char* out = std::getenv("TAVRO_IMAGER_PANEL_PNG")) golden::writePng(out, pixels);
  EXPECT_TRUE(matchesGolden(crop(pixels, 40, 124, 440, 240), "stereo-imager-panel-left"));
}

// Before any audio the vectorscope shows what each mode draws without a
// signal: the polar frame, or the Lissajous diamond and axes, inside the
// view's rectangle.
TEST_F(StereoImagerPanelTest, TheVectorscopeShowsItsFrameAtRestInEveryMode) {
  StereoImager* panel = open();
  panel->layoutChildren();
  auto* scope = windowAs<UI::Vectorscope>("Vectorscope");
  ASSERT_NE(nullptr, scope);
  Controller::EnumParam* mode = element("AudioStreamer")->GetEnumController(String("Vectorscope Mode"));
  ASSERT_NE(nullptr, mode);
  const UI::Rect r = scope->getRect();
  for (unsigned m : {UI::Vectorscope::kLissajous, UI::Vectorscope::kPolarSample, UI::Vectorscope::kPolarLevel}) {
    mode->setInOneGesture(m);
    const golden::Pixels p = draw();
    unsigned drawn = 0;
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x) drawn += p.at(x, y) != 0xFF202020u;
    EXPECT_GT(drawn, 150u) << "mode " << m;
  }
}

}  // namespace

namespace {

// A band slider deleted while the panel lives: its band's bypass and the
// band count no longer reach it, and the focus order leaves it out.
TEST_F(StereoImagerPanelTest, ADeletedBandSliderIsForgotten) {
  StereoImager* panel = open();
  setBands(4);
  delete bandSlider(2);
  ASSERT_EQ(nullptr, bandSlider(2));
  panel->getBandController()->GetBandBypassController(1)->setInOneGesture(true);
  panel->getBandController()->GetBandBypassController(1)->setInOneGesture(false);
  setBands(3);
  std::vector<UI::Window*> chain;
  panel->appendFocusChain(chain);
  EXPECT_TRUE(bandSlider(1)->isEnabled());
  EXPECT_FALSE(bandSlider(4)->isEnabled());
}

}  // namespace
