/*
 * Checks what assistive programs see of a list box and a file browser: roles, titles, values,
 * children and actions. The fixture builds a panel holding a list of three rows, and each test
 * asks for the accessible node of a window and reads its attributes. The nodes answer from the
 * live windows, so a test changes the list or the view and then asks the same node again.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ui/cocoa/Accessibility.h"
#include "ui/core/Dialog.h"
#include "ui/widgets/AccessibleNodes.h"
#include "ui/widgets/controls/FileExplorerView.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/graphics/DIBits.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

namespace Ax = UI::Native::Ax;
namespace AxWidget = UI::Native::AxWidget;
using UI::Native::AccessibleNode;
using UI::Native::AccessibleNodePtr;
using UI::Native::AccessibleValue;

class AccessibleLists : public widget_test::HostedFixture {
 protected:
  AccessibleLists() {
    useTestFonts();
    container = new UI::Window(frame, root, "Panel");
    container->setBounds(0, 0, 300, 300);
    list = new UI::ListBox(frame, container, "Presets", {}, {}, {}, {}, nullptr, nullptr, {}, {});
    for (const char* t : {"Lead", "Bass", "Pad"}) list->addItem(t);
  }
  AccessibleNodePtr node(UI::Window* w) { return AccessibleNode::nodeForWindow(w, nullptr, frame->getNativeView()); }

  UI::Window* container = nullptr;
  UI::ListBox* list = nullptr;
};

TEST_F(AccessibleLists, TheRowsOfAListBoxStandInItsPlace) {
  AccessibleNodePtr panel = node(container);
  const std::vector<AccessibleNodePtr> children = panel->attributeValue(Ax::Children).nodes;
  // The panel's one child window is the list, yet three children come back: the list is ignored,
  // so its rows are handed up in its place.
  ASSERT_EQ(children.size(), 3u);
  for (const AccessibleNodePtr& c : children) EXPECT_STREQ(c->className(), "AccessibleListBoxItem");
  EXPECT_EQ(children[1]->attributeValue(AxWidget::Title).text, "Bass");
  EXPECT_EQ(children[1]->attributeValue(Ax::Role).text, AxWidget::RadioButtonRole);
  EXPECT_FALSE(panel->isIgnored());

  AccessibleNodePtr box = node(list);
  // Being ignored only takes the list out of its parent's children. Asked directly, it still gives
  // its role, its rows and its orientation.
  EXPECT_TRUE(box->isIgnored());
  EXPECT_EQ(box->attributeValue(Ax::Role).text, AxWidget::ListRole);
  EXPECT_EQ(box->attributeValue(Ax::Children).nodes.size(), 3u);
  EXPECT_EQ(box->attributeValue(AxWidget::Orientation).text, AxWidget::VerticalOrientation);
}

TEST_F(AccessibleLists, TheListsValueIsNoneOneRowOrTheSelectedRows) {
  AccessibleNodePtr box = node(list);
  EXPECT_TRUE(box->attributeValue(Ax::Value).isNone());
  list->setSelectedIndex(2, false);
  const AccessibleValue one = box->attributeValue(Ax::Value);
  ASSERT_EQ(one.kind, AccessibleValue::NodeValue);
  EXPECT_EQ(one.node->getWindow(), list->getItem(2));
  list->setMultipleSelection(true);
  // Row 2 is still selected from the single selection above, so flagging row 0 makes two. They
  // come back in row order, not in the order of selection: row 0 is first although it was chosen
  // last.
  list->setItemSelectedFlag(0, true);
  const AccessibleValue two = box->attributeValue(Ax::Value);
  ASSERT_EQ(two.kind, AccessibleValue::NodeList);
  EXPECT_EQ(two.nodes.size(), 2u);
  EXPECT_EQ(two.nodes[0]->getWindow(), list->getItem(0));
}

TEST_F(AccessibleLists, PressingARowClicksIt) {
  std::vector<checked_value<unsigned int>> changes;
  list->selectionChanged.connect([&changes](const checked_value<unsigned int>& c) { changes.push_back(c); });
  AccessibleNodePtr box = node(list);
  AccessibleNodePtr bass = box->attributeValue(Ax::Children).nodes[1];
  EXPECT_EQ(bass->actionNames(), std::vector<String>{AxWidget::Press});
  bass->performAction(AxWidget::Press);
  ASSERT_EQ(changes.size(), 1u);
  // The fallback of 99 is no row of this list, so an unset value fails here instead of passing for
  // a row.
  EXPECT_EQ(changes[0].value_or(99u), 1u);
  EXPECT_TRUE(bass->attributeValue(Ax::Value).flag);
  // The test's pointer keeps the node alive after it is detached, so pressing it is still a valid
  // call. The count staying at 1 shows that the press no longer reaches the row.
  bass->detach();
  bass->performAction(AxWidget::Press);
  EXPECT_EQ(changes.size(), 1u) << "a detached node does nothing";
}

TEST_F(AccessibleLists, TheFileBrowserIsExposedWithAnUnknownRole) {
  UI::FileExplorerView::Icons icons;
  for (int i = 0; i < 6; ++i) icons.push_back(UI::DIBits::create(UI::Size(9, 9), 0xFFFFFFFFu));
  UI::FileExplorerView* view = new UI::FileExplorerView(frame, root, "Browser", nullptr, "", "", icons, false);
  view->setBounds(0, 0, 100, 100);
  AccessibleNodePtr n = node(view);
  EXPECT_STREQ(n->className(), "AccessibleFileExplorer");
  EXPECT_EQ(n->attributeValue(Ax::Role).text, AxWidget::UnknownRole);
  EXPECT_FALSE(n->isIgnored());
  view->hide();
  // The node was made while the view was visible, so the ignored state must be worked out on each
  // query and not kept from creation.
  EXPECT_TRUE(n->isIgnored());
}

TEST_F(AccessibleLists, ListsAndBrowsersFadeWithADialogsContent) {
  UI::FileExplorerView::Icons icons(6, UI::DIBits::create(UI::Size(9, 9), 0xFFFFFFFFu));
  UI::FileExplorerView* view = new UI::FileExplorerView(frame, root, "Browser", nullptr, "", "", icons, false);
  EXPECT_TRUE(UI::Dialog::Base::isFadedControl(list));
  EXPECT_TRUE(UI::Dialog::Base::isFadedControl(view));
  EXPECT_FALSE(UI::Dialog::Base::isFadedControl(list->getItem(0))) << "rows fade with their list";
}

}  // namespace
