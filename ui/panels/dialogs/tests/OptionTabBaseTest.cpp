#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controller/ParamMemory.h"
#include "ui/panels/dialogs/OptionTabBase.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Dialog::OptionTab::Base;
using UI::Dialog::OptionTab::ParamList;

class Tab : public Base {
 public:
  Tab(UI::Frame* frame, UI::Window* parent, ParamList params)
      : Base(frame, parent, "General", 7, 1, 2, 3, 4, 5), params(std::move(params)) {}
  void appendFocusChain(std::vector<UI::Window*>&) override {}
  ParamList getParams() override { return params; }
  ParamList params;
};

// Records each write with the gesture around it.
template <typename Memory, typename T>
class Logged : public Memory {
 public:
  template <typename... Rest>
  Logged(const char* name, std::vector<std::string>& log, T initial, Rest... rest)
      : Memory(initial, rest...), name(name), log(log) {}
  void beginGrab() override { log.push_back(std::string("begin ") + name); }
  void set(const T& v) override {
    Memory::set(v);
    log.push_back(std::string("set ") + name);
  }
  void endGrab() override { log.push_back(std::string("end ") + name); }
  const char* name;
  std::vector<std::string>& log;
};

class OptionTabBaseTest : public widget_test::WidgetFixture {};

TEST_F(OptionTabBaseTest, NamesTheWindowAndSizesTheSlotLists) {
  Tab tab(frame, root, {});
  EXPECT_EQ(tab.getName(), String("Option Tab General"));
  EXPECT_EQ(tab.getTabName(), String("General"));
  EXPECT_EQ(tab.getHelpId(), 7u);
  EXPECT_EQ(tab.buttons, std::vector<UI::PushButton*>(1, nullptr));
  EXPECT_EQ(tab.sliderGroups, std::vector<UI::SliderGroup*>(2, nullptr));
  EXPECT_EQ(tab.checkBoxes, std::vector<UI::CheckBox*>(3, nullptr));
  EXPECT_EQ(tab.comboBoxes, std::vector<UI::ComboBox*>(4, nullptr));
  EXPECT_EQ(tab.otherWidgets, std::vector<UI::Window*>(5, nullptr));
  EXPECT_EQ(tab.getDynamicLayout(), UI::Window::LayoutOwnFile);
}

TEST_F(OptionTabBaseTest, ResetSetsEachParameterToItsDefaultInListOrderAsOneChange) {
  std::vector<std::string> log;
  Logged<Controller::BoolParamMemory, bool> on("on", log, false);
  Logged<Controller::EnumParamMemory, unsigned> mode("mode", log, 0u, value_range<unsigned>(0u, 3u));
  on.set(true);
  mode.set(2u);
  log.clear();
  Tab tab(frame, root, {&on, static_cast<Controller::BoolParam*>(nullptr), &mode});
  Base::resetParamsToDefaults(tab.getParams());
  EXPECT_FALSE(on.get());
  EXPECT_EQ(mode.get(), mode.getDefault());
  EXPECT_EQ(log, (std::vector<std::string>{"begin on", "set on", "end on", "begin mode", "set mode", "end mode"}));
}

}  // namespace
