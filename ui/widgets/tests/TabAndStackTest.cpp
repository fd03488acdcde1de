/*
 * Exercises tabs and a window stack as live widgets under the fixture's root window and checks the
 * state and signals they produce. Each fixture's make() builds one widget, places it and connects
 * a recorder: a click counter for tabs, a list of event strings for stacks. The tests then drive
 * the widget by keys, mouse, properties or child windows and compare the record with the visible
 * state. Stack tests depend on construction order, because a window created with the stack as
 * parent takes an index on the spot.
 */
#include <string>
#include <vector>

#include "ui/core/KeyCodes.h"
#include "ui/widgets/Tab.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/WindowStack.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::Tab;
using UI::WindowStack;

class Tabs : public widget_test::WidgetFixture {
 protected:
  Tabs() { useTestFonts(); }
  // Bounds start at (10, 10) and measure 80 by 20, so the frame-level mouse tests must aim inside
  // that area; (20, 15) does.
  Tab* make(const char* caption) {
    Tab* t = new Tab(frame, root, "Tab", String(caption), checked_value<unsigned int>());
    t->setBounds(10, 10, 80, 20);
    t->clicked.connect(t, [this]() { ++clicks; });
    return t;
  }
  unsigned captionColor(Tab* t) { return t->getCaptionText()->getColor(); }
  int clicks = 0;
};

TEST_F(Tabs, TheCaptionIsGreyUntilTheTabIsSelectedEnabledAndNotDimmed) {
  Tab* t = make("Meters");
  EXPECT_EQ(captionColor(t), Tab::kInactiveCaptionColor);
  EXPECT_EQ(t->getCaptionText()->getName(), String("Tab Text"));
  EXPECT_EQ(t->getCaptionText()->getText(), String("Meters"));
  t->setSelected(true);
  EXPECT_EQ(captionColor(t), Tab::kActiveCaptionColor);
  // Selection survives disabling and dimming; only the colour drops back. That is why the active
  // colour returns below without a second setSelected call.
  t->setEnabled(false);
  EXPECT_EQ(captionColor(t), Tab::kInactiveCaptionColor);
  t->setEnabled(true);
  t->setDimmed(true);
  EXPECT_EQ(captionColor(t), Tab::kInactiveCaptionColor);
  t->setDimmed(false);
  EXPECT_EQ(captionColor(t), Tab::kActiveCaptionColor);
  EXPECT_TRUE(t->isSelected());
}

// Running count: numpad Enter gives 1, click() gives 2, then the mouse press and the double click
// add one each, making 4. Return is left unhandled and adds nothing.
TEST_F(Tabs, EnterAndPressesClickAndReturnDoesNot) {
  Tab* t = make("Meters");
  EXPECT_TRUE(t->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false));
  EXPECT_FALSE(t->onKeyDown(UI::KEY_RETURN, 0, false));
  EXPECT_EQ(clicks, 1);
  t->click();
  EXPECT_EQ(clicks, 2) << "the release adds nothing";
  EXPECT_TRUE(mouse(UI::MouseLeftDown, 20, 15));
  EXPECT_TRUE(mouse(UI::MouseLeftDoubleClick, 20, 15));
  EXPECT_EQ(clicks, 4);
}

TEST_F(Tabs, TheCaptionAndItsOffsetsComeFromProperties) {
  Tab* t = make("Meters");
  EXPECT_EQ(t->getCaption(), String("Meters"));
  std::vector<std::string> changes;
  t->setCaption("Options");
  EXPECT_EQ(t->getCaption(), String("Options"));
  EXPECT_EQ(t->getCaptionText()->getText(), String("Options"));
  t->setProperty<int>("Caption X Offset", 8);
  EXPECT_EQ(t->getCaptionText()->getRect().left, 8);
  t->setProperty<int>("Caption Y Offset", 3);
  // Setting the Y offset must not reset the X offset set before it.
  EXPECT_EQ(t->getCaptionText()->getRect().left, 8);
  EXPECT_EQ(t->getCaptionText()->getRect().top, 3);
}

class Stacks : public widget_test::WidgetFixture {
 protected:
  WindowStack* make() {
    WindowStack* s = new WindowStack(frame, root, "Stack");
    s->setBounds(0, 0, 120, 80);
    // Both signals write to the same list, so the tests can check their order as well as their
    // arguments.
    s->currentIndexChanged.connect(s, [this](unsigned i) { events.push_back("index " + std::to_string(i)); });
    s->currentWindowChanged.connect(s, [this](UI::Window* w) {
      events.push_back(std::string("window ") + (w ? w->getName().CStr() : "none"));
    });
    return s;
  }
  std::vector<std::string> events;
};

TEST_F(Stacks, WindowsMadeInTheStackBecomePagesAndFillIt) {
  WindowStack* s = make();
  UI::Window* pages[3];
  for (int i = 0; i < 3; ++i) pages[i] = new UI::Window(frame, s, String("Page %1").Arg(i));
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(s->findWindow(i), pages[i]);
  EXPECT_TRUE(pages[0]->isVisible());
  EXPECT_FALSE(pages[1]->isVisible());
  EXPECT_FALSE(pages[2]->isVisible());
  // Rect takes left, right, top, bottom with inclusive edges: 120 by 80 becomes 0..119 and 0..79.
  // Hidden pages are sized too, so a page already fits when it is shown.
  EXPECT_EQ(pages[2]->getRect(), Rect(0, 119, 0, 79));
  s->setBounds(0, 0, 200, 50);
  for (UI::Window* p : pages) EXPECT_EQ(p->getRect(), Rect(0, 199, 0, 49));
  EXPECT_EQ(s->getCurrentIndex().get(), 0u);

  s->setCurrentIndex(2);
  EXPECT_EQ(events, std::vector<std::string>({"index 2", "window Page 2"}));
  EXPECT_EQ(s->getCurrentWindow(), pages[2]);
  EXPECT_FALSE(pages[0]->isVisible());
  events.clear();
  // No page has index 9, so the stack ends up with no current window. Only the window signal
  // fires, because there is no valid index to report.
  s->setCurrentIndex(9);
  EXPECT_EQ(events, std::vector<std::string>({"window none"}));
  EXPECT_FALSE(s->getCurrentIndex().valid());
}

TEST_F(Stacks, IndexesFollowTheLargestAndAPageCanMove) {
  WindowStack* s = make();
  UI::Window* a = new UI::Window(frame, s, "A");
  UI::Window* b = new UI::Window(frame, s, "B");
  UI::Window* five = new UI::Window(frame, root, "Five");
  s->addWindow(five, checked_value<unsigned int>(5u));
  EXPECT_EQ(five->getParent(), s);
  UI::Window* six = new UI::Window(frame, root, "Six");
  // Without an index the page goes one past the largest in use: 5 is taken, so this one gets 6,
  // although 2 to 4 are free.
  s->addWindow(six);
  EXPECT_EQ(s->indexOfWindow(six).get(), 6u);
  // Adding a page again under another index moves it; its old index 1 becomes a gap and the other
  // pages keep theirs.
  s->addWindow(b, checked_value<unsigned int>(4u));
  EXPECT_EQ(s->findWindow(1), nullptr);
  EXPECT_EQ(s->findWindow(4), b);

  UI::Window* taken = new UI::Window(frame, root, "Taken");
  taken->hide();
  // Index 0 belongs to A. The window still becomes a child of the stack but is not registered as a
  // page, so the count below stays at four: indexes 0, 4, 5 and 6.
  s->addWindow(taken, checked_value<unsigned int>(0u));
  EXPECT_EQ(taken->getParent(), s);
  EXPECT_FALSE(s->indexOfWindow(taken).valid());
  EXPECT_FALSE(taken->isVisible()) << "an unregistered child keeps its visibility";
  EXPECT_EQ(s->findWindow(0), a);
  EXPECT_EQ(s->getPageCount(), 4u);
}

TEST_F(Stacks, DeletingTheVisiblePageLeavesNoneVisible) {
  WindowStack* s = make();
  UI::Window* a = new UI::Window(frame, s, "A");
  new UI::Window(frame, s, "B");
  // Deleting the current page does not promote a neighbour, and B keeps index 1 instead of sliding
  // down to 0.
  delete a;
  EXPECT_EQ(s->findWindow(0), nullptr);
  EXPECT_FALSE(s->getCurrentIndex().valid());
  EXPECT_EQ(s->getCurrentWindow(), nullptr);
  s->setCurrentIndex(1);
  EXPECT_EQ(s->getCurrentIndex().get(), 1u);
  // Moved out of the stack, a page is forgotten.
  s->findWindow(1)->setParent(root);
  EXPECT_EQ(s->getPageCount(), 0u);
}

}  // namespace
