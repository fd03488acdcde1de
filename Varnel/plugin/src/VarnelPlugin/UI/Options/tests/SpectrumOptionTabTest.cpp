/*
 * Tests the Spectrum tab on a bare root window, with no option window around it. Three check boxes
 * and six step buttons are each matched to a parameter, first by the value a new instance shows
 * and then, for the boxes, by changing the parameter and watching the control. The tables run in
 * the same order as the tab's checkBoxes and buttons arrays, so a row's index is also its slot.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/SpectrumOptionTab.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/Options/tests/OptionsRig.h"
#include "ui/widgets/ComboButton.h"
#include "ui/widgets/saffron/SaffronProperCheckBox.h"

namespace {

using UI::Dialog::OptionTab::Spectrum;

class SpectrumTab : public OptionsRig::Rig {
 protected:
  SpectrumTab() {
    // The sink is set first, because the tab may report while it is being built.
    collectLayoutReports();
    root = new UI::Window(frame, nullptr, String("Options Root"));
    tab = new Spectrum(frame, root);
  }
  // Deletes the parent window of tab, while the rig's frame still exists.
  ~SpectrumTab() override { delete root; }

  UI::Window* root = nullptr;
  Spectrum* tab = nullptr;
};

// A fresh instance's values, each row bound to its own parameter.
TEST_F(SpectrumTab, EveryRowShowsItsParameterFromAFreshInstanceOn) {
  EXPECT_EQ(layoutReports, std::vector<std::string>());
  EXPECT_EQ(tab->getHelpId(), 2u);
  // The element differs by row: the readout belongs to "Spectrum State", the other two to
  // "Spectrum".
  const struct {
    const char* window;
    const char* element;
    const char* param;
    bool fresh;
  } boxes[] = {{"Show Hz/dB Readout CheckBox", "Spectrum State", "Readout", true},
               {"Show Peak Hold CheckBox", "Spectrum", "Spectrum Show Peak Hold", false},
               {"Fill Spectrum CheckBox", "Spectrum", "Spectrum Fill", false}};
  for (size_t i = 0; i < 3; ++i) {
    const auto& b = boxes[i];
    SCOPED_TRACE(b.window);
    UI::CheckBox* box = tab->checkBoxes[i];
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getName(), String(b.window));
    EXPECT_EQ(box->isChecked(), b.fresh);
    // Flips the fresh value and leaves it flipped for the later rows. A box bound to some other
    // row's parameter would not follow this change.
    boolParam(b.element, b.param).set(!b.fresh);
    EXPECT_EQ(box->isChecked(), !b.fresh);
  }
  const struct {
    const char* window;
    const char* param;
    const char* fresh;
  } steps[] = {{"Spectrum Type Button", "Spectrum Type", "Linear"},
               {"Spectrum Average Window Size Button", "Spectrum Average Window Size", "Real Time"},
               {"Spectrum Peak Hold Time Button", "Spectrum Peak Hold Time", "500"},
               {"Window Size Button", "Spectrum Window Size", "4096"},
               {"FFT Overlap Button", "Spectrum Overlap", "50%"},
               {"FFT Window Type Button", "Spectrum Window Type", "Hann"}};
  // Captions are compared rather than indexes, so this also checks the text that goes with each
  // fresh choice.
  for (size_t i = 0; i < 6; ++i) {
    const auto& s = steps[i];
    SCOPED_TRACE(s.window);
    auto* button = dynamic_cast<UI::ComboButton*>(tab->buttons[i]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getName(), String(s.window));
    EXPECT_EQ(button->getCaptionText(), String(s.fresh));
    EXPECT_EQ(button->getParent()->getName(), String("Spectrum Bracket Set"));
  }
  // Row 7 wraps forward from "8192" to "512".
  enumParam("Spectrum", "Spectrum Window Size").set(4);
  // Index 4 is the last choice, so one step forward lands on index 0.
  dynamic_cast<UI::ComboButton*>(tab->buttons[3])->step(true);
  EXPECT_EQ(enumParam("Spectrum", "Spectrum Window Size").get(), 0u);
}

TEST_F(SpectrumTab, ResetSetsAllNineBackFillIncluded) {
  boolParam("Spectrum State", "Readout").set(false);
  boolParam("Spectrum", "Spectrum Show Peak Hold").set(true);
  boolParam("Spectrum", "Spectrum Fill").set(true);
  // Four of the six must move away from 0 on reset, for example overlap to 1. The first two have 0
  // as their default and must stay there.
  for (const char* p : {"Spectrum Type", "Spectrum Average Window Size", "Spectrum Peak Hold Time",
                        "Spectrum Window Size", "Spectrum Overlap", "Spectrum Window Type"})
    enumParam("Spectrum", p).set(0);
  // Three check boxes plus six buttons.
  ASSERT_EQ(tab->getParams().size(), 9u);
  tab->resetToDefaults();
  EXPECT_TRUE(boolParam("Spectrum State", "Readout").get());
  EXPECT_FALSE(boolParam("Spectrum", "Spectrum Show Peak Hold").get());
  EXPECT_FALSE(boolParam("Spectrum", "Spectrum Fill").get());
  // The values are positions in the list of choices, not the numbers in the captions: window size
  // 3 is the place before "8192", which is 4.
  const struct {
    const char* param;
    unsigned value;
  } rows[] = {{"Spectrum Type", 0},        {"Spectrum Average Window Size", 0}, {"Spectrum Peak Hold Time", 2},
              {"Spectrum Window Size", 3}, {"Spectrum Overlap", 1},             {"Spectrum Window Type", 4}};
  for (const auto& r : rows) EXPECT_EQ(enumParam("Spectrum", r.param).get(), r.value) << r.param;
  std::vector<UI::Window*> chain;
  tab->appendFocusChain(chain);
  // Check boxes take 0 to 2 and buttons 3 to 8, so buttons[0] is at 3 and buttons[5] at 8.
  ASSERT_EQ(chain.size(), 9u);
  EXPECT_EQ(chain[0], tab->checkBoxes[0]);
  EXPECT_EQ(chain[3], tab->buttons[0]);
  EXPECT_EQ(chain[8], tab->buttons[5]);
}

}  // namespace
