/*
 * Tests the tab for the sound field page, which offers three step buttons bound to parameters of
 * the "Global" element. Steps on a button must change the parameter and the caption, and a change
 * to the parameter must show in the caption. Reset is checked against a fourth parameter of the
 * same element that the tab does not own.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/SurroundOptionTab.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/Options/tests/OptionsRig.h"
#include "ui/widgets/ComboButton.h"

namespace {

using UI::Dialog::OptionTab::Surround;

class SoundFieldTab : public OptionsRig::Rig {
 protected:
  SoundFieldTab() {
    // Reports are collected from before the tab is built, so the first test can require that there
    // were none.
    collectLayoutReports();
    root = new UI::Window(frame, nullptr, String("Options Root"));
    tab = new Surround(frame, root);
  }
  ~SoundFieldTab() override { delete root; }
  // Null if the slot does not hold a combo button, which the first test asserts against before
  // using the result.
  UI::ComboButton* button(Surround::ButtonSlot slot) { return dynamic_cast<UI::ComboButton*>(tab->buttons[slot]); }

  UI::Window* root = nullptr;
  Surround* tab = nullptr;
};

TEST_F(SoundFieldTab, ShowsItsThreeChoicesAndStepsThemWithWrapping) {
  EXPECT_EQ(layoutReports, std::vector<std::string>());
  EXPECT_EQ(tab->getName(), String("Option Tab Sound Field"));
  EXPECT_EQ(tab->getHelpId(), 5u);
  const struct {
    Surround::ButtonSlot slot;
    const char* window;
    const char* fresh;
  } rows[] = {{Surround::kViewModeButton, "Surround Meter Selection Button", "Stereo"},
              {Surround::kScopeModeButton, "Vectorscope Mode Button", "Polar S"},
              {Surround::kDetectionButton, "Vectorscope Detection Mode Button", "Peak"}};
  for (const auto& r : rows) {
    ASSERT_NE(button(r.slot), nullptr) << r.window;
    EXPECT_EQ(button(r.slot)->getName(), String(r.window));
    EXPECT_EQ(button(r.slot)->getParent()->getName(), String("Surround Bracket Set"));
    EXPECT_EQ(button(r.slot)->getCaptionText(), String(r.fresh)) << r.window;
  }
  std::vector<std::string> seen;
  // Three steps through three choices come back to the start, so the last caption is the fresh
  // "Polar S" again and the wrap is passed on the way.
  for (int i = 0; i < 3; ++i) {
    button(Surround::kScopeModeButton)->step(true);
    seen.push_back(button(Surround::kScopeModeButton)->getCaptionText().StdString());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Polar L", "Liss.", "Polar S"}));
  // Sets the parameter directly, so the caption must follow without a step on the button.
  enumParam("Global", "Surround Meter View Mode").set(0);
  EXPECT_EQ(button(Surround::kViewModeButton)->getCaptionText(), String("Surround"));
  // A step back from 0 wraps round to the last choice, 1.
  button(Surround::kViewModeButton)->step(false);
  EXPECT_EQ(enumParam("Global", "Surround Meter View Mode").get(), 1u);
}

TEST_F(SoundFieldTab, ResetTouchesOnlyItsThreeParameters) {
  // Each of the tab's three parameters gets a value other than its default: 0 against 1, 2 against
  // 1 and 2 against 0.
  enumParam("Global", "Surround Meter View Mode").set(0);
  enumParam("Global", "Vectorscope Mode").set(2);
  enumParam("Global", "Vectorscope Detection Method").set(2);
  // Lives in the same element but not on this tab. It must keep its 1, which shows that reset goes
  // by the tab's own list and not by the element.
  enumParam("Global", "Level Type").set(1);
  tab->resetToDefaults();
  EXPECT_EQ(enumParam("Global", "Surround Meter View Mode").get(), 1u);
  EXPECT_EQ(enumParam("Global", "Vectorscope Mode").get(), 1u);
  EXPECT_EQ(enumParam("Global", "Vectorscope Detection Method").get(), 0u);
  EXPECT_EQ(enumParam("Global", "Level Type").get(), 1u);
  std::vector<UI::Window*> chain;
  tab->appendFocusChain(chain);
  EXPECT_EQ(chain, (std::vector<UI::Window*>{tab->buttons[0], tab->buttons[1], tab->buttons[2]}));
}

}  // namespace
