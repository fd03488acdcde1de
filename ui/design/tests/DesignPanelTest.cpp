/*
 * Runs the design panel the way its command does and checks its windows, layout, stored
 * preferences, property rows, forcing of design mode and drawing. The command makes the panel on
 * its first run; later runs close and reopen the window and keep the panel. The panel reads its
 * preferences when it is made and writes them when it is destroyed, so tests fill the store before
 * opening and read it after resetting the command. Selecting windows in the live frame's design
 * object fills the rows, and idle calls on the panel's own frame drive the forcing.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/PropertyTypes.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/RecordingDrawContext.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/core/Canvas.h"
#include "ui/core/HorizontalPanes.h"
#include "ui/core/ScrollView.h"
#include "ui/core/UIClock.h"
#include "ui/design/DesignPanel.h"
#include "ui/design/DesignPanelLeftPane.h"
#include "ui/design/PropertyRowView.h"
#include "ui/design/WindowTreeView.h"
#include "ui/design/mode/Design.h"
#include "ui/design/mode/DesignForce.h"
#include "ui/design/tests/DesignToolTestSupport.h"
#include "ui/widgets/Box.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/MultiText.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::Window;
using UI::DesignPanel::DesignPanel;
using UI::DesignPanel::DesignPanelCommand;
using UI::DesignPanel::PropertyRowView;

const char* const kSplitKey = "DesignPanel/PropertiesSplitterPos";
const char* const kForceKey = "DesignPanel/ForceDesignEnable";

// The panel as the console command makes it, on the fixture's live frame,
// with a preferences store of its own.
class DesignPanelTest : public design_test::ToolFixture {
 protected:
  // Both keys are cleared before and after each test, so that no test starts from values another
  // one left behind.
  DesignPanelTest() : store(String("com.tavro.tests.designpanel")) {
    store.RemoveKey(kSplitKey);
    store.RemoveKey(kForceKey);
  }
  ~DesignPanelTest() override {
    // The panel writes both keys as it is destroyed, so it has to go before they are removed.
    command.reset();
    store.RemoveKey(kSplitKey);
    store.RemoveKey(kForceKey);
  }

  DesignPanel* open() {
    command = std::make_unique<DesignPanelCommand>(frame, &store);
    command->run();
    // Throws instead of asserting, because a fatal gtest assertion cannot be used in a function
    // that returns a value.
    if (!command->getPanel()) throw std::runtime_error("no panel");
    return command->getPanel();
  }
  UI::Design& design() { return *frame->getDesign(); }
  UI::HorizontalPanes* panes() { return command->getPanel()->getPanes(); }
  // Built anew from the list at each call. A change of selection destroys the rows, so pointers
  // from an earlier call must not be followed after one.
  std::vector<PropertyRowView*> rows() {
    std::vector<PropertyRowView*> out;
    for (const auto& entry : command->getPanel()->getPropertyList()->getEntries())
      out.push_back(dynamic_cast<PropertyRowView*>(entry.window));
    return out;
  }
  // Design mode of the live frame is allowed, and Caps Lock is up.
  void allowDesign() {
    canvas->getPreferences()->SetBool("RuntimeDesignEnable", true);
    canvas->getPreferences()->SetBool("PreventRuntimeDesign", false);
    canvas->reloadDesignPreferences();
  }

  Util::ConfigFile store;
  std::unique_ptr<DesignPanelCommand> command;
};

TEST_F(DesignPanelTest, TheCommandMakesThePanelOnceAndThenClosesAndOpensItsWindow) {
  DesignPanel* panel = open();
  UI::Native::HostWindow* host = command->getHostWindow();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->getName(), String("DesignPanel HostWindow"));
  EXPECT_EQ(host->getStoredTitle(), String("Design Panel"));
  EXPECT_NE(host->getNativeView(), nullptr);
  EXPECT_EQ(host->getMinWidth(), checked_value<int>(400));
  EXPECT_EQ(host->getMinHeight(), checked_value<int>(300));
  EXPECT_EQ(panel->getFrame(), host->getFrame());
  EXPECT_EQ(panel->getName(), String("Design Panel"));
  EXPECT_EQ(panel->getDesign(), frame->getDesign());
  EXPECT_TRUE(host->getFrame()->isDesignSuppressed()) << "the panel's own window is never in design mode";
  EXPECT_EQ(panel->getWidth(), host->getFrame()->getSize().width) << "sized to its frame";

  // The second run closes the window. The native view tells the states apart: it is null while
  // closed and present while open, whereas the host and the panel stay the same objects
  // throughout.
  command->run();
  EXPECT_EQ(host->getNativeView(), nullptr);
  EXPECT_EQ(command->getPanel(), panel) << "kept while closed";
  command->run();
  EXPECT_NE(host->getNativeView(), nullptr);
  EXPECT_EQ(command->getHostWindow(), host);
  EXPECT_EQ(command->getPanel(), panel);
}

TEST_F(DesignPanelTest, ItsWindowsHaveTheirNamesClassesAndParents) {
  DesignPanel* panel = open();
  struct Row {
    const char* name;
    const char* parent;
    bool (*isClass)(Window*);
  } table[] = {
      {"DesignPanel Force Enable CheckBox", "Design Panel",
       [](Window* w) { return dynamic_cast<UI::DesignPanel::CheckBox*>(w) != nullptr; }},
      {"Target window name text", "Design Panel", [](Window* w) { return dynamic_cast<UI::Text*>(w) != nullptr; }},
      {"Properties Split", "Design Panel",
       [](Window* w) { return dynamic_cast<UI::HorizontalPanes*>(w) != nullptr; }},
      {"DesignPanel Left Pane", "Properties Split",
       [](Window* w) { return dynamic_cast<UI::DesignPanel::LeftPane*>(w) != nullptr; }},
      {"Properties Splitter", "Properties Split",
       [](Window* w) { return dynamic_cast<UI::DesignPanel::Splitter*>(w) != nullptr; }},
      {"DesignPanel Properties List", "Properties Split",
       [](Window* w) { return dynamic_cast<UI::ScrollView*>(w) != nullptr; }},
      {"Background Box", "Design Panel", [](Window* w) { return dynamic_cast<UI::Box*>(w) != nullptr; }},
  };
  for (const Row& row : table) {
    // Any parent other than "Design Panel" is taken to be the split, so a table row with a third
    // parent needs a change here. The std::string makes this a comparison of text and not of
    // pointers.
    Window* parentWindow = row.parent == std::string("Design Panel") ? panel : panel->findChild("Properties Split");
    ASSERT_NE(parentWindow, nullptr) << row.parent;
    Window* w = parentWindow->findChild(row.name);
    ASSERT_NE(w, nullptr) << row.name;
    EXPECT_TRUE(row.isClass(w)) << row.name;
  }
  auto* background = dynamic_cast<UI::Box*>(panel->findChild("Background Box"));
  EXPECT_TRUE(background->isFilled());
  EXPECT_EQ(background->getColor(), 0xFFFFFFFFu);
  EXPECT_EQ(background->getDynamicLayout(), Window::LayoutCodeMadeNoGeometry);
  EXPECT_EQ(panel->getChildren().front(), background) << "painted first";
  EXPECT_EQ(background->getRect(), Rect(0, panel->getWidth() - 1, 0, panel->getHeight() - 1));
  EXPECT_EQ(panel->getForceCheckBox()->getTypeName(), String("CheckBox"));
  EXPECT_FALSE(panel->getForceCheckBox()->isAccessibilityIgnored());
}

TEST_F(DesignPanelTest, ResizingKeepsTheNameTheBoxAndTheSplitAreaInPlace) {
  DesignPanel* panel = open();
  for (UI::Size size : {UI::Size(800, 600), UI::Size(410, 333)}) {
    panel->setBounds(0, 0, size.width, size.height);
    const int W = size.width, H = size.height;
    EXPECT_EQ(panel->getTargetNameText()->getRect().left, 5);
    EXPECT_EQ(panel->getTargetNameText()->getRect().top, 5);
    UI::DesignPanel::CheckBox* box = panel->getForceCheckBox();
    // For a width of 800 and a box 100 wide, left is 675 and the last pixel 774, which is the W -
    // 26 checked for the label below.
    EXPECT_EQ(box->getRect().left, W - 25 - box->getWidth()) << W;
    EXPECT_EQ(box->getRect().top, 5);
    // The box is as wide as its square and label: the label ends 25 pixels short of the edge.
    ASSERT_NE(box->getLabelWindow(), nullptr);
    EXPECT_EQ(box->getLabelWindow()->getFrameRect().right, W - 26) << W;
    // The split starts at 50 and takes the rest of the height: at 410 by 333 it is 410 wide and
    // 283 high.
    EXPECT_EQ(panes()->getRect(), Rect(0, W - 1, 50, H - 1)) << W;
    EXPECT_EQ(panel->findChild("Background Box")->getRect(), Rect(0, W - 1, 0, H - 1));
  }
}

// ---- Preferences -------------------------------------------------------------------------------

TEST_F(DesignPanelTest, StoredPreferencesAreReadWhenMadeAndWrittenWhenDestroyed) {
  // The stored field is used only when storeSplit is set; without it the key stays absent, as on a
  // first run.
  struct Case {
    const char* what;
    bool storeSplit;
    float stored;
    float split;        // the panes' fraction after construction
    float written;      // the stored fraction after destruction, nothing done
  } cases[] = {
      {"first run", false, 0.0f, 0.618f, 0.618f},
      {"a stored fraction", true, 0.25f, 0.25f, 0.25f},
      {"out of range: the middle, and the bad value stays", true, 1.5f, 0.5f, 1.5f},
      {"below range", true, -0.2f, 0.5f, -0.2f},
  };
  for (const Case& c : cases) {
    // The panel of the previous case wrote its fraction as it was destroyed, so the key is removed
    // before each case.
    store.RemoveKey(kSplitKey);
    if (c.storeSplit) store.SetFloat(kSplitKey, c.stored);
    open();
    EXPECT_FLOAT_EQ(panes()->getSplit(), c.split) << c.what;
    const int W = panes()->getWidth();
    // The left pane gets the rounded share: 0.618 of 1001 is 618.618, which makes 619.
    EXPECT_EQ(panes()->getLeftWindow()->getWidth(), static_cast<int>(std::lround(W * c.split))) << c.what;
    command.reset();
    // The default of -9 is no case's value, so a key that was never written would fail the
    // comparison.
    EXPECT_FLOAT_EQ(store.GetFloat(kSplitKey, -9.0f), c.written) << c.what;
  }

  // The force box: checked on a first run, written back when the panel goes.
  store.RemoveKey(kForceKey);
  DesignPanel* panel = open();
  EXPECT_TRUE(panel->getForceCheckBox()->isChecked());
  panel->getForceCheckBox()->setChecked(false);
  // This reads true both with no key and with a stored true, so only a false written by setChecked
  // would fail here.
  EXPECT_TRUE(store.GetBool(kForceKey, true)) << "not written on change";
  command.reset();
  EXPECT_FALSE(store.GetBool(kForceKey, true));
  EXPECT_FALSE(open()->getForceCheckBox()->isChecked());
}

TEST_F(DesignPanelTest, TheDividerDoubleClickedOrDraggedIsTheStoredFraction) {
  // Starts away from 0.618, so that the double click has something to change.
  store.SetFloat(kSplitKey, 0.3f);
  open();
  auto* divider = dynamic_cast<UI::DesignPanel::Splitter*>(panes()->getSplitter());
  ASSERT_NE(divider, nullptr);
  EXPECT_TRUE(divider->isLive());
  EXPECT_TRUE(divider->onMouseLeftDoubleClick(Point(1, 10), 0));
  EXPECT_FALSE(divider->isDragging()) << "a double click starts no drag";
  EXPECT_FLOAT_EQ(panes()->getSplit(), 0.618f);
  command.reset();
  EXPECT_FLOAT_EQ(store.GetFloat(kSplitKey, -1.0f), 0.618f);

  open();
  UI::HorizontalPanes* split = panes();
  divider = dynamic_cast<UI::DesignPanel::Splitter*>(split->getSplitter());
  const int W = split->getWidth();
  // The drag aims at a whole pixel, and the stored fraction is that pixel over the width. With W
  // at 1002 the target is 250 and the fraction about 0.2495, not 0.25.
  const int target = W / 4;
  divider->onMouseLeftPress(Point(0, 10), 0);
  // Points are relative to the divider. Pressed at its left edge and dragged from 600 to 250, it
  // gets a move to -350; the live divider then stands at 250, and the release, worked out again
  // from there, is at 0.
  divider->onMouseMove(Point(target - divider->getRect().left, 10), 0);
  divider->onMouseLeftRelease(Point(target - divider->getRect().left, 10), 0);
  EXPECT_EQ(divider->getRect().left, target);
  command.reset();
  EXPECT_FLOAT_EQ(store.GetFloat(kSplitKey, -1.0f), static_cast<float>(target) / static_cast<float>(W));
}

// ---- Properties --------------------------------------------------------------------------------

TEST_F(DesignPanelTest, RowsListTheFirstSelectedWindowsPropertiesInByteOrder) {
  DesignPanel* panel = open();
  Window* a = window(root, "Alpha");
  Window* b = window(root, "Beta");
  Window* c = window(root, "Gamma");
  // These two are added against the expected order, so rows listed in order of insertion would
  // fail.
  b->addProperty<String>("zz Extra", Util::PropertyTypeName::StringType(), String("z"));
  b->addProperty<String>("AA Extra", Util::PropertyTypeName::StringType(), String("a"));
  EXPECT_EQ(panel->getTargetNameText()->getText(), String(""));
  EXPECT_TRUE(rows().empty());

  design().setSelection({a, b, c});
  EXPECT_EQ(panel->getTargetNameText()->getText(), String("Alpha"));
  // Names in byte order.
  auto sortedNames = [](const Window* w) {
    // Sorted as std::string to get plain byte order, whatever order the property container has:
    // 'A' (65) comes before 'z' (122).
    std::vector<std::string> bytes;
    for (const auto& entry : w->getProperties()) bytes.push_back(entry.first.StdString());
    std::sort(bytes.begin(), bytes.end());
    std::vector<String> out;
    for (const std::string& b : bytes) out.push_back(String(b.c_str()));
    return out;
  };
  std::vector<String> expected = sortedNames(a);
  ASSERT_GT(expected.size(), 2u);
  auto names = [this] {
    std::vector<String> out;
    for (PropertyRowView* row : rows()) out.push_back(row->getController()->getPropertyName());
    return out;
  };
  EXPECT_EQ(names(), expected);
  for (size_t i = 0; i < rows().size(); ++i)
    EXPECT_EQ(rows()[i]->getName(), String("Property View %1").Arg(static_cast<int>(i)));

  // Another selection: the old rows and their controllers go, the new ones count from 0.
  std::set<Window*> destroyed;
  // The row pointer serves only as a mark in the set and is not followed, since the row is being
  // destroyed when the signal comes. A set also keeps a row that signalled twice from counting
  // twice.
  for (PropertyRowView* row : rows())
    row->getDestroyingSignal().connect([&destroyed, row]() { destroyed.insert(row); });
  const size_t oldCount = rows().size();
  design().selectWindow(b);
  EXPECT_EQ(destroyed.size(), oldCount);
  EXPECT_EQ(panel->getTargetNameText()->getText(), String("Beta"));
  expected = sortedNames(b);
  EXPECT_EQ(names(), expected);
  EXPECT_EQ(names().front(), String("AA Extra")) << "upper case first";
  EXPECT_EQ(names().back(), String("zz Extra"));
  EXPECT_EQ(rows().front()->getName(), String("Property View 0"));

  design().clearSelection();
  EXPECT_EQ(panel->getTargetNameText()->getText(), String(""));
  EXPECT_TRUE(rows().empty());
}

TEST_F(DesignPanelTest, AnInspectedWindowThatIsDestroyedLeavesNoRowBehind) {
  DesignPanel* panel = open();
  Window* doomed = window(root, "Doomed");
  design().selectWindow(doomed);
  ASSERT_FALSE(rows().empty());
  delete doomed;
  // Rows may still stand here, but cut off from the window. The loop also passes when none are
  // left.
  for (PropertyRowView* row : rows()) EXPECT_FALSE(row->getController()->isBound());
  // Repainting and rebuilding touch nothing of the destroyed window.
  draw_test::RecordingDrawContext dc;
  // Drawn before refreshing, while rows made for the destroyed window can still be in the list.
  panel->draw(dc);
  panel->refreshProperties();
  EXPECT_TRUE(design().getSelection().empty());
  EXPECT_TRUE(rows().empty());
}

// ---- Forcing design mode -----------------------------------------------------------------------

TEST_F(DesignPanelTest, TheCheckedBoxForcesDesignModeWhileThePanelIsShown) {
  // Time moves only when tick advances it, so the forcing interval passes without waiting.
  UI::ManualUIClock clock;
  allowDesign();
  DesignPanel* panel = open();
  UI::Frame* panelFrame = command->getHostWindow()->getFrame();
  // One interval passes and the panel's frame then gets its idle call, on which the forcing is
  // brought up to date. The frame can still be ticked after closing, because the command keeps the
  // host.
  auto tick = [&] {
    clock.advance(DesignPanel::kForceIntervalMs);
    panelFrame->onIdle();
  };
  tick();
  EXPECT_TRUE(panel->getForceCheckBox()->isChecked());
  EXPECT_TRUE(UI::isDesignForced(design()));
  EXPECT_TRUE(design().isActive()) << "on without Caps Lock";

  command->run();  // closes the panel's window
  tick();
  EXPECT_FALSE(UI::isDesignForced(design()));
  EXPECT_FALSE(design().isActive()) << "within one tick of closing";
  command->run();
  tick();
  EXPECT_TRUE(design().isActive()) << "opened again with the box checked";

  design().selectWindow(window(root, "Inspected"));
  ASSERT_EQ(panel->getTargetNameText()->getText(), String("Inspected"));
  panel->getForceCheckBox()->setChecked(false);
  EXPECT_FALSE(design().isActive()) << "at once on unchecking";
  // Switching off empties the selection, and the panel hears of it.
  EXPECT_EQ(panel->getTargetNameText()->getText(), String(""));
  EXPECT_TRUE(rows().empty());
  EXPECT_FALSE(panel->getLeftPane()->getComboBox()->isEnabled());
  tick();
  EXPECT_FALSE(design().isActive());

  // Forcing still leaves design mode's other conditions in force.
  panel->getForceCheckBox()->setChecked(true);
  // Checking acts at once, with no tick in between, just as unchecking does.
  ASSERT_TRUE(design().isActive());
  // The box stays checked, so the preference alone has to end design mode, once it is reloaded and
  // the next tick has run.
  canvas->getPreferences()->SetBool("RuntimeDesignEnable", false);
  canvas->reloadDesignPreferences();
  tick();
  EXPECT_FALSE(design().isActive());
}

// ---- Drawing -----------------------------------------------------------------------------------

TEST_F(DesignPanelTest, TheCheckBoxDrawsItsSquareDarkerWhenDisabledAndFilledWhenChecked) {
  DesignPanel* panel = open();
  UI::DesignPanel::CheckBox* box = panel->getForceCheckBox();
  const int h = box->getHeight();
  // The alpha the box draws with, whatever made it (a disabled button also
  // fades its group), and what it draws the outline and the fill with.
  struct Case {
    unsigned char alpha;
    bool enabled, checked;
    int outline;  // added to the effective alpha, capped at 255
    int fill;     // added likewise; -1: no fill
  } cases[] = {
      {255, true, true, 0, 100}, {100, true, true, 0, 100},   {255, false, true, 80, 180},
      {255, false, false, 80, -1}, {120, true, false, 0, -1},
  };
  for (const Case& c : cases) {
    box->setAlpha(c.alpha);
    box->setEnabled(c.enabled);
    box->setChecked(c.checked);
    // Read after setAlpha and setEnabled, because both can change it. At 100, an enabled checked
    // box has its outline at 100 and its fill at 200; a disabled one has 180 and, capped from 280,
    // 255.
    const int a = box->getEffectiveAlpha();
    draw_test::RecordingDrawContext dc;
    box->draw(dc);
    ASSERT_GE(dc.fills.size(), 1u);
    // A square as high as the box, at its left end: a height of 16 gives 0 to 15 for the outline
    // and 1 to 14 for the fill.
    EXPECT_EQ(dc.fills[0].rect, Rect(0, h - 1, 0, h - 1));
    EXPECT_EQ(dc.fills[0].style, 0);
    EXPECT_EQ(dc.fills[0].color, 0xFF000000u);
    EXPECT_EQ(dc.fills[0].alpha, unsigned(std::min(255, a + c.outline))) << a << c.enabled << c.checked;
    if (c.fill < 0) {
      EXPECT_EQ(dc.fills.size(), 1u);
      continue;
    }
    ASSERT_EQ(dc.fills.size(), 2u);
    EXPECT_EQ(dc.fills[1].rect, Rect(1, h - 2, 1, h - 2));
    EXPECT_EQ(dc.fills[1].style, 1);
    EXPECT_EQ(dc.fills[1].alpha, unsigned(std::min(255, a + c.fill))) << a << c.enabled;
  }
}

TEST_F(DesignPanelTest, TheDividerIsOneGreyLineAlongItsLeftEdge) {
  open();
  UI::Splitter* divider = panes()->getSplitter();
  // The divider is three pixels wide, yet it draws only its first column and leaves the other two
  // untouched.
  EXPECT_EQ(divider->getWidth(), 3);
  draw_test::RecordingDrawContext dc;
  divider->draw(dc);
  ASSERT_EQ(dc.lines.size(), 1u);
  EXPECT_TRUE(dc.fills.empty());
  EXPECT_EQ(dc.lines[0].from, Point(0, 0));
  EXPECT_EQ(dc.lines[0].to, Point(0, divider->getHeight() - 1));
  EXPECT_EQ(dc.lines[0].color, 0xFF666666u);
  EXPECT_EQ(dc.lines[0].alpha, divider->getEffectiveAlpha());
}

// The whole panel for one small window: the bold name, the force box, the
// left pane's combo box and tree, the divider and the property rows.
TEST_F(DesignPanelTest, ThePanelDrawsItsPartsOnWhite) {
  DesignPanel* panel = open();
  Window* parentWindow = window(root, "Panel");
  window(parentWindow, "Knob");
  window(parentWindow, "Slider");
  design().selectWindow(parentWindow->findChild("Knob"));
  // The golden image holds this size and these window names, so changing either calls for a new
  // image.
  panel->setBounds(0, 0, 420, 260);
  const golden::Pixels pixels = widget_test::renderAlone(panel);
  EXPECT_TRUE(golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/design_panel_knob.png",
                                    TAVRO_GOLDEN_OUTPUT_DIR, pixels, 2));
}

}  // namespace
