/*
 * Drives popup menus and a window's menu bar through a scripted headless platform. Showing a menu
 * blocks until it closes, so a test queues its clicks, keys and checks first and then calls
 * show(), during which the queued steps run one after another. Values noted by those steps are
 * captured by reference and compared after show() has returned. The remaining tests need no open
 * list: they ask menus for texts, ids, key equivalents and activity directly, or pump the event
 * queue themselves.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "ui/cocoa/Menu.h"
#include "ui/core/tests/FrameFixture.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/graphics/tests/FontTestSupport.h"

using namespace frame_test;
using UI::Point;
using UI::Rect;
using UI::Native::PopupMenu;
using UI::Native::ScriptedEvent;

namespace {

// The helpers that script input only queue it, so they must be called before show(); they act on
// whichever menu is in front when their step runs, not on a menu named in advance.
class MenuTest : public FrameFixture {
 protected:
  // Scripts a click on an entry of the menu that will be showing.
  void clickShowingItem(unsigned index) {
    // The index is captured by value because the step runs after this method has returned. Frame
    // and entry rectangle are looked up inside the step, since no menu exists yet when the click
    // is scripted.
    platform().queueRun([this, index] {
      UI::Frame* f = UI::Native::getShowingMenuFrame();
      // A failed assertion leaves just this lambda: the events below are not delivered, while the
      // test itself goes on.
      ASSERT_NE(f, nullptr) << "no menu is showing";
      const Rect r = UI::Native::getShowingMenuItemRect(index);
      ScriptedEvent e;
      e.target = f->getHostWindow();
      // The middle of the entry keeps the click off its borders; an entry from 10 to 110 is hit at
      // 60.
      e.mouse.x = (r.left + r.right) / 2;
      e.mouse.y = (r.top + r.bottom) / 2;
      // Press and release go to the same point, as a full click needs both.
      for (ScriptedEvent::Kind k : {ScriptedEvent::LeftDown, ScriptedEvent::LeftUp}) {
        e.kind = k;
        platform().deliver(e);
      }
    });
  }
  // Sends one key-down carrying a character code to the menu in front. The tests pass 13 for
  // Return, 27 for Escape and the 0xF7xx codes for arrow keys.
  void keyInShowingMenu(unsigned short character) {
    platform().queueRun([this, character] {
      UI::Frame* f = UI::Native::getShowingMenuFrame();
      ASSERT_NE(f, nullptr);
      ScriptedEvent e;
      e.target = f->getHostWindow();
      e.kind = ScriptedEvent::KeyDown;
      e.key.hasCharacter = true;
      e.key.character = character;
      platform().deliver(e);
    });
  }
  // Returns the chosen entry's answer, or an invalid value when the menu was dismissed. Input
  // queued after this call would come too late for the menu it opens.
  checked_value<unsigned int> show(PopupMenu& menu) { return menu.popUp(host->getNativeView(), Point(1050, 520)); }
};

}  // namespace

TEST_F(MenuTest, EntriesAnswerTheirPositionOrTheirGivenId) {
  // Without ids the answer is the entry's position, and the separator counts: A is 0, the
  // separator 1, B 2. With ids the same two clicks answer 10 and 20.
  const struct {
    bool withIds;
    unsigned choose;
    unsigned expected;
  } cases[] = {{false, 0, 0}, {false, 2, 2}, {true, 0, 10}, {true, 2, 20}};
  for (const auto& c : cases) {
    PopupMenu menu;
    int fired = 0;
    // A default checked_value in the last argument means that the entry has no id of its own, so
    // its position is used.
    Signal<>* a = menu.addItem(false, "A", false, 0, 0, nullptr, checked_value<unsigned int>(),
                               c.withIds ? checked_value<unsigned int>(10) : checked_value<unsigned int>());
    // A separator has nothing to fire and therefore yields no signal, yet it takes position 1.
    EXPECT_EQ(menu.addItem(true, ""), nullptr);
    menu.addItem(false, "B", false, 0, 0, nullptr, checked_value<unsigned int>(),
                 c.withIds ? checked_value<unsigned int>(20) : checked_value<unsigned int>());
    a->connect([&fired] { ++fired; });
    clickShowingItem(c.choose);
    EXPECT_EQ(show(menu), checked_value<unsigned int>(c.expected)) << c.withIds << " " << c.choose;
    // The counter hangs on A's signal alone, so choosing B must leave it at 0.
    EXPECT_EQ(fired, c.choose == 0 ? 1 : 0);
    EXPECT_EQ(UI::Native::getShowingMenu(), nullptr);
  }
}

// Pins two treatments of ampersands: addItem keeps literal ones written as pairs, while
// setItemText and the bar's addMenu drop them all.
TEST_F(MenuTest, AmpersandsAreMnemonicMarkers) {
  PopupMenu menu;
  menu.addItem(false, "Save && Quit");
  menu.addItem(false, "&Open");
  menu.addItem(false, "A&B&&C");
  // The text holds a pair, so the pair becomes one literal ampersand; "&Open" below has none, so
  // its marker is removed.
  EXPECT_EQ(menu.getItems()[0].text, String("Save & Quit"));
  EXPECT_EQ(menu.getItems()[1].text, String("Open"));
  EXPECT_EQ(menu.getItems()[2].text, String("A&B&C")) << "with a pair present, single markers stay";
  menu.setItemText(0, "Save && Quit");
  // Two spaces remain here, because both ampersands between them were dropped.
  EXPECT_EQ(menu.getItems()[0].text, String("Save  Quit"));
  UI::Native::Menu bar;
  auto file = std::make_shared<PopupMenu>();
  bar.addMenu("&&File", file, true);
  EXPECT_EQ(file->getTitle(), String("File"));
}

TEST_F(MenuTest, ASubmenuEntryIsTheRootsAnswer) {
  PopupMenu root;
  auto sub = std::make_shared<PopupMenu>();
  // The id 7 differs from every position in either list, so the final check can't pass by a
  // position that happens to match.
  sub->addItem(false, "Deep", false, 0, 0, nullptr, checked_value<unsigned int>(), checked_value<unsigned int>(7));
  root.addItem(false, "Top");
  root.addItem(false, "More", false, 0, 0, sub);
  EXPECT_EQ(sub->getParent(), &root);
  // Both clicks are queued now. The first opens the submenu, which is then the menu in front, so
  // index 0 of the second click means "Deep" and not "Top".
  clickShowingItem(1);  // opens the submenu
  clickShowingItem(0);  // in the submenu
  EXPECT_EQ(show(root), checked_value<unsigned int>(7));
}

TEST_F(MenuTest, ASubmenuClosedByItsOwnKeyLeavesTheRootRunning) {
  // Escape and Left close the submenu from its own key handler; the root
  // list still answers.
  for (unsigned short key : {static_cast<unsigned short>(27), static_cast<unsigned short>(0xF702)}) {
    PopupMenu root;
    auto sub = std::make_shared<PopupMenu>();
    sub->addItem(false, "Deep");
    root.addItem(false, "Top");
    root.addItem(false, "More", false, 0, 0, sub);
    clickShowingItem(1);
    keyInShowingMenu(key);
    // Checked between the key and the next click: the root must be in front again, or the click
    // below would land in the submenu.
    platform().queueRun([&root, key] { EXPECT_EQ(UI::Native::getShowingMenu(), &root) << "key " << key; });
    clickShowingItem(0);
    // 0 is the position of "Top" in the root.
    EXPECT_EQ(show(root), checked_value<unsigned int>(0)) << "key " << key;
  }
}

TEST_F(MenuTest, EscapeAndAPressElsewhereDismiss) {
  PopupMenu menu;
  menu.addItem(false, "A");
  // Each script serves one run of the menu: Escape ends the first, the press queued further down
  // ends the second.
  keyInShowingMenu(27);
  EXPECT_FALSE(show(menu).valid());
  // The probe covers the point pressed below and writes what it receives to the log, so a press
  // passed on by the menu would show up there.
  ProbeWindow* w = make(nullptr, "W", 0, 0, 100, 100);
  (void)w;
  platform().queueMouse(ScriptedEvent::LeftDown, host.get(), Point(5, 5));
  EXPECT_FALSE(show(menu).valid());
  EXPECT_TRUE(log.empty()) << "the press that ends a menu goes nowhere else";
}

TEST_F(MenuTest, KeysWalkTheEnabledEntries) {
  PopupMenu menu;
  menu.addItem(false, "A");
  menu.addItem(false, "B");
  menu.addItem(true, "");
  menu.addItem(false, "C");
  // Position 1 is B, which leaves A at 0 and C at 3 as the entries that the arrow key can reach.
  menu.setItemEnabled(1, false);
  keyInShowingMenu(0xF701);  // down: A
  keyInShowingMenu(0xF701);  // down: C (B is disabled, the separator skipped)
  keyInShowingMenu(13);
  // Skipped entries still count for the answer: C is the third stop in no sense but the fourth
  // row, hence 3.
  EXPECT_EQ(show(menu), checked_value<unsigned int>(3));
}

// Numbers start at 1 and run on across the bar's visible menus: New 1, Recent 2, One inside Recent
// 3, Undo 4. The separator gets 0 and the hidden menu uses up no number.
TEST_F(MenuTest, MenuBarIdsFollowTheVisibleOrderWithoutSeparators) {
  UI::Native::Menu* bar = host->getMenu();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->getHostWindow(), host.get());
  auto file = std::make_shared<PopupMenu>();
  auto edit = std::make_shared<PopupMenu>();
  auto hidden = std::make_shared<PopupMenu>();
  auto recent = std::make_shared<PopupMenu>();
  bar->addMenu("File", file, true);
  // The last argument is the visibility; with false the menu is left out of the numbering.
  bar->addMenu("Hidden", hidden, false);
  bar->addMenu("Edit", edit, true);
  file->addItem(false, "New");
  file->addItem(true, "");
  file->addItem(false, "Recent", false, 0, 0, recent);
  recent->addItem(false, "One");
  edit->addItem(false, "Undo");
  hidden->addItem(false, "Secret");
  EXPECT_EQ(file->getItemID(0), 1u);
  EXPECT_EQ(file->getItemID(1), 0u);
  EXPECT_EQ(file->getItemID(2), 2u);
  EXPECT_EQ(recent->getItemID(0), 3u);
  EXPECT_EQ(edit->getItemID(0), 4u);
  EXPECT_EQ(hidden->getItemID(0), 1u) << "menus outside the bar keep their own numbers";
  int undos = 0, registered = 0;
  edit->getItems()[0].signal->connect([&undos] { ++undos; });
  // An id without an entry can have a signal too, and invoke() finds it in the same way as an
  // entry's id.
  bar->registerSignal(99)->connect([&registered] { ++registered; });
  EXPECT_TRUE(bar->invoke(4));
  EXPECT_TRUE(bar->invoke(99));
  // Nothing carries 50, so invoke() reports false and no counter moves.
  EXPECT_FALSE(bar->invoke(50));
  EXPECT_EQ(undos, 1);
  EXPECT_EQ(registered, 1);
}

TEST_F(MenuTest, MenuBarEntriesWaitWhileAModalPanelRuns) {
  UI::Native::Menu* bar = host->getMenu();
  auto file = std::make_shared<PopupMenu>();
  bar->addMenu("File", file, true);
  file->addItem(false, "Quit", false, 0x20, 'Q');
  // This menu is not added to the bar, which is why the panel below must leave its entry active.
  PopupMenu context;
  context.addItem(false, "Copy");
  EXPECT_TRUE(file->isItemActive(0));
  {
    // The panel counts as running for as long as this object lives; the inner block ends it before
    // the last check.
    UI::Native::ModalPanelScope panel;
    EXPECT_FALSE(file->isItemActive(0));
    EXPECT_TRUE(context.isItemActive(0));
  }
  EXPECT_TRUE(file->isItemActive(0));
}

TEST_F(MenuTest, KeyEquivalentsReachTheMenuBar) {
  UI::Native::Menu* bar = host->getMenu();
  auto edit = std::make_shared<PopupMenu>();
  bar->addMenu("Edit", edit, true);
  int deletes = 0, quits = 0;
  edit->addItem(false, "Delete", false, 0x20, 46)->connect([&deletes] { ++deletes; });
  edit->addItem(false, "Quit", false, 0x20, 'Q')->connect([&quits] { ++quits; });
  unsigned modifiers = 0;
  // The stored key code 46 comes back as the character 0x7F, and the letter 'Q' below as
  // lower-case 'q'. The modifiers are returned through the second argument.
  EXPECT_EQ(edit->getKeyEquivalent(0, modifiers), 0x7F);
  EXPECT_EQ(modifiers, 0x20u);
  EXPECT_EQ(edit->getKeyEquivalent(1, modifiers), 'q');
  // The same letter is sent with and without Command, so a count of 2 would mean that the modifier
  // is ignored.
  platform().queueKey(host.get(), 'q', UI::Native::NativeCommand);
  platform().queueKey(host.get(), 'q', 0);
  // No menu loop runs in this test, so the queued keys are handled by pumping the events here.
  UI::Native::processPendingEvents();
  UI::Native::processPendingEvents();
  UI::Native::processPendingEvents();
  UI::Native::processPendingEvents();
  EXPECT_EQ(quits, 1) << "only with Command";
  edit->setItemShortcut(1, false, true, false, true, 'W', "Shift-Cmd-W");
  EXPECT_EQ(edit->getKeyEquivalent(1, modifiers), 'w');
  // 0x30 is the 0x20 of the entries above plus 0x10 for the added Shift.
  EXPECT_EQ(modifiers, 0x30u);
}

TEST_F(MenuTest, AWorkersSendIsAnsweredWhileAMenuRuns) {
  // The handler is registered for id 21 and answers twice the id, which gives the 42 checked at
  // the end.
  host->setCustomEventHandler([](unsigned long id, unsigned long) -> unsigned long { return id * 2; }, {21});
  // Written by the worker and read on this thread, hence atomic. 0 stands for "no answer yet",
  // which works because the real answer is not 0.
  std::atomic<unsigned long> result{0};
  std::thread worker;
  UI::Native::NativeView* view = host->getNativeView();
  PopupMenu menu;
  menu.addItem(false, "A");
  // Starting the worker from a queued step makes sure that its send happens while the menu is
  // already running.
  platform().queueRun([&] {
    worker = std::thread([&] { result = UI::Native::sendCustomEvent(view, 0, 21, nullptr); });
  });
  // The menu stays open until the answer has arrived.
  std::function<void()> waitThenChoose;
  // Queues itself again until the answer is there, which lets the menu's loop turn in between. It
  // refers to itself by reference, so the variable has to outlive show().
  waitThenChoose = [&] {
    if (result == 0) {
      platform().queueRun(waitThenChoose);
      return;
    }
    clickShowingItem(0);
  };
  platform().queueRun(waitThenChoose);
  EXPECT_EQ(show(menu), checked_value<unsigned int>(0));
  // A std::thread that is still joinable ends the program when destroyed, so the worker is joined
  // before it leaves scope.
  worker.join();
  EXPECT_EQ(result, 42u);
}

// A menu-bar entry runs once its menu has closed: the dialog that the entry
// opens gets the clicks, and no list of the menu is left on the screen.
TEST_F(MenuTest, AMenuBarEntryRunsAfterItsMenuHasClosed) {
  UI::Native::Menu* bar = host->getMenu();
  auto file = std::make_shared<PopupMenu>();
  bar->addMenu("File", file, true);
  // Its log entries prove that the click made inside the entry's handler reached an ordinary
  // window.
  ProbeWindow* dialog = make(nullptr, "Dialog", 0, 0, 100, 100);
  (void)dialog;
  bool ran = false;
  // The checks sit inside the handler because the order matters here: by the time it runs, both
  // the showing menu and its session must be gone.
  file->addItem(false, "Import")->connect([&] {
    ran = true;
    EXPECT_EQ(UI::Native::getShowingMenu(), nullptr) << "the menu still runs";
    EXPECT_EQ(UI::Native::getPopupSession(), nullptr) << "the menu still takes the presses";
    // A click on another window while the entry runs (as in its dialog).
    ScriptedEvent e;
    e.target = host.get();
    e.mouse.x = 5;
    e.mouse.y = 5;
    for (ScriptedEvent::Kind k : {ScriptedEvent::LeftDown, ScriptedEvent::LeftUp}) {
      e.kind = k;
      platform().deliver(e);
    }
  });
  clickShowingItem(0);
  // The handler ran although the returned value is invalid, so for a menu in the bar an invalid
  // answer does not mean that it was dismissed.
  EXPECT_FALSE(show(*file).valid()) << "a menu-bar entry answers nothing";
  EXPECT_TRUE(ran);
  EXPECT_EQ(log, (std::vector<std::string>{"Dialog:press(5,5)", "Dialog:release(5,5)"}));
}

// An entry with a key shows the key's text at the right of its row, clear
// of the entry's own text; an entry without one shows nothing there.
TEST_F(MenuTest, EntriesShowTheirKeysAtTheRightOfTheirRows) {
  // The widths measured after the run come from this canvas font.
  canvas->createFont(0, font_test::testFont());
  PopupMenu menu;
  menu.addItem(false, "Import Audio Files...");
  menu.setItemShortcut(0, false, false, false, true, 'I', "Ctrl+I");
  menu.addItem(false, "Redo");
  menu.setItemShortcut(1, false, true, false, true, 'Z', "Shift+Ctrl+Z");
  menu.addItem(false, "Audio Devices");
  // Per row, the columns holding text (dark pixels on the light list).
  std::vector<std::vector<int>> columns;
  int width = 0;
  // Draws the list into memory while it is showing, since its window and entry rectangles are
  // asked for through the running menu.
  platform().queueRun([&] {
    UI::Frame* f = UI::Native::getShowingMenuFrame();
    ASSERT_NE(f, nullptr);
    UI::Window* list = f->getRootWindow();
    ASSERT_NE(list, nullptr);
    width = list->getWidth();
    UI::MemoryDrawContext dc("Menu");
    dc.setSize(UI::Size(width, list->getHeight()), 1.0f);
    dc.setOrigin(Point(0, 0));
    // The rectangle takes left, right, top, bottom, with the last column and row included, hence
    // the two subtractions.
    dc.setClip(Rect(0, width - 1, 0, list->getHeight() - 1));
    list->draw(dc);
    const std::shared_ptr<UI::Native::DIBSection> px = dc.getDIBSection();
    for (unsigned i = 0; i < 3; ++i) {
      const Rect r = UI::Native::getShowingMenuItemRect(i);
      std::vector<int> dark;
      for (int x = 0; x < width; ++x)
        for (int y = r.top + 1; y < r.bottom; ++y) {
          const uint32_t p = px->row(y)[x];
          // The three colour channels are added up; below 384, half of the full range, a pixel
          // counts as text.
          if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0x80) {
            dark.push_back(x);
            // One dark pixel is enough for a column, so each column is stored once and in rising
            // order; back() is thus the rightmost.
            break;
          }
        }
      columns.push_back(dark);
    }
  });
  keyInShowingMenu(27);
  EXPECT_FALSE(show(menu).valid());
  // Also catches a queued step that stopped early at one of its assertions, before the rows are
  // indexed below.
  ASSERT_EQ(columns.size(), 3u);
  UI::Font* font = canvas->getFont();
  ASSERT_NE(font, nullptr);
  const char* keys[] = {"Ctrl+I", "Shift+Ctrl+Z"};
  for (unsigned i = 0; i < 2; ++i) {
    SCOPED_TRACE(keys[i]);
    ASSERT_FALSE(columns[i].empty());
    // The key's text ends near the row's right edge ...
    EXPECT_GT(columns[i].back(), width - 40);
    // ... and starts where it is as wide as its text, after a gap.
    const int keyStart = columns[i].back() + 1 - font->getTextWidth(String(keys[i]));
    // Ends up as the last dark column before the key. The 4 pixels of tolerance keep the key's own
    // first glyph from being taken for the entry's text.
    int textEnd = 0;
    for (int x : columns[i])
      if (x < keyStart - 4) textEnd = x;
    EXPECT_GT(textEnd, 0);
    EXPECT_GE(keyStart - textEnd, 12) << "the entry's text runs into its key";
  }
  ASSERT_FALSE(columns[2].empty());
  EXPECT_LT(columns[2].back(), width / 2) << "an entry without a key draws nothing at the right";
}
