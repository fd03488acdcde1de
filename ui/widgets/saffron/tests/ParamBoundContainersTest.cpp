/*
 * Checks widgets that follow a parameter: containers that show or hide by comparing its value with
 * a target property, and button groups that make a button per value and write the user's pick
 * back. Each test builds its widgets under the fixture's panel, then changes the parameter, the
 * property or the binding and reads the widgets' state. The parameters flag and mode belong to the
 * fixture and are new for each test. Parameters declared inside a test end with its body, before
 * the fixture deletes the window tree.
 */
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "controller/ParamMemory.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/saffron/ButtonGroupBool.h"
#include "ui/widgets/saffron/ButtonGroupEnum.h"
#include "ui/widgets/saffron/ContainerVisibleOnBool.h"
#include "ui/widgets/saffron/ContainerVisibleOnEnum.h"
#include "ui/widgets/saffron/SaffronButtonGroup.h"
#include "ui/widgets/saffron/SaffronDialogButton.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"
#include "ui/widgets/saffron/tests/ButtonTestSupport.h"

namespace {

using UI::SaffronButtonGroup;

std::vector<String> texts(std::initializer_list<const char*> names) {
  std::vector<String> out;
  for (const char* n : names) out.push_back(String(n));
  return out;
}

class ParamBoundWindows : public button_test::ButtonFixture {
 protected:
  ParamBoundWindows() {
    panel = new UI::Window(frame, root, "Panel");
    panel->setBounds(0, 0, 300, 200);
  }
  // The body runs before the members flag and mode are destroyed, so deleting root here lets the
  // windows go while the parameters they are bound to still exist.
  ~ParamBoundWindows() override {
    delete root;
    root = nullptr;
  }
  // The panel's children of a type, in child order.
  template <typename T>
  std::vector<T*> childrenOf() const {
    // The result is a separate list, so a caller can delete the windows in it while walking it.
    // The cast also accepts derived types: asking for UI::Button finds buttons of every kind the
    // groups make.
    std::vector<T*> out;
    for (size_t i = 0;; ++i) {
      UI::Window* w = panel->getChild(static_cast<unsigned>(i));
      // A null child marks the end of the list.
      if (!w) break;
      if (T* t = dynamic_cast<T*>(w)) out.push_back(t);
    }
    return out;
  }
  UI::Window* panel;
  Controller::BoolParamMemory flag{false};
  // Values 2 to 4: the lowest value is not 0.
  Controller::EnumParamMemory mode{3, value_range<unsigned int>(2, 4), texts({"Low", "Mid", "High"})};
};

TEST_F(ParamBoundWindows, ABoolContainerShowsWhileItsValueEqualsVisibleWhenTrue) {
  auto* box = new UI::ContainerVisibleOnBool(frame, panel, "Box");
  auto* child = new UI::Window(frame, box, "Child");
  EXPECT_TRUE(box->isVisible()) << "construction evaluates nothing";
  EXPECT_TRUE(box->getProperty<bool>("Visible When True").get());
  ASSERT_NE(box->findProperty("Controller Key Path"), nullptr);
  box->setParam(&flag);
  EXPECT_FALSE(box->isVisible()) << "bound to a false value";
  struct Case {
    bool when, value, visible;
  };
  for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, false, true},
                        Case{false, true, false}}) {
    // The second and third cases share the value false and differ in the property, so there the
    // changed target has to bring the box back. The other steps keep the property and change the
    // value.
    SCOPED_TRACE(testing::Message() << "when " << c.when << " value " << c.value);
    box->setProperty<bool>("Visible When True", c.when);
    flag.set(c.value);
    EXPECT_EQ(box->isVisible(), c.visible);
    EXPECT_EQ(child->isShowing(), c.visible) << "the children follow";
  }
  // A property of another type: shown while the value is true.
  box->findProperty("Visible When True")->value = String("yes");
  // The loop left the target at false, and the property now holds a String. A box that still
  // compared with that old target would show here, since false equals false.
  flag.set(false);
  EXPECT_FALSE(box->isVisible());
  flag.set(true);
  EXPECT_TRUE(box->isVisible());
}

TEST_F(ParamBoundWindows, AnEnumContainerShowsWhileTheIndexEqualsItsTarget) {
  Controller::EnumParamMemory index(0, value_range<unsigned int>(0, 3));
  auto* box = new UI::ContainerVisibleOnEnum(frame, panel, "Box");
  EXPECT_EQ(box->getProperty<int>("Visible When Equal To").get(), 0);
  box->setParam(&index);
  EXPECT_TRUE(box->isVisible());
  index.set(2);
  EXPECT_FALSE(box->isVisible());
  box->setProperty<int>("Visible When Equal To", 2);
  EXPECT_TRUE(box->isVisible()) << "a new target is evaluated at once";
  index.set(3);
  EXPECT_FALSE(box->isVisible());
  // The index goes to 0, the lowest value, after the target becomes -1, so a target clamped to 0
  // would wrongly show the box.
  box->setProperty<int>("Visible When Equal To", -1);
  index.set(0);
  EXPECT_FALSE(box->isVisible()) << "a negative target matches nothing";
}

TEST_F(ParamBoundWindows, AnUnboundContainerIsEvaluatedAgainstItsOwnValueOnlyWhenItsPropertyChanges) {
  auto* onEnum = new UI::ContainerVisibleOnEnum(frame, panel, "Enum");
  auto* onBool = new UI::ContainerVisibleOnBool(frame, panel, "Bool");
  EXPECT_TRUE(onEnum->isVisible());
  EXPECT_TRUE(onBool->isVisible()) << "shown although its own value is false";
  // The container's own value is 0, so target 1 hides it although no parameter was ever bound.
  onEnum->setProperty<int>("Visible When Equal To", 1);
  EXPECT_FALSE(onEnum->isVisible());
  // False goes first because it matches the container's own value; going back to true then has a
  // visible box to hide.
  onBool->setProperty<bool>("Visible When True", false);
  EXPECT_TRUE(onBool->isVisible());
  onBool->setProperty<bool>("Visible When True", true);
  EXPECT_FALSE(onBool->isVisible());
}

TEST_F(ParamBoundWindows, AContainerWhoseParameterDiesKeepsItsLookAndFallsBackToItsOwnValue) {
  // Each container shown by a value other than its own one (true, 2), with its target set after.
  auto* onBool = new UI::ContainerVisibleOnBool(frame, panel, "Bool");
  auto* onEnum = new UI::ContainerVisibleOnEnum(frame, panel, "Enum");
  auto* flagOfAModule = new Controller::BoolParamMemory(true);
  auto* modeOfAModule = new Controller::EnumParamMemory(2, value_range<unsigned int>(0, 3));
  onBool->setParam(flagOfAModule);
  // Still unbound, the container compares its own 0 with 2 and hides. The binding on the next line
  // has to show it again, because the parameter holds 2.
  onEnum->setProperty<int>("Visible When Equal To", 2);
  onEnum->setParam(modeOfAModule);
  ASSERT_TRUE(onBool->isVisible() && onEnum->isVisible());
  // The containers are still bound at this point. They have to let go of the parameters as these
  // die, or the evaluations further down would read freed memory.
  delete flagOfAModule;
  delete modeOfAModule;
  EXPECT_TRUE(onBool->isVisible()) << "the parameter's end changes nothing on screen";
  EXPECT_TRUE(onEnum->isVisible());
  // The next evaluation reads the stand-alone value (false, 0), not the dead parameter.
  onBool->setProperty<bool>("Visible When True", true);
  // The target was true from construction, so this also shows that setting a property to the value
  // it already has evaluates the container.
  EXPECT_FALSE(onBool->isVisible());
  onEnum->setProperty<int>("Visible When Equal To", 0);
  // The own value 0 meets the new target 0. Had the last value of the dead parameter, 2, been
  // kept, this check and the one after it would both turn out the other way.
  EXPECT_TRUE(onEnum->isVisible());
  onEnum->setProperty<int>("Visible When Equal To", 2);
  EXPECT_FALSE(onEnum->isVisible());
  // A later parameter binds as before.
  onBool->setParam(&flag);
  // The fixture's flag starts false, so it is the change to true, arriving through the new
  // binding, that shows the box.
  flag.set(true);
  EXPECT_TRUE(onBool->isVisible());
}

TEST_F(ParamBoundWindows, AGroupMakesOneButtonOfItsKindPerValueBesideItself) {
  struct Case {
    int kind;
    const std::type_info& type;
  };
  const Case cases[] = {{SaffronButtonGroup::Dialog, typeid(UI::SaffronDialogButton)},
                        {SaffronButtonGroup::Push, typeid(UI::SaffronProperPushButton)},
                        {SaffronButtonGroup::Image, typeid(UI::PixmapButton)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type.name());
    auto* group = new SaffronButtonGroup(frame, panel, "Mode", c.kind, &mode);
    ASSERT_EQ(group->getButtonCount(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
      // Buttons are looked up by value but named by position: i = 1 asks for value 3, finds "Mode
      // 1 Button" and expects the caption "Mid".
      UI::Button* b = group->getButton(2 + i);
      ASSERT_NE(b, nullptr) << "numbered by value";
      EXPECT_EQ(typeid(*b), c.type);
      EXPECT_EQ(b->getName(), String("Mode %1 Button").Arg(i));
      EXPECT_EQ(b->getParent(), panel) << "a sibling of the group";
      if (auto* push = dynamic_cast<UI::PushButton*>(b)) {
        EXPECT_EQ(push->getCaptionText(), mode.getItemName(2 + i));
      }
    }
    EXPECT_EQ(group->getSelectedId().get(), 3u);
    mode.set(4);
    EXPECT_EQ(group->getSelectedId().get(), 4u) << "the group follows the parameter";
    // Puts back the value the next round expects its new group to start with.
    mode.set(3);
    delete group;
    // The buttons are the panel's children, not the group's, so those still there are removed
    // separately. The next kind then starts with an empty panel and can use the same names.
    for (UI::Button* b : childrenOf<UI::Button>()) delete b;
  }
  auto* none = new SaffronButtonGroup(frame, panel, "Odd", 7, &mode);
  EXPECT_EQ(none->getButtonCount(), 0u) << "an unknown kind makes nothing";
  EXPECT_EQ(none->createButton(frame, panel, "X", "Y"), nullptr);
}

TEST_F(ParamBoundWindows, ImageButtonsTakeTheirTwoImagesFromTheTable) {
  // The cache shares an image while someone holds it.
  std::shared_ptr<UI::DIBits> normal = UI::DIBits::create(UI::Size(12, 10), checked_value<unsigned>(0xFF111111u));
  std::shared_ptr<UI::DIBits> pressed = UI::DIBits::create(UI::Size(12, 10), checked_value<unsigned>(0xFF222222u));
  UI::cacheEmbeddedImage(String("UI/png/Test/GroupNormal.png"), normal, 0.0f);
  UI::cacheEmbeddedImage(String("UI/png/Test/GroupPressed.png"), pressed, 0.0f);
  SaffronButtonGroup::ImageTable table;
  // The table is keyed by the item's label, not its value, and lists the normal image before the
  // pressed one. "High" is left out on purpose for the last check.
  table[String("Low")] = texts({"UI/png/Test/GroupNormal.png", "UI/png/Test/GroupPressed.png"});
  table[String("Mid")] = texts({"UI/png/Test/GroupNormal.png"});
  auto* group = new SaffronButtonGroup(frame, panel, "Mode", table, &mode);
  EXPECT_EQ(group->getButtonKind(), SaffronButtonGroup::Image);
  auto* low = dynamic_cast<UI::PixmapButton*>(group->getButton(2));
  auto* mid = dynamic_cast<UI::PixmapButton*>(group->getButton(3));
  ASSERT_TRUE(low && mid);
  ASSERT_TRUE(low->getNormalImage() && low->getPressedImage());
  EXPECT_EQ(low->getSize(), UI::Size(12, 10));
  // The single path names an image that is in the cache, so it is the length of the list that
  // leaves the button without either image.
  EXPECT_FALSE(mid->getNormalImage()) << "one path is not enough";
  EXPECT_FALSE(mid->getPressedImage());
  EXPECT_EQ(group->getImageTable().count(String("High")), 1u) << "a lookup enters the missing label";
}

TEST_F(ParamBoundWindows, UserPicksSetTheParameterAndAreAnnouncedUnderTheUndoPrefix) {
  auto* group = new SaffronButtonGroup(frame, panel, "Mode", SaffronButtonGroup::Push, &mode);
  std::vector<std::string> steps;
  static_cast<UI::Window*>(group)->getUndoStepSignal().connect(
      panel, [&steps](const String& s) { steps.push_back(s.StdString()); });
  // The parameter starts at 3, so picking 4 and later 2 changes it each time. This first pick is
  // made before UndoPrefix is set: it must reach the parameter without announcing a step.
  group->getButton(4)->click();
  EXPECT_EQ(mode.get(), 4u);
  EXPECT_TRUE(steps.empty()) << "no prefix, no description";
  static_cast<UI::Window*>(group)->setProperty<String>("UndoPrefix", String("Mode"));
  group->getButton(2)->click();
  EXPECT_EQ(mode.get(), 2u);
  ASSERT_EQ(steps.size(), 1u);
  // The step is the prefix, a colon and a space, then the label of the picked value, here value 2.
  EXPECT_EQ(steps[0], "Mode: Low");

  // The bool form: False and True buttons with their own labels.
  auto* onOff = new SaffronButtonGroup(frame, panel, "Link", SaffronButtonGroup::Dialog, &flag, String("Unlinked"),
                                       String("Linked"));
  // The bool form numbers its buttons 0 for false and 1 for true. Their names use the fixed words
  // False and True, while the captions take the labels passed in.
  auto* falseButton = dynamic_cast<UI::PushButton*>(onOff->getButton(0));
  auto* trueButton = dynamic_cast<UI::PushButton*>(onOff->getButton(1));
  ASSERT_TRUE(falseButton && trueButton);
  EXPECT_EQ(falseButton->getName(), String("Link False Button"));
  EXPECT_EQ(falseButton->getCaptionText(), String("Unlinked"));
  EXPECT_EQ(trueButton->getName(), String("Link True Button"));
  EXPECT_EQ(trueButton->getCaptionText(), String("Linked"));
  static_cast<UI::Window*>(onOff)->getUndoStepSignal().connect(
      panel, [&steps](const String& s) { steps.push_back(s.StdString()); });
  static_cast<UI::Window*>(onOff)->setProperty<String>("UndoPrefix", String("Link"));
  // Both groups report into the same list, which still holds "Mode: Low" from the first one.
  steps.clear();
  trueButton->click();
  EXPECT_TRUE(flag.get());
  ASSERT_EQ(steps.size(), 1u);
  // Compares just the prefix and its separator, four letters plus two characters, and leaves the
  // wording after them open.
  EXPECT_EQ(steps[0].substr(0, 6), "Link: ");
}

TEST_F(ParamBoundWindows, LayoutGroupsMakeTheirButtonsWhenBoundAndReplaceThemWhenRebound) {
  auto* group = new UI::ButtonGroupEnum(frame, panel, "Band Mode");
  EXPECT_EQ(group->getButtonCount(), 0u) << "no buttons before a parameter";
  ASSERT_NE(static_cast<UI::Window*>(group)->findProperty("Controller Key Path"), nullptr);
  group->setParam(&mode);
  ASSERT_EQ(group->getButtonCount(), 3u);
  // Counted on the panel, since these groups also place their buttons beside themselves.
  EXPECT_EQ(childrenOf<UI::PixmapButton>().size(), 3u);
  EXPECT_EQ(group->getButton(3)->getName(), String("Band Mode 1 Button"));

  Controller::EnumParamMemory two(0, value_range<unsigned int>(0, 1), texts({"A", "B"}));
  group->setParam(&two);
  EXPECT_EQ(group->getButtonCount(), 2u);
  // Counting the panel's children catches leftovers that the group's own count would miss: five
  // here would mean that the three buttons for mode had stayed.
  EXPECT_EQ(childrenOf<UI::PixmapButton>().size(), 2u) << "the earlier buttons are gone";
  group->getButton(1)->click();
  EXPECT_EQ(two.get(), 1u);
  // The pick went to the new parameter; mode keeps its 3, so the earlier binding no longer
  // receives clicks.
  EXPECT_EQ(mode.get(), 3u);

  auto* onOff = new UI::ButtonGroupBool(frame, panel, "Bypass");
  EXPECT_EQ(onOff->getButtonCount(), 0u);
  onOff->setParam(&flag);
  ASSERT_EQ(onOff->getButtonCount(), 2u);
  EXPECT_EQ(onOff->getButton(1)->getName(), String("Bypass True Button"));
  onOff->getButton(1)->click();
  EXPECT_TRUE(flag.get());
  // The group is bound to two, a local of this test, and is deleted while that parameter still
  // exists.
  delete group;
  delete onOff;
}

}  // namespace
