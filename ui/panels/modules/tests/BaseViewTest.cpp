/*
 * Drives the module views' common base through a subclass that counts resets. The fixture gives
 * the view and its reset button fixed bounds, so a mouse position decides whether an event hits
 * the button. Tests then send mouse or key events, or call through the interface, and read the
 * count. The rest checks which picture the button names for each state and how children are
 * collected by name.
 */
#include <string>
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "ui/core/KeyCodes.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/panels/modules/BaseView.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::View::BaseView;

class CountingView : public BaseView {
 public:
  using BaseView::BaseView;
  // Only counts and does not run the inherited reset, so the number tells how often the view was
  // asked.
  void resetToDefaults() override { ++resets; }
  int resets = 0;
};

class BaseViewTest : public widget_test::WidgetFixture {
 protected:
  BaseViewTest() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    canvas->setPalette(new UI::TavroPalette());
    view = new CountingView(frame, root, "VintageEQ");
    view->setBounds(0, 0, 300, 200);
    // The button covers 10 to 30 on both axes: a press at 15, 15 hits it, while 200, 150 lies
    // inside the view but off the button.
    view->resetButton->setBounds(10, 10, 20, 20);
  }
  CountingView* view = nullptr;
};

TEST_F(BaseViewTest, TheViewKeepsItsNameAndMakesOnlyTheResetButton) {
  EXPECT_EQ(view->getName(), String("VintageEQ"));
  ASSERT_NE(view->resetButton, nullptr);
  EXPECT_EQ(view->findChild(String("Reset PushButton")), view->resetButton);
  // A count of one shows that the base adds no other child, so whatever else a view holds comes
  // from its subclass or its layout.
  EXPECT_EQ(view->getChildCount(), 1u);
  EXPECT_EQ(view->resetButton->getCaptionText(), String(""));
  EXPECT_EQ(view->resetButton->getProperty<String>("ToolTip").value_or(String("")),
            String("Reset the active module view to its default state"));
  // Signals are made on first use.
  EXPECT_FALSE(view->focusChainChanged.isLive());
  EXPECT_FALSE(view->optionsRequested.isLive());
  view->setResetButtonVisible(false);
  EXPECT_FALSE(view->resetButton->isVisible());
  view->setResetButtonVisible(true);
  EXPECT_TRUE(view->resetButton->isVisible());
}

// The reset button shows the module panels' reset picture in each of its
// states (it has no caption), not a blank box.
TEST_F(BaseViewTest, TheResetButtonShowsTheResetPicture) {
  const struct {
    const char* property;
    const char* picture;
  } states[] = {{"Bits Normal", "UI/png/Mid Side Section/reset_button_inactive.png"},
                {"Bits Pressed", "UI/png/Mid Side Section/reset_button_active.png"},
                {"Bits Disabled", "UI/png/Mid Side Section/reset_button_inactive.png"}};
  for (const auto& s : states) {
    SCOPED_TRACE(s.property);
    // The property holds the picture's resource name, not the picture. A wrong name would still
    // compare as text, so the test also loads it from the archive.
    const String named = view->resetButton->getProperty<String>(String(s.property)).value_or(String(""));
    EXPECT_EQ(named, String(s.picture));
    EXPECT_NE(UI::loadEmbeddedImage(named, false, 0.0f), nullptr) << "the picture is in the resources";
  }
}

// The press resets, whether the release lands on the button or not; the
// release adds no second reset.
TEST_F(BaseViewTest, APressResetsOnceWhereverTheMouseIsReleased) {
  struct Case {
    int releaseX, releaseY;
  } cases[] = {{15, 15}, {200, 150}};
  for (const Case& c : cases) {
    // The view is shared by both cases, so the count is cleared for each one.
    view->resets = 0;
    EXPECT_TRUE(mouse(UI::MouseLeftDown, 15, 15));
    EXPECT_EQ(view->resets, 1);
    // The count was already 1 after the press, so a second reset on release would show up as 2.
    // The return value is not checked, as the second release happens away from the button.
    mouse(UI::MouseLeftUp, c.releaseX, c.releaseY);
    EXPECT_EQ(view->resets, 1) << c.releaseX;
  }
}

// The button is in the keyboard focus order; its activation key resets too.
TEST_F(BaseViewTest, TheActivationKeyResetsOnce) {
  EXPECT_TRUE(view->resetButton->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false));
  // The count is read only after the key is released, so the test demands one reset for the whole
  // key stroke without fixing which half causes it.
  view->resetButton->onKeyUp(UI::KEY_NUMPAD_ENTER, 0);
  EXPECT_EQ(view->resets, 1);
}

TEST_F(BaseViewTest, ChildrenByNameInOrderSkippingMissingOnesAndTheListIsEmptied) {
  auto* a = new UI::Window(frame, view, "A");
  auto* b = new UI::Window(frame, view, "B");
  auto* nested = new UI::Window(frame, a, "C");
  (void)nested;
  std::vector<UI::Window*> windows;
  std::vector<String> names = {String("B"), String("Missing"), String("C"), String("A")};
  view->appendChildrenByName(names, windows, view);
  EXPECT_EQ(windows, (std::vector<UI::Window*>{b, a}));
  EXPECT_TRUE(names.empty());

  names = {String("A")};
  view->appendChildrenByName(names, windows, nullptr);
  EXPECT_EQ(windows.size(), 2u);
  EXPECT_TRUE(names.empty());

  // The base view adds nothing to the focus chain. A view with controls has to override
  // appendFocusChain to put them there.
  std::vector<UI::Window*> chain;
  static_cast<UI::View::BaseViewInterface*>(view)->appendFocusChain(chain);
  EXPECT_TRUE(chain.empty());
}

// The interface's entries reach the view's own operations.
TEST_F(BaseViewTest, TheInterfaceForwardsToTheView) {
  UI::View::BaseViewInterface* face = view;
  face->resetToDefaults();
  EXPECT_EQ(view->resets, 1);
  int emitted = 0;
  unsigned tab = 0;
  // The slot is connected through the interface and the signal is raised through the view, so both
  // must name one signal object. A second signal of that name in the view would leave the count at
  // 0.
  face->optionsRequested.connect([&](unsigned t) { tab = t, ++emitted; });
  view->optionsRequested(3u);
  EXPECT_EQ(tab, 3u);
  EXPECT_EQ(emitted, 1);
}

}  // namespace
