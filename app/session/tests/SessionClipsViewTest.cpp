#include <fstream>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/clips/ClipController.h"
#include "app/mainwindow/Commands.h"
#include "app/session/SessionClipsView.h"
#include "app/session/TabClipView.h"
#include "app/dialogs/UserMessage.h"
#include "app/views/TavroResizableTab.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroPalette.h"
#include "app/session/tests/SessionTestSupport.h"
#include "ui/core/ScrollView.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

// The strip laid out 350 wide with a 300-wide scroll view, without a
// controller: tabs are added to the tab view directly.
class ClipStripScrolling : public widget_test::WidgetFixture {
 protected:
  ClipStripScrolling() {
    strip = new UI::SessionClipsView(frame, root, nullptr);
    strip->setBounds(0, 0, 350, 40);
    strip->getScrollView()->setBounds(25, 0, 300, 40);
    strip->getTabView()->setBounds(0, 0, 300, 40);
    strip->OnLayoutLoaded();
  }
  void addTabs(unsigned count) {
    for (unsigned i = 0; i < count; ++i) strip->getTabView()->AddTab(String("Track %1").Arg(i), i);
    strip->updateScrollState();
  }
  int scrollX() const { return strip->getScrollView()->getScrollPosition().x; }
  // "left right" enabled flags.
  std::string buttons() const {
    return std::string(strip->getLeftButton()->isEnabled() ? "1" : "0") +
           (strip->getRightButton()->isEnabled() ? "1" : "0");
  }
  bool wheel(int delta) { return strip->onMouseWheel(UI::Point(10, 10), delta, 0); }

  UI::SessionClipsView* strip = nullptr;
};

TEST_F(ClipStripScrolling, BuildsItsChildrenWithTheScrollButtonsDisabled) {
  EXPECT_EQ(strip->getName(), String("SessionClipsView"));
  for (const char* name : {"Clip Tabs Scroll View", "Add Track Button", "Remove Track Button", "Scroll Right Button",
                           "Scroll Left Button"})
    EXPECT_NE(strip->findChild(String(name)), nullptr) << name;
  EXPECT_EQ(strip->getTabView()->getParent(), strip->getScrollView());
  EXPECT_TRUE(strip->getAddButton()->isEnabled());
  EXPECT_TRUE(strip->getRemoveButton()->isEnabled());
  EXPECT_EQ(buttons(), "00");
  EXPECT_FALSE(strip->getCanScroll());
  EXPECT_EQ(strip->getTabView()->getMinimumStripWidth(), 300u) << "the laid-out width is the least";
}

TEST_F(ClipStripScrolling, TabsThatFitScrollNothing) {
  addTabs(4);
  EXPECT_EQ(buttons(), "00");
  EXPECT_FALSE(strip->getCanScroll());
  EXPECT_FALSE(wheel(-120)) << "the wheel is left to others";
  strip->ensureTabVisible(static_cast<int>(3 * strip->getTabView()->getTabWidth()));
  strip->scroll(UI::SessionClipsView::Right);
  EXPECT_EQ(scrollX(), 0);
}

// Eight tabs of 50 in a 300-wide view: 100 pixels to scroll, one tab width
// per click or wheel event whatever its size.
TEST_F(ClipStripScrolling, ButtonsAndTheWheelScrollOneTabWidth) {
  addTabs(8);
  ASSERT_EQ(strip->getTabView()->getTabWidth(), 50u);
  ASSERT_EQ(strip->getTabView()->getWidth(), 400);
  EXPECT_EQ(buttons(), "01");
  EXPECT_TRUE(strip->getCanScroll());
  const struct {
    const char* what;
    int wheel;  // 0: the right button, 1: the left button (by scroll())
    int x;
    const char* buttons;
  } steps[] = {
      {"right", 0, 50, "11"},        {"wheel -1", -1, 0, "01"},    {"wheel +120", 120, 50, "11"},
      {"wheel -120", -120, 0, "01"}, {"wheel +360", 360, 50, "11"}, {"right", 0, 100, "10"},
      {"right at the end", 0, 100, "10"}, {"wheel 0", 0, 100, "10"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    if (std::string(s.what).rfind("right", 0) == 0)
      strip->scroll(UI::SessionClipsView::Right);
    else
      EXPECT_TRUE(wheel(s.wheel));
    EXPECT_EQ(scrollX(), s.x);
    EXPECT_EQ(buttons(), s.buttons);
  }
  strip->scroll(UI::SessionClipsView::Left);
  EXPECT_EQ(scrollX(), 50);
  strip->scroll(static_cast<UI::SessionClipsView::Direction>(7));
  EXPECT_EQ(scrollX(), 50) << "no direction, no scroll";
}

TEST_F(ClipStripScrolling, FocusedTabsAreScrolledIntoView) {
  addTabs(8);
  strip->ensureTabVisible(350);  // the last tab
  EXPECT_EQ(scrollX(), 100) << "the last tab's right edge meets the view's";
  EXPECT_EQ(buttons(), "10");
  strip->ensureTabVisible(0);
  EXPECT_EQ(scrollX(), 0);
  EXPECT_EQ(buttons(), "01");
  strip->ensureTabVisible(300);  // past the first page: one tab on
  EXPECT_EQ(scrollX(), 50);
  strip->ensureTabVisible(0 + 50);  // left of the scroll position
  EXPECT_EQ(scrollX(), 50) << "50 is not left of 50";
  strip->ensureTabVisible(100);
  EXPECT_EQ(scrollX(), 50);
}

// With the project's tracks: tabs, selection, moves and the two buttons.
class ClipStripTracks : public session_test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    if (HasFatalFailure()) return;
    strip = new UI::SessionClipsView(frame, root, clips.get());
    strip->setBounds(0, 0, 700, 40);
    strip->getScrollView()->setBounds(25, 0, 600, 40);
    strip->getTabView()->setBounds(0, 0, 600, 40);
    strip->OnLayoutLoaded();
    Command::CommandManager* commands = canvas->getCommandManager();
    Command::CommandManager::connectCommandImpl(
        commands->registerCommand(String(UI::kLaunchDialogCommandId), {String("Launch Dialog"), false}), nullptr,
        [this](const Command::CommandInvocation& invocation) {
          const auto* dialog = dynamic_cast<const UI::DialogCommand*>(&invocation);
          dialogs.push_back(dialog ? dialog->dialogIndex : -1);
          return true;
        });
    commands->connectCommand(String("File.ImportAudio"), String("Import"), nullptr, [this]() {
      ++imports;
      return true;
    });
    makeProject();
    importAndWait(sourcesNamed({"a.wav", "b.wav", "c.wav"}), 3);
    ASSERT_TRUE(pumpUntil([&] { return tabNames().size() == 3 && clips->getSelectedTrack().valid(); }));
  }

  std::vector<std::string> tabNames() const {
    std::vector<UI::Window*> tabs;
    strip->appendFocusChain(tabs);
    std::vector<std::string> names;
    for (UI::Window* w : tabs) names.push_back(w->getName().StdString());
    return names;
  }

  UI::SessionClipsView* strip = nullptr;
  std::vector<int> dialogs;
  int imports = 0;
};

TEST_F(ClipStripTracks, TabsFollowTheTracksAndTheirSelection) {
  EXPECT_EQ(tabNames(), (std::vector<std::string>{"a.wav Tab", "b.wav Tab", "c.wav Tab"}));
  // A tab click selects its track.
  strip->getTabView()->tabSelected(2u);
  ASSERT_TRUE(pumpUntil([&] { return clips->getSelectedTrack().value_or(9u) == 2u; }));
  EXPECT_EQ(strip->getTabView()->GetSelectedTab().value_or(9u), 2u);
  // A rebuild keeps the selected place and tells the controller.
  strip->getTabView()->SelectTab(1);
  clips->tracksChanged();
  EXPECT_EQ(strip->getTabView()->GetSelectedTab().value_or(9u), 1u);
  ASSERT_TRUE(pumpUntil([&] { return clips->getSelectedTrack().value_or(9u) == 1u; }));
  // A selection made elsewhere reaches the tabs.
  clips->selectedTrackShown(0u);
  EXPECT_EQ(strip->getTabView()->GetSelectedTab().value_or(9u), 0u);
}

TEST_F(ClipStripTracks, ADraggedTabMovesItsTrack) {
  strip->getTabView()->windowMoved(0u, 2u);
  ASSERT_TRUE(pumpUntil([&] { return trackFiles() == std::vector<std::string>{"b.wav", "c.wav", "a.wav"}; }))
      << trackFiles()[0] << " " << trackFiles()[1] << " " << trackFiles()[2];
  ASSERT_TRUE(pumpUntil([&] { return tabNames() == std::vector<std::string>{"b.wav Tab", "c.wav Tab", "a.wav Tab"}; }))
      << tabNames()[0] << " " << tabNames()[1] << " " << tabNames()[2];
}

// A track whose clip is not ready has no tab, so the tabs' places and the
// tracks' numbers part: b and c sit at places 0 and 1 as tracks 1 and 2.
struct ClipReadyFlag : Controller::ClipController {
  static constexpr bool Controller::ClipController::*flag = &ClipReadyFlag::ready;
};

TEST_F(ClipStripTracks, PlacesReachTheTracksByTheTabsKeys) {
  strip->getTabView()->SelectTab(0);
  (*project->getTracks()[0]).*ClipReadyFlag::flag = false;
  clips->tracksChanged();
  ASSERT_EQ(tabNames(), (std::vector<std::string>{"b.wav Tab", "c.wav Tab"}));
  // The rebuild keeps place 0 selected and selects the track now shown there.
  EXPECT_EQ(strip->getTabView()->GetSelectedTab().value_or(9u), 0u);
  ASSERT_TRUE(pumpUntil([&] { return clips->getSelectedTrack().value_or(9u) == 1u; }))
      << "selected " << clips->getSelectedTrack().value_or(9u);

  const struct {
    unsigned place;
    unsigned track;
  } clicks[] = {{1u, 2u}, {0u, 1u}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(testing::Message() << "click at place " << c.place);
    strip->getTabView()->tabSelected(c.place);
    ASSERT_TRUE(pumpUntil([&] { return clips->getSelectedTrack().value_or(9u) == c.track; }))
        << "selected " << clips->getSelectedTrack().value_or(9u);
  }
  // A selection made elsewhere names a track: its tab's place lights.
  const struct {
    unsigned track;
    unsigned place;
  } shown[] = {{2u, 1u}, {1u, 0u}};
  for (const auto& s : shown) {
    clips->selectedTrackShown(s.track);
    EXPECT_EQ(strip->getTabView()->GetSelectedTab().value_or(9u), s.place) << "track " << s.track;
  }
  clips->selectedTrackShown(0u);
  EXPECT_EQ(strip->getTabView()->GetSelectedTab().value_or(9u), 0u) << "a track without a tab leaves the selection";

  // Dragging b behind c moves track 1 to 2; a stays first.
  strip->getTabView()->windowMoved(0u, 1u);
  ASSERT_TRUE(pumpUntil([&] { return trackFiles() == std::vector<std::string>{"a.wav", "c.wav", "b.wav"}; }))
      << trackFiles()[0] << " " << trackFiles()[1] << " " << trackFiles()[2];
  (*project->getTracks()[0]).*ClipReadyFlag::flag = true;
}

TEST_F(ClipStripTracks, AddImportsAndRemoveAsksOnlyWithASelectedTab) {
  strip->getAddButton()->clicked();
  EXPECT_EQ(imports, 1);
  strip->getTabView()->RemoveAllTabs();
  strip->getRemoveButton()->clicked();
  EXPECT_TRUE(dialogs.empty()) << "no tab selected: no dialog";
  clips->tracksChanged();
  strip->getTabView()->SelectTab(1);
  strip->getRemoveButton()->clicked();
  EXPECT_EQ(dialogs, std::vector<int>{7});
}

// A track kept without its audio has a tab after the others: named, said
// missing, dimmed, selecting no track and never dragged among them. Its menu
// removes it (no dialog: there is no audio to delete) or locates its file;
// a file that cannot stand for it is told, one that can makes it a track.
TEST_F(ClipStripTracks, AMissingTrackHasADimmedTabThatRemovesOrLocatesIt) {
  std::vector<UI::UserMessage> told;
  struct Receiver : Trackable {} receiver;
  Command::CommandManager::connectCommandImpl(
      canvas->getCommandManager()->registerCommand(String("User Message Command"), {}), &receiver,
      std::function<bool(const Command::CommandInvocation&)>([&](const Command::CommandInvocation& i) {
        if (const auto* m = dynamic_cast<const UI::UserMessageCommand*>(&i)) told.push_back(m->message);
        return true;
      }));
  canvas->setPalette(new UI::TavroPalette());
  ASSERT_TRUE(project->saveProject());
  const Util::FilePath path = project->getStateFilePath();
  const std::string folder = project->getProjectFolder().GetPathString().StdString() + "Imported Audio Files/";
  auto reopenWithout = [&](const std::string& name, size_t tracks = 2) {
    project->closeProject(false);
    pump();
    ASSERT_EQ(0, std::rename((folder + name).c_str(), (sources + "/moved " + name).c_str()));
    project->openProject(path);
    ASSERT_TRUE(
        pumpUntil([&] { return tabNames().size() == tracks + 1 && project->getTrackCount() == tracks && allReady(); }));
  };
  // A file that is there but cannot be read is said so.
  project->closeProject(false);
  pump();
  ASSERT_EQ(0, std::rename((folder + "b.wav").c_str(), (sources + "/moved b.wav").c_str()));
  std::ofstream(folder + "b.wav") << "no audio";
  project->openProject(path);
  ASSERT_TRUE(pumpUntil([&] { return tabNames().size() == 3 && project->getTrackCount() == 2 && allReady(); }));
  EXPECT_EQ(tabNames(), (std::vector<std::string>{"a.wav Tab", "c.wav Tab", "b.wav (unreadable) Tab"}));
  ASSERT_EQ(0, std::rename((sources + "/moved b.wav").c_str(), (folder + "b.wav").c_str()));

  ASSERT_NO_FATAL_FAILURE(reopenWithout("b.wav"));
  EXPECT_EQ(tabNames(), (std::vector<std::string>{"a.wav Tab", "c.wav Tab", "b.wav (missing) Tab"}));
  const std::vector<UI::TavroResizableTab*>& tabs = strip->getTabView()->getTabList();
  ASSERT_EQ(3u, tabs.size());
  const unsigned dimmed = tabs[2]->getCaptionText()->getColor();
  EXPECT_NE(dimmed, tabs[0]->getCaptionText()->getColor());
  EXPECT_NE(dimmed, tabs[1]->getCaptionText()->getColor());
  EXPECT_EQ(dimmed, tabs[2]->getNumberText()->getColor());
  EXPECT_NE(dimmed, tabs[0]->getNumberText()->getColor());

  // Selected, it selects no track; dragged, it goes back behind the others.
  const unsigned before = clips->getSelectedTrack().value_or(9u);
  strip->getTabView()->SelectTab(2);
  strip->getTabView()->tabSelected(2u);
  pump();
  EXPECT_EQ(before, clips->getSelectedTrack().value_or(9u));
  strip->getTabView()->windowMoved(2u, 0u);
  pump();
  EXPECT_EQ(tabNames(), (std::vector<std::string>{"a.wav Tab", "c.wav Tab", "b.wav (missing) Tab"}));
  EXPECT_EQ((std::vector<std::string>{"a.wav", "c.wav"}), trackFiles());

  // Its menu: remove and locate.
  UI::SaffronProperMenu* menu = strip->getTabView()->getTabList()[2]->getContextMenu();
  ASSERT_NE(nullptr, menu);
  ASSERT_EQ(2u, menu->getItemCount());
  EXPECT_EQ("Remove Track", menu->getItemText(0)->getText().StdString());
  EXPECT_EQ("Locate File...", menu->getItemText(1)->getText().StdString());

  // A refused file is told with its reason; the tab stays.
  std::ofstream(sources + "/notes.wav") << "no audio";
  EXPECT_FALSE(strip->locateMissing(0, Util::FilePath(String((sources + "/notes.wav").c_str()))));
  ASSERT_EQ(1u, told.size());
  EXPECT_EQ(String("File Not Used"), told[0].title);
  EXPECT_NE(std::string::npos, told[0].text.StdString().find("notes.wav\" cannot stand for the missing track: it is "
                                                           "not a supported audio file."))
      << told[0].text.StdString();
  EXPECT_EQ(3u, tabNames().size());
  // A file that can: a playing track's tab.
  EXPECT_TRUE(strip->locateMissing(0, Util::FilePath(String((sources + "/moved b.wav").c_str()))));
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 3 && allReady() && tabNames().size() == 3; }));
  EXPECT_EQ(tabNames(), (std::vector<std::string>{"a.wav Tab", "moved b.wav Tab", "c.wav Tab"}));
  EXPECT_EQ(1u, told.size());

  // Removed through its menu, then through the remove button, with no dialog.
  ASSERT_TRUE(project->saveProject());
  for (const char* name : {"c.wav", "a.wav"}) {
    SCOPED_TRACE(name);
    const bool menuFirst = std::string(name) == "c.wav";
    const size_t playing = menuFirst ? 2 : 1;
    ASSERT_NO_FATAL_FAILURE(reopenWithout(name, playing));
    ASSERT_EQ(std::string(name) + " (missing) Tab", tabNames().back());
    if (menuFirst) {
      const int x = strip->getScrollView()->getRect().left + 2 * int(strip->getTabView()->getTabWidth()) + 10;
      frame->handleMouseEvent(UI::MouseRightDown, UI::Point(x, 10), 0, 0);
      frame->handleMouseEvent(UI::MouseRightUp, UI::Point(x, 10), 0, 0);
      UI::SaffronProperMenu* shown = strip->getTabView()->getTabList()[2]->getContextMenu();
      ASSERT_TRUE(shown && shown->isVisible());
      const UI::Rect item = shown->getItemRect(0);
      const UI::Point at = shown->getAbsolutePosition() + UI::Point(item.left + 4, item.top + 2);
      frame->handleMouseEvent(UI::MouseLeftDown, at, 0, 0);
      frame->handleMouseEvent(UI::MouseLeftUp, at, 0, 0);
    } else {
      strip->getTabView()->SelectTab(1);
      strip->getRemoveButton()->clicked();
    }
    EXPECT_TRUE(dialogs.empty());
    ASSERT_TRUE(pumpUntil([&] { return tabNames().size() == playing; }));
    EXPECT_TRUE(project->getMissingTrackFiles().empty());
    EXPECT_EQ(TavroApp::TavroProject::State::SavedModified, project->getState());
    EXPECT_EQ(playing, project->getTrackCount()) << "a playing track went with it";
    ASSERT_TRUE(project->saveProject());
  }
}

TEST(MainWindowCommands, ObjectsCarryTheirIdsAndPayloads) {
  const UI::EnableMenusCommand menus(1);
  const UI::DialogCommand dialog(UI::DialogCommand::kRemoveAudio);
  const UI::RequestOpenProjectCommand open(String("/tmp/Mix/Mix.tvn"));
  EXPECT_EQ(menus.id, String("Enable Menus"));
  EXPECT_EQ(menus.flag, 1);
  EXPECT_EQ(dialog.id, String("Launch Dialog"));
  EXPECT_EQ(dialog.dialogIndex, 7);
  EXPECT_EQ(open.id, String("Open Project Dialog"));
  EXPECT_EQ(open.path, String("/tmp/Mix/Mix.tvn"));
  for (const Command::CommandInvocation* c : {static_cast<const Command::CommandInvocation*>(&menus),
                                              static_cast<const Command::CommandInvocation*>(&dialog),
                                              static_cast<const Command::CommandInvocation*>(&open)})
    EXPECT_EQ(c->data, nullptr);
  // Nobody handles the ids: not handled, nothing runs.
  Command::CommandManager commands;
  EXPECT_FALSE(commands.dispatchInvocation(menus));
  EXPECT_FALSE(commands.dispatchInvocation(dialog));
  EXPECT_FALSE(commands.dispatchInvocation(open));
  EXPECT_TRUE(commands.getAllCommands().empty());
}

}  // namespace
