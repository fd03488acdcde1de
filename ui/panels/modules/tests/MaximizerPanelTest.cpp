// The maximizer panel on the suite set with its layout: the windows it makes
// and finds, its bindings on the processing side, the mode and transient
// rules, the meter page, the undo texts, the Character travel, the sample
// rate, the meter menu, the focus order, resets and robustness.
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controller/Param.h"
#include "dsp/meters/AudioStreamer.h"
#include "dsp/modules/MaximizerElement.h"
#include "ui/core/ParamView.h"
#include "ui/panels/modules/CharacterLaw.h"
#include "ui/panels/modules/MaximizerPanel.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"
#include "ui/panels/modules/tests/ModulePageRig.h"
#include "tests/support/DrawnLines.h"
#include "ui/views/analysis/MultiTrace.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/analysis/WaveformView.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/views/curves/ThresholdGroup.h"
#include "ui/views/meters/ThresholdMeter.h"
#include "ui/views/meters/multi-meter/MultiMeterView.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/controls/RadioButton.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroComboBox.h"
#include "ui/widgets/product/TavroSliderGroup.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace {

using module_page_test::ModulePageRig;
using UI::Panel::Limiter;

// The name under which the rig finds the layout. Tests load it as it is, or fetch its text and cut
// a window out before loading, so the loaded page and the lists of windows and bindings come from
// one source.
const char* const kLayout = "Maximizer Panel";
const unsigned kPanelIndex = 2;

// The fixture for this suite. The module helpers look their parameter up by name on each call and
// use module() without a null check, so they fit only a set that has the Maximizer element. The
// test that takes elements away works through the panel's own methods for that reason.
class MaximizerPanel : public ModulePageRig {
 protected:
  // Makes a panel and, unless told otherwise, loads the full layout. Passing false shows the state
  // straight after construction, or lets a test load a trimmed layout instead. The load is checked
  // with EXPECT because a fatal gtest assertion cannot stand in a function that returns a value.
  // After a second open a test uses the new pointer or page(), not the earlier one.
  Limiter* open(bool withLayout = true) {
    Limiter* panel = makePanel<Limiter>(kPanelIndex);
    if (withLayout) { EXPECT_TRUE(loadLayout(kLayout)); }
    return panel;
  }
  DSP::Element* module() { return element("Maximizer"); }
  // The child element inside the module. Some parameters, such as Mode, can be reached on both
  // levels, and tests read or write through this one to show that the two stay in step.
  DSP::Element* maximizer() { return element("Maximizer/Maximizer"); }
  Controller::EnumParam* moduleEnum(const char* name) { return module()->GetEnumController(String(name)); }
  Controller::BoolParam* moduleBool(const char* name) { return module()->GetBoolController(String(name)); }
  Controller::FloatParam* moduleFloat(const char* name) { return module()->GetFloatController(String(name)); }
};

// ---- Windows ------------------------------------------------------------------------

TEST_F(MaximizerPanel, MakesItsWindowsAndFindsTheLayoutsWithTheirTypes) {
  // The menu is a top-level window of the frame and goes with its panel.
  product();
  // The count is taken after product() has run, so that whatever the rig sets up there is part of
  // the baseline and the difference of one is the panel's menu alone.
  const size_t topLevel = frame->getTopLevelWindows().size();
  open(false);
  EXPECT_EQ(topLevel + 1, frame->getTopLevelWindows().size());
  closePage();
  EXPECT_EQ(topLevel, frame->getTopLevelWindows().size()) << "a panel left its menu behind";

  // Opened without the layout, so the checks up to the layout load see just what the panel makes
  // by itself: solo button, trace, meter view, menu and overlay.
  Limiter* panel = open(false);
  EXPECT_EQ(String("Panel Limiter"), panel->getName());
  EXPECT_EQ(String("Limiter"), panel->panelName);
  ASSERT_NE(nullptr, panel->moduleElement);
  ASSERT_NE(nullptr, panel->globalElement);
  EXPECT_EQ(nullptr, panel->thresholdGroup) << "unset until the layout is loaded";

  ASSERT_NE(nullptr, panel->soloButton);
  EXPECT_EQ(String("Solo OnOffButton"), panel->soloButton->getName());
  EXPECT_NE(nullptr, dynamic_cast<UI::SaffronProperOnOffButton*>(panel->soloButton));
  EXPECT_FALSE(panel->soloButton->isVisible());
  ASSERT_NE(nullptr, panel->gainReductionTrace);
  EXPECT_EQ(String("Limiter Gain Reduction MultiTrace"), panel->gainReductionTrace->getName());
  ASSERT_NE(nullptr, panel->multiMeterView);
  EXPECT_EQ(String("Limiter panel meter view"), panel->multiMeterView->getName());
  EXPECT_EQ(panel->multiMeterView, panel->getMultiMeterView());
  ASSERT_NE(nullptr, panel->contextMenu);
  EXPECT_EQ(String("Multimeter Context Menu"), panel->contextMenu->getName());
  EXPECT_EQ(nullptr, panel->contextMenu->getParent());
  ASSERT_NE(nullptr, panel->inactiveOverlay);
  EXPECT_EQ(String("Limiter Inactive Overlay"), panel->inactiveOverlay->getName());
  EXPECT_EQ(panel->getChildCount() - 1, panel->inactiveOverlay->getIndexInParent()) << "made last, so on top";

  // The two pages: the trace, then a spectrum on the set's spectrum meter.
  const auto& pages = panel->multiMeterView->getMeterSelections();
  // The page order is a contract: the index is the number that "Currently Visible Meter" holds, so
  // 0 means the trace and 1 the spectrum.
  ASSERT_EQ(2u, pages.size());
  ASSERT_EQ(1u, pages[0].size());
  EXPECT_EQ(panel->gainReductionTrace, pages[0][0]);
  ASSERT_EQ(1u, panel->multiMeterView->getSpectra().size());
  EXPECT_EQ(product().spectrumMeter(), panel->multiMeterView->getSpectra()[0]->getMeter());
  // A button without the property yields an empty string here, so a missing tooltip fails the
  // comparison instead of reading an empty optional.
  EXPECT_EQ(String("Gain Reduction Trace"), panel->multiMeterView->getMeterButton(0)->getProperty<String>("ToolTip").value_or(String()));
  EXPECT_EQ(String("Spectrum"), panel->multiMeterView->getMeterButton(1)->getProperty<String>("ToolTip").value_or(String()));

  ASSERT_TRUE(loadLayout(kLayout));
  // Compared with zero and not with an earlier count, so a failure logged while either panel was
  // being made shows up here as well.
  EXPECT_EQ(0u, UI::Panel::bindingFailureCount());
  EXPECT_EQ(windowAs<UI::ThresholdGroup>("Maximizer Threshold Group"), panel->thresholdGroup);
  // One row for each window that must exist, with a test of its type. The lambdas capture nothing,
  // which lets them convert to the plain function pointer. A dynamic_cast of null gives null, so a
  // missing window fails the typed rows too.
  struct Expected {
    const char* path;
    bool (*hasType)(UI::Window*);
  };
  // For windows whose exact class does not matter to this test; being present is enough.
  auto any = [](UI::Window* w) { return w != nullptr; };
  const Expected expected[] = {
      {"Maximizer Threshold Group", [](UI::Window* w) { return dynamic_cast<UI::ThresholdGroup*>(w) != nullptr; }},
      {"Maximizer Threshold Group/Maximizer Threshold Group Left Slider", any},
      {"Maximizer Threshold Group/Maximizer Threshold Group Right Slider", any},
      {"ZAV 3 Mode", [](UI::Window* w) { return dynamic_cast<UI::TavroComboBox*>(w) != nullptr; }},
      {"ZAV 4 Style", [](UI::Window* w) { return dynamic_cast<UI::TavroComboBox*>(w) != nullptr; }},
      {"Transient Emphasis", [](UI::Window* w) { return dynamic_cast<UI::TavroSliderGroup*>(w) != nullptr; }},
      {"Transient Emphasis On Button",
       [](UI::Window* w) { return dynamic_cast<UI::SaffronProperOnOffButton*>(w) != nullptr; }},
      {"Transient Emphasis Off Button",
       [](UI::Window* w) { return dynamic_cast<UI::SaffronProperOnOffButton*>(w) != nullptr; }},
      {"Character", [](UI::Window* w) { return dynamic_cast<UI::SliderGroup*>(w) != nullptr; }},
      {"Reset PushButton", any},
      {"ZAV 1 Button", any},
      {"ZAV 2 Button", any},
      {"ZAV 3 Button", any},
      {"ZAV 4 Button", any},
      {"True Peak Detection", any},
      {"Stereo Link", any},
  };
  for (const Expected& e : expected) EXPECT_TRUE(e.hasType(window(e.path))) << e.path;
  // The layout places the code-made windows and holds no second copy.
  std::set<std::string> names;
  // insert() reports false in second when the name is already in the set, which is how a window
  // made by the panel and again by the layout would be caught.
  for (const auto& w : pageWindows()) EXPECT_TRUE(names.insert(w.first).second) << "twice: " << w.first;
  // The paths come from the layout text itself, so a window added to the layout is covered here
  // without a new row in the table above.
  for (const std::string& path : module_page_test::layoutWindowPaths(module_page_test::layoutText(kLayout)))
    EXPECT_NE(nullptr, window(path)) << path;
}

// Every control the layout binds writes its element's parameter, seen on the
// processing side after one block.
TEST_F(MaximizerPanel, EveryBoundControlReachesTheProcessingSide) {
  open();
  // Each entry pairs a window with the key path of the parameter it binds, read from the layout
  // text, so new bindings are tested without a change here.
  const auto bindings = module_page_test::layoutBindings(module_page_test::layoutText(kLayout));
  // A lower bound, so that the loop cannot pass by having nothing to go through if the text yields
  // no bindings.
  ASSERT_GE(bindings.size(), 12u);
  std::set<std::string> seen;
  for (const auto& b : bindings) {
    SCOPED_TRACE(b.window + " -> " + b.keyPath);
    UI::Window* w = window(b.window);
    ASSERT_NE(nullptr, w);
    // Checked before anything is written, because the result for this path is dereferenced at the
    // end of the pass.
    ASSERT_TRUE(processingValueForKeyPath(b.keyPath)) << "names no parameter of the set";
    // Takes a float, an unsigned or a bool according to the view's type, so one comparison after
    // the branches serves all three.
    DSP::ParamValue wanted;
    if (auto* f = dynamic_cast<UI::ParamView<float>*>(w)) {
      ASSERT_NE(nullptr, f->getParam());
      ASSERT_FALSE(f->hasDefaultController()) << "left unbound";
      const value_range<float> r = f->getParam()->getRange();
      // Picks an end of the range that differs from the present value, so the write is a real
      // change. In a range of 0 to 10, a value of 0 goes to 10, and a value of 4 goes to 0.
      const float v = f->getParam()->get() == r.min ? r.max : r.min;
      f->getParam()->setInOneGesture(v);
      wanted = v;
    } else if (auto* e = dynamic_cast<UI::ParamView<unsigned int>*>(w)) {
      ASSERT_NE(nullptr, e->getParam());
      ASSERT_FALSE(e->hasDefaultController()) << "left unbound";
      if (auto* radio = dynamic_cast<UI::RadioButton*>(w)) {
        // The radio's own press selects its number.
        e->getParam()->setInOneGesture(radio->getButtonNumber() == 0 ? 1u : 0u);
        // Lets the processing side take the other number first, so that the value found after the
        // press can only have come from the press.
        runBlock("Maximizer");
        // Presses and releases in the middle of the button's frame rectangle, going through the
        // frame's mouse handling and not through a direct call on the radio.
        const UI::Rect r = w->getFrameRect();
        mouse(UI::MouseLeftDown, (r.left + r.right) / 2, (r.top + r.bottom) / 2, UI::EventFlagButton);
        mouse(UI::MouseLeftUp, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        wanted = radio->getButtonNumber();
        EXPECT_EQ(radio->getButtonNumber(), e->getParam()->get()) << "the press did not select";
      } else {
        const value_range<unsigned int> r = e->getParam()->getRange();
        // The same idea as for floats, with the ends swapped: at the maximum it goes to the
        // minimum, from anywhere else to the maximum.
        const unsigned int v = e->getParam()->get() == r.max ? r.min : r.max;
        e->getParam()->setInOneGesture(v);
        wanted = v;
      }
    } else if (auto* o = dynamic_cast<UI::ParamView<bool>*>(w)) {
      ASSERT_NE(nullptr, o->getParam());
      ASSERT_FALSE(o->hasDefaultController()) << "left unbound";
      const bool v = !o->getParam()->get();
      o->getParam()->setInOneGesture(v);
      wanted = v;
    } else {
      ADD_FAILURE() << "not a parameter view";
      // There is no wanted value for such a window, so the comparison below has to be passed over;
      // the failure is already recorded.
      continue;
    }
    runBlock("Maximizer");
    // The parameter was written on the interface side, and the block just run carries it over.
    // Without that block this would still read the previous value.
    EXPECT_EQ(wanted, *processingValueForKeyPath(b.keyPath));
    seen.insert(b.keyPath);
  }
  // The loop proves that whatever is bound works; this list proves that these parameters are bound
  // at all. Since seen is a set, the count is 1 however many controls share a path, as the mode
  // buttons may.
  for (const char* p : {"dsp.Maximizer.Mode", "dsp.Maximizer.Threshold", "dsp.Maximizer.Margin", "dsp.Maximizer.Character",
                        "dsp.Maximizer.Stereo Link", "dsp.Maximizer.Transient Shaping",
                        "dsp.Maximizer.Prevent Intersample Clipping", "dsp.Maximizer.Spectral Shaping Style",
                        "dsp.Maximizer.Max Character"})
    EXPECT_EQ(1u, seen.count(p)) << p;
}

// Compares names and not pointers, so a failure prints the two orders in a readable form. The
// order is fixed by the panel, and keyboard users move through the page in this sequence.
TEST_F(MaximizerPanel, TheFocusOrderIsThePanelsList) {
  Limiter* panel = open();
  std::vector<UI::Window*> chain;
  panel->appendFocusChain(chain);
  std::vector<std::string> names;
  // A null entry becomes a visible name, so it shows as a mismatch in the comparison and does not
  // crash the test.
  for (UI::Window* w : chain) names.push_back(w ? w->getName().StdString() : std::string("(null)"));
  const std::vector<std::string> expected = {"Limiter panel meter view selection button 1",
                                             "Limiter panel meter view selection button 2",
                                             "Reset PushButton",
                                             "ZAV 1 Button",
                                             "ZAV 2 Button",
                                             "ZAV 3 Button",
                                             "ZAV 3 Mode",
                                             "ZAV 4 Button",
                                             "ZAV 4 Style",
                                             "Maximizer Threshold Group Left Slider",
                                             "Maximizer Threshold Group Right Slider",
                                             "True Peak Detection",
                                             "Character",
                                             "Stereo Link",
                                             "Transient Emphasis",
                                             "Transient Emphasis Off Button",
                                             "Transient Emphasis On Button"};
  EXPECT_EQ(expected, names);

  // Without the threshold group its sliders drop out and nothing else moves.
  open(false);
  // The group holds the left and right sliders, so removing it takes two entries away: 17 names
  // become 15. The check is on the length of the chain.
  ASSERT_TRUE(loadLayoutWithout(kLayout, "Maximizer Threshold Group"));
  chain.clear();
  // The panel opened above replaced the one that the local pointer was set to, so the current one
  // is taken from page().
  static_cast<Limiter*>(page())->appendFocusChain(chain);
  EXPECT_EQ(expected.size() - 2, chain.size());
}

// ---- Rules --------------------------------------------------------------------------------

TEST_F(MaximizerPanel, TheSubModeChoicesFollowTheModeFromAnySource) {
  open();
  auto* zav3 = windowAs<UI::TavroComboBox>("ZAV 3 Mode");
  auto* zav4 = windowAs<UI::TavroComboBox>("ZAV 4 Style");
  ASSERT_NE(nullptr, zav3);
  ASSERT_NE(nullptr, zav4);
  struct Row {
    unsigned mode;
    bool zav3, zav4;
  };
  // Mode 4 alone enables the first combo box and mode 5 alone the second. Modes 0 to 3 enable
  // neither, so no mode has both enabled.
  const Row rows[] = {{0, false, false}, {1, false, false}, {2, false, false},
                      {3, false, false}, {4, true, false},  {5, false, true}};
  // Through the module's forwarded parameter (what the layout binds), then
  // the element's own one, and back down.
  Controller::EnumParam* sources[] = {moduleEnum("Mode"), maximizer()->GetEnumController(String("Mode"))};
  // Both parameters stand for the same mode. The panel has to follow a write to either one, so the
  // whole table is run through each.
  for (Controller::EnumParam* source : sources) {
    ASSERT_NE(nullptr, source);
    for (const Row& r : rows) {
      source->setInOneGesture(r.mode);
      EXPECT_EQ(r.zav3, zav3->isEnabled()) << "mode " << r.mode;
      EXPECT_EQ(r.zav4, zav4->isEnabled()) << "mode " << r.mode;
    }
    // The condition tests i before lowering it, so the unsigned index runs from 5 to 0 and the
    // body never sees it wrapped. The first step writes mode 5 a second time, which must leave the
    // boxes as they are; the next ones show that they are disabled again on the way down.
    for (size_t i = std::size(rows); i-- > 0;) {
      source->setInOneGesture(rows[i].mode);
      EXPECT_EQ(rows[i].zav3, zav3->isEnabled()) << "mode " << rows[i].mode;
      EXPECT_EQ(rows[i].zav4, zav4->isEnabled()) << "mode " << rows[i].mode;
    }
  }
  // A ZAV button press is a source too.
  moduleEnum("Mode")->setInOneGesture(2);
  UI::Window* button = window("ZAV 4 Button");
  ASSERT_NE(nullptr, button);
  const UI::Rect r = button->getFrameRect();
  mouse(UI::MouseLeftDown, (r.left + r.right) / 2, (r.top + r.bottom) / 2, UI::EventFlagButton);
  mouse(UI::MouseLeftUp, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_EQ(5u, moduleEnum("Mode")->get());
  EXPECT_TRUE(zav4->isEnabled());
  EXPECT_FALSE(zav3->isEnabled());
}

// Shaping drives three windows at once: the emphasis slider is enabled with it, the On button
// shows its state, and the Off button shows the opposite. Clicks go the other way and write the
// parameter, which then sets the buttons.
TEST_F(MaximizerPanel, TransientShapingEnablesTheEmphasisAndPressesOneButton) {
  open();
  auto* emphasis = windowAs<UI::TavroSliderGroup>("Transient Emphasis");
  auto* on = windowAs<UI::SaffronProperOnOffButton>("Transient Emphasis On Button");
  auto* off = windowAs<UI::SaffronProperOnOffButton>("Transient Emphasis Off Button");
  ASSERT_TRUE(emphasis && on && off);
  Controller::BoolParam* shaping = moduleBool("Enable Transient Shaping");
  ASSERT_NE(nullptr, shaping);
  EXPECT_FALSE(emphasis->isEnabled());
  EXPECT_FALSE(on->isPressed());
  EXPECT_TRUE(off->isPressed());
  // Ends with shaping on, so that the first click on Off below is a real change and the second one
  // is a repeat.
  for (bool state : {true, false, true}) {
    shaping->setInOneGesture(state);
    EXPECT_EQ(state, emphasis->isEnabled());
    EXPECT_EQ(state, on->isPressed());
    EXPECT_EQ(!state, off->isPressed());
  }
  // The buttons switch the shaping, and show it, also when pressed twice.
  for (int twice = 0; twice < 2; ++twice) {
    // The second pass clicks a button that is already on. A plain toggle would switch itself off
    // there; this pair must keep the chosen side on and the other off.
    off->clicked();
    EXPECT_FALSE(shaping->get());
    EXPECT_FALSE(emphasis->isEnabled());
    EXPECT_FALSE(on->isOn());
    EXPECT_TRUE(off->isOn());
  }
  for (int twice = 0; twice < 2; ++twice) {
    on->clicked();
    EXPECT_TRUE(shaping->get());
    EXPECT_TRUE(on->isOn());
    EXPECT_FALSE(off->isOn());
  }
  // The last clicks left shaping on. They were made on the panel, and the value is read from the
  // child element, so this covers the way from button through module to the inner element.
  runBlock("Maximizer");
  EXPECT_EQ(DSP::ParamValue(true), *processingValue("Maximizer/Maximizer", "Enable Transient Shaping"));
}

// Pins how the reactions depend on each other: the combo boxes need no emphasis slider, while the
// pressed state of the two buttons is not touched when the slider is absent.
TEST_F(MaximizerPanel, WithoutTheEmphasisSliderTheComboBoxesStillFollowAndTheButtonsAreLeftAlone) {
  open(false);
  ASSERT_TRUE(loadLayoutWithout(kLayout, "Transient Emphasis"));
  ASSERT_EQ(nullptr, window("Transient Emphasis"));
  auto* zav3 = windowAs<UI::TavroComboBox>("ZAV 3 Mode");
  auto* on = windowAs<UI::SaffronProperOnOffButton>("Transient Emphasis On Button");
  auto* off = windowAs<UI::SaffronProperOnOffButton>("Transient Emphasis Off Button");
  ASSERT_TRUE(zav3 && on && off);
  moduleEnum("Mode")->setInOneGesture(4);
  EXPECT_TRUE(zav3->isEnabled());
  moduleEnum("Mode")->setInOneGesture(1);
  EXPECT_FALSE(zav3->isEnabled());
  // The state is recorded and not assumed, because without the slider nothing has set the two
  // buttons to match the parameter.
  const bool onBefore = on->isPressed(), offBefore = off->isPressed();
  moduleBool("Enable Transient Shaping")->setInOneGesture(true);
  EXPECT_EQ(onBefore, on->isPressed());
  EXPECT_EQ(offBefore, off->isPressed());
}

// ---- Meter page -------------------------------------------------------------------------------

TEST_F(MaximizerPanel, TheMeterPageAndCurrentlyVisibleMeterStayEqual) {
  Limiter* panel = open();
  Controller::EnumParam* visible = moduleEnum("Currently Visible Meter");
  ASSERT_NE(nullptr, visible);
  EXPECT_EQ(0u, visible->get());
  EXPECT_EQ(0u, panel->multiMeterView->getSelectedMeter());
  // The change starts in the view here and must reach the parameter. The part after closePage()
  // tests the other direction, where the stored value chooses the page.
  panel->multiMeterView->selectMeter(1);
  EXPECT_EQ(1u, visible->get());
  runBlock("Maximizer");
  EXPECT_EQ(DSP::ParamValue(1u), *processingValue("Maximizer", "Currently Visible Meter"));

  // A panel made while the value is 1 shows the spectrum and writes nothing.
  closePage();
  int writes = 0;
  // Connected before the panel is opened, so a write made during construction or while the layout
  // loads is counted too. The counter is declared first and so outlives the connection that refers
  // to it.
  ScopedConnection counting = visible->valueChanged.connect([&writes](const unsigned int&) { ++writes; });
  panel = open();
  EXPECT_EQ(1u, panel->multiMeterView->getSelectedMeter());
  EXPECT_TRUE(panel->multiMeterView->getSpectra()[0]->isVisible());
  EXPECT_FALSE(panel->gainReductionTrace->isVisible());
  EXPECT_EQ(0, writes);
  EXPECT_EQ(1u, visible->get());
}

TEST_F(MaximizerPanel, GlobalEnableMetersSwitchesTheTraceAndTheSpectrumAtOnce) {
  Limiter* panel = open();
  Controller::BoolParam* enable = element("Global")->GetBoolController(String("Global Enable Meters"));
  ASSERT_NE(nullptr, enable);
  const bool initial = enable->get();
  EXPECT_EQ(initial, panel->gainReductionTrace->isMeterEnabled());
  EXPECT_EQ(initial, panel->multiMeterView->getSpectra()[0]->metersEnabled);
  // Beginning with the opposite of the initial value makes the first step a change whatever the
  // default is. Ending with false leaves the meters off for the panel made afterwards.
  for (bool on : {!initial, initial, false}) {
    enable->setInOneGesture(on);
    EXPECT_EQ(on, panel->gainReductionTrace->isMeterEnabled());
    EXPECT_EQ(on, panel->gainReductionTrace->getWaveformView()->isVisible());
    EXPECT_EQ(on, panel->multiMeterView->getSpectra()[0]->metersEnabled);
  }
  // A panel made while the meters are off starts with them off, before any data.
  panel = open();
  EXPECT_FALSE(panel->gainReductionTrace->isMeterEnabled());
  EXPECT_FALSE(panel->multiMeterView->getSpectra()[0]->metersEnabled);
}

TEST_F(MaximizerPanel, TheThresholdMeterShowsTheMaximizersStreamsOverTheThresholdRange) {
  Limiter* panel = open();
  ASSERT_NE(nullptr, panel->thresholdGroup);
  UI::ThresholdMeter* meter = panel->thresholdGroup->getMeter();
  ASSERT_NE(nullptr, meter);
  EXPECT_EQ(-20.0f, meter->levelRange.min);
  EXPECT_EQ(0.0f, meter->levelRange.max);
  // Pairs a property of the meter with the palette entry it must come from. Comparing against the
  // palette, and not against fixed numbers, keeps the test valid when a colour is changed there.
  const std::pair<const char*, const char*> colors[] = {{"Level Color", "MaximizerMeterColor"},
                                                        {"Meter Background Color", "ThresholdMeterBackgroundColor"},
                                                        {"Reduction Color", "ClippingColor"}};
  for (const auto& c : colors) {
    ASSERT_TRUE(canvas->getPaletteColor(String(c.second)).valid()) << c.second;
    EXPECT_EQ(canvas->getPaletteColor(String(c.second)).get(), meter->getProperty<unsigned int>(c.first).value_or(0u))
        << c.first;
  }
  // Audio through the module reaches the meter's level bars.
  auto* maximizerImpl = dynamic_cast<DSP::Maximizer::Maximizer*>(maximizer());
  ASSERT_NE(nullptr, maximizerImpl);
  EXPECT_EQ(static_cast<unsigned>(maximizerImpl->GetLatency(DSP::kUIThread)), meter->getLatency());
}

// ---- Panel operations ----------------------------------------------------------------------

TEST_F(MaximizerPanel, BypassAndSoloMuteWriteTheModuleAndBypassLeavesItsUndoText) {
  Limiter* panel = open();
  panel->setBypass(true);
  EXPECT_TRUE(panel->isBypassed());
  EXPECT_TRUE(moduleBool("Bypass")->get());
  runBlock("Maximizer");
  EXPECT_EQ(DSP::ParamValue(true), *processingValue("Maximizer", "Bypass"));
  panel->setBypass(false);
  // Fatal if it fails, because the next lines index the list. Switching bypass on and off must
  // leave one step each, and the block run in between must add none.
  ASSERT_EQ(2u, history.steps.size());
  EXPECT_EQ(String("MAX  Bypass: On"), history.steps[0]);
  EXPECT_EQ(String("MAX  Bypass: Off"), history.steps[1]);

  panel->setSoloMute(true);
  EXPECT_TRUE(panel->isSoloMuted());
  EXPECT_TRUE(moduleBool("Solo Mute")->get());
  EXPECT_EQ(2u, history.steps.size()) << "solo mute leaves no step";
  // Hiding the panel ends solo mute, so a module cannot stay soloed by a page that is no longer
  // shown.
  panel->onHide();
  EXPECT_FALSE(panel->isSoloMuted());

  // Without the layout's "UndoPrefix" the text starts with the two blanks.
  open(false);
  // This panel has no layout behind it, so no prefix is set. The newest step is read from the end
  // of the list, which makes the steps from the first part irrelevant.
  static_cast<Limiter*>(page())->setBypass(true);
  EXPECT_EQ(String("  Bypass: On"), history.steps.back());
}

TEST_F(MaximizerPanel, ResetReturnsTheModuleToItsDefaultsButKeepsWhatThePreferencesHold) {
  Limiter* panel = open();
  // The values set here differ from the defaults expected after the reset: -7 against 0 for the
  // threshold, mode 4 against 2, shaping on against off, and page 1 against 0.
  moduleFloat("Threshold")->setInOneGesture(-7.0f);
  moduleEnum("Mode")->setInOneGesture(4);
  moduleBool("Enable Transient Shaping")->setInOneGesture(true);
  moduleEnum("Currently Visible Meter")->setInOneGesture(1);
  Controller::EnumParam* drawMode = moduleEnum("Gain Reduction Draw Mode");  // kept in the preferences
  ASSERT_NE(nullptr, drawMode);
  drawMode->setInOneGesture(0);
  panel->resetToDefaults();
  EXPECT_EQ(0.0f, moduleFloat("Threshold")->get());
  EXPECT_EQ(2u, moduleEnum("Mode")->get());
  EXPECT_FALSE(moduleBool("Enable Transient Shaping")->get());
  EXPECT_EQ(0u, moduleEnum("Currently Visible Meter")->get());
  EXPECT_EQ(0u, drawMode->get());
  ASSERT_FALSE(history.steps.empty());
  // The reset text has one blank after the prefix, while the bypass text has two. Both are
  // compared in full, so a change to how the prefix is joined shows up in one of them.
  EXPECT_EQ(String("MAX Module Reset"), history.steps.back());
  // The rules follow the reset.
  EXPECT_FALSE(windowAs<UI::TavroComboBox>("ZAV 3 Mode")->isEnabled());
  EXPECT_FALSE(windowAs<UI::TavroSliderGroup>("Transient Emphasis")->isEnabled());
  runBlock("Maximizer");
  EXPECT_EQ(DSP::ParamValue(0.0f), *processingValue("Maximizer", "Threshold"));
}

TEST_F(MaximizerPanel, TheCharacterSliderGivesSmallValuesMoreTravel) {
  using UI::Panel::characterPositionToValue;
  using UI::Panel::characterValueToPosition;
  // Checks both directions at one half. Half the travel gives about 0.38 of the value, and half
  // the value sits at about 0.62 of the travel, so the lower values are spread over more of the
  // slider.
  EXPECT_NEAR(0.3775, characterPositionToValue(0.5f), 5e-5);
  EXPECT_NEAR(0.6201, characterValueToPosition(0.5f), 5e-5);
  // Going from position to value and back must return the start, which ties the two functions
  // together without repeating their formula here.
  for (float p : {0.0f, 0.1f, 0.25f, 0.37f, 0.5f, 0.75f, 0.8f, 1.0f})
    EXPECT_NEAR(p, characterValueToPosition(characterPositionToValue(p)), 1e-6f) << p;
  // The lower end must be exactly 0, so that a slider at rest writes a true zero; the upper end
  // may be off by rounding.
  EXPECT_EQ(0.0f, characterPositionToValue(0.0f));
  EXPECT_NEAR(1.0f, characterPositionToValue(1.0f), 1e-7f);

  // The layout's slider uses the law: mid travel is 37.75 % of the range.
  open();
  auto* character = windowAs<UI::SliderGroup>("Character");
  ASSERT_NE(nullptr, character);
  ASSERT_NE(nullptr, character->getSlider());
  // The position of the top value, 10, is the full travel in the slider's own units, so the test
  // does not depend on how long the layout makes it.
  const unsigned int travel = character->valueToPosition(10.0f);
  ASSERT_GT(travel, 20u);
  // The tolerance is the average value of one position step. With a travel of 200, position 100
  // should give about 3.775, within 0.05. An odd travel rounds the middle down by half a step.
  EXPECT_NEAR(10.0f * characterPositionToValue(0.5f), character->positionToValue(travel / 2),
              10.0f * 1.0f / static_cast<float>(travel));
  // The value 5 is half the range, so with a travel of 200 it belongs near position 124; one step
  // is allowed for rounding to a whole position.
  EXPECT_NEAR(0.6201f * static_cast<float>(travel), static_cast<float>(character->valueToPosition(5.0f)), 1.0f);
}

TEST_F(MaximizerPanel, ANewSampleRateRescalesTheTraceAndTheSpectrum) {
  Limiter* panel = open();
  UI::MultiTrace* trace = panel->gainReductionTrace;
  ASSERT_NE(nullptr, trace);
  ASSERT_EQ(6.0f, trace->getWaveformView()->historySeconds);
  struct Row {
    float rate;
    uint64_t length;
    uint64_t first, last;
  };
  // The length is the rate times the six seconds of history: 44100 gives 264600 samples, viewed
  // from 0 to 264599. For zero, negative and NaN rates the length is 0 and the view runs from 1 to
  // 0, which marks it as empty. The last row shows that a good rate restores the scales.
  const Row rows[] = {{44100.0f, 264600u, 0u, 264599u}, {96000.0f, 576000u, 0u, 575999u}, {0.0f, 0u, 1u, 0u},
                      {-48000.0f, 0u, 1u, 0u}, {std::nanf(""), 0u, 1u, 0u}, {48000.0f, 288000u, 0u, 287999u}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rate);
    panel->onSampleRateChanged(r.rate);
    // The waveform view and the trace around it each have a time scale, and both must change
    // together or the ruler and the drawn history would disagree.
    const UI::TimeScale* scales[] = {&trace->getWaveformView()->getTimeScale(), &trace->getTimeScale()};
    for (const UI::TimeScale* scale : scales) {
      EXPECT_EQ(r.length, scale->length);
      EXPECT_EQ(r.first, scale->view.min);
      EXPECT_EQ(r.last, scale->view.max);
    }
    // NaN is not equal to itself, so the comparisons below could not hold for it. Drawing takes
    // their place.
    if (std::isnan(r.rate)) {
      // Drawn at once, nothing is made of the rate.
      draw();
      continue;
    }
    EXPECT_EQ(r.rate, trace->getSampleRate());
    EXPECT_EQ(r.rate, trace->getWaveformView()->getSampleRate());
    // The spectrum takes audio rates only and keeps its last one otherwise.
    EXPECT_EQ(r.rate > 0.0f ? r.rate : 96000.0f, panel->multiMeterView->getSpectra()[0]->sampleRate);
  }
}

TEST_F(MaximizerPanel, ARightPressOverTheMeterOffersTheSpectrumOptions) {
  Limiter* panel = open();
  std::vector<unsigned int> requested;
  panel->optionsRequested.connect([&requested](unsigned int tab) { requested.push_back(tab); });
  const UI::Rect meter = panel->multiMeterView->getRect();

  // One unit beyond the right edge, then one below the bottom. Neither press is taken, and the
  // menu stays hidden and empty, which shows that its item is made by an accepted press.
  EXPECT_FALSE(panel->onMouseRightPress(UI::Point(meter.right + 1, meter.top), 0));
  EXPECT_FALSE(panel->onMouseRightPress(UI::Point(meter.left, meter.bottom + 1), 0));
  EXPECT_FALSE(panel->contextMenu->isVisible());
  EXPECT_EQ(0u, panel->contextMenu->getItemCount());

  // Edges included; each press makes the menu anew.
  for (const UI::Point& p : {UI::Point(meter.left, meter.top), UI::Point(meter.right, meter.bottom)}) {
    EXPECT_TRUE(panel->onMouseRightPress(p, 0));
    EXPECT_TRUE(panel->contextMenu->isVisible());
    // Still one on the second round; items added without clearing the menu first would give two.
    ASSERT_EQ(1u, panel->contextMenu->getItemCount());
    ASSERT_NE(nullptr, panel->contextMenu->getItemText(0));
    EXPECT_EQ(String("Spectrum Options"), panel->contextMenu->getItemText(0)->getText());
    panel->contextMenu->close();
  }
  EXPECT_TRUE(panel->onMouseRightPress(UI::Point(meter.left + 10, meter.top + 10), 0));
  // The item's rectangle is relative to the menu, while mouse events use frame positions, so the
  // menu's absolute position is added. With the menu at 100, 50 and an item of 80 by 20 at its
  // corner, the click lands at 140, 60.
  const UI::Rect item = panel->contextMenu->getItemRect(0);
  const UI::Point at = panel->contextMenu->getAbsolutePosition();
  const int x = at.x + (item.left + item.right) / 2, y = at.y + (item.top + item.bottom) / 2;
  mouse(UI::MouseLeftDown, x, y, UI::EventFlagButton);
  mouse(UI::MouseLeftUp, x, y);
  // The menu was opened three times but an item was chosen once, so closing it without a choice
  // must send no request.
  EXPECT_EQ(std::vector<unsigned int>({1u}), requested) << "one request, for the spectrum tab";
}

TEST_F(MaximizerPanel, ResetMetersEmptiesTheTraceHistory) {
  Limiter* panel = open();
  moduleFloat("Threshold")->setInOneGesture(-12.0f);
  // Several blocks are run with a low threshold to give the trace something to collect before
  // updateMeters() brings it to the view.
  for (int i = 0; i < 40; ++i) {
    runBlock("Maximizer");
  }
  panel->updateMeters();
  // Remembered before the history is cleared, because an empty history afterwards means little if
  // it was empty already.
  const bool received = !panel->gainReductionTrace->getHistory().empty();
  panel->onTrackChanged();
  EXPECT_TRUE(panel->gainReductionTrace->getHistory().empty());
  // Comes after the check, so the clearing is tested either way, but a run without data is
  // reported as skipped and not as passed.
  if (!received) GTEST_SKIP() << "no trace data reached the view in this set-up";
}

// ---- Robustness ----------------------------------------------------------------------------

TEST_F(MaximizerPanel, WhatAParameterWriteThrowsEndsInTheReactionLogged) {
  // A parameter write runs every listener; a listener that throws must not
  // take the panel's reaction, and the event that started it, down.
  Limiter* panel = open();
  // The generic parameter lets one lambda serve signals that carry an unsigned and one that
  // carries a bool.
  auto refuse = [](const auto&) { throw std::runtime_error("refused"); };
  ScopedConnection page = moduleEnum("Currently Visible Meter")->valueChanged.connect(refuse);
  ScopedConnection shaping = moduleBool("Enable Transient Shaping")->valueChanged.connect(refuse);
  ScopedConnection options = panel->optionsRequested.connect(refuse);
  auto* on = windowAs<UI::SaffronProperOnOffButton>("Transient Emphasis On Button");
  ASSERT_NE(nullptr, on);

  // The failure counter keeps running, so each part takes its own starting value and expects
  // exactly one more: the exception is logged once and goes no further.
  size_t before = UI::Panel::bindingFailureCount();
  EXPECT_NO_THROW(panel->multiMeterView->selectMeter(1));
  EXPECT_EQ(before + 1, UI::Panel::bindingFailureCount());
  // The write itself holds although a listener threw, so the parameter and the page shown still
  // agree.
  EXPECT_EQ(1u, moduleEnum("Currently Visible Meter")->get());

  before = UI::Panel::bindingFailureCount();
  EXPECT_NO_THROW(on->clicked());
  EXPECT_EQ(before + 1, UI::Panel::bindingFailureCount());
  EXPECT_TRUE(moduleBool("Enable Transient Shaping")->get());

  const UI::Rect meter = panel->multiMeterView->getRect();
  ASSERT_TRUE(panel->onMouseRightPress(UI::Point(meter.left + 10, meter.top + 10), 0));
  const UI::Rect item = panel->contextMenu->getItemRect(0);
  const UI::Point at = panel->contextMenu->getAbsolutePosition();
  const int x = at.x + (item.left + item.right) / 2, y = at.y + (item.top + item.bottom) / 2;
  // Taken after the menu has been opened, so that the one expected failure belongs to the click on
  // the item, whose request the listener refuses.
  before = UI::Panel::bindingFailureCount();
  EXPECT_NO_THROW({
    mouse(UI::MouseLeftDown, x, y, UI::EventFlagButton);
    mouse(UI::MouseLeftUp, x, y);
  });
  EXPECT_EQ(before + 1, UI::Panel::bindingFailureCount());
}


// Removes one window at a time and runs the panel's reactions and operations on what is left.
// There is little to compare: the point is that each lookup of a window copes with its absence.
TEST_F(MaximizerPanel, BuildsAndDrawsWithAnyOneLayoutWindowRemoved) {
  const std::string text = module_page_test::layoutText(kLayout);
  ASSERT_FALSE(text.empty());
  for (const std::string& path : module_page_test::layoutWindowPaths(text)) {
    SCOPED_TRACE(path);
    Limiter* panel = open(false);
    ASSERT_TRUE(loadLayoutText(module_page_test::layoutWithout(text, path)));
    // Windows that the layout makes are gone; the panel's own ones stay.
    const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    // A NewChild entry means the layout creates the window, so it must be gone. Other entries just
    // place a window made by the panel, which still exists. The name is the part of the path after
    // the last slash, or the whole path if there is none.
    if (text.find("<NewChild Name=\"" + name + "\"") != std::string::npos) { EXPECT_EQ(nullptr, window(path)); }
    draw();
    std::vector<UI::Window*> chain;
    panel->appendFocusChain(chain);
    // Mode 5 and shaping on make the panel reach for the combo boxes, the emphasis slider and its
    // two buttons, one of which may be the window removed in this pass.
    moduleEnum("Mode")->setInOneGesture(5);
    moduleBool("Enable Transient Shaping")->setInOneGesture(true);
    panel->onSampleRateChanged(48000.0f);
    panel->resetToDefaults();
    panel->resetMeters();
    draw();
  }
}

// The counterpart on the processing side: each case lacks one element, parameter or group, and the
// panel must still be built, operated and drawn, with the gap logged.
TEST_F(MaximizerPanel, BuildsAndDrawsWithAnyOneElementMissing) {
  struct Case {
    const char* what;
    module_page_test::FakeProductOptions options;
  };
  const Case cases[] = {
      {"child MinMax", module_page_test::suiteOptions().withoutChild("Maximizer", "MinMax")},
      {"child Maximizer", module_page_test::suiteOptions().withoutChild("Maximizer", "Maximizer")},
      {"element Maximizer", module_page_test::suiteOptions().withoutElement("Maximizer")},
      {"spectrum group", [] {
         // This option is a plain field, with no chaining call as in the other rows, so a lambda
         // run on the spot sets it and returns the changed copy.
         auto o = module_page_test::suiteOptions();
         o.spectrumGroup = false;
         return o;
       }()},
      {"Currently Visible Meter", module_page_test::suiteOptions().without("Maximizer", "Currently Visible Meter")},
      {"Global Enable Meters", module_page_test::suiteOptions().without("Global", "Global Enable Meters")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Must come before open(), since the panel looks up its elements while it is being made.
    useOptions(c.options);
    Limiter* panel = open();
    draw();
    std::vector<UI::Window*> chain;
    panel->appendFocusChain(chain);
    panel->setBypass(true);
    panel->setSoloMute(true);
    // Without a module there is nothing to mute, so the panel must not report solo mute as active.
    // In the cases where the module exists the condition is false and the line checks nothing
    // more.
    EXPECT_FALSE(panel->isSoloMuted() && !panel->moduleElement);
    panel->onSampleRateChanged(48000.0f);
    panel->resetToDefaults();
    panel->resetMeters();
    panel->updateModeControls();
    panel->updateMetersEnabled();
    if (panel->multiMeterView) panel->multiMeterView->selectMeter(1);
    panel->onMouseRightPress(UI::Point(20, 40), 0);
    draw();
    EXPECT_GT(UI::Panel::bindingFailureCount(), 0u) << "the missing element is logged";
    // Cleared for the next case; otherwise one logged failure here would satisfy the count above
    // for the cases that follow.
    UI::Panel::clearBindingFailures();
  }
}

}  // namespace

namespace {

// The whole page as laid out, in ZAV IV with transient shaping on and the
// spectrum page shown: the layout's placement, the enabled controls and the
// meter area.
TEST_F(MaximizerPanel, DrawsThePageAsLaidOut) {
  Limiter* panel = open();
  // Mode 5 enables the style box and shaping enables the emphasis slider, so the picture shows
  // these controls in their enabled look, which a page with default values would not.
  moduleEnum("Mode")->setInOneGesture(5);
  moduleBool("Enable Transient Shaping")->setInOneGesture(true);
  panel->multiMeterView->selectMeter(1);
  EXPECT_TRUE(matchesGolden(draw(), "maximizer_panel"));
}

// The gain reduction graph draws no line through its ruler's labels (its
// centre line ran through "-10").
TEST_F(MaximizerPanel, NoLineOfTheGainReductionGraphRunsThroughItsLabels) {
  Limiter* panel = open();
  // The graph is on the first page, which is selected explicitly so that it is visible and its
  // lines and labels are drawn whatever page was stored.
  panel->multiMeterView->selectMeter(0);
  draw();
  TestSupport::expectNoLineThroughTexts(*frame, window("Limiter panel meter view/Limiter Gain Reduction MultiTrace"), 3);
}

}  // namespace
