/*
 * Exercises the module panel base through a concrete TestPanel: what construction sets up, how a
 * reset reaches the registered controls, how the solo button is wired and coloured, what the base
 * draws, and the helper functions around it. The fixture loads the resource archive and installs a
 * palette first, since the reset button takes its size from an embedded picture. Tests then build
 * a panel, change parameters or send mouse events, and read the counters and lists that the panel
 * and its parameters keep. Time-dependent cases move a manual clock and call the frame's idle
 * handler themselves.
 */
#include <climits>
#include <memory>
#include <utility>
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "controller/ParamMemory.h"
#include "tests/support/RecordingDrawContext.h"
#include "ui/core/UIClock.h"
#include "ui/graphics/DIBits.h"
#include "ui/panels/modules/base/PanelBase.h"
#include "ui/panels/modules/base/tests/PanelTestSupport.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/controls/Knob.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronButtonGroup.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using panel_test::CountingBool;
using panel_test::CountingEnum;
using panel_test::CountingFloat;
using panel_test::RecordingHistory;
using panel_test::TestPanel;

class PanelBaseTest : public widget_test::WidgetFixture {
 protected:
  // The archive has to be loaded before a panel is made, because the panel's constructor already
  // puts the embedded pictures on its reset button.
  PanelBaseTest() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    canvas->setPalette(new UI::TavroPalette());
  }

  // The build function runs inside the TestPanel constructor, so whatever it captures by reference
  // must exist before this call. The pulse timer is passed as null.
  TestPanel* makePanel(std::function<void(TestPanel&)> build = nullptr, unsigned int index = 2) {
    return new TestPanel(frame, root, index, &history, nullptr, std::move(build));
  }

  // A styled solo button without a parameter, as the panels make it.
  static std::function<void(TestPanel&)> withSoloButton(Controller::BoolParam* param = nullptr) {
    // The parameter pointer is captured by value and must outlive the button's use of it. With
    // null the button still has a parameter, which tests reach through getParam().
    return [param](TestPanel& p) {
      p.soloButton = new UI::SaffronProperOnOffButton(p.getFrame(), &p, "Solo OnOffButton", param);
    };
  }

  RecordingHistory history;
};

// Covers a panel built with no build function, so soloButton stays unset and the later calls show
// that the base copes without it.
TEST_F(PanelBaseTest, ConstructionNamesThePanelSizesItAndMakesTheResetButton) {
  TestPanel* panel = makePanel();
  EXPECT_EQ(panel->getName(), String("Panel Test"));
  EXPECT_EQ(panel->panelName, String("Test"));
  EXPECT_EQ(panel->panelIndex, 2u);
  EXPECT_EQ(panel->historyWindow, &history);
  EXPECT_EQ(panel->getWidth(), 500);
  EXPECT_EQ(panel->getHeight(), 350);
  EXPECT_EQ(panel->initCalls, 1) << "finishInit runs onInit once";

  auto* reset = dynamic_cast<UI::TavroPushButton*>(panel->findChild("Reset PushButton"));
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(panel->resetButton, reset);
  EXPECT_TRUE(reset->doubleClickEnabled);
  EXPECT_EQ(reset->getButtonOption(), UI::ButtonOptionNone);
  EXPECT_EQ(reset->getToolTipText(), String("Reset the active module view to its default state"));
  ASSERT_TRUE(reset->getNormalImage() && reset->getPressedImage()) << "both pictures are embedded";
  EXPECT_NE(reset->getNormalImage(), reset->getPressedImage());
  EXPECT_EQ(reset->getWidth(), reset->getNormalImage()->getWidth()) << "the picture sizes the button";

  // Without a solo button every step that needs one is skipped.
  std::vector<UI::Window*> header;
  // An empty list has to stay empty: a panel without a solo button must not append a null entry
  // that a caller would then dereference.
  panel->appendHeaderButtons(header);
  EXPECT_TRUE(header.empty());
  panel->setSolo(true);
  panel->onPaletteChanged();

  panel->onTrackChanged();
  EXPECT_EQ(panel->meterResets, 1);
  EXPECT_TRUE(history.steps.empty()) << "the base records no history of its own";
}

// Fills every control list the base resets, moves each parameter off its default, clicks once, and
// checks both the value and the number of gestures opened and closed.
TEST_F(PanelBaseTest, ResetReturnsEveryRegisteredControlToItsDefaultAsOneGesture) {
  CountingFloat gain(String("dB"), 0.0f, value_range<float>(-12.0f, 12.0f));
  CountingFloat mix(String("%"), 100.0f, value_range<float>(0.0f, 100.0f));
  CountingBool check(false);
  CountingEnum choice(1u, value_range<unsigned int>(0u, 3u));
  CountingBool onOff(true);
  CountingEnum group(0u, value_range<unsigned int>(0u, 2u));
  CountingBool groupBool(true);
  std::unique_ptr<UI::SaffronButtonGroup> buttons, boolButtons;

  TestPanel* panel = makePanel();
  // Null entries stand first, last and in the middle of the lists. A reset has to step over them
  // and still reach the controls that follow.
  panel->floatControls = {nullptr, new UI::Knob(frame, panel, "Gain Knob", String("Gain"), &gain, 1)};
  panel->floatControls2 = {new UI::Knob(frame, panel, "Mix Knob", String("Mix"), &mix, 0), nullptr};
  panel->checkBoxes = {new UI::CheckBox(frame, panel, "Check", String("Check"), &check), nullptr};
  panel->comboBoxes = {nullptr, new UI::ComboBox(frame, panel, "Combo", String("Combo"), &choice)};
  panel->onOffButtons = {new UI::SaffronProperOnOffButton(frame, panel, "On Off", &onOff)};
  buttons = std::make_unique<UI::SaffronButtonGroup>(frame, panel, "Group", 0, &group);
  boolButtons =
      std::make_unique<UI::SaffronButtonGroup>(frame, panel, "Bool Group", 0, &groupBool, String("On"), String("Off"));
  panel->buttonGroups = {buttons.get(), nullptr, boolButtons.get()};

  gain.set(6.0f);
  mix.set(40.0f);
  check.set(true);
  choice.set(3u);
  onOff.set(false);
  group.set(2u);
  // The flag is set by hand because the counting parameters override beginGrab and endGrab without
  // touching it. The reset must then set the value without a begin or end of its own, since an
  // extra end would close the user's gesture early.
  groupBool.set(false);
  // A parameter inside an open gesture is only set.
  mix.grabbed = true;

  // Each row points at a parameter's live counters, so one table serves both to zero them before
  // the click and to compare them after it.
  struct Row {
    const char* what;
    std::function<bool()> atDefault;
    int* begins;
    int* ends;
    int gestures;
  };
  const Row rows[] = {
      {"float", [&]() { return gain.get() == 0.0f; }, &gain.begins, &gain.ends, 1},
      {"float, gesture open", [&]() { return mix.get() == 100.0f; }, &mix.begins, &mix.ends, 0},
      {"check box", [&]() { return !check.get(); }, &check.begins, &check.ends, 1},
      {"combo box", [&]() { return choice.get() == 1u; }, &choice.begins, &choice.ends, 1},
      {"on/off button", [&]() { return onOff.get(); }, &onOff.begins, &onOff.ends, 1},
      {"button group", [&]() { return group.get() == 0u; }, &group.begins, &group.ends, 1},
      {"bool button group", [&]() { return groupBool.get(); }, &groupBool.begins, &groupBool.ends, 1},
  };
  // Building the controls and setting the values may already have touched the counters, so they
  // start from zero here and the counts below belong to the reset alone.
  for (const Row& r : rows) *r.begins = *r.ends = 0;

  // A direct click() resets at once, with no clock or idle call, unlike a click made of mouse
  // events.
  panel->resetButton->click();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_TRUE(r.atDefault());
    EXPECT_EQ(*r.begins, r.gestures);
    EXPECT_EQ(*r.ends, r.gestures);
  }
  EXPECT_TRUE(mix.grabbed) << "the open gesture stays open";
  mix.grabbed = false;
  // The panel's list holds raw pointers to these groups, so nothing may reset the panel after this
  // point.
  buttons.reset();
  boolButtons.reset();
}

// Records each run of the panel's own reset, which it extends.
class ExtendedResetPanel : public TestPanel {
 public:
  ExtendedResetPanel(UI::Frame* frame, UI::Window* parent, UI::HistoryWindow* history)
      : TestPanel(frame, parent, 0, history, nullptr) {}
  // Records the call and then runs the inherited reset, so a test can count the runs and also see
  // the controls return to their defaults.
  void resetToDefaults() override {
    calls.push_back("reset");
    TestPanel::resetToDefaults();
  }
  std::vector<std::string> calls;
};

// One gesture, one reset: a click resets once the double-click interval
// has passed; a double click runs the panel's reset once, since its first
// click never fires.
TEST_F(PanelBaseTest, AClickAndADoubleClickOnTheResetButtonEachRunOneReset) {
  // Time stands still unless advance is called, and a pending click fires only from onIdle, so
  // each step needs both calls.
  UI::ManualUIClock clock;
  CountingBool check(false);
  auto* panel = new ExtendedResetPanel(frame, root, &history);
  panel->checkBoxes = {new UI::CheckBox(frame, panel, "Check", String("Check"), &check)};
  panel->resetButton->setBounds(10, 10, 20, 20);

  check.set(true);
  EXPECT_TRUE(mouse(UI::MouseLeftDown, 15, 15));
  EXPECT_TRUE(mouse(UI::MouseLeftUp, 15, 15));
  EXPECT_TRUE(check.get()) << "the click waits for a second press";
  // The interval is 500 ms: at 499 the click is still pending, and one more millisecond lets the
  // next idle call fire it.
  clock.advance(499);
  frame->onIdle();
  EXPECT_TRUE(panel->calls.empty());
  clock.advance(1);
  frame->onIdle();
  EXPECT_FALSE(check.get());
  EXPECT_EQ(panel->calls.size(), 1u);

  check.set(true);
  EXPECT_TRUE(mouse(UI::MouseLeftDown, 15, 15));
  EXPECT_TRUE(mouse(UI::MouseLeftUp, 15, 15));
  // After 150 ms the first click is still pending. The double click has to cancel it, which the
  // long wait below confirms: a click left pending would raise the count to 3.
  clock.advance(150);
  frame->onIdle();
  EXPECT_TRUE(mouse(UI::MouseLeftDoubleClick, 15, 15));
  EXPECT_FALSE(check.get()) << "the second press resets the registry";
  EXPECT_TRUE(mouse(UI::MouseLeftUp, 15, 15));
  clock.advance(2000);
  frame->onIdle();
  EXPECT_EQ(panel->calls.size(), 2u) << "the double click runs the panel's own reset, once";

  // A panel with a harder reset of its own keeps it for the double click.
  struct HardResetPanel : ExtendedResetPanel {
    using ExtendedResetPanel::ExtendedResetPanel;
    // A double click goes through resetAllToDefaults, which by default ends in resetToDefaults, as
    // the count of 2 above shows. Overriding it replaces only the double-click path.
    void resetAllToDefaults() override { calls.push_back("hard"); }
  };
  auto* hard = new HardResetPanel(frame, root, &history);
  // This button covers x 40 to 60, clear of the first panel's button at 10 to 30, so the presses
  // at x 45 cannot land on the wrong one.
  hard->resetButton->setBounds(40, 10, 20, 20);
  EXPECT_TRUE(mouse(UI::MouseLeftDown, 45, 15));
  EXPECT_TRUE(mouse(UI::MouseLeftUp, 45, 15));
  EXPECT_TRUE(mouse(UI::MouseLeftDoubleClick, 45, 15));
  EXPECT_TRUE(mouse(UI::MouseLeftUp, 45, 15));
  clock.advance(2000);
  frame->onIdle();
  EXPECT_EQ(hard->calls, std::vector<std::string>{"hard"});
}

// The build function assigns soloButton during onInit, and finishInit then adds the tooltip, the
// signal and the colours. Index 7 differs from the default 2, which shows that soloChanged carries
// the panel's own index.
TEST_F(PanelBaseTest, FinishInitWiresTheSoloButtonAndColoursIt) {
  TestPanel* panel = makePanel(withSoloButton(), 7);
  auto* solo = dynamic_cast<UI::SaffronProperOnOffButton*>(panel->soloButton);
  ASSERT_NE(solo, nullptr);
  EXPECT_EQ(solo->getToolTipText(), String("Bypasses all processing in all other modules"));

  std::vector<std::pair<unsigned int, bool>> changes;
  panel->soloChanged.connect([&](unsigned int index, bool on) { changes.emplace_back(index, on); });
  solo->getParam()->set(true);
  solo->getParam()->set(false);
  EXPECT_EQ(changes, (std::vector<std::pair<unsigned int, bool>>{{7u, true}, {7u, false}}));

  // The solo colours, also after a palette change that reaches the button
  // first and gives it its own look.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(solo->getOnFillColor(), 0xE60000FFu);
    EXPECT_EQ(solo->getOffFillColor(), 0x330000FFu);
    EXPECT_EQ(solo->getOnOutlineColor(), 0xE60000FFu);
    EXPECT_EQ(solo->getOffOutlineColor(), 0x330000FFu);
    panel->notifyPaletteChanged(true);
  }

  // The list starts with an entry so that the test can tell appending from replacing.
  std::vector<UI::Window*> header{root};
  panel->appendHeaderButtons(header);
  EXPECT_EQ(header, (std::vector<UI::Window*>{root, solo}));
}

// The button is a child of the panel with the usual name but is never stored in soloButton. Wiring
// follows that member, not a search by name, so the button keeps its own look and raises no
// signal.
TEST_F(PanelBaseTest, ASoloButtonLeftUnassignedIsNotWired) {
  UI::SaffronProperOnOffButton* made = nullptr;
  TestPanel* panel = makePanel([&made](TestPanel& p) {
    made = new UI::SaffronProperOnOffButton(p.getFrame(), &p, "Solo OnOffButton", nullptr);
  });
  int changes = 0;
  panel->soloChanged.connect([&](unsigned int, bool) { ++changes; });
  made->getParam()->set(true);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(made->getToolTipText().IsEmpty());
  EXPECT_NE(made->getOnFillColor(), 0xE60000FFu);
}

// The second call finds the button already on, so it must open no gesture and emit no toggle.
// Otherwise the counts would be 2.
TEST_F(PanelBaseTest, SetSoloSetsTheButtonInOneGestureOnlyOnAChange) {
  CountingBool soloParam(false);
  TestPanel* panel = makePanel(withSoloButton(&soloParam));
  int toggles = 0;
  panel->soloButton->toggled.connect([&]() { ++toggles; });
  for (int i = 0; i < 2; ++i) panel->setSolo(true);
  EXPECT_TRUE(soloParam.get());
  EXPECT_EQ(soloParam.begins, 1);
  EXPECT_EQ(soloParam.ends, 1);
  EXPECT_EQ(toggles, 1);
}

// Each hide calls setSoloMute(false), even though TestPanel reports that it is not muted, and show
// adds no call. Two hides therefore give exactly two entries.
TEST_F(PanelBaseTest, HidingClearsTheSoloMuteEveryTime) {
  TestPanel* panel = makePanel(withSoloButton());
  panel->hide();
  panel->show();
  panel->hide();
  EXPECT_EQ(panel->soloMuteCalls, (std::vector<bool>{false, false}));
}

// At height 120 the vertical line still ends at y 390, well below the panel's bottom edge, so the
// positions are constants and are not clamped to the height.
TEST_F(PanelBaseTest, DividerLinesSitAtFixedPlacesWhateverTheHeight) {
  for (int height : {350, 120}) {
    SCOPED_TRACE(height);
    TestPanel* panel = makePanel();
    panel->setBounds(0, 0, 420, height);
    widget_test::RecordingDrawContext dc;
    panel->draw(dc);
    ASSERT_EQ(dc.lines.size(), 3u);
    const std::pair<UI::Point, UI::Point> expected[] = {{UI::Point(6, 19), UI::Point(404, 19)},
                                                        {UI::Point(6, 119), UI::Point(404, 119)},
                                                        {UI::Point(52, 20), UI::Point(52, 390)}};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(dc.lines[i].from, expected[i].first);
      EXPECT_EQ(dc.lines[i].to, expected[i].second);
      // Only the low 24 bits are compared, as the opacity is checked through the separate alpha
      // field.
      EXPECT_EQ(dc.lines[i].color & 0xFFFFFFu, 0xFFFFFFu);
      EXPECT_EQ(dc.lines[i].alpha, 45u);
      EXPECT_FALSE(dc.lines[i].antialias);
    }
    EXPECT_TRUE(dc.fills.empty() && dc.blits.empty()) << "the base draws no children";
    delete panel;
  }
}

TEST_F(PanelBaseTest, AppendChildrenByNameKeepsTheNamesOrderAndSkipsMissingOnes) {
  auto* parent = new UI::Window(frame, root, "Parent");
  auto* a = new UI::Window(frame, parent, "A");
  auto* b = new UI::Window(frame, parent, "B");
  new UI::Window(frame, a, "C");  // not a direct child of the parent

  // The list order, not the creation order, decides the result: B comes before A although A was
  // made first. C is a grandchild and counts as missing.
  std::vector<String> names{"B", "Missing", "C", "A"};
  std::vector<UI::Window*> windows{root};
  UI::Panel::Base::appendChildrenByName(names, windows, parent);
  EXPECT_EQ(windows, (std::vector<UI::Window*>{root, b, a}));
  EXPECT_TRUE(names.empty());

  // A null parent adds nothing but still empties the name list, so callers cannot count on the
  // names surviving the call.
  names = {"A"};
  UI::Panel::Base::appendChildrenByName(names, windows, nullptr);
  EXPECT_EQ(windows.size(), 3u);
  EXPECT_TRUE(names.empty());
}

// An index without a name gives an empty string. That holds for 7 and 9, which lie between named
// modules, as well as for 15 and UINT_MAX, which would read out of bounds in a table lookup
// without a range check.
TEST_F(PanelBaseTest, ModuleShortNamesByPanelIndex) {
  const std::pair<unsigned int, const char*> cases[] = {{0, "EQ"},         {1, "POST EQ"}, {5, "MAX"},
                                                        {7, ""},           {9, ""},        {10, "DYN EQ"},
                                                        {14, "CODEC PRE"}, {15, ""},       {UINT_MAX, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(UI::Panel::getModuleShortName(c.first), String(c.second));
  }
}

TEST_F(PanelBaseTest, UndoPrefixAndUnitsAreSetTogether) {
  auto* w = new UI::Window(frame, root, "Control");
  UI::setUndoPrefixAndUnits(w, String("EQ Band 3 Frequency"), String(" Hz"));
  EXPECT_EQ(w->getProperty<String>("UndoPrefix").value_or(String()), String("EQ Band 3 Frequency"));
  EXPECT_EQ(w->getProperty<String>("UndoUnits").value_or(String()), String(" Hz"));
  // A null window must be ignored. The check is simply that the call returns.
  UI::setUndoPrefixAndUnits(nullptr, String("x"), String("y"));
}

// The focused window is both returned and kept in rememberedFocus, so a caller can use it now and
// the panel can use it later.
TEST_F(PanelBaseTest, RememberFocusedWindowNotesTheFramesFocus) {
  TestPanel* panel = makePanel();
  frame->setFocus(panel->resetButton);
  EXPECT_EQ(panel->rememberFocusedWindow(), panel->resetButton);
  EXPECT_EQ(panel->rememberedFocus, panel->resetButton);
  EXPECT_EQ(panel->getMultiMeterView(), nullptr);
}

}  // namespace
