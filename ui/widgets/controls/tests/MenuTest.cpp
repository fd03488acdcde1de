#include "ui/widgets/controls/Menu.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/core/Frame.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Menu;
using UI::MenuStyle;
using UI::Point;
using UI::Rect;

// Also records single pixels, which the framed menu's separators are made of.
class PixelRecordingContext : public widget_test::RecordingDrawContext {
 public:
  struct Pixel {
    Point at;
    unsigned color;
  };
  void setPixel(const Point& p, unsigned int color, unsigned char) override {
    pixels.push_back(Pixel{p + getOrigin(), color});
  }
  std::vector<Pixel> pixels;
};

class Menus : public widget_test::WidgetFixture {
 protected:
  Menus() { useTestFonts(); }
  ~Menus() override {
    for (auto it = made.rbegin(); it != made.rend(); ++it) delete *it;
  }
  Menu* make(MenuStyle style, std::vector<const char*> items, const char* name = "Menu") {
    Menu* m = new Menu(frame, nullptr, name, style);
    made.push_back(m);
    for (const char* text : items) m->addTextItem(text, nullptr);
    return m;
  }
  // Adds an item whose clicks count into the given counter.
  static void addCounted(Menu* m, const char* text, int& counter, Menu* submenu = nullptr) {
    m->addTextItem(text, submenu).connect([&counter]() { ++counter; });
  }
  static std::vector<Rect> highlightFills(const widget_test::RecordingDrawContext& dc, unsigned color = 0xff0aff64u) {
    std::vector<Rect> out;
    for (const auto& f : dc.fills)
      if (f.color == color && f.style == 1) out.push_back(f.rect);
    return out;
  }
  // Deletes a menu the fixture made, as a view closing itself deletes its menus.
  void destroy(Menu* m) {
    const auto it = std::find(made.begin(), made.end(), m);
    if (it == made.end()) return;
    made.erase(it);
    delete m;
  }
  std::vector<Menu*> made;
};

TEST_F(Menus, RowsFollowTheStyleMetrics) {
  struct Case {
    MenuStyle style;
    unsigned items;
    int height;
    std::vector<int> tops;
    int inset;
  };
  const Case cases[] = {
      {MenuStyle::Framed, 2, 45, {0, 22}, 0},
      {MenuStyle::Plain, 3, 61, {1, 21, 41}, 1},
      {MenuStyle::Framed, 0, 1, {}, 0},
  };
  for (const Case& c : cases) {
    std::vector<const char*> texts(c.items, "Item");
    Menu* m = make(c.style, texts);
    if (c.items == 0) m->clear();  // sizes an empty menu
    SCOPED_TRACE(c.height);
    EXPECT_EQ(c.height, m->getHeight());
    const int captionWidth = c.items ? m->getItemText(0)->getWidth() : 0;
    EXPECT_EQ(c.items ? captionWidth + 16 : 0, m->getWidth());
    for (unsigned i = 0; i < c.items; ++i) {
      const Rect r = m->getItemRect(i);
      EXPECT_EQ(c.tops[i], r.top);
      EXPECT_EQ(r.top + m->getItemHeight() - 1, r.bottom);
      EXPECT_EQ(c.inset, r.left);
      EXPECT_EQ(m->getWidth() - 1 - c.inset, r.right);
      // Hit testing agrees with the rows, below the last one nothing is hit.
      EXPECT_EQ(checked_value<unsigned int>(i), m->hitTestItem(Point(5, r.top + 1)));
    }
    EXPECT_FALSE(m->hitTestItem(Point(5, m->getHeight())).valid());
    EXPECT_FALSE(m->hitTestItem(Point(-1, 2)).valid());
  }
}

TEST_F(Menus, CaptionsAlignAndTheMinimumWidthReachesTheSubmenus) {
  Menu* sub = make(MenuStyle::Plain, {"A"}, "Sub");
  Menu* m = make(MenuStyle::Plain, {"Short"});
  m->addTextItem("A much longer caption", sub);
  UI::Text* shortText = m->getItemText(0);
  const int w = m->getWidth();
  EXPECT_EQ(m->getItemText(1)->getWidth() + 16, w);
  EXPECT_EQ((w - shortText->getWidth()) / 2, shortText->getRect().left);
  m->setTextAlignment(0);
  EXPECT_EQ(1 + 8, shortText->getRect().left);
  m->setTextAlignment(2);
  EXPECT_EQ(w - shortText->getWidth() - 1 - 8, shortText->getRect().left);
  m->setMinimumWidth(300);
  EXPECT_EQ(300, m->getWidth());
  EXPECT_EQ(300, sub->getWidth());
  EXPECT_EQ(600, m->getCascadeWidth());
  EXPECT_EQ(m->getHeight() + sub->getHeight(), m->getCascadeHeight());
  // The submenu sits beside its item, in frame coordinates.
  m->setFrameBounds(10, 20, m->getWidth(), m->getHeight());
  EXPECT_EQ(Point(10 + 300 + 1 - 1, 20 + m->getItemRect(1).top), sub->getAbsolutePosition());
}

TEST_F(Menus, PopupAtKeepsTheMenuInsideTheFrameAndIgnoresTheOpeningRelease) {
  Menu* m = make(MenuStyle::Framed, {"One", "Two"});
  m->setMinimumWidth(100);
  int ones = 0;
  m->clear();
  addCounted(m, "One", ones);
  m->addTextItem("Two", nullptr);
  ASSERT_EQ(100, m->getWidth());
  m->popupAt(root, checked_value<Point>(Point(390, 20)));
  EXPECT_TRUE(m->isVisible());
  EXPECT_EQ(Point(300, 20), m->getAbsolutePosition());
  EXPECT_EQ(Point(90, 0), m->getPopupOffset().get());
  EXPECT_EQ(m, frame->getCaptureWindow());
  // The release of the opening click, near the opening point, leaves it open.
  EXPECT_TRUE(mouse(UI::MouseRightUp, 300 + 93, 20 + 3));
  EXPECT_TRUE(m->isVisible());
  EXPECT_EQ(0, ones);
  // A release on an item chooses it.
  EXPECT_TRUE(mouse(UI::MouseRightUp, 310, 30));
  EXPECT_FALSE(m->isVisible());
  EXPECT_EQ(1, ones);
  EXPECT_EQ(nullptr, frame->getCaptureWindow());

  m->clear();
  m->addTextItem("One", nullptr);
  m->popupAt(root, checked_value<Point>(Point(-5, -7)));
  EXPECT_EQ(Point(0, 0), m->getAbsolutePosition());
  EXPECT_EQ(Point(-5, -7), m->getPopupOffset().get());

  // Wider than the frame: it starts at the frame's left edge, not before it.
  m->close();
  m->setMinimumWidth(frame->getSize().width + 100);
  m->clear();
  m->addTextItem("One", nullptr);
  m->popupAt(root, checked_value<Point>(Point(50, 20)));
  EXPECT_EQ(0, m->getAbsolutePosition().x);
  EXPECT_EQ(Point(50, 0), m->getPopupOffset().get());
}

TEST_F(Menus, APressOutsideClosesAndOnlyAModalMenuConsumesIt) {
  for (bool modal : {true, false}) {
    Menu* m = make(MenuStyle::Plain, {"One"});
    m->setModal(modal);
    int closes = 0;
    m->closed.connect([&closes]() { ++closes; });
    m->setFrameBounds(10, 10, m->getWidth(), m->getHeight());
    m->popup();
    EXPECT_EQ(modal, m->onMouseLeftPress(Point(-20, -20), 0)) << modal;
    EXPECT_FALSE(m->isVisible());
    EXPECT_EQ(1, closes);
    // Locked until cleared: nothing more can be added.
    int fired = 0;
    m->addTextItem("Two", nullptr).connect([&fired]() { ++fired; });
    m->addLabelItem("Label");
    EXPECT_EQ(1u, m->getItemCount());
    m->popup();
    EXPECT_TRUE(m->onMouseLeftPress(Point(3, 3), 0) || !modal);
    EXPECT_EQ(0, fired);
  }
}

TEST_F(Menus, ClearUnsetsTheHighlightSoAShorterRefillCanBeHighlighted) {
  Menu* m = make(MenuStyle::Framed, {"One", "Two", "Three"});
  m->popup();
  m->setHighlightedItem(checked_value<unsigned int>(2u));
  ASSERT_EQ(2u, m->getHighlightedItem().get());
  m->close();
  m->setHighlightedItem(checked_value<unsigned int>(2u));
  m->clear();
  EXPECT_FALSE(m->getHighlightedItem().valid());
  m->addTextItem("Only", nullptr);
  m->popup();
  EXPECT_TRUE(m->onMouseMove(Point(5, 5), 0));
  EXPECT_EQ(checked_value<unsigned int>(0u), m->getHighlightedItem());
  widget_test::RecordingDrawContext dc;
  m->draw(dc);
  const std::vector<Rect> fills = highlightFills(dc);
  ASSERT_EQ(1u, fills.size());
  EXPECT_EQ(Rect(3, m->getWidth() - 4, 3, 21 - 2), fills[0]);
}

TEST_F(Menus, FramedDrawingShowsOutlineSeparatorsHighlightAndLabels) {
  Menu* m = make(MenuStyle::Framed, {"One", "Two"});
  m->addLabelItem("Caption");
  m->setDoubleSeparatorAfter(checked_value<unsigned int>(1u));
  const int w = m->getWidth();
  m->popup();
  m->setHighlightedItem(checked_value<unsigned int>(1u));
  PixelRecordingContext dc;
  m->draw(dc);
  ASSERT_GE(dc.fills.size(), 2u);
  EXPECT_EQ(Rect(0, w - 1, 0, 67 - 1), dc.fills[0].rect);
  EXPECT_EQ(0, dc.fills[0].style);
  EXPECT_EQ(0xff0a963cu, dc.fills[0].color);
  EXPECT_EQ(0xffu, dc.fills[0].alpha);
  EXPECT_EQ(Rect(1, w - 2, 1, 65), dc.fills[1].rect);
  EXPECT_EQ(std::vector<Rect>{Rect(3, w - 4, 22 + 3, 43 - 2)}, highlightFills(dc));
  // Dotted below item 0, double lines below item 1 (the label's top).
  std::vector<int> dots;
  for (const auto& p : dc.pixels) {
    EXPECT_EQ(22, p.at.y);
    EXPECT_EQ(0xff0ac850u, p.color);
    dots.push_back(p.at.x);
  }
  ASSERT_FALSE(dots.empty());
  EXPECT_EQ(2, dots.front());
  EXPECT_GE(dots.back(), w - 4);
  EXPECT_LT(dots.back(), w - 2);
  EXPECT_EQ(static_cast<size_t>((w - 3) / 2), dots.size());
  ASSERT_EQ(2u, dc.lines.size());
  EXPECT_EQ(Point(0, 43), dc.lines[0].from);
  EXPECT_EQ(Point(w, 45), dc.lines[1].to);
  // The label: disabled fill, disabled caption colour; highlighted caption in the selected colour.
  EXPECT_EQ(1u, highlightFills(dc, 0xff646464u).size());
  EXPECT_EQ(0xffbebebeu, m->getItemText(2)->getColor());
  EXPECT_EQ(0xff960a32u, m->getItemText(1)->getColor());

  // A highlighted label gets no highlight fill; a click on it still closes.
  m->setHighlightedItem(checked_value<unsigned int>(2u));
  PixelRecordingContext again;
  m->draw(again);
  EXPECT_TRUE(highlightFills(again).empty());
  EXPECT_TRUE(m->onMouseLeftPress(Point(5, 50), 0));
  EXPECT_FALSE(m->isVisible());
}

TEST_F(Menus, ColourPropertiesAndPaletteFeedTheLook) {
  canvas->setPaletteColor("MenuFrameColor", 0xff112233u);
  canvas->setPaletteColor("ComboBoxPopupSeparatorColor", 0xff445566u);
  Menu* m = make(MenuStyle::Framed, {"One", "Two"});
  PixelRecordingContext dc;
  m->draw(dc);
  EXPECT_EQ(0xff112233u, dc.fills[0].color);
  ASSERT_FALSE(dc.pixels.empty());
  EXPECT_EQ(0xff445566u, dc.pixels[0].color);
  m->setProperty<unsigned>("Menu Separator Color", 0x80010203u);
  PixelRecordingContext after;
  m->draw(after);
  ASSERT_FALSE(after.pixels.empty());
  EXPECT_EQ(0x80010203u, after.pixels[0].color);
  // The five menu colours: the palette's, else the built-in ones.
  EXPECT_EQ(m->getFrameColor(), 0xff112233u);
  EXPECT_EQ(m->getSelectedColor(), 0xff0aff64u);
  EXPECT_EQ(m->getUnselectedColor(), 0xff0a9678u);
  EXPECT_EQ(m->getSelectedTextColor(), 0xff960a32u);
  EXPECT_EQ(m->getUnselectedTextColor(), 0xff960a32u);
}

class Submenus : public Menus {
 protected:
  Submenus() {
    sub = make(MenuStyle::Plain, {}, "Sub");
    addCounted(sub, "Deep", deep);
    sub->closed.connect([this]() { ++subCloses; });
    top = make(MenuStyle::Plain, {});
    addCounted(top, "Plain", plain);
    top->addTextItem("More", sub);
    top->setFrameBounds(10, 10, top->getWidth(), top->getHeight());
    top->popup();
  }
  Point overMore() const { return Point(5, top->getItemRect(1).top + 5); }
  // The submenu's first item, in the top menu's coordinates.
  Point overDeep() const {
    return sub->getAbsolutePosition() - top->getAbsolutePosition() + Point(5, sub->getItemRect(0).top + 5);
  }
  Menu* sub = nullptr;
  Menu* top = nullptr;
  int deep = 0, plain = 0, subCloses = 0;
};

TEST_F(Submenus, MovingOverTheItemReopensTheSubmenuAtEveryMove) {
  EXPECT_FALSE(sub->isModal());
  EXPECT_TRUE(top->onMouseMove(overMore(), 0));
  EXPECT_TRUE(sub->isVisible());
  EXPECT_EQ(sub, top->getOpenSubmenu());
  EXPECT_TRUE(top->onMouseMove(overMore() + Point(1, 0), 0));
  EXPECT_TRUE(top->onMouseMove(overMore() + Point(2, 0), 0));
  EXPECT_EQ(2, subCloses);
  EXPECT_TRUE(sub->isVisible());
  // Over the submenu's item the submenu takes the move and the top keeps its highlight.
  EXPECT_TRUE(top->onMouseMove(overDeep(), 0));
  EXPECT_EQ(checked_value<unsigned int>(0u), sub->getHighlightedItem());
  EXPECT_EQ(checked_value<unsigned int>(1u), top->getHighlightedItem());
}

TEST_F(Submenus, TheButtonDecidesWhatAChoiceInTheSubmenuCloses) {
  top->onMouseMove(overMore(), 0);
  EXPECT_TRUE(top->onMouseLeftPress(overDeep(), 0));
  EXPECT_EQ(1, deep);
  EXPECT_FALSE(sub->isVisible());
  EXPECT_FALSE(top->isVisible());

  top->popup();
  top->onMouseMove(overMore(), 0);
  EXPECT_TRUE(top->onMouseRightPress(overDeep(), 0));
  EXPECT_EQ(2, deep);
  EXPECT_FALSE(sub->isVisible());
  EXPECT_TRUE(top->isVisible());

  top->onMouseMove(overMore() + Point(1, 0), 0);
  EXPECT_TRUE(sub->isVisible());
  EXPECT_TRUE(top->onMouseRightRelease(overDeep(), 0));
  EXPECT_EQ(3, deep);
  EXPECT_FALSE(sub->isVisible());
  EXPECT_TRUE(top->isVisible());
  EXPECT_EQ(0, plain);
}

TEST_F(Submenus, ASubmenuDestroyedFirstLeavesNoDanglingItem) {
  top->onMouseMove(overMore(), 0);
  made.erase(std::find(made.begin(), made.end(), sub));
  delete sub;
  EXPECT_EQ(nullptr, top->getItemSubmenu(1));
  EXPECT_EQ(nullptr, top->getOpenSubmenu());
  EXPECT_TRUE(top->onMouseMove(overMore() + Point(1, 0), 0));
  top->close();
  widget_test::RecordingDrawContext dc;
  top->draw(dc);
}

TEST_F(Submenus, ClearingTheMenuClosesItsOpenSubmenu) {
  top->onMouseMove(overMore(), 0);
  ASSERT_TRUE(sub->isVisible());
  top->clear();
  EXPECT_FALSE(sub->isVisible());
  EXPECT_EQ(1, subCloses);
  top->addTextItem("Other", nullptr);
  top->popup();
  top->close();
  EXPECT_FALSE(sub->isVisible());
}

// Each choice through the frame, with an action that deletes the menus it
// runs from, as a view's "Close" deletes the view and its menus; the
// sanitizers catch a menu that touches itself afterwards.
TEST_F(Menus, AnActionMayDeleteTheMenusThatRunIt) {
  struct Case {
    const char* name;
    bool inSubmenu;
    bool deletesMenu, deletesSubmenu;
    unsigned press, release;
    bool menuOpenAfter;  // when it survives
  };
  const Case cases[] = {
      {"left press", false, true, false, UI::MouseLeftDown, UI::MouseLeftUp, false},
      {"right press", false, true, false, UI::MouseRightDown, UI::MouseRightUp, false},
      {"right release", false, true, false, UI::MouseMove, UI::MouseRightUp, false},
      {"left press in the submenu", true, true, true, UI::MouseLeftDown, UI::MouseLeftUp, false},
      {"left press in the submenu, submenu kept", true, true, false, UI::MouseLeftDown, UI::MouseLeftUp, false},
      {"left press in the submenu, menu kept", true, false, true, UI::MouseLeftDown, UI::MouseLeftUp, false},
      {"right press in the submenu", true, true, true, UI::MouseRightDown, UI::MouseRightUp, false},
      {"right release in the submenu", true, true, true, UI::MouseMove, UI::MouseRightUp, false},
      {"right release in the submenu, menu kept", true, false, true, UI::MouseMove, UI::MouseRightUp, true},
  };
  for (const Case& c : cases) {
    Menu* s = make(MenuStyle::Plain, {}, "Sub");
    Menu* m = make(MenuStyle::Plain, {});
    int ran = 0;
    const auto closeView = [&, s, m, c]() {
      ++ran;
      if (c.deletesMenu) destroy(m);
      if (c.deletesSubmenu) destroy(s);
    };
    m->addTextItem("Close", nullptr).connect(closeView);
    m->addTextItem("More", s);
    s->addTextItem("Close", nullptr).connect(closeView);
    m->setFrameBounds(10, 10, m->getWidth(), m->getHeight());
    m->popup();
    ASSERT_EQ(m, frame->getCaptureWindow()) << c.name;
    Point at = m->getAbsolutePosition() + Point(8, m->getItemRect(0).top + 8);
    if (c.inSubmenu) {
      mouse(UI::MouseMove, 18, 10 + m->getItemRect(1).top + 8);
      ASSERT_TRUE(s->isVisible()) << c.name;
      at = s->getAbsolutePosition() + Point(8, s->getItemRect(0).top + 8);
    }
    mouse(c.press, at.x, at.y);
    mouse(c.release, at.x, at.y);
    EXPECT_EQ(1, ran) << c.name;
    const bool menuAlive = std::find(made.begin(), made.end(), m) != made.end();
    const bool submenuAlive = std::find(made.begin(), made.end(), s) != made.end();
    EXPECT_EQ(!c.deletesMenu, menuAlive) << c.name;
    EXPECT_EQ(!c.deletesSubmenu, submenuAlive) << c.name;
    if (menuAlive) {
      EXPECT_EQ(nullptr, m->getItemSubmenu(1)) << c.name;
      EXPECT_EQ(c.menuOpenAfter, m->isVisible()) << c.name;
    }
    EXPECT_EQ(menuAlive && c.menuOpenAfter ? m : nullptr, frame->getCaptureWindow()) << c.name;
    if (submenuAlive) { EXPECT_FALSE(s->isVisible()) << c.name; }
    if (menuAlive) m->close();
    destroy(m);
    destroy(s);
    // The frame goes on dispatching.
    mouse(UI::MouseMove, at.x + 1, at.y);
    mouse(UI::MouseLeftDown, at.x, at.y);
    mouse(UI::MouseLeftUp, at.x, at.y);
  }
}

TEST_F(Menus, AnActionMayRefillTheMenuThatRunsIt) {
  Menu* m = make(MenuStyle::Plain, {});
  int refills = 0;
  m->addTextItem("Refill", nullptr).connect([&]() {
    ++refills;
    m->clear();
    m->addTextItem("New", nullptr);
  });
  m->popup();
  EXPECT_TRUE(m->onMouseLeftPress(Point(3, 3), 0));
  EXPECT_EQ(1, refills);
  ASSERT_EQ(1u, m->getItemCount());
  EXPECT_EQ("New", m->getItemText(0)->getText().StdString());
}

}  // namespace

namespace {
// Distinct selected and unselected text colours, so the rows show which is set.
class TwoToneMenu : public Menu {
 public:
  TwoToneMenu(UI::Frame* frame) : Menu(frame, nullptr, "Two Tone", MenuStyle::Framed) {
    setMenuColors(0xff000001u, 0xff000002u, 0xff000003u, 0xffaa0000u, 0xff00bb00u);
  }
};
}  // namespace

TEST_F(Menus, WindowItemsSitInTheirRowsFollowTheHighlightAndGoWithClear) {
  TwoToneMenu* m = new TwoToneMenu(frame);
  made.push_back(m);
  m->addTextItem("Text", nullptr);
  auto row = std::make_shared<UI::Window>(frame, nullptr, String("Row"));
  row->setFixedSize(120, 16);
  int clicks = 0;
  m->addItem(row, nullptr).connect([&clicks]() { ++clicks; });
  EXPECT_EQ(&m->addItem(std::shared_ptr<UI::Window>(), nullptr), &m->addItem(std::shared_ptr<UI::Window>(), nullptr));
  ASSERT_EQ(2u, m->getItemCount());
  EXPECT_EQ(m, row->getParent());
  EXPECT_EQ(row.get(), m->getItemWindow(1));
  EXPECT_EQ(nullptr, m->getItemText(1));
  EXPECT_EQ(nullptr, m->getItemWindow(0));
  // The widest item sets the width; the window is centred in the second row.
  EXPECT_EQ(120 + 2 * 8, m->getWidth());
  EXPECT_EQ(Rect(8, 8 + 119, 22 + 3, 22 + 3 + 15), row->getRect());

  m->popup();
  m->setHighlightedItem(checked_value<unsigned int>(1u));
  widget_test::RecordingDrawContext dc;
  m->draw(dc);
  EXPECT_EQ(0xffaa0000u, row->getColor());
  m->setHighlightedItem(checked_value<unsigned int>(0u));
  m->draw(dc);
  EXPECT_EQ(0xff00bb00u, row->getColor());

  EXPECT_TRUE(m->onMouseLeftPress(Point(10, 30), 0));
  EXPECT_EQ(1, clicks);
  // While popped up the menu takes no items; clear lets the window go.
  m->addItem(std::make_shared<UI::Window>(frame, nullptr, String("Late")), nullptr);
  EXPECT_EQ(2u, m->getItemCount());
  std::weak_ptr<UI::Window> kept = row;
  row.reset();
  EXPECT_FALSE(kept.expired());
  m->clear();
  EXPECT_TRUE(kept.expired());
  EXPECT_EQ(0u, m->getChildCount());
}
