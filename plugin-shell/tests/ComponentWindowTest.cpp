// The single-module editors in this process: the equalizer's window against
// small reference pictures, what a closed editor leaves behind, the tool
// windows' stored places and the preset readout's rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Equalizer/plugin/EqualizerPlugin.h"
#include "PluginCore/Preset/PresetHubBase.h"
#include "ShellTestSupport.h"
#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Trackable.h"
#include "dsp/meters/LevelMeter.h"
#include "plugin-shell/editor/ComponentMainWindow.h"
#include "plugin-shell/editor/ModuleMainWindow.h"
#include "plugin-shell/editor/PluginPresetBrowser.h"
#include "tests/support/ContextMenuClick.h"
#include "tests/support/DrawnTexts.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/IOPanelButtons.h"
#include "tests/support/LayoutFaults.h"
#include "tests/support/OptionTabEdits.h"
#include "tests/support/PageControls.h"
#include "tests/support/PluginCreationHooks.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/core/WindowAnimator.h"
#include "ui/graphics/DIBSection.h"
#include "ui/panels/modules/BaseView.h"
#include "ui/panels/modules/base/PanelBase.h"
#include "ui/panels/dialogs/options/OptionsDialog.h"
#include "ui/panels/equalizer/EqualizerPanel.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/history/TavroHistoryWindow.h"
#include "ui/panels/presets/PresetGroupBase.h"
#include "ui/views/meters/IOLevelMeter.h"
#include "ui/views/meters/IOPanel.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/WindowStack.h"
#include "ui/widgets/controls/GlyphText.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/product/TavroThresholdSlider.h"

namespace {

using TestSupport::DrawnText;
using TestSupport::describe;
using TestSupport::drawnTexts;
using TestSupport::shownUpTo;
using TestSupport::textFaults;
using TestSupport::wholeInside;

using ShellTest::Find;
using ShellTest::Instance;

class ComponentWindow : public ::testing::Test {
 protected:
  ComponentWindow() { setenv("TAVRO_NO_HELP_VIEWER", "1", 1); }
  ~ComponentWindow() override { Close(); }

  UI::ComponentMainWindow* Open() {
    PluginUIRequest r{};
    r.subOperation = 0;
    r.parentView = reinterpret_cast<void*>(0x5a5a);
    if (instance.Call(28, 1, &r) != kPluginDone) return nullptr;
    return dynamic_cast<UI::ComponentMainWindow*>(instance.plugin().GetEditor());
  }
  void Close() {
    PluginUIRequest r{};
    r.subOperation = 1;
    instance.Call(28, 1, &r);
  }

  ShellTest::PrivateUserFolders folders;
  Instance instance{Find("TsTavro7Equalizer")};
};

std::string goldenPath(const std::string& stem) {
  return std::string(TAVRO_SHARED_RESOURCES) + "/../../plugin-shell/tests/data/" + stem + ".png";
}

// The editor's widgets of the common kinds that the product styles: its own
// focus indicator and scroll bars; other kinds stay the framework's.
TEST_F(ComponentWindow, TheEditorMakesTheProductsFocusIndicatorAndScrollBars) {
  UI::ComponentMainWindow* e = Open();
  ASSERT_NE(e, nullptr);
  TestSupport::expectPluginCreationHooks(e->getFrame());
}

// The top left of the window (bypass, auto gain, preset arrows, the panel's
// corner) at both backing scales.
TEST_F(ComponentWindow, TheEqualizersWindowMatchesItsPictures) {
  // With the preset manager closed: its readout frame shows unpressed.
  instance.plugin().GetPreferences().SetBool(String("PresetShowAtStartup"), false);
  UI::ComponentMainWindow* window = Open();
  ASSERT_NE(window, nullptr);
  for (float scale : {1.0f, 2.0f}) {
    std::shared_ptr<UI::Native::DIBSection> pixels = window->paintInto(scale);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(pixels->getWidth(), int(1143 * scale));
    const int w = int(420 * scale), h = int(120 * scale);
    const golden::Pixels crop = golden::copyPixels(pixels->getPixels(), w, h, int(pixels->getStride()));
    const std::string stem = scale == 1.0f ? "equalizer_window_1x" : "equalizer_window_2x";
    EXPECT_TRUE(golden::matchesGolden(goldenPath(stem), std::string(TAVRO_SHELL_BUILD_DIR) + "/golden-failures",
                                      crop, 2))
        << stem;
  }
}

// The input/output column beside the panel stack: sliders, meters, their
// labels, scale marks and gain readouts, each whole and apart.
TEST_F(ComponentWindow, TheInputOutputColumnMatchesItsPicture) {
  instance.plugin().GetPreferences().SetBool(String("PresetShowAtStartup"), false);
  UI::ComponentMainWindow* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->getIOPanel(), nullptr);
  std::shared_ptr<UI::Native::DIBSection> pixels = window->paintInto(1.0f);
  ASSERT_NE(pixels, nullptr);
  const UI::Rect r = window->getIOPanel()->getFrameRect();
  ASSERT_EQ(r.right, 1142) << "the column reaches the editor's right edge";
  const int stride = int(pixels->getStride());
  const uint32_t* corner = pixels->getPixels() + static_cast<size_t>(r.top) * stride + r.left;
  const golden::Pixels crop = golden::copyPixels(corner, r.width(), 400, stride);
  EXPECT_TRUE(golden::matchesGolden(goldenPath("equalizer_io_column_1x"),
                                    std::string(TAVRO_SHELL_BUILD_DIR) + "/golden-failures", crop, 2));
}

// The equalizer's page in each processing mode and each view (the main view
// with and without the matching panel, all bands, full): every label, radio
// caption and button caption whole inside its windows and the panel stack,
// none drawn over another.
TEST_F(ComponentWindow, TheEqualizerPageKeepsEachTextWholeAndApartInEveryProcessingModeAndView) {
  instance.plugin().GetPreferences().SetBool(String("PresetShowAtStartup"), false);
  UI::ComponentMainWindow* window = Open();
  ASSERT_NE(window, nullptr);
  UI::WindowStack* stack = window->getPanelStack();
  ASSERT_NE(stack, nullptr);
  auto* page = dynamic_cast<UI::Panel::Equalizer*>(stack->getCurrentWindow());
  ASSERT_NE(page, nullptr);
  Controller::EnumParam* mode = page->element() ? page->element()->GetEnumController(String("Processing Mode")) : nullptr;
  ASSERT_NE(mode, nullptr);
  Controller::EnumParam* view = page->element()->GetEnumController(String("Active View"));
  Controller::BoolParam* matching = page->element()->GetBoolController(String("Show Matching Panel"));
  ASSERT_TRUE(view && matching);
  UI::SteppedAnimatorClock clock(*window->getDSPFrame()->getAnimator(), 1000);
  for (const auto& [v, withMatching] : {std::pair<unsigned, bool>{0, false}, {0, true}, {1, false}, {2, false}})
  for (unsigned m = 0; m < 3; ++m) {
    SCOPED_TRACE("view " + std::to_string(v) + (withMatching ? " with the matching panel" : "") +
                 ", processing mode " + std::to_string(m));
    mode->setInOneGesture(m);
    view->setInOneGesture(v);
    matching->setInOneGesture(withMatching);
    clock.runUntilIdle();
    EXPECT_GE(TestSupport::drawnTexts(stack).size(), 3u) << "the mode radios' captions at least";
    for (const std::string& fault : textFaults(*window->getDSPFrame(), stack)) ADD_FAILURE() << fault;
  }
}

// A preset load that waits for the idle step when the editor closes is
// finished or dropped with it: the chain is not left behind the preset
// change bypass.
TEST_F(ComponentWindow, ClosingTheEditorLeavesNoPresetLoadPending) {
  ASSERT_NE(Open(), nullptr);
  std::vector<std::vector<float>> audio = ShellTest::Noise(2, 512, 3);
  instance.Process(audio);
  Preset::PresetHubBase* hub = instance.transform().getPresetHub();
  ASSERT_NE(hub, nullptr);
  hub->loadPreset(nullptr, Preset::PresetData());
  ASSERT_TRUE(hub->isPending());
  ASSERT_TRUE(instance.transform().getPresetChangingBypass()) << "the host processes: the load waits behind it";
  Close();
  EXPECT_FALSE(hub->isPending());
  EXPECT_FALSE(instance.transform().getPresetChangingBypass());
}

// An options dialog shown when the editor closes keeps its edits, as OK
// does, rather than leaving them neither kept nor put back.
TEST_F(ComponentWindow, ClosingWhileTheOptionsDialogIsShownKeepsItsEditsAsOKDoes) {
  UI::ComponentMainWindow* window = Open();
  ASSERT_NE(window, nullptr);
  window->optionsButton->click();
  UI::Dialog::Option* options = window->getOptionsDialog();
  ASSERT_NE(options, nullptr);
  ASSERT_TRUE(window->getOptionsHostWindow()->isVisible());
  unsigned changes = 0;
  struct Receiver : Trackable {
  } receiver;
  options->optionsChanged.connect(&receiver, [&changes]() { ++changes; });
  const auto edited = TestSupport::editFirstOptionParam(*options);
  ASSERT_TRUE(edited);
  const double value = TestSupport::optionParamValue(*edited);
  Close();
  EXPECT_EQ(changes, 1u) << "the edit was left neither kept nor put back";
  EXPECT_EQ(TestSupport::optionParamValue(*edited), value);
}

// The options window's own close control ends its showing: the options
// button no longer shows pressed.

TEST_F(ComponentWindow, TheOptionsWindowsCloseControlReleasesItsButton) {
  UI::ComponentMainWindow* window = Open();
  ASSERT_NE(window, nullptr);
  window->optionsButton->click();
  UI::Native::HostWindow* host = window->getOptionsHostWindow();
  ASSERT_TRUE(host->isVisible());
  ASSERT_TRUE(window->optionsButton->isPressed());
  ASSERT_TRUE(host->requestClose());
  host->close();
  UI::Native::processPendingEvents();
  EXPECT_FALSE(host->isVisible());
  EXPECT_FALSE(window->optionsButton->isPressed());
}

// A right click on the input/output panel opens the frame's shared context
// menu; its "I/O Options" opens the options window.
TEST_F(ComponentWindow, TheSharedContextMenuServesTheWidgetsRightClicks) {
  UI::ComponentMainWindow* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->getIOPanel(), nullptr);
  ASSERT_TRUE(TestSupport::PickFromContextMenu(window->getDSPFrame(), window->getIOPanel(), "I/O Options"));
  EXPECT_TRUE(window->getOptionsHostWindow()->isVisible());
}

// The I/O panel's meter commands reach the plug-in's level meters, which sit
// inside composites of their own name: clearing a clip indicator clears the
// meter's latch and "reset all" its held maxima, on both sides.
TEST_F(ComponentWindow, TheInputOutputMetersCommandsResetTheSetsMeters) {
  UI::ComponentMainWindow* window = Open();
  ASSERT_NE(window, nullptr);
  UI::IOPanel* io = window->getIOPanel();
  ASSERT_NE(io, nullptr);
  std::vector<std::vector<float>> audio(2, std::vector<float>(512));
  for (int b = 0; b < 20; ++b) {
    for (float& v : audio[0]) v = 1.5f;
    for (float& v : audio[1]) v = -1.5f;
    instance.Process(audio);
    instance.Pump();
  }
  struct Side {
    UI::IOLevelMeter* widget;
    unsigned kind;
  };
  for (const Side& side : {Side{io->getInputMeter(), 0u}, Side{io->getOutputMeter(), 3u}}) {
    SCOPED_TRACE(side.kind);
    ASSERT_NE(side.widget, nullptr);
    DSP::Meter::Level::Level* meter = UI::IOPanel::meterCommandMeter(window->getModuleDSPSet(), side.kind);
    ASSERT_NE(meter, nullptr);
    std::vector<DSP::Meter::Level::ChannelLevels> levels(2);
    auto read = [&]() { return meter->FillLevelResult(0, levels, 0, true); };
    ASSERT_TRUE(read());
    ASSERT_TRUE(levels[0].clipLatched && levels[1].clipLatched);
    ASSERT_GT(levels[0].maxPeak, 0.0f);
    side.widget->clipResetRequested(0u, 0u);
    ASSERT_TRUE(read());
    EXPECT_FALSE(levels[0].clipLatched);
    EXPECT_TRUE(levels[1].clipLatched);
    side.widget->resetAllRequested(false);
    ASSERT_TRUE(read());
    EXPECT_EQ(levels[0].maxPeak, 0.0f);
    EXPECT_EQ(levels[1].maxPeak, 0.0f);
  }
}

// Tool-window places stored off the screen come back on it.
TEST_F(ComponentWindow, StoredToolWindowPlacesAreClampedToTheScreen) {
  UI::HeadlessDisplaySource screen({UI::DisplayInfo{1, 0, 0, 1600, 1000}});
  UI::DisplaySource* previous = UI::setDisplaySource(&screen);
  Util::ConfigFile& preferences = instance.plugin().GetPreferences();
  preferences.SetString(String("HostWindowGeometry/HistoryTool HostWindow.Geometry"),
                        UI::Rect::toString(UI::Rect(5000, 5369, 3000, 3459)));
  preferences.SetString(String("HostWindowGeometry/Tavro Options Host Window.Geometry"),
                        UI::Rect::toString(UI::Rect(-4000, -3310, -900, -441)));
  UI::ComponentMainWindow* window = Open();
  ASSERT_NE(window, nullptr);
  window->historyButton->click();
  window->optionsButton->click();
  const UI::Rect screenRect = UI::getBestScreenRect(UI::Rect(0, 1599, 0, 999));
  struct Case {
    const char* what;
    UI::Native::HostWindow* host;
  } cases[] = {{"history", window->getHistoryHostWindow()},
               {"options", window->getOptionsHostWindow()}};
  for (const Case& c : cases) {
    ASSERT_NE(c.host, nullptr) << c.what;
    const UI::Rect r = c.host->getFrameRect();
    EXPECT_EQ(UI::Rect::unite(screenRect, r), screenRect) << c.what << " at " << UI::Rect::toString(r).StdString();
  }
  Close();
  UI::setDisplaySource(previous);
}

// The readout: the default text for "<Default>", a "*" while the preset is
// modified that a second report leaves alone and false removes.
TEST_F(ComponentWindow, ThePresetReadoutMarksAModifiedPreset) {
  UI::ComponentMainWindow* window = Open();
  ASSERT_NE(window, nullptr);
  UI::Text* readout = window->getPresetReadout();
  UI::PresetGroupBase* group = window->getPresetGroup();
  ASSERT_NE(readout, nullptr);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(readout->getText(), String("Click an arrow to load a preset"));

  group->presetLoaded(String("Warm Master"));
  EXPECT_EQ(readout->getText(), String("Warm Master"));
  const struct {
    bool modified;
    const char* shown;
  } steps[] = {{true, "*Warm Master"}, {true, "*Warm Master"}, {false, "Warm Master"}, {false, "Warm Master"}};
  for (const auto& step : steps) {
    group->modifiedChanged(step.modified);
    EXPECT_EQ(readout->getText(), String(step.shown)) << step.modified;
  }
  // A long name is cut to the readout's width.
  group->presetLoaded(String(std::string(200, 'W').c_str()));
  EXPECT_LT(readout->getText().StdString().size(), 200u);
}

// "PresetShowAtStartup" opens the preset manager with the editor, both preset
// buttons pressed; "File.Preset Browser" then hides it.
TEST_F(ComponentWindow, PresetShowAtStartupOpensThePresetManager) {
  instance.plugin().GetPreferences().SetBool(String("PresetShowAtStartup"), true);
  UI::ComponentMainWindow* window = Open();
  ASSERT_NE(window, nullptr);
  UI::PresetGroupBase* group = window->getPresetGroup();
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->isPresetWindowVisible());
  EXPECT_TRUE(window->presetsButton->isPressed());
  EXPECT_TRUE(window->presetReadoutFrame->isPressed());
  EXPECT_NE(dynamic_cast<UI::PluginPresetGroup*>(group), nullptr);
  window->getCanvas().executeCommand(String("File.Preset Browser"), nullptr);
  EXPECT_FALSE(group->isPresetWindowVisible());
  EXPECT_FALSE(window->presetsButton->isPressed());
  instance.Pump();
  window->getCanvas().executeCommand(String("File.Preset Browser"), nullptr);
  EXPECT_TRUE(group->isPresetWindowVisible());
  instance.plugin().GetPreferences().SetBool(String("PresetShowAtStartup"), false);
}

// The preset manager opens with the editor exactly when the preset window's
// "show at startup" switch is on (off until the user turns it on), at the
// first opening of a profile as at every later one.
TEST_F(ComponentWindow, EveryOpeningFollowsTheShowAtStartupSwitch) {
  const struct {
    const char* stored;
    bool shown;
  } cases[] = {{nullptr, false}, {"false", false}, {"true", true}};
  Util::ConfigFile& preferences = instance.plugin().GetPreferences();
  for (const auto& c : cases) {
    if (c.stored)
      preferences.SetBool(String("PresetShowAtStartup"), std::string(c.stored) == "true");
    else
      preferences.RemoveKey(String("PresetShowAtStartup"));
    for (int opening = 1; opening <= 2; ++opening) {
      UI::ComponentMainWindow* window = Open();
      ASSERT_NE(window, nullptr);
      UI::PresetGroupBase* group = window->getPresetGroup();
      ASSERT_NE(group, nullptr);
      const std::string what = std::string(c.stored ? c.stored : "nothing") + " stored, opening " +
                               std::to_string(opening);
      EXPECT_EQ(group->isShowAtStartup(), c.shown) << what;
      EXPECT_EQ(group->isPresetWindowVisible(), c.shown) << what;
      EXPECT_EQ(window->presetsButton->isPressed(), c.shown) << what;
      EXPECT_EQ(window->presetReadoutFrame->isPressed(), c.shown) << what;
      Close();
    }
  }
}

// The editor's whole area, in frame coordinates.
UI::Rect editorRect(const UI::Frame& frame) {
  const UI::Size size = frame.getSize();
  return UI::Rect(0, size.width - 1, 0, size.height - 1);
}

// Every control a module page shows lies wholly inside the panel stack, the
// part of the editor beside the input/output panel: a press beyond the stack
// reaches no window of the page, so a control cut off there is dead.
class EveryModuleEditor : public ::testing::TestWithParam<std::string> {
 protected:
  EveryModuleEditor() { setenv("TAVRO_NO_HELP_VIEWER", "1", 1); }
  void TearDown() override {
    if (!opened_) return;
    PluginUIRequest close{};
    close.subOperation = 1;
    instance_->Call(28, 1, &close);
  }
  // The module's editor opened through the entry, or null.
  UI::ComponentMainWindow* OpenEditor() {
    instance_ = std::make_unique<Instance>(Find(GetParam()));
    PluginUIRequest open{};
    open.subOperation = 0;
    open.parentView = reinterpret_cast<void*>(0x5a5a);
    opened_ = instance_->Call(28, 1, &open) == kPluginDone;
    EXPECT_TRUE(opened_);
    return opened_ ? dynamic_cast<UI::ComponentMainWindow*>(instance_->plugin().GetEditor()) : nullptr;
  }

 private:
  ShellTest::PrivateUserFolders folders_;
  std::unique_ptr<Instance> instance_;
  bool opened_ = false;
};

TEST_P(EveryModuleEditor, ShowsEachControlOfEachPageInsideThePanelStack) {
  UI::ComponentMainWindow* window = OpenEditor();
  ASSERT_NE(window, nullptr);
  UI::WindowStack* stack = window->getPanelStack();
  ASSERT_NE(stack, nullptr);
  const UI::Rect area = stack->getFrameRect();
  // Nothing lies over the stack: the input/output panel is beside it.
  const auto& top = window->getDSPFrame()->getTopLevelWindows();
  bool above = false;
  for (UI::Window* other : top) {
    if (other == stack) {
      above = true;
    } else if (above && other->isVisible()) {
      const UI::Rect r = other->getFrameRect();
      const bool overlaps = r.left <= area.right && r.right >= area.left && r.top <= area.bottom && r.bottom >= area.top;
      EXPECT_FALSE(overlaps) << other->getName().StdString() << " lies over the panel stack";
    }
  }
  unsigned checked = 0;
  for (unsigned page = 0; page < stack->getPageCount(); ++page) {
    stack->setCurrentIndex(page);
    UI::Window* shown = stack->getCurrentWindow();
    ASSERT_NE(shown, nullptr) << page;
    for (const std::string& fault : TestSupport::controlsOutside(TestSupport::pageControls(shown), shown, area, &checked))
      ADD_FAILURE() << fault;
  }
  EXPECT_GT(checked, 0u);
}

// Every shown window of the editor around its panel stack (the tools row,
// the input/output column with its faders, meters, readouts and buttons):
// placed, inside its parent and the editor, clear of its siblings.
TEST_P(EveryModuleEditor, PlacesEveryShownWindowBesideThePanelStackInItsParentAndClearOfItsSiblings) {
  UI::ComponentMainWindow* window = OpenEditor();
  ASSERT_NE(window, nullptr);
  UI::Frame* frame = window->getDSPFrame();
  UI::WindowStack* stack = window->getPanelStack();
  ASSERT_NE(stack, nullptr);
  const UI::Rect editor = editorRect(*frame);
  size_t walked = 0;
  for (UI::Window* top : frame->getTopLevelWindows()) {
    if (!top->isVisible() || top == stack) continue;
    ++walked;
    for (const std::string& fault : TestSupport::layoutFaults(top, editor)) ADD_FAILURE() << fault;
  }
  EXPECT_GT(walked, 0u);
  EXPECT_NE(window->getIOPanel(), nullptr);
}

// Each page in the editor's stack, at rest, with every slider at either end
// of its range and split into mid and side: every shown window placed,
// inside its parent and the editor, clear of its siblings. The pages' own
// layouts are drawn for the application's wider stack.
TEST_P(EveryModuleEditor, PlacesEveryShownWindowOfEachPageInItsParentAndClearOfItsSiblings) {
  UI::ComponentMainWindow* window = OpenEditor();
  ASSERT_NE(window, nullptr);
  UI::WindowStack* stack = window->getPanelStack();
  ASSERT_NE(stack, nullptr);
  const UI::Rect editor = editorRect(*window->getDSPFrame());
  const auto walk = [&](const char* state) {
    for (unsigned page = 0; page < stack->getPageCount(); ++page) {
      SCOPED_TRACE(std::string(state) + ", page " + std::to_string(page));
      stack->setCurrentIndex(page);
      // As the host shows it: a filter curve shows its landmark labels only
      // until its first paint.
      ASSERT_NE(window->paintInto(1.0f), nullptr);
      for (const std::string& fault : TestSupport::layoutFaults(stack, editor)) ADD_FAILURE() << fault;
    }
  };
  walk("at rest");
  for (bool toMaximum : {false, true}) {
    for (unsigned page = 0; page < stack->getPageCount(); ++page)
      TestSupport::setEverySlider(stack->findWindow(page), toMaximum);
    walk(toMaximum ? "every slider at its maximum" : "every slider at its minimum");
  }
  // Split into mid and side with the side's controls chosen, as a user does.
  // The stereo imager, the maximizer and the vintage limiter and tape work
  // on both channels alike.
  const std::string name = GetParam();
  const bool splits = name.find("Imager") == std::string::npos && name.find("Maximizer") == std::string::npos &&
                      name.find("VintageLimiter") == std::string::npos && name.find("VintageTape") == std::string::npos;
  auto* module = dynamic_cast<UI::ModuleMainWindow*>(window);
  DSP::Element* element = module ? module->getModuleElement() : nullptr;
  Controller::EnumParam* mode = element ? element->GetEnumController(String("Processing Mode")) : nullptr;
  ASSERT_EQ(mode != nullptr, splits);
  if (!splits) return;
  mode->setInOneGesture(1u);
  unsigned sides = 0;
  for (unsigned page = 0; page < stack->getPageCount(); ++page)
    if (auto* side = dynamic_cast<UI::Button*>(
            TestSupport::findWindow(stack->findWindow(page), "Mid/Side Aux Control Button"))) {
      side->click();
      ++sides;
    }
  EXPECT_EQ(sides, 1u) << "the side's control button";
  walk("mid and side, the side's controls shown");
}

// Every parameter a page of the editor binds by name is one of the module's
// elements: a switch bound to nothing would do nothing.
TEST_P(EveryModuleEditor, BindsOnlyParametersItsElementsHave) {
  UI::Panel::clearBindingFailures();
  UI::ComponentMainWindow* window = OpenEditor();
  ASSERT_NE(window, nullptr);
  UI::WindowStack* stack = window->getPanelStack();
  ASSERT_NE(stack, nullptr);
  for (unsigned page = 0; page < stack->getPageCount(); ++page) stack->setCurrentIndex(page);
  for (const String& failure : UI::Panel::bindingFailures()) ADD_FAILURE() << failure.StdString();
}

// The input/output panel beside the stack: each of its windows inside the
// editor and off the stack, each text whole and none drawn over another.
TEST_P(EveryModuleEditor, KeepsTheInputOutputPanelWholeAndItsTextsApart) {
  UI::ComponentMainWindow* window = OpenEditor();
  ASSERT_NE(window, nullptr);
  UI::WindowStack* stack = window->getPanelStack();
  UI::IOPanel* io = window->getIOPanel();
  ASSERT_NE(stack, nullptr);
  ASSERT_NE(io, nullptr);
  const UI::Rect editor = editorRect(*window->getDSPFrame());
  const UI::Rect area = stack->getFrameRect();

  const TestSupport::IOPanelFaults found = TestSupport::ioPanelFaults(io, editor, area);
  EXPECT_GT(found.windows, 20u);
  EXPECT_GE(found.texts, 10u) << "labels, scale marks and gain readouts";
  for (const std::string& fault : found.faults) ADD_FAILURE() << fault;
}

// Each page of the panel stack, with the tools row and the input/output panel
// beside it, as the frame paints it: every text (labels, glyph texts and what
// the buttons and readouts draw) whole inside its own window and every window
// above it, apart from every other text, and off every other button's circle
// or box.
TEST_P(EveryModuleEditor, ShowsEveryTextOfEachPageWholeAndApart) {
  UI::ComponentMainWindow* window = OpenEditor();
  ASSERT_NE(window, nullptr);
  UI::Frame* frame = window->getDSPFrame();
  UI::WindowStack* stack = window->getPanelStack();
  ASSERT_NE(stack, nullptr);
  const UI::Rect editor = editorRect(*frame);
  const auto name = [](const DrawnText& t) { return t.window->getName().StdString() + " \"" + t.text + "\""; };
  for (unsigned page = 0; page < stack->getPageCount(); ++page) {
    stack->setCurrentIndex(page);
    UI::Window* shown = stack->getCurrentWindow();
    ASSERT_NE(shown, nullptr) << page;
    const std::string where = shown->getName().StdString() + ": ";
    const std::vector<DrawnText> texts = TestSupport::everyDrawnText(*frame);
    std::vector<TestSupport::ButtonMark> marks;
    for (UI::Window* top : frame->getTopLevelWindows()) {
      if (!top->isVisible()) continue;
      const std::vector<TestSupport::ButtonMark> m = TestSupport::buttonMarks(top);
      marks.insert(marks.end(), m.begin(), m.end());
    }
    ASSERT_GT(texts.size(), 20u) << where << "the tools row's captions, the panel's and the meters' texts";
    ASSERT_TRUE(std::any_of(texts.begin(), texts.end(), [](const DrawnText& t) { return t.text == "PRESETS"; }))
        << where << "a push button's caption, as it draws it";
    for (size_t i = 0; i < texts.size(); ++i) {
      const DrawnText& t = texts[i];
      const UI::Window* cut = TestSupport::cutBy(t, nullptr);
      EXPECT_TRUE(cut == nullptr && UI::Rect::intersect(t.box, editor) == t.box)
          << where << describe(name(t), t.box) << " is cut by "
          << (cut ? describe(cut->getName().StdString(), cut->getFrameRect()) : std::string("the editor"));
      for (size_t j = i + 1; j < texts.size(); ++j)
        EXPECT_TRUE(UI::Rect::intersect(t.box, texts[j].box).isEmpty())
            << where << describe(name(t), t.box) << " overprints " << describe(name(texts[j]), texts[j].box);
      for (const TestSupport::ButtonMark& m : marks)
        EXPECT_FALSE(TestSupport::runsInto(t, m))
            << where << describe(name(t), t.box) << " runs into "
            << describe(m.button->getName().StdString(), m.box);
    }
  }
}

void collectThresholdSliders(UI::Window* window, std::vector<UI::TavroThresholdSlider*>& out) {
  for (UI::Window* child : window->getChildren()) {
    if (auto* slider = dynamic_cast<UI::TavroThresholdSlider*>(child)) out.push_back(slider);
    collectThresholdSliders(child, out);
  }
}

int luminance(uint32_t argb) {
  return (2 * int((argb >> 16) & 0xFF) + 5 * int((argb >> 8) & 0xFF) + int(argb & 0xFF)) / 8;
}

// A threshold slider's value stands on its handle's flag, in a colour that
// reads on it: beside the flag a value was cut by its group, or stood at the
// group's left edge on the other slider's flag.
TEST_P(EveryModuleEditor, ShowsEachThresholdValueOnItsHandle) {
  UI::ComponentMainWindow* window = OpenEditor();
  ASSERT_NE(window, nullptr);
  unsigned checked = 0;
  UI::WindowStack* stack = window->getPanelStack();
  ASSERT_NE(stack, nullptr);
  for (unsigned page = 0; page < stack->getPageCount(); ++page) {
    stack->setCurrentIndex(page);
    UI::Window* shown = stack->getCurrentWindow();
    ASSERT_NE(shown, nullptr) << page;
    const std::shared_ptr<UI::Native::DIBSection> pixels = window->paintInto(1.0f);
    ASSERT_NE(pixels, nullptr);
    const int stride = int(pixels->getStride());
    const auto at = [&](int x, int y) { return pixels->getPixels()[static_cast<size_t>(y) * stride + x]; };
    std::vector<UI::TavroThresholdSlider*> sliders;
    collectThresholdSliders(shown, sliders);
    for (UI::TavroThresholdSlider* slider : sliders) {
      UI::Text* readout = slider->getReadout();
      if (!shownUpTo(slider, shown) || !readout || !shownUpTo(readout, shown)) continue;
      const std::string what = slider->getName().StdString();
      ++checked;
      const std::vector<DrawnText> texts = drawnTexts(readout->getParent());
      const auto value = std::find_if(texts.begin(), texts.end(), [&](const DrawnText& t) { return t.window == readout; });
      ASSERT_NE(value, texts.end()) << what << ": its value is not drawn";
      const UI::Rect s = slider->getFrameRect();
      const UI::Rect flag = slider->getHandleImageRect().offset(s.left, s.top);
      EXPECT_TRUE(value->box.left >= flag.left && value->box.right <= flag.right)
          << what << ": " << describe("\"" + value->text + "\"", value->box) << " beside "
          << describe("its handle", flag);
      // The flag's own colour is the one most of it shows.
      std::map<uint32_t, int> count;
      for (int y = flag.top; y <= flag.bottom; ++y)
        for (int x = flag.left; x <= flag.right; ++x) ++count[at(x, y)];
      const uint32_t ground =
          std::max_element(count.begin(), count.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
              ->first;
      const UI::Rect inked = UI::Rect::intersect(value->box, flag);
      int strokes = 0;
      for (int y = inked.top; y <= inked.bottom; ++y)
        for (int x = inked.left; x <= inked.right; ++x)
          if (std::abs(luminance(at(x, y)) - luminance(ground)) > 96) ++strokes;
      EXPECT_GE(strokes, 10) << what << ": \"" << value->text << "\" does not read on its flag";

      // The widest value a threshold shows stays on the flag's face: the
      // face is the run of the flag's colour along its top row (its point
      // starts lower down); the value's ink is what painting it changes.
      const String shownText = readout->getText();
      readout->setText(String());
      slider->placeReadoutVertical();
      const std::shared_ptr<UI::Native::DIBSection> bare = window->paintInto(1.0f);
      readout->setText(String("-88.8"));
      slider->placeReadoutVertical();
      const std::shared_ptr<UI::Native::DIBSection> widest = window->paintInto(1.0f);
      ASSERT_TRUE(bare && widest);
      const auto pixel = [&](const UI::Native::DIBSection& d, int x, int y) {
        return d.getPixels()[static_cast<size_t>(y) * d.getStride() + x];
      };
      int top = flag.top;
      while (top <= flag.bottom && [&] {
        for (int x = flag.left; x <= flag.right; ++x)
          if (pixel(*bare, x, top) == ground) return false;
        return true;
      }())
        ++top;
      ASSERT_LE(top, flag.bottom) << what << ": no flag drawn";
      int faceLeft = flag.left;
      while (faceLeft <= flag.right && pixel(*bare, faceLeft, top) != ground) ++faceLeft;
      int faceRight = faceLeft;
      while (faceRight + 1 <= flag.right && pixel(*bare, faceRight + 1, top) == ground) ++faceRight;
      int inkLeft = INT32_MAX, inkRight = INT32_MIN;
      const int height = int(widest->getHeight()), width = int(widest->getWidth());
      for (int y = std::max(0, flag.top - 4); y <= std::min(height - 1, flag.bottom + 4); ++y)
        for (int x = std::max(0, flag.left - 40); x <= std::min(width - 1, flag.right + 40); ++x)
          if (pixel(*bare, x, y) != pixel(*widest, x, y)) {
            inkLeft = std::min(inkLeft, x);
            inkRight = std::max(inkRight, x);
          }
      ASSERT_LE(inkLeft, inkRight) << what << ": \"-88.8\" draws nothing";
      // Clipped ink does not show in the pixels: the text's own box too.
      const std::vector<DrawnText> wide = drawnTexts(readout->getParent());
      const auto box = std::find_if(wide.begin(), wide.end(), [&](const DrawnText& t) { return t.window == readout; });
      ASSERT_NE(box, wide.end());
      inkLeft = std::min(inkLeft, box->box.left);
      inkRight = std::max(inkRight, box->box.right);
      EXPECT_TRUE(inkLeft >= faceLeft && inkRight <= faceRight)
          << what << ": \"-88.8\" drawn at " << inkLeft << ".." << inkRight << " runs off its flag's face at "
          << faceLeft << ".." << faceRight;
      readout->setText(shownText);
      slider->placeReadoutVertical();
    }
  }
  const std::string editor = GetParam();
  const bool hasThresholds = editor.find("Maximizer") != std::string::npos || editor.find("DynEq") != std::string::npos ||
                             editor.find("VintageLimiter") != std::string::npos ||
                             editor.find("VintageCompressor") != std::string::npos;
  if (hasThresholds) {
    EXPECT_GT(checked, 0u) << "no threshold slider shown";
  }
}

std::vector<std::string> ModuleEditors() {
  std::vector<std::string> out;
  for (const ShellTest::Deliverable& d : ShellTest::Deliverables())
    if (!d.moduleElement.empty()) out.push_back(d.file);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Deliverables, EveryModuleEditor, ::testing::ValuesIn(ModuleEditors()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
