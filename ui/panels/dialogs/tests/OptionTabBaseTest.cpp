#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ByteStream.h"
#include "controller/ParamMemory.h"
#include "ui/panels/dialogs/OptionTabBase.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Dialog::OptionTab::Base;
using UI::Dialog::OptionTab::ParamList;

// A tab over a parameter list the test may change; it keeps one value of its
// own outside parameters, as tabs with unbound widgets do.
class Tab : public Base {
 public:
  Tab(UI::Frame* frame, UI::Window* parent, ParamList params)
      : Base(frame, parent, "General", 7, 1, 2, 3, 4, 5), params(std::move(params)) {}
  void appendFocusChain(std::vector<UI::Window*>&) override {}
  ParamList getParams() override { return params; }
  void onSnapshotSaved(Util::ByteStream& stream) override {
    ++saved;
    stream.Write(ownState);
  }
  void onSnapshotRestored(Util::ByteStream& stream) override {
    ++restored;
    stream.Read(ownState);
  }
  void onResetToDefaults() override {
    ++resets;
    ownState = 0;
  }
  ParamList params;
  unsigned int ownState = 0;
  int saved = 0;
  int restored = 0;
  int resets = 0;
};

// Records each write with the gesture around it.
template <typename Memory, typename T>
class Logged : public Memory {
 public:
  template <typename... Rest>
  Logged(const char* name, std::vector<std::string>& log, Rest... rest) : Memory(rest...), name(name), log(log) {}
  void beginGrab() override { log.push_back(std::string("begin ") + name); }
  void set(const T& v) override {
    Memory::set(v);
    log.push_back(std::string("set ") + name);
  }
  void endGrab() override { log.push_back(std::string("end ") + name); }
  const char* name;
  std::vector<std::string>& log;
};

using LoggedFloat = Logged<Controller::FloatParamMemory, float>;
using LoggedBool = Logged<Controller::BoolParamMemory, bool>;
using LoggedEnum = Logged<Controller::EnumParamMemory, unsigned int>;

class OptionTabBaseTest : public widget_test::WidgetFixture {
 protected:
  std::vector<std::string> log;
  LoggedFloat gain{"gain", log, String("dB"), -3.0f, value_range<float>(-24.0f, 24.0f)};
  LoggedBool on{"on", log, false};
  LoggedEnum mode{"mode", log, 0u, value_range<unsigned>(0u, 3u)};
};

TEST_F(OptionTabBaseTest, NamesTheWindowAndSizesTheWidgetLists) {
  Tab tab(frame, root, {});
  EXPECT_EQ(tab.getName(), String("Option Tab General"));
  EXPECT_EQ(tab.tabName, String("General"));
  EXPECT_EQ(tab.helpId, 7u);
  EXPECT_EQ(tab.buttons, std::vector<UI::PushButton*>(1, nullptr));
  EXPECT_EQ(tab.sliderGroups, std::vector<UI::SliderGroup*>(2, nullptr));
  EXPECT_EQ(tab.checkBoxes, std::vector<UI::CheckBox*>(3, nullptr));
  EXPECT_EQ(tab.comboBoxes, std::vector<UI::ComboBox*>(4, nullptr));
  EXPECT_EQ(tab.otherWidgets, std::vector<UI::Window*>(5, nullptr));
  EXPECT_EQ(tab.getDynamicLayout(), UI::Window::LayoutOwnFile);
  EXPECT_EQ(tab.getSnapshot(), nullptr);
}

// Restore puts back the values of the last snapshot, each as one gesture,
// or only the value when a gesture holds the parameter already; the tab's
// own state follows through its hooks.
TEST_F(OptionTabBaseTest, RestorePutsBackTheLastSnapshotOfEveryKind) {
  struct Case {
    const char* what;
    bool gainGrabbed;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"none grabbed",
       false,
       {"begin gain", "set gain", "end gain", "begin on", "set on", "end on", "begin mode", "set mode", "end mode"}},
      {"gain grabbed", true, {"set gain", "begin on", "set on", "end on", "begin mode", "set mode", "end mode"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tab tab(frame, root, {&gain, &on, &mode});
    gain.set(1.5f);
    on.set(true);
    mode.set(2u);
    tab.ownState = 11;
    tab.saveSnapshot();
    ASSERT_NE(tab.getSnapshot(), nullptr);
    EXPECT_EQ(tab.saved, 1);

    gain.set(-20.0f);
    on.set(false);
    mode.set(3u);
    tab.ownState = 99;
    gain.grabbed = c.gainGrabbed;
    log.clear();
    tab.restoreSnapshot();
    gain.grabbed = false;
    EXPECT_FLOAT_EQ(gain.get(), 1.5f);
    EXPECT_TRUE(on.get());
    EXPECT_EQ(mode.get(), 2u);
    EXPECT_EQ(tab.ownState, 11u);
    EXPECT_EQ(tab.restored, 1);
    EXPECT_EQ(log, c.expected);

    // A second restore reads the same snapshot from its start.
    gain.set(0.0f);
    tab.restoreSnapshot();
    EXPECT_FLOAT_EQ(gain.get(), 1.5f);
    EXPECT_EQ(tab.restored, 2);
  }
}

TEST_F(OptionTabBaseTest, NewSnapshotReplacesTheOldOne) {
  Tab tab(frame, root, {&gain});
  gain.set(4.0f);
  tab.saveSnapshot();
  gain.set(8.0f);
  tab.saveSnapshot();
  gain.set(-1.0f);
  tab.restoreSnapshot();
  EXPECT_FLOAT_EQ(gain.get(), 8.0f);
}

TEST_F(OptionTabBaseTest, RestoreWithoutSnapshotChangesNothing) {
  Tab tab(frame, root, {&gain, &on});
  gain.set(5.0f);
  log.clear();
  tab.restoreSnapshot();
  EXPECT_FLOAT_EQ(gain.get(), 5.0f);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(tab.restored, 0);
}

// A snapshot that no longer matches the list (here the list grew, so the
// read runs past its end) is dropped: no parameter changes, not even those
// that come before the failing read, and the hook does not run.
TEST_F(OptionTabBaseTest, SnapshotThatDoesNotMatchTheListIsDroppedWithoutChanges) {
  Tab tab(frame, root, {&gain});
  gain.set(2.0f);
  tab.saveSnapshot();
  // The list grew since: gain and on still find bytes, mode runs out.
  tab.params = {&gain, &on, &mode};
  gain.set(9.0f);
  on.set(true);
  mode.set(1u);
  log.clear();
  const unsigned dropped = Base::getDroppedSnapshotCount();
  tab.restoreSnapshot();
  EXPECT_EQ(Base::getDroppedSnapshotCount(), dropped + 1);
  EXPECT_FLOAT_EQ(gain.get(), 9.0f);
  EXPECT_TRUE(on.get());
  EXPECT_EQ(mode.get(), 1u);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(tab.restored, 0);
  EXPECT_EQ(tab.getSnapshot(), nullptr);

  // Cancel after that leaves the parameters as they are until a new snapshot.
  gain.set(3.0f);
  tab.restoreSnapshot();
  EXPECT_FLOAT_EQ(gain.get(), 3.0f);
  tab.saveSnapshot();
  gain.set(4.0f);
  tab.restoreSnapshot();
  EXPECT_FLOAT_EQ(gain.get(), 3.0f);
}

TEST_F(OptionTabBaseTest, ResetSetsDefaultsInListOrderAsOneGestureUnlessGrabbed) {
  gain.set(6.0f);
  on.set(true);
  mode.set(2u);
  Tab tab(frame, root, {&gain, static_cast<Controller::BoolParam*>(nullptr), &on, &mode});
  tab.ownState = 5;
  on.grabbed = true;
  log.clear();
  tab.resetToDefaults();
  on.grabbed = false;
  EXPECT_FLOAT_EQ(gain.get(), -3.0f);
  EXPECT_FALSE(on.get());
  EXPECT_EQ(mode.get(), 0u);
  EXPECT_EQ(tab.ownState, 0u);
  EXPECT_EQ(tab.resets, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"begin gain", "set gain", "end gain", "set on", "begin mode", "set mode",
                                           "end mode"}));
}

}  // namespace
