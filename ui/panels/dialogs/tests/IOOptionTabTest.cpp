// The input/output page: the output meter follows twelve of the input
// meter's settings, only on changes and never back; the scale controls
// follow the display type; Cancel and Reset act on the nine declared
// settings and the output follows them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/panels/dialogs/IOOptionTab.h"
#include "ui/panels/dialogs/tests/OptionPagesTestSupport.h"

namespace {

using namespace UI::Dialog::OptionTab;
using option_pages_test::OptionPagesFixture;

const char* const kIn = "Level Meter Input";
const char* const kOut = "Level Meter Output";

class IOTabTest : public OptionPagesFixture {
 protected:
  IOTab* make() { return keep(new IOTab(frame, root, String("I/O"), element(kIn), element(kOut))); }

  // A value of the setting other than the current one.
  void change(const char* meter, const SettingRef& s) {
    if (s.kind == SettingKind::Bool) {
      Controller::BoolParam* p = boolParam(meter, s.name);
      p->setInOneGesture(!p->get());
    } else {
      Controller::EnumParam* p = enumParam(meter, s.name);
      p->setInOneGesture((p->get() + 1) % (p->getRange().max + 1));
    }
  }
  unsigned value(const char* meter, const SettingRef& s) {
    return s.kind == SettingKind::Bool ? unsigned(boolParam(meter, s.name)->get()) : enumParam(meter, s.name)->get();
  }
  // The four scale windows' visibility: true-peak, LUFS, K-System, RMS/Peak.
  std::vector<bool> scales(UI::Window* tab) {
    std::vector<bool> shown;
    for (const char* name : {"Detect True Peaks", "LUFS Scale", "K-System Scale", "RMS/Peak Scale"}) {
      UI::Window* w = tab->findChild(String(name));
      EXPECT_NE(w, nullptr) << name;
      shown.push_back(w && w->isVisible());
    }
    return shown;
  }
};

TEST_F(IOTabTest, TheOutputMeterFollowsEveryChangeOfTheTwelveInputSettingsAndNothingGoesBack) {
  const std::vector<SettingRef>& linked = IOTab::linkedSettingNames();
  ASSERT_EQ(linked.size(), 12u);
  // Different before the page exists: they stay different until the input changes.
  for (const SettingRef& s : linked) change(kOut, s);
  std::vector<unsigned> outputBefore;
  for (const SettingRef& s : linked) outputBefore.push_back(value(kOut, s));
  make();
  for (size_t i = 0; i < linked.size(); ++i) EXPECT_EQ(value(kOut, linked[i]), outputBefore[i]) << linked[i].name;

  for (const SettingRef& s : linked) {
    SCOPED_TRACE(s.name);
    change(kIn, s);
    EXPECT_EQ(value(kOut, s), value(kIn, s));
    // A change on the output is its own: the input keeps its value.
    const unsigned input = value(kIn, s);
    change(kOut, s);
    EXPECT_EQ(value(kIn, s), input);
    EXPECT_NE(value(kOut, s), input);
  }
  // "K-20" follows too.
  enumParam(kIn, "K-System Scale Type")->setInOneGesture(1u);
  enumParam(kIn, "K-System Scale Type")->setInOneGesture(0u);
  EXPECT_EQ(enumParam(kOut, "K-System Scale Type")->getItemName(enumParam(kOut, "K-System Scale Type")->get()),
            String("K-20"));
}

TEST_F(IOTabTest, TheScaleControlsFitTheDisplayTypeFromTheStartAndOnEveryChange) {
  // Loaded with "Short Term" already chosen: the layout's hidden flags give
  // way to the display type without any change.
  enumParam(kIn, "Display Type")->setInOneGesture(5u);
  IOTab* tab = make();
  EXPECT_EQ(scales(tab), (std::vector<bool>{false, true, false, false}));
  const struct {
    unsigned type;
    std::vector<bool> shown;
  } table[] = {
      {0, {true, false, false, true}},  {1, {true, false, false, true}},  {2, {true, false, false, true}},
      {3, {true, false, true, false}},  {4, {false, true, false, false}}, {5, {false, true, false, false}},
      {6, {false, true, false, false}}, {1, {true, false, false, true}},
  };
  for (const auto& row : table) {
    enumParam(kIn, "Display Type")->setInOneGesture(row.type);
    EXPECT_EQ(scales(tab), row.shown) << row.type;
  }
  // The output meter's display type drives nothing.
  enumParam(kOut, "Display Type")->setInOneGesture(3u);
  EXPECT_EQ(scales(tab), (std::vector<bool>{true, false, false, true}));
  // A window the page lacks is passed over.
  delete tab->findChild(String("LUFS Scale"));
  IOTab::updateScaleVisibility(tab, 4u);
  EXPECT_FALSE(tab->findChild(String("Detect True Peaks"))->isVisible());
}

TEST_F(IOTabTest, ResetAndCancelActOnTheNineDeclaredSettingsAndTheOutputFollows) {
  IOTab* tab = make();
  const std::vector<const char*> undeclared = {"Enable LUFS", "Peak/RMS Scale Type", "K-System Scale Type"};
  auto isUndeclared = [&undeclared](const SettingRef& s) {
    for (const char* u : undeclared)
      if (std::string(u) == s.name) return true;
    return false;
  };
  tab->saveSnapshot();
  std::vector<unsigned> shown;
  for (const SettingRef& s : IOTab::linkedSettingNames()) shown.push_back(value(kIn, s));
  for (const SettingRef& s : IOTab::linkedSettingNames()) change(kIn, s);
  std::vector<unsigned> edited;
  for (const SettingRef& s : IOTab::linkedSettingNames()) edited.push_back(value(kIn, s));

  tab->restoreSnapshot();
  for (size_t i = 0; i < IOTab::linkedSettingNames().size(); ++i) {
    const SettingRef& s = IOTab::linkedSettingNames()[i];
    SCOPED_TRACE(s.name);
    EXPECT_EQ(value(kIn, s), isUndeclared(s) ? edited[i] : shown[i]);
    EXPECT_EQ(value(kOut, s), value(kIn, s));
  }

  for (const SettingRef& s : IOTab::linkedSettingNames()) change(kIn, s);
  std::vector<unsigned> beforeReset;
  for (const SettingRef& s : IOTab::linkedSettingNames()) beforeReset.push_back(value(kIn, s));
  tab->resetToDefaults();
  for (size_t i = 0; i < IOTab::linkedSettingNames().size(); ++i) {
    const SettingRef& s = IOTab::linkedSettingNames()[i];
    SCOPED_TRACE(s.name);
    if (isUndeclared(s)) {
      EXPECT_EQ(value(kIn, s), beforeReset[i]);
    } else if (s.kind == SettingKind::Bool) {
      EXPECT_EQ(boolParam(kIn, s.name)->get(), boolParam(kIn, s.name)->getDefault());
    } else {
      EXPECT_EQ(enumParam(kIn, s.name)->get(), enumParam(kIn, s.name)->getDefault());
    }
    EXPECT_EQ(value(kOut, s), value(kIn, s));
  }
}

TEST_F(IOTabTest, WithoutAnOutputMeterTheScalesStillFollowTheDisplayType) {
  auto* tab = keep(new IOTab(frame, root, String("I/O"), element(kIn), nullptr));
  enumParam(kIn, "Display Type")->setInOneGesture(3u);
  EXPECT_EQ(scales(tab), (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(tab->getParams().size(), 9u);
}

}  // namespace

namespace {

TEST_F(IOTabTest, ThePageLooksAsItsLayoutPlacesItWithTheKSystemScale) {
  enumParam(kIn, "Display Type")->setInOneGesture(3u);
  IOTab* tab = make();
  tab->setBounds(0, 0, 585, 300);
  EXPECT_TRUE(matchesGolden(render(tab), "io-option-tab"));
}

}  // namespace
