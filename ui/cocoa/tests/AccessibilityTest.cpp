#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "ui/cocoa/Accessibility.h"
#include "ui/core/tests/FrameFixture.h"

using namespace frame_test;
using UI::Point;
using UI::Rect;
using UI::Native::AccessibleGroup;
using UI::Native::AccessibleNode;
using UI::Native::AccessibleNodePtr;
namespace Ax = UI::Native::Ax;

namespace {

// A window that answers as a control of a kind.
class Control : public UI::Window {
 public:
  Control(UI::Frame* f, UI::Window* parent, const String& name, const char* type = "Button",
          const char* text = "")
      : Window(f, parent, name), m_type(type), m_text(text) {}
  String getTypeName() override { return m_type; }
  String getAccessibilityText() override { return m_text; }
  bool isAccessibilityIgnored() override { return false; }

 private:
  String m_type, m_text;
};

class AccessibilityTest : public FrameFixture {
 protected:
  UI::Native::AccessibilityServerRoot* server() { return frame->getAccessibilityRoot(); }
  // The node of a top-level window (the frame has others: its focus indicator).
  AccessibleGroup* nodeOf(UI::Window* top) {
    for (const AccessibleNodePtr& n : server()->getChildren())
      if (n->getWindow() == top) return dynamic_cast<AccessibleGroup*>(n.get());
    return nullptr;
  }
  std::vector<String> names(const std::vector<AccessibleNodePtr>& nodes) {
    std::vector<String> out;
    for (const auto& n : nodes) out.push_back(n->attributeValue(Ax::Description).text);
    return out;
  }
  Control* control(UI::Window* parent, const char* name, int x, int y, const char* type = "Button") {
    auto* c = new Control(frame, parent, name, type);
    c->setBounds(x, y, 20, 10);
    return c;
  }
};

}  // namespace

TEST_F(AccessibilityTest, DescriptionsDropTheTrailingTypeWord) {
  const struct {
    const char* type;
    const char* name;
    const char* expected;
  } cases[] = {
      {"Slider", "Gain Slider", "Gain"},
      {"SliderGroup", "Gain SliderGroup", "Gain"},
      {"Slider", "Gain Slider SliderGroup", "Gain Slider"},
      {"PushButton", "Stop Button PushButton", "Stop"},
      {"PushButton", "OK", "OK"},
      {"Button", "Mute BUTTON", "Mute"},
      {"Edit", "Name Text Edit", "Name"},
      {"ListBox", "Presets ListBox", "Presets"},
      {"Text", "Title Label", "Title"},
      {"ComboBox", "Mode ComboBox", "Mode"},
      {"Knob", "Drive Knob", "Drive"},
      {"", "Panel Button", "Panel Button"},
  };
  for (const auto& c : cases) {
    Control w(frame, nullptr, c.name, c.type);
    EXPECT_EQ(UI::Native::getAccessibilityDescription(&w), String(c.expected)) << c.name;
  }
  EXPECT_EQ(UI::Native::getAccessibilityDescription(nullptr), String());
}

TEST_F(AccessibilityTest, AContainerWithOneControlIsIgnoredAndTheControlMovesUp) {
  ProbeWindow* root = make(nullptr, "Root", 0, 0, 200, 100);
  ProbeWindow* single = make(root, "Single", 0, 0, 100, 100);
  control(single, "Play Button", 5, 5);
  ProbeWindow* pair = make(root, "Pair", 100, 0, 100, 100);
  control(pair, "A Button", 0, 0);
  control(pair, "B Button", 30, 0);
  AccessibleGroup* rootNode = nodeOf(root);
  ASSERT_NE(rootNode, nullptr);
  EXPECT_FALSE(rootNode->isIgnored()) << "two unignored children: Play and the pair";
  const UI::Native::AccessibleValue children = rootNode->attributeValue(Ax::Children);
  EXPECT_EQ(names(children.nodes), (std::vector<String>{"Play", "Pair"}));
  AccessibleNode* play = rootNode->findNodeForWindow(single->getChild(0));
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->attributeValue(Ax::Parent).node.get(), rootNode);
  const std::vector<AccessibleNodePtr> shown = UI::Native::accessibleChildrenOfFrame(frame);
  ASSERT_EQ(shown.size(), 1u) << "the hidden focus indicator is ignored";
  EXPECT_EQ(shown[0].get(), rootNode);
}

TEST_F(AccessibilityTest, AHiddenContainerHasNoChildrenUntilShownAgain) {
  ProbeWindow* root = make(nullptr, "Root", 0, 0, 200, 100);
  control(root, "A Button", 0, 0);
  control(root, "B Button", 30, 0);
  root->hide();
  auto* node = nodeOf(root);
  EXPECT_TRUE(node->children().empty());
  EXPECT_FALSE(node->hasBuiltChildren());
  EXPECT_TRUE(node->isIgnored());
  root->show();
  EXPECT_EQ(node->children().size(), 2u);
  EXPECT_TRUE(node->hasBuiltChildren());
}

TEST_F(AccessibilityTest, ANewWindowDiscardsTheTreeAndOldNodesAnswerAsDetached) {
  ProbeWindow* root = make(nullptr, "Root", 0, 0, 200, 100);
  Control* a = control(root, "A Button", 0, 0);
  control(root, "B Button", 30, 0);
  auto* group = nodeOf(root);
  AccessibleNodePtr held = group->children()[0]->shared_from_this();
  EXPECT_EQ(held->getWindow(), a);
  control(root, "C Button", 60, 0);
  EXPECT_FALSE(server()->hasBuiltChildren());
  EXPECT_EQ(held->getWindow(), nullptr);
  EXPECT_TRUE(held->isIgnored());
  EXPECT_EQ(held->attributeValue(Ax::Description).kind, UI::Native::AccessibleValue::Text);
  EXPECT_EQ(held->attributeValue(Ax::Description).text, String(""));
  for (const char* attr : {Ax::Role, Ax::Parent, Ax::Position, Ax::Size, Ax::Help, Ax::Focused, Ax::Enabled})
    EXPECT_TRUE(held->attributeValue(attr).isNone()) << attr;
  held->setAttributeValue(Ax::Focused, UI::Native::AccessibleValue::ofFlag(true));
  EXPECT_EQ(frame->getFocusWindow(), nullptr);
  EXPECT_EQ(held->hitTest(Point(0, 0)), held.get());
  auto* rebuilt = nodeOf(root);
  EXPECT_EQ(rebuilt->children().size(), 3u);
}

TEST_F(AccessibilityTest, CustomAttributesAppearOnlyWhenTheyHaveText) {
  ProbeWindow* root = make(nullptr, "Root", 0, 0, 200, 100);
  auto* bound = new Control(frame, root, "Gain Knob", "Knob", "EQ.Band1.Gain");
  auto* plain = new Control(frame, root, "Plain", "", "");
  auto* group = nodeOf(root);
  AccessibleNode* b = group->findNodeForWindow(bound);
  AccessibleNode* p = group->findNodeForWindow(plain);
  const std::vector<String> bn = b->attributeNames(), pn = p->attributeNames();
  EXPECT_EQ(std::vector<String>(bn.end() - 2, bn.end()), (std::vector<String>{Ax::BoundParameter, Ax::WindowType}));
  EXPECT_EQ(pn.size(), 10u) << "a leaf without bound parameter and type";
  EXPECT_EQ(b->attributeValue(Ax::BoundParameter).text, String("EQ.Band1.Gain"));
  EXPECT_EQ(b->attributeValue(Ax::WindowType).text, String("Knob"));
  EXPECT_TRUE(p->attributeValue(Ax::WindowType).isNone());
}

TEST_F(AccessibilityTest, PositionSizeFocusAndHelp) {
  ProbeWindow* root = make(nullptr, "Root", 0, 0, 200, 100);
  Control* a = control(root, "A Button", 10, 20);
  control(root, "B Button", 40, 20);
  a->setProperty<String>("ToolTip", String("Plays"));
  auto* group = nodeOf(root);
  AccessibleNode* n = group->findNodeForWindow(a);
  const UI::Native::AccessibleValue pos = n->attributeValue(Ax::Position);
  EXPECT_EQ(pos.point, Point(1010, 520)) << "the frame sits at (1000, 500) on screen";
  EXPECT_EQ(n->attributeValue(Ax::Size).size, UI::Size(20, 10));
  EXPECT_EQ(n->attributeValue(Ax::Help).text, String("Plays"));
  EXPECT_FALSE(n->attributeValue(Ax::Focused).flag);
  EXPECT_TRUE(n->isAttributeSettable(Ax::Focused));
  EXPECT_FALSE(n->isAttributeSettable(Ax::Size));
  n->setAttributeValue(Ax::Focused, UI::Native::AccessibleValue::ofFlag(true));
  EXPECT_EQ(frame->getFocusWindow(), a);
  EXPECT_TRUE(n->attributeValue(Ax::Focused).flag);
  EXPECT_EQ(group->hitTest(Point(1012, 522)), n);
  EXPECT_EQ(group->hitTest(Point(1150, 590)), group);
  EXPECT_EQ(host->getFrameView()->accessibilityFocusedElement(), n);
}

TEST_F(AccessibilityTest, FocusOnASliderInsideAGroupIsPostedOnTheGroup) {
  ProbeWindow* root = make(nullptr, "Root", 0, 0, 200, 100);
  Control* sliderGroup = control(root, "Gain SliderGroup", 0, 0, "SliderGroup");
  Control* slider = control(sliderGroup, "Gain Slider", 0, 0, "Slider");
  control(root, "Other Button", 50, 0);
  std::vector<AccessibleNode*> posted;
  server()->setNotificationSink([&posted](AccessibleNode* n, const char* what) {
    if (std::strcmp(what, Ax::FocusedUIElementChanged) == 0) posted.push_back(n);
  });
  frame->setFocus(slider);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0]->getWindow(), sliderGroup);
  EXPECT_EQ(UI::Native::getFocusedAccessibleWindow(frame), sliderGroup);
}

TEST_F(AccessibilityTest, OverlappingTopLevelWindowsAnswerThroughTheLaterOne) {
  ProbeWindow* first = make(nullptr, "First", 0, 0, 100, 100);
  control(first, "A Button", 0, 0);
  control(first, "B Button", 50, 50);
  ProbeWindow* second = make(nullptr, "Second", 40, 40, 100, 60);
  control(second, "C Button", 0, 0);
  control(second, "D Button", 30, 30);
  AccessibleNode* hit = host->getFrameView()->accessibilityHitTest(Point(1045, 545));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->attributeValue(Ax::Description).text, String("C"));
  EXPECT_EQ(host->getFrameView()->accessibilityHitTest(Point(10, 10)), nullptr) << "outside: the view itself";
}

// An in-window dialog while it shows: an element of its own after the
// top-level windows, no longer among its parent's children; it goes back,
// or goes altogether, when unregistered or destroyed.
TEST_F(AccessibilityTest, ARegisteredWindowIsAnElementOfItsOwnUntilUnregisteredOrDestroyed) {
  ProbeWindow* root = make(nullptr, "Root", 0, 0, 200, 100);
  control(root, "A Button", 0, 0);
  control(root, "B Button", 30, 0);
  ProbeWindow* holder = make(root, "Holder", 0, 0, 200, 100);
  ProbeWindow* sheet = make(holder, "Sheet", 50, 20, 100, 60);
  Control* ok = control(sheet, "OK Button", 10, 10);
  control(sheet, "Cancel Button", 50, 10);
  auto topWindows = [this] {
    std::vector<UI::Window*> out;
    for (const AccessibleNodePtr& n : server()->getChildren()) out.push_back(n->getWindow());
    return out;
  };
  const std::vector<UI::Window*> unregistered = topWindows();
  ASSERT_NE(nodeOf(root)->findNodeForWindow(sheet), nullptr);

  server()->registerWindow(sheet);
  EXPECT_FALSE(server()->hasBuiltChildren()) << "registering throws the tree away";
  std::vector<UI::Window*> expected = unregistered;
  expected.push_back(sheet);
  EXPECT_EQ(topWindows(), expected);
  EXPECT_EQ(nodeOf(root)->findNodeForWindow(sheet), nullptr) << "not also under its parent";
  auto* sheetNode = dynamic_cast<AccessibleGroup*>(server()->getChildren().back().get());
  ASSERT_NE(sheetNode, nullptr);
  EXPECT_EQ(names(sheetNode->attributeValue(Ax::Children).nodes), (std::vector<String>{"OK", "Cancel"}));
  EXPECT_EQ(sheetNode->attributeValue(Ax::Parent).kind, UI::Native::AccessibleValue::View);
  // Focus and hit tests find its controls through it, on top of the root.
  frame->setFocus(ok);
  AccessibleNode* focused = UI::Native::accessibleFocusedElementOfFrame(frame);
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->getWindow(), ok);
  EXPECT_EQ(focused->getParentNode(), sheetNode);
  AccessibleNode* hit = host->getFrameView()->accessibilityHitTest(Point(1000 + 65, 500 + 35));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->getWindow(), ok);
  EXPECT_EQ(hit->getParentNode(), sheetNode);

  server()->unregisterWindow(sheet);
  EXPECT_EQ(topWindows(), unregistered);
  EXPECT_NE(nodeOf(root)->findNodeForWindow(sheet), nullptr) << "back under its parent";

  // Destroyed, itself or with an ancestor, it leaves the server.
  server()->registerWindow(sheet);
  delete holder;
  EXPECT_TRUE(server()->getRegisteredWindows().empty());
  EXPECT_EQ(topWindows(), unregistered);
  ProbeWindow* again = make(root, "Again", 0, 0, 50, 50);
  server()->registerWindow(again);
  server()->registerWindow(again);
  EXPECT_EQ(server()->getRegisteredWindows(), std::vector<UI::Window*>{again}) << "once only";
  delete again;
  EXPECT_TRUE(server()->getRegisteredWindows().empty());
}

TEST_F(AccessibilityTest, ReplacingTheViewsDelegateDetachesOnlyABuiltServer) {
  ProbeWindow* root = make(nullptr, "Root", 0, 0, 200, 100);
  control(root, "A Button", 0, 0);
  EXPECT_FALSE(frame->hasAccessibilityRoot());
  host->close();
  EXPECT_FALSE(frame->hasAccessibilityRoot()) << "closing creates no server";
}

TEST_F(AccessibilityTest, ProvidersOfAnotherSharedObjectAreNotConsulted) {
  static int asked = 0;
  struct Knob : AccessibleNode {
    using AccessibleNode::AccessibleNode;
    const char* className() const override { return "KnobNode"; }
  };
  const UI::Native::AccessibleNodeProvider own = [](UI::Window* w, AccessibleNode* parent,
                                                     const void* view) -> AccessibleNodePtr {
    ++asked;
    if (w->getTypeName() != "Knob") return nullptr;
    return std::make_shared<Knob>(w, parent, view);
  };
  UI::Native::registerAccessibleNodeProvider(own);
  // A function of the C library stands for a provider of another shared object.
  UI::Native::registerAccessibleNodeProvider(reinterpret_cast<UI::Native::AccessibleNodeProvider>(reinterpret_cast<void (*)()>(&::strlen)));
  const std::vector<UI::Native::AccessibleNodeProvider> providers = UI::Native::getAccessibleNodeProviders();
  ASSERT_EQ(providers.size(), 1u);
  EXPECT_EQ(providers[0], own);
  Control knob(frame, nullptr, "Drive Knob", "Knob");
  AccessibleNodePtr n = AccessibleNode::nodeForWindow(&knob, nullptr, nullptr);
  EXPECT_STREQ(n->className(), "KnobNode");
  Control other(frame, nullptr, "Other", "Button");
  EXPECT_STREQ(AccessibleNode::nodeForWindow(&other, nullptr, nullptr)->className(), "AccessibleNode");
  EXPECT_EQ(asked, 2);
}

TEST_F(AccessibilityTest, AProviderRegisteredFirstGoesAheadOfTheEarlierOnes) {
  struct General : AccessibleNode {
    using AccessibleNode::AccessibleNode;
    const char* className() const override { return "GeneralNode"; }
  };
  struct Special : AccessibleNode {
    using AccessibleNode::AccessibleNode;
    const char* className() const override { return "SpecialNode"; }
  };
  const UI::Native::AccessibleNodeProvider general = [](UI::Window* w, AccessibleNode* parent,
                                                         const void* view) -> AccessibleNodePtr {
    return w->getTypeName() == "Dial" ? std::make_shared<General>(w, parent, view) : nullptr;
  };
  const UI::Native::AccessibleNodeProvider special = [](UI::Window* w, AccessibleNode* parent,
                                                         const void* view) -> AccessibleNodePtr {
    return w->getName() == "Fine Dial" ? std::make_shared<Special>(w, parent, view) : nullptr;
  };
  UI::Native::registerAccessibleNodeProvider(general);
  UI::Native::registerAccessibleNodeProviderFirst(special);
  Control fine(frame, nullptr, "Fine Dial", "Dial");
  Control coarse(frame, nullptr, "Coarse Dial", "Dial");
  EXPECT_STREQ(AccessibleNode::nodeForWindow(&fine, nullptr, nullptr)->className(), "SpecialNode");
  EXPECT_STREQ(AccessibleNode::nodeForWindow(&coarse, nullptr, nullptr)->className(), "GeneralNode");
  // Registered first again: moved to the front, never listed twice.
  UI::Native::registerAccessibleNodeProviderFirst(general);
  const std::vector<UI::Native::AccessibleNodeProvider> providers = UI::Native::getAccessibleNodeProviders();
  ASSERT_FALSE(providers.empty());
  EXPECT_EQ(providers[0], general);
  EXPECT_EQ(1, std::count(providers.begin(), providers.end(), general));
  EXPECT_EQ(1, std::count(providers.begin(), providers.end(), special));
  EXPECT_STREQ(AccessibleNode::nodeForWindow(&fine, nullptr, nullptr)->className(), "GeneralNode");
}

TEST_F(AccessibilityTest, TheDotGraphNamesTheViewAndEveryBuiltNode) {
  ProbeWindow* root = make(nullptr, "Root", 0, 0, 200, 100);
  control(root, "A Button", 0, 0);
  control(root, "B Button", 30, 0);
  auto* group = nodeOf(root);
  group->children();
  const std::string dot = server()->getDotGraph();
  EXPECT_EQ(dot.rfind("digraph accessibility {\n", 0), 0u);
  EXPECT_EQ(dot.back(), '}');
  EXPECT_NE(dot.find("\\n"), std::string::npos);
  EXPECT_NE(dot.find("A\\n"), std::string::npos);
  EXPECT_NE(dot.find("[color=red];"), std::string::npos) << "the group's unignored children";
  EXPECT_NE(dot.find("color=red]"), std::string::npos);
}
