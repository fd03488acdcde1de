/*
 * Checks that a panel derived from Base gets the prefixed window name while panelName stays as
 * passed. The fixture supplies the frame and the root window.
 */
#include <vector>

#include "ui/panels/dialogs/HistoryWindow.h"
#include "ui/panels/module-panels/PanelBase.h"
#include "ui/panels/module-panels/PanelInactiveOverlay.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

class TestPanel : public UI::Panel::Base {
 public:
  TestPanel(UI::Frame* frame, UI::Window* parent, UI::HistoryWindow* history)
      : Base(frame, parent, "Test", 2, history, nullptr, nullptr) {
    // By now the object is a TestPanel, so the virtual call inside reaches the onInit below.
    finishInit();
  }
  void setBypass(bool) override {}
  void setSoloMute(bool) override {}
  bool isBypassed() override { return false; }
  bool isSoloMuted() override { return false; }
  void appendFocusChain(std::vector<UI::Window*>&) override {}
  void onInit() override {}
};

class PanelBaseTest : public widget_test::WidgetFixture {};

TEST_F(PanelBaseTest, ConstructsUnderItsPanelName) {
  UI::HistoryWindow history;
  TestPanel* panel = new TestPanel(frame, root, &history);
  EXPECT_EQ(panel->getName(), String("Panel Test"));
  EXPECT_EQ(panel->panelName, String("Test"));
}

}  // namespace
