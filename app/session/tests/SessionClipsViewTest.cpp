#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/clips/ClipController.h"
#include "app/mainwindow/Commands.h"
#include "app/session/SessionClipsView.h"
#include "app/session/TabClipView.h"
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
