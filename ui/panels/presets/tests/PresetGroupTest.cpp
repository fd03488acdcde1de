/*
 * Drives a TavroPresetGroup through its two forms, a dialog attached in the main frame and a
 * separate utility panel, and checks placement, preferences, signals and lifetime. makeGroup
 * stores the wanted form in the preferences, builds a TestGroup and records its signals in the
 * fixture; tests then act through the group or fire the window's own signals. The panel's native
 * view is checked after settle(), and final dialog states after running a stepped clock. Rects are
 * written left, right, top, bottom with inclusive ends, so 400 to 400 + 722 - 1 is 722 wide.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/Path.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/HostWindowStyle.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/core/WindowAnimator.h"
#include "ui/panels/presets/PresetManagerDialog.h"
#include "ui/panels/presets/TavroPresetGroup.h"
#include "ui/panels/presets/tests/PresetRig.h"

namespace {

using preset_test::S;
using preset_test::TestPresetWindow;
using UI::Rect;

// A product group over the rig's hub whose window is the rig's test window,
// made in the panel's frame as the concrete groups make theirs.
class TestGroup : public UI::TavroPresetGroup {
 public:
  // createWindows has to be called from this body: it reaches createPresetWindow, and only once
  // the base constructor is done does that virtual call land in this class, with folder_ already
  // set.
  TestGroup(UI::Frame* frame, Util::ConfigFile* prefs, Preset::PresetHubBase* hub, std::string folder, bool fixed)
      : TavroPresetGroup(frame, S("Presets Under Test"), nullptr, prefs, hub), folder_(std::move(folder)) {
    createWindows(fixed);
  }
  UI::PresetWindowBase* createPresetWindow() override {
    // Takes its frame from the panel's host window, which must therefore exist first. The pointer
    // kept in window is for the tests; the group destroys the object.
    window = new TestPresetWindow(getHostWindow()->getFrame(), nullptr, getPreferences(), getPresetHub(), folder_);
    window->init();
    return window;
  }
  TestPresetWindow* window = nullptr;

 private:
  std::string folder_;
};

// The rig's frame becomes a main window on screen at (300, 200) so that the
// panel's place relative to it shows; the display is large enough that
// fitting the panel to it moves nothing.
class PresetGroupTest : public preset_test::PresetRig {
 protected:
  // displays is initialized before the body hands out its address. The source it replaces is kept
  // for the destructor to put back.
  PresetGroupTest() : displays({UI::DisplayInfo{1, 0, 0, 2560, 1440}}) {
    previousDisplays = UI::setDisplaySource(&displays);
    UI::Native::getHeadlessPlatform();
    mainHost.reset(UI::Native::createHostWindow(canvas.get(), S("Main Test HostWindow")));
    mainHost->open(nullptr, nullptr, S("Main"), Rect(300, 300 + 799, 200, 200 + 599), false, true,
                   UI::Native::HostWindowStyle(), false);
    frame->setHostWindow(mainHost.get());
  }
  ~PresetGroupTest() override {
    // The order matters: the group goes while the main host still stands, the frame lets go of the
    // host before it is deleted, and the old display source returns before displays dies with the
    // fixture.
    dropGroup();
    frame->setHostWindow(nullptr);
    mainHost.reset();
    UI::Native::processPendingEvents();
    UI::setDisplaySource(previousDisplays);
  }

  // Signals are connected after construction, so nothing emitted while the group is built is
  // recorded. visibility and closedCount carry over from one group to the next; a test that counts
  // afresh must clear them.
  TestGroup& makeGroup(bool attached, bool fixed = false) {
    // A window that goes stores its own "PresetAttached": drop it first.
    dropGroup();
    // Has to be set before the group is built, which reads its form from it: with true, the window
    // already sits in the dialog before the first toggle.
    prefs.SetBool(S("PresetAttached"), attached);
    group = std::make_unique<TestGroup>(frame, &prefs, &hub, folder.path, fixed);
    group->visibilityChanged.connect([this](bool v) { visibility.push_back(v); });
    group->closed.connect([this]() { ++closedCount; });
    return *group;
  }
  // The rig's frame outlives the preferences and hub the window uses; the
  // group takes the window with it.
  void dropGroup() { group.reset(); }
  // panel() and dialog() dereference what the group returns, so they need a live group, and
  // dialog() also a dialog that has not been deleted.
  UI::Native::HostWindow& panel() { return *group->getHostWindow(); }
  UI::Dialog::Preset& dialog() { return *group->getDialog(); }
  // Delivers the deferred closes.
  void settle() { UI::Native::processPendingEvents(); }

  UI::HeadlessDisplaySource displays;
  UI::DisplaySource* previousDisplays = nullptr;
  std::unique_ptr<UI::Native::HostWindow> mainHost;
  std::unique_ptr<TestGroup> group;
  std::vector<bool> visibility;
  unsigned closedCount = 0;
};

TEST_F(PresetGroupTest, FirstUseOpensThePanelBesideTheMainWindowAtTheWindowsDefaultSize) {
  TestGroup& g = makeGroup(false);
  EXPECT_FALSE(g.isPresetWindowVisible());
  g.togglePresetWindow();
  ASSERT_TRUE(g.isPresetWindowVisible());
  // The test window's default size (722 x 328) is lower than the panel's
  // minimum (490 x 485): the panel opens at the default width and the
  // minimum height.
  EXPECT_EQ(UI::Size(722, 328), g.window->getDefaultSize());
  // The corner lies 100 right of and 100 below the main window's: 300 + 100 = 400 and 200 + 100 =
  // 300. The height is the larger of 328 and 485, which puts the bottom at 784.
  EXPECT_EQ(Rect(400, 400 + 722 - 1, 300, 300 + 485 - 1), panel().getFrameRect());
  EXPECT_EQ(S("Presets Under Test"), panel().getStoredTitle());
  EXPECT_EQ(g.window, panel().getFrame()->getRootWindow());
  EXPECT_EQ((std::vector<bool>{true}), visibility);
}

TEST_F(PresetGroupTest, HidingSavesThePanelsPlaceAndTheNextOpeningRestoresIt) {
  TestGroup& g = makeGroup(false);
  g.togglePresetWindow();
  const Rect moved(520, 520 + 639, 260, 260 + 499);
  panel().setFrameRect(moved.left, moved.top, moved.width(), moved.height());
  ASSERT_EQ(moved, panel().getFrameRect());

  g.togglePresetWindow();
  EXPECT_FALSE(g.isPresetWindowVisible());
  EXPECT_EQ(Rect::toString(moved), prefs.GetString(S("PresetManagerGeometry"), S("")));
  // Offsets are relative to the main window's corner: 520 - 300 = 220 and 260 - 200 = 60.
  EXPECT_EQ(220, prefs.GetInt(S("PresetManagerX"), 0));
  EXPECT_EQ(60, prefs.GetInt(S("PresetManagerY"), 0));
  // The group counts as hidden at once, but the native view goes with a deferred close that has to
  // be delivered first.
  settle();
  EXPECT_EQ(nullptr, panel().getNativeView());

  g.togglePresetWindow();
  EXPECT_TRUE(g.isPresetWindowVisible());
  EXPECT_EQ(moved, panel().getFrameRect());
  EXPECT_EQ((std::vector<bool>{true, false, true}), visibility);
}

TEST_F(PresetGroupTest, AnUnusableSavedRectangleFallsBackToTheSavedOffset) {
  // The two bracketed texts look like rectangles but are inside out: 600 - 700 + 1 gives a width
  // of -99 in one, 200 - 300 + 1 a height of -99 in the other.
  const char* texts[] = {"", "not a rectangle", "[(700,300)-(600,400) -99x101]", "[(500,300)-(600,200) 101x-99]"};
  for (const char* text : texts) {
    TestGroup& g = makeGroup(false);
    // Written after the group is built and before it opens, so the place has to be read at
    // opening. The offsets then give 300 + 40 = 340 and 200 - 30 = 170; a negative offset is
    // valid.
    prefs.SetString(S("PresetManagerGeometry"), S(text));
    prefs.SetInt(S("PresetManagerX"), 40);
    prefs.SetInt(S("PresetManagerY"), -30);
    g.openHostWindow();
    EXPECT_EQ(Rect(340, 340 + 722 - 1, 170, 170 + 485 - 1), panel().getFrameRect()) << text;
    dropGroup();
    settle();
  }
}

TEST_F(PresetGroupTest, TheUtilityPanelIsSizedByTheGroup) {
  struct Case {
    bool fixed;
    bool resizable;
    bool hasMaximum;
  };
  // A fixed group pins the maximum size to the minimum, 490 x 485. Otherwise no maximum is set,
  // which is why get() is called on it only in the fixed case.
  for (const Case& c : {Case{true, false, true}, Case{false, true, false}}) {
    TestGroup& g = makeGroup(false, c.fixed);
    const UI::Native::HostWindowStyle& style = g.getPanelStyle();
    EXPECT_TRUE(style.utility);
    EXPECT_TRUE(style.closable);
    EXPECT_EQ(c.resizable, style.resizable);
    EXPECT_FALSE(style.minimizable);
    EXPECT_FALSE(style.maximizable);
    EXPECT_FALSE(style.borderless);
    EXPECT_EQ(490, panel().getMinWidth().get());
    EXPECT_EQ(485, panel().getMinHeight().get());
    EXPECT_EQ(c.hasMaximum, panel().getMaxWidth().valid());
    if (c.hasMaximum) {
      EXPECT_EQ(490, panel().getMaxWidth().get());
      EXPECT_EQ(485, panel().getMaxHeight().get());
    }
    // The panel never opens below its minimum size.
    g.openHostWindow();
    EXPECT_LE(490, panel().getContentRect().width());
    EXPECT_LE(485, panel().getContentRect().height());
    dropGroup();
    settle();
  }
}

TEST_F(PresetGroupTest, TogglingTheAttachedManagerPresentsAndDismissesTheDialog) {
  // The stepped clock holds animations until it is run, so the states in between can be checked.
  UI::SteppedAnimatorClock clock(*frame->getAnimator());
  TestGroup& g = makeGroup(true);
  EXPECT_TRUE(dialog().isWindowAttached());
  EXPECT_EQ(&dialog(), g.window->getParent());
  EXPECT_FALSE(g.isPresetWindowVisible());

  g.togglePresetWindow();
  // The manager counts as visible from the toggle on, before the animation has been run.
  EXPECT_TRUE(g.isPresetWindowVisible());
  clock.runUntilIdle();
  EXPECT_EQ(UI::Dialog::Base::FullyVisible, dialog().getState());
  EXPECT_EQ(nullptr, panel().getNativeView());

  g.togglePresetWindow();
  EXPECT_EQ(UI::Dialog::Base::Disappearing, dialog().getState());
  clock.runUntilIdle();
  EXPECT_EQ(UI::Dialog::Base::FullyHidden, dialog().getState());
  EXPECT_FALSE(g.isPresetWindowVisible());
  // The attached form comes and goes without visibilityChanged; the recorded entries in the other
  // tests stem from the panel.
  EXPECT_TRUE(visibility.empty());
}

TEST_F(PresetGroupTest, UndockingAndDockingMoveTheWindowAndKeepTheManagerVisible) {
  UI::SteppedAnimatorClock clock(*frame->getAnimator());
  TestGroup& g = makeGroup(true);
  g.togglePresetWindow();
  clock.runUntilIdle();

  // The window asks for the opposite of its present form, and the group carries out the move.
  g.window->attachRequested(!g.window->isAttached());
  EXPECT_EQ(UI::Dialog::Base::FullyHidden, dialog().getState()) << "undocking dismisses without animation";
  EXPECT_FALSE(dialog().isWindowAttached());
  EXPECT_EQ(g.window, panel().getFrame()->getRootWindow());
  EXPECT_EQ(panel().getFrame(), g.window->getFrame());
  EXPECT_FALSE(prefs.GetBool(S("PresetAttached"), true));
  EXPECT_TRUE(g.isPresetWindowVisible());
  // No place has been saved yet, so undocking uses the same first-use rectangle as a plain
  // opening.
  EXPECT_EQ(Rect(400, 400 + 722 - 1, 300, 300 + 485 - 1), panel().getFrameRect());

  const Rect moved(450, 450 + 721, 280, 280 + 499);
  panel().setFrameRect(moved.left, moved.top, moved.width(), moved.height());
  g.window->attachRequested(!g.window->isAttached());
  // Docking saves the panel's rectangle at once, before the deferred close is delivered.
  EXPECT_EQ(Rect::toString(moved), prefs.GetString(S("PresetManagerGeometry"), S("")));
  settle();
  EXPECT_EQ(nullptr, panel().getNativeView());
  EXPECT_EQ(nullptr, panel().getFrame()->getRootWindow());
  EXPECT_TRUE(dialog().isWindowAttached());
  EXPECT_EQ(&dialog(), g.window->getParent());
  EXPECT_EQ(frame, g.window->getFrame());
  EXPECT_TRUE(prefs.GetBool(S("PresetAttached"), false));
  EXPECT_TRUE(g.isPresetWindowVisible());
  EXPECT_EQ(Rect(0, 520, 0, 389), g.window->getRect());
  // One true for the panel opening on undocking and one false for its hiding on docking; showing
  // the dialog adds no entry.
  EXPECT_EQ((std::vector<bool>{true, false}), visibility);
}

TEST_F(PresetGroupTest, CloseHidesTheFormTheManagerIsIn) {
  UI::SteppedAnimatorClock clock(*frame->getAnimator());
  {
    TestGroup& g = makeGroup(false);
    g.togglePresetWindow();
    g.window->closeRequested();
    EXPECT_FALSE(g.isPresetWindowVisible());
    EXPECT_FALSE(prefs.GetString(S("PresetManagerGeometry"), S("")).IsEmpty());
    settle();
    EXPECT_EQ(nullptr, panel().getNativeView());
    EXPECT_EQ(1u, closedCount);
  }
  {
    // The count from the first group is still in the fixture and would make the check below see 2.
    closedCount = 0;
    TestGroup& g = makeGroup(true);
    g.togglePresetWindow();
    clock.runUntilIdle();
    ASSERT_EQ(UI::Dialog::Base::FullyVisible, dialog().getState());
    g.window->closeRequested();
    EXPECT_EQ(UI::Dialog::Base::Disappearing, dialog().getState()) << "the dialog leaves with its animation";
    clock.runUntilIdle();
    EXPECT_FALSE(g.isPresetWindowVisible());
    EXPECT_EQ(1u, closedCount);
  }
}

TEST_F(PresetGroupTest, ThePanelsCloseButtonSavesItsPlace) {
  TestGroup& g = makeGroup(false);
  g.togglePresetWindow();
  const Rect moved(600, 600 + 599, 250, 250 + 499);
  panel().setFrameRect(moved.left, moved.top, moved.width(), moved.height());
  // Drops the entry made by opening, so that only the one from the close is left to compare.
  visibility.clear();
  // This close enters through the host window and not through the group, yet must save the same
  // data as a toggle: the rectangle and the offsets 600 - 300 = 300 and 250 - 200 = 50.
  EXPECT_TRUE(panel().requestClose());
  EXPECT_EQ(Rect::toString(moved), prefs.GetString(S("PresetManagerGeometry"), S("")));
  EXPECT_EQ(300, prefs.GetInt(S("PresetManagerX"), 0));
  EXPECT_EQ(50, prefs.GetInt(S("PresetManagerY"), 0));
  EXPECT_EQ((std::vector<bool>{false}), visibility);
  EXPECT_EQ(1u, closedCount);
}

TEST_F(PresetGroupTest, TheWindowsNotificationsReachTheGroupsSignals) {
  TestGroup& g = makeGroup(true);
  std::vector<std::string> got;
  g.presetLoaded.connect([&](const String& n) { got.push_back("loaded " + n.StdString()); });
  g.presetLoadedFromFolder.connect(
      [&](const String& f, const String& n) { got.push_back("from " + f.StdString() + " " + n.StdString()); });
  g.presetFileRenamed.connect([&](const String& p) { got.push_back("renamed " + p.StdString()); });
  g.helpRequested.connect([&](unsigned t) { got.push_back("help " + std::to_string(t)); });
  g.modifiedChanged.connect([&](bool m) { got.push_back(m ? "modified" : "unmodified"); });
  // The window's signals are fired by hand. Comparing the whole list shows that each comes out of
  // the group once, in order and with its arguments unchanged.
  g.window->presetLoaded(S("Loud"));
  g.window->presetLoadedFromFolder(S("Mastering"), S("Loud"));
  g.window->presetFileRenamed(S("/p/Quiet.xml"));
  g.window->helpRequested(7);
  g.window->modifiedChanged(true);
  g.window->modifiedChanged(false);
  EXPECT_EQ((std::vector<std::string>{"loaded Loud", "from Mastering Loud", "renamed /p/Quiet.xml", "help 7",
                                      "modified", "unmodified"}),
            got);
}

TEST_F(PresetGroupTest, TheWindowGoesWithTheGroupAndStoresItsFormWhileThePreferencesLive) {
  for (const bool attached : {true, false}) {
    TestGroup& g = makeGroup(attached);
    bool windowGone = false, dialogGone = false;
    g.window->getDestroyingSignal().connect([&windowGone]() { windowGone = true; });
    g.getDialog()->getDestroyingSignal().connect([&dialogGone]() { dialogGone = true; });
    // Flipped after the group has read it, so the value checked below must come from the window
    // storing its form as it goes: with attached true, false is written here and true must be
    // back. GetBool falls back to the flipped value, so a missing key fails too.
    prefs.SetBool(S("PresetAttached"), !attached);
    group.reset();
    EXPECT_TRUE(windowGone) << attached;
    EXPECT_TRUE(dialogGone) << attached;
    EXPECT_EQ(attached, prefs.GetBool(S("PresetAttached"), !attached)) << attached;
  }
  // A dialog the main frame took first leaves the group nothing to delete.
  TestGroup& g = makeGroup(true);
  // The docked window goes with the dialog, and the group then reports both as null.
  // TestGroup::window is not cleared by this, so the check asks getPresetWindow(); a toggle must
  // now have no effect.
  delete g.getDialog();
  EXPECT_EQ(nullptr, g.getDialog());
  EXPECT_EQ(nullptr, g.getPresetWindow());
  g.togglePresetWindow();
  EXPECT_FALSE(g.isPresetWindowVisible());
  group.reset();
}

TEST_F(PresetGroupTest, TheCurrentPresetNameIsTheSelectedFilesName) {
  // Saved before the group exists, so the file is there whenever the explorer reads the folder.
  // The name expected below has neither the category folder nor the extension.
  const std::string loud = savePreset("Mastering/Loud.xml");
  TestGroup& g = makeGroup(true);
  g.window->getExplorer()->clearFileSelection();
  EXPECT_EQ(S(""), g.getCurrentPresetName());
  g.window->getExplorer()->selectFile(S(loud));
  EXPECT_EQ(S("Loud"), g.getCurrentPresetName());
}

TEST_F(PresetGroupTest, TheAttachedDialogMovesWithoutResizing) {
  TestGroup& g = makeGroup(true);
  g.setWindowPosition(UI::Point(40, 25));
  // Only the corner moves: right is 40 + 520 = 560 and bottom 25 + 389 = 414, still 521 x 390.
  EXPECT_EQ(Rect(40, 40 + 520, 25, 25 + 389), dialog().getRect());
}

// ---- The dialog --------------------------------------------------------------------------------

TEST_F(PresetGroupTest, TheDialogKeepsItsSizeAndTheWindowFillsIt) {
  makeGroup(true);
  dialog().setBounds(0, 0, 800, 600);
  EXPECT_EQ(521, dialog().getWidth());
  EXPECT_EQ(390, dialog().getHeight());
  // Pushes the window out of place, so that only a working layout can bring it back to the
  // dialog's full 521 x 390.
  group->window->setBounds(30, 40, 100, 100);
  dialog().layoutChildren();
  EXPECT_EQ(Rect(0, 520, 0, 389), group->window->getRect());
  EXPECT_EQ(S("Dialog Preset"), dialog().getName());
  EXPECT_EQ(S("Preset Manager Dialog"), dialog().getCaption());
}

TEST_F(PresetGroupTest, TabInTheDialogGoesThroughThePresetWindowsControls) {
  makeGroup(true);
  std::vector<UI::Window*> own, dialogs;
  group->window->appendFocusChain(own);
  dialog().collectTabOrder(dialogs);
  // Two empty lists would compare equal, so the window must first be shown to have controls.
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(own, dialogs);
}

// ---- Stepping through presets ------------------------------------------------------------------

TEST_F(PresetGroupTest, SteppingPassesOverTheFixedEntries) {
  struct Case {
    const char* label;
    std::vector<std::string> files;
    bool forward;
    const char* expected;  // selected name afterwards; null: selection unchanged
  };
  const Case cases[] = {
      {"empty folder, next", {}, true, nullptr},
      {"empty folder, previous", {}, false, nullptr},
      {"one file, next", {"Only.xml"}, true, "Only"},
      {"one file, previous", {"Only.xml"}, false, "Only"},
      {"a file named like a fixed entry", {"<Odd>.xml", "Plain.xml"}, true, "Plain"},
      {"only files named like fixed entries", {"<Odd>.xml"}, true, nullptr},
  };
  for (const Case& c : cases) {
    // Lives for one pass of the loop; the group that reads it is dropped at the end of the pass,
    // before the folder is removed.
    preset_test::TempFolder own;
    for (const std::string& f : c.files) {
      auto file = factory.createPresetFile();
      file->saveAs(Util::FilePath(S(own.file(f))), Preset::capturePresetData(*dsp), false);
    }
    // makeGroup would use the rig's folder, so its steps are repeated here with own.path and
    // without the signal recorders.
    dropGroup();
    prefs.SetBool(S("PresetAttached"), true);
    group = std::make_unique<TestGroup>(frame, &prefs, &hub, own.path, false);
    group->window->showPresetWindow();
    const String before = group->getCurrentPresetName();
    // Repeating the step shows that the result is stable: with "<Odd>.xml" and "Plain.xml" each of
    // the three steps must end on Plain, and where no name is expected the selection must stay as
    // it was.
    for (int round = 0; round < 3; ++round) {
      if (c.forward)
        group->selectNextPreset();
      else
        group->selectPreviousPreset();
      EXPECT_EQ(c.expected ? S(c.expected) : before, group->getCurrentPresetName()) << c.label << ", step " << round;
    }
    EXPECT_EQ(0u, group->getWalksCutShort()) << c.label;
    dropGroup();
  }
}

}  // namespace
