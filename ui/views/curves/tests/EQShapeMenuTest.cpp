#include "ui/views/curves/EQShapeMenu.h"

#include <memory>
#include <string>
#include <vector>

#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/WindowFactory.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/saffron/SaffronRegistry.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using Entry = UI::EQShapeMenuDelegate::Entry;

// The equalizer panel's shapes: five groups, each with its submenu.
class EqualizerShapes : public UI::EQShapeMenuDelegate {
 public:
  std::vector<Entry> getShapeGroups() override {
    ++groupQueries;
    return {{"Bell", 0}, {"Low Shelf", 1}, {"High Shelf", 2}, {"Lowpass", 3}, {"Highpass", 4}};
  }
  std::vector<Entry> getShapes(unsigned group) override {
    switch (group) {
      case 0: return {{"Bell", 0}, {"Prop. Q Bell", 15}, {"Bandshelf", 16}};
      case 1: return {{"Analog", 1}, {"Vintage", 9}, {"Baxandall Bass", 11}, {"Resonant", 13}};
      case 2: return {{"Analog", 2}, {"Vintage", 10}, {"Baxandall Treble", 12}, {"Resonant", 14}};
      case 3: return {{"Flat", 5}, {"Resonant", 3}, {"Brickwall", 7}};
      case 4: return {{"Flat", 6}, {"Resonant", 4}, {"Brickwall", 8}};
      default: return {};
    }
  }
  int groupQueries = 0;
};

// The dynamic equalizer panel's shapes: groups without submenu entries.
class DynamicEqualizerShapes : public UI::EQShapeMenuDelegate {
 public:
  std::vector<Entry> getShapeGroups() override {
    return {{"Baxandall Bass", 3}, {"Band Shelf", 2}, {"Bell", 0}, {"Proportional Q", 1}, {"Baxandall Treble", 4}};
  }
  std::vector<Entry> getShapes(unsigned) override { return {}; }
};

// A group whose own id is in no submenu.
class GroupOnlyId : public UI::EQShapeMenuDelegate {
 public:
  std::vector<Entry> getShapeGroups() override { return {{"One", 1}, {"Seven", 7}}; }
  std::vector<Entry> getShapes(unsigned group) override {
    return group == 1 ? std::vector<Entry>{{"Two", 2}, {"Three", 3}} : std::vector<Entry>{};
  }
};

class ShapeMenuFixture : public widget_test::WidgetFixture {
 protected:
  ShapeMenuFixture() { useTestFonts(); }
  ~ShapeMenuFixture() override { menu.reset(); }

  UI::EQShapeMenu* make(UI::EQShapeMenuDelegate* delegate) {
    menu.reset(new UI::EQShapeMenu(frame, nullptr, "EQ Curve Shape Menu", delegate));
    menu->getShapeChosenSignal().connect([this](unsigned id) { chosen.push_back(id); });
    return menu.get();
  }
  int topLevelNamed(const char* prefix) const {
    int n = 0;
    for (UI::Window* w : frame->getTopLevelWindows())
      if (w->getName().StdString().rfind(prefix, 0) == 0) ++n;
    return n;
  }
  // The frame point at the middle of a menu's item.
  static UI::Point itemCentre(UI::Menu* m, unsigned index) {
    const UI::Rect r = m->getItemRect(index);
    return m->getAbsolutePosition() + UI::Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void click(const UI::Point& p) {
    mouse(UI::MouseMove, p.x, p.y);
    mouse(UI::MouseLeftDown, p.x, p.y);
    mouse(UI::MouseLeftUp, p.x, p.y);
  }
  static checked_value<unsigned> id(unsigned v) { return checked_value<unsigned>(v); }

  std::unique_ptr<UI::EQShapeMenu> menu;
  std::vector<unsigned> chosen;
};

// The frame's factory has the styled family's "Menu".
class EQShapeMenus : public ShapeMenuFixture {
 protected:
  EQShapeMenus() { UI::registerSaffronWindowTypes(*canvas->getWindowFactory()); }
};

// The frame's factory has no "Menu".
class EQShapeMenusWithoutMenus : public ShapeMenuFixture {};

TEST_F(EQShapeMenus, OpeningMarksTheCurrentShapesGroupAndItem) {
  EqualizerShapes equalizer;
  GroupOnlyId groupOnly;
  struct Case {
    UI::EQShapeMenuDelegate* delegate;
    checked_value<unsigned> current;
    int group;  // -1: no group item current
    int item;   // -1: no submenu item current
  };
  const Case cases[] = {
      {&equalizer, id(13), 1, 3},  // "Low Shelf" expanded, its "Resonant" highlighted
      {&equalizer, id(3), 3, 1},   // the group's own id is also its "Resonant" item
      {&equalizer, id(0), 0, 0},
      {&equalizer, id(16), 0, 2},
      {&equalizer, id(8), 4, 2},
      {&equalizer, id(17), -1, -1},  // not in the menus
      {&equalizer, checked_value<unsigned>(), -1, -1},
      {&groupOnly, id(7), 1, -1},  // only the group carries it
      {&groupOnly, id(3), 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current.valid() ? static_cast<int>(c.current.get()) : -1);
    UI::EQShapeMenu* m = make(c.delegate);
    m->popup(id(0));  // a first opening marks something, the next must clear it
    m->popup(c.current);
    UI::Menu* root = m->getRootMenu();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->isVisible());
    const checked_value<unsigned> group = root->getHighlightedItem();
    EXPECT_EQ(group.valid() ? static_cast<int>(group.get()) : -1, c.group);
    for (size_t g = 0; g < m->getSubmenus().size(); ++g) {
      UI::Menu* sub = m->getSubmenus()[g];
      const bool expanded = static_cast<int>(g) == c.group && sub->getItemCount() > 0;
      EXPECT_EQ(sub->isVisible(), expanded) << g;
      const checked_value<unsigned> item = sub->getHighlightedItem();
      const int expected = static_cast<int>(g) == c.group ? c.item : -1;
      EXPECT_EQ(item.valid() ? static_cast<int>(item.get()) : -1, expected) << g;
    }
  }
}

TEST_F(EQShapeMenus, BuildsTheDelegatesGroupsAndShapesOnce) {
  EqualizerShapes equalizer;
  UI::EQShapeMenu* m = make(&equalizer);
  EXPECT_EQ(topLevelNamed("EQShapeMenu"), 0);  // nothing until the first opening
  m->popup(checked_value<unsigned>());
  m->getRootMenu()->close();
  m->popup(id(5));
  EXPECT_EQ(equalizer.groupQueries, 1);
  EXPECT_EQ(topLevelNamed("EQShapeMenu Root"), 1);
  EXPECT_EQ(topLevelNamed("EQShapeMenu"), 6);
  ASSERT_NE(frame->findTopLevelWindow("EQShapeMenu High Shelf Menu"), nullptr);
  UI::Menu* root = m->getRootMenu();
  ASSERT_EQ(root->getItemCount(), 5u);
  const char* groups[] = {"Bell", "Low Shelf", "High Shelf", "Lowpass", "Highpass"};
  for (unsigned g = 0; g < 5; ++g) {
    EXPECT_EQ(root->getItemText(g)->getText(), String(groups[g]));
    EXPECT_EQ(root->getItemSubmenu(g), m->getSubmenus()[g]);
  }
  EXPECT_EQ(m->getSubmenus()[1]->getItemText(2)->getText(), String("Baxandall Bass"));
  // The menu window takes the root menu's size; the menus the minimum width.
  EXPECT_EQ(m->getSize(), root->getSize());
  EXPECT_GE(root->getWidth(), 89);
  EXPECT_GE(m->getSubmenus()[3]->getWidth(), 89);
}

TEST_F(EQShapeMenus, ClickingAnItemEmitsItsId) {
  EqualizerShapes equalizer;
  struct Case {
    int group;
    int item;  // -1: the group item itself
    unsigned id;
  };
  const Case cases[] = {{3, -1, 3}, {1, 3, 13}, {0, 1, 15}, {4, 2, 8}, {2, -1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    UI::EQShapeMenu* m = make(&equalizer);
    chosen.clear();
    m->popupAt(root, UI::Point(20, 20), checked_value<unsigned>());
    UI::Menu* rootMenu = m->getRootMenu();
    const UI::Point groupAt = itemCentre(rootMenu, static_cast<unsigned>(c.group));
    mouse(UI::MouseMove, groupAt.x, groupAt.y);
    UI::Menu* sub = m->getSubmenus()[static_cast<size_t>(c.group)];
    ASSERT_TRUE(sub->isVisible());
    click(c.item < 0 ? groupAt : itemCentre(sub, static_cast<unsigned>(c.item)));
    EXPECT_EQ(chosen, std::vector<unsigned>{c.id});
    EXPECT_FALSE(rootMenu->isVisible());
  }
}

TEST_F(EQShapeMenus, GroupsWithoutShapesOpenNothingAndEmitTheirOwnId) {
  DynamicEqualizerShapes dynamic;
  const unsigned ids[] = {3, 2, 0, 1, 4};
  for (unsigned g = 0; g < 5; ++g) {
    UI::EQShapeMenu* m = make(&dynamic);
    chosen.clear();
    m->popupAt(root, UI::Point(10, 10), checked_value<unsigned>(ids[g]));
    EXPECT_EQ(m->getRootMenu()->getHighlightedItem().get(), g);
    const UI::Point at = itemCentre(m->getRootMenu(), g);
    mouse(UI::MouseMove, at.x, at.y);
    for (UI::Menu* sub : m->getSubmenus()) EXPECT_FALSE(sub->isVisible());
    click(at);
    EXPECT_EQ(chosen, std::vector<unsigned>{ids[g]}) << g;
  }
}

TEST_F(EQShapeMenus, PlacementStaysInsideTheFrameAndRecordsTheShift) {
  EqualizerShapes equalizer;
  UI::EQShapeMenu* m = make(&equalizer);
  m->popupAt(root, UI::Point(0, 0), checked_value<unsigned>());
  m->getRootMenu()->close();
  const int w = m->getWidth(), h = m->getHeight();
  struct Case {
    UI::Point at;
    UI::Point placed;
  };
  const Case cases[] = {
      {{30, 40}, {30, 40}},
      {{395, 40}, {400 - w, 40}},
      {{30, 296}, {30, 300 - h}},
      {{398, 299}, {400 - w, 300 - h}},
      {{-5, -7}, {0, 0}},
  };
  UI::Window* child = new UI::Window(frame, root, "Offset Child");
  child->setBounds(10, 20, 50, 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at.x * 1000 + c.at.y);
    // Relative to a child at (10, 20) of the root.
    m->popupAt(child, c.at - UI::Point(10, 20), checked_value<unsigned>());
    UI::Menu* rootMenu = m->getRootMenu();
    EXPECT_EQ(m->getAbsolutePosition(), c.placed);
    EXPECT_EQ(rootMenu->getAbsolutePosition(), c.placed);
    ASSERT_TRUE(m->getPopupOffset().valid());
    EXPECT_EQ(m->getPopupOffset().get(), c.at - c.placed);
    EXPECT_EQ(rootMenu->getPopupOffset().get(), c.at - c.placed);
    rootMenu->close();
  }
  EXPECT_EQ(topLevelNamed("EQShapeMenu Root"), 1);
}

// Without a point the menu opens at the mouse, which is already in frame
// coordinates: the window it is relative to does not move it further.
class EQShapeMenuAtTheMouse : public widget_test::HostedFixture {};

TEST_F(EQShapeMenuAtTheMouse, WithoutAPointItOpensAtTheMouse) {
  useTestFonts();
  UI::registerSaffronWindowTypes(*canvas->getWindowFactory());
  EqualizerShapes equalizer;
  UI::EQShapeMenu m(frame, nullptr, "EQ Curve Shape Menu", &equalizer);
  UI::Window* child = new UI::Window(frame, root, "Offset Child");
  child->setBounds(10, 20, 50, 50);
  platform().setMouseScreenPosition(UI::Point(100 + 120, 200 + 80));  // the host's frame is at (100, 200)
  ASSERT_EQ(frame->getMousePosition(), UI::Point(120, 80));
  m.popupAt(child, checked_value<UI::Point>(), checked_value<unsigned>(3u));
  EXPECT_EQ(m.getAbsolutePosition(), UI::Point(120, 80));
  ASSERT_NE(m.getRootMenu(), nullptr);
  EXPECT_EQ(m.getRootMenu()->getAbsolutePosition(), UI::Point(120, 80));
  EXPECT_EQ(m.getPopupOffset().get(), UI::Point(0, 0));
}

TEST_F(EQShapeMenusWithoutMenus, NothingOpens) {
  EqualizerShapes equalizer;
  UI::EQShapeMenu* m = make(&equalizer);
  m->popupAt(root, UI::Point(5, 5), id(3));
  EXPECT_EQ(m->getRootMenu(), nullptr);
  EXPECT_EQ(topLevelNamed("EQShapeMenu"), 0);
}

// The menus die with their owner: nothing is left open on the frame, no
// click reaches the dead owner, and a new owner does not pile a second set
// beside the first.
TEST_F(EQShapeMenus, TheMenusDieWithTheirOwner) {
  EqualizerShapes equalizer;
  UI::EQShapeMenu* m = make(&equalizer);
  m->popupAt(root, UI::Point(20, 20), id(13));
  const UI::Point item = itemCentre(m->getSubmenus()[1], 3);
  menu.reset();
  EXPECT_EQ(topLevelNamed("EQShapeMenu"), 0);
  click(item);  // under ASan a handler bound to the dead menu would fault
  EXPECT_TRUE(chosen.empty());
  make(&equalizer)->popup(id(1));
  EXPECT_EQ(topLevelNamed("EQShapeMenu Root"), 1);
}

TEST_F(EQShapeMenus, MenusDeletedFirstAreForgotten) {
  EqualizerShapes equalizer;
  UI::EQShapeMenu* m = make(&equalizer);
  m->popup(id(9));
  delete m->getSubmenus()[1];
  EXPECT_EQ(m->getSubmenus()[1], nullptr);
  m->getRootMenu()->close();
  m->popup(id(9));  // its group is current, no submenu to mark
  EXPECT_EQ(m->getRootMenu()->getHighlightedItem().get(), 1u);
  delete m->getRootMenu();
  EXPECT_EQ(m->getRootMenu(), nullptr);
  menu.reset();  // deletes only what is left
  EXPECT_EQ(topLevelNamed("EQShapeMenu"), 0);
}

}  // namespace
