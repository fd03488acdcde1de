/*
 * Tests the Spectrogram tab alone, without the option window around it. The fixture puts the tab
 * under a bare root window, and build() can replace both so that a test sees how a new tab reads
 * parameters that are already set. Most checks follow two boolean parameters of the "State"
 * element: one switches rows between the 2D and 3D views, the other turns the colour row off. The
 * rest cover reset values, slider settings and focus order.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/SpectrogramOptionTab.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/Options/tests/OptionsRig.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/saffron/SaffronButtonGroup.h"
#include "ui/widgets/sliders/Slider.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace {

using UI::Dialog::OptionTab::Spectrogram;

class SpectrogramTab : public OptionsRig::Rig {
 protected:
  SpectrogramTab() {
    // Precedes build(), so that reports from the tab's construction are collected too.
    collectLayoutReports();
    build();
  }
  // Only root is deleted here, as tab was created with root as its parent. This runs before ~Rig
  // deletes the frame.
  ~SpectrogramTab() override { delete root; }
  void build() {
    // On the first call root is null and this does nothing. Later it removes the old tab before a
    // new one is made.
    delete root;
    root = new UI::Window(frame, nullptr, String("Options Root"));
    tab = new Spectrogram(frame, root);
  }
  // Enabled state of Zoom, Height, History, Mouse, Detail, Scroll speed.
  std::vector<bool> dimensionRows() {
    return {tab->sliderGroups[Spectrogram::kZoomSlider]->isEnabled(),
            tab->sliderGroups[Spectrogram::kHeightSlider]->isEnabled(),
            tab->sliderGroups[Spectrogram::kHistorySlider]->isEnabled(),
            tab->comboBoxes[Spectrogram::kMouseCombo]->isEnabled(),
            tab->comboBoxes[Spectrogram::kDetailCombo]->isEnabled(),
            tab->comboBoxes[Spectrogram::kScrollSpeedCombo]->isEnabled()};
  }

  UI::Window* root = nullptr;
  Spectrogram* tab = nullptr;
};

TEST_F(SpectrogramTab, TheChosenViewEnablesItsRowsWhereverItIsChosen) {
  EXPECT_EQ(layoutReports, std::vector<std::string>());
  EXPECT_EQ(tab->getHelpId(), 6u);
  // In the order of dimensionRows(). Scroll speed is the one row of the six that belongs to 2D, so
  // each list is the reverse of the other.
  const std::vector<bool> view3D{true, true, true, true, true, false};
  const std::vector<bool> view2D{false, false, false, false, false, true};
  // A fresh instance starts in the 3D view.
  EXPECT_EQ(dimensionRows(), view3D);
  // The "2D" button, then a change made elsewhere.
  UI::SaffronButtonGroup* group = tab->getDimensionGroup();
  ASSERT_NE(group, nullptr);
  // Button 1 stands for the parameter's true value, as its name below confirms.
  auto* twoD = dynamic_cast<UI::Button*>(group->getButton(1));
  ASSERT_NE(twoD, nullptr);
  EXPECT_EQ(twoD->getName(), String("Dimension Button Group True Button"));
  EXPECT_EQ(dynamic_cast<UI::PushButton*>(twoD)->getCaptionText(), String("2D"));
  EXPECT_EQ(twoD->getToolTipText(), String("Displays a 2D Spectrogram"));
  // The click must reach the parameter and the rows. The set(false) further down goes the other
  // way, changing the parameter without the tab's buttons.
  twoD->click();
  EXPECT_TRUE(boolParam("State", "Spectrogram Is 2D").get());
  EXPECT_EQ(dimensionRows(), view2D);
  boolParam("State", "Spectrogram Is 2D").set(false);
  EXPECT_EQ(dimensionRows(), view3D);
  // FFT size, overlap and colour are never touched by the view.
  boolParam("State", "Spectrogram Is 2D").set(true);
  for (auto slot : {Spectrogram::kFFTSizeCombo, Spectrogram::kOverlapCombo, Spectrogram::kColorCombo})
    EXPECT_TRUE(tab->comboBoxes[slot]->isEnabled()) << slot;
}

TEST_F(SpectrogramTab, TheColourRowIsOffWhileTappedSourcesShow) {
  boolParam("State", "Spectrogram Showing Sondrels").set(true);
  // Built again with the parameter already true, so the new tab has to read it at construction.
  // Clearing it afterwards checks that the live tab follows changes as well.
  build();
  EXPECT_FALSE(tab->comboBoxes[Spectrogram::kColorCombo]->isEnabled());
  boolParam("State", "Spectrogram Showing Sondrels").set(false);
  EXPECT_TRUE(tab->comboBoxes[Spectrogram::kColorCombo]->isEnabled());
}

TEST_F(SpectrogramTab, ResetReturnsTenParametersButNotTheTappedSources) {
  auto& zoom = *element("Streaming Spectrogram").GetFloatController(String("Spectrogram Zoom"));
  // Every value set from here on, apart from the tapped sources, differs from the default expected
  // below, for example zoom 7 against 2.4, so an untouched parameter would show.
  zoom.set(7.0f);
  element("Streaming Spectrogram").GetFloatController(String("Spectrogram History Length"))->set(60.0f);
  boolParam("State", "Spectrogram Is 2D").set(true);
  enumParam("Streaming Spectrogram", "Spectrogram FFT Size").set(0);
  enumParam("Global", "Spectrogram Mouse Mode").set(1);
  enumParam("State", "Spectrogram Scroll Speed").set(0);
  enumParam("State", "Spectrogram Color Scheme").set(3);
  enumParam("State", "Spectrogram 3D Render Quality").set(2);
  boolParam("State", "Spectrogram Showing Sondrels").set(true);
  // Catches a parameter that joins or leaves the reset list.
  ASSERT_EQ(tab->getParams().size(), 10u);
  tab->resetToDefaults();
  EXPECT_FLOAT_EQ(zoom.get(), 2.4f);
  EXPECT_FLOAT_EQ(element("Streaming Spectrogram").GetFloatController(String("Spectrogram History Length"))->get(), 8.0f);
  EXPECT_FALSE(boolParam("State", "Spectrogram Is 2D").get());
  EXPECT_EQ(enumParam("Streaming Spectrogram", "Spectrogram FFT Size").get(), 3u);
  EXPECT_EQ(enumParam("Global", "Spectrogram Mouse Mode").get(), 0u);
  EXPECT_EQ(enumParam("State", "Spectrogram Scroll Speed").get(), 5u);
  EXPECT_EQ(enumParam("State", "Spectrogram Color Scheme").get(), 0u);
  EXPECT_EQ(enumParam("State", "Spectrogram 3D Render Quality").get(), 1u);
  EXPECT_TRUE(boolParam("State", "Spectrogram Showing Sondrels").get());
  // Colour stays off because the tapped sources survived the reset. Scroll speed is off because
  // the view went back to 3D.
  EXPECT_FALSE(tab->comboBoxes[Spectrogram::kColorCombo]->isEnabled());
  EXPECT_FALSE(tab->comboBoxes[Spectrogram::kScrollSpeedCombo]->isEnabled());

  const struct {
    Spectrogram::SliderSlot slot;
    int decimals;
    float wheel;  // 0: none
  } sliders[] = {{Spectrogram::kZoomSlider, 3, 0.5f}, {Spectrogram::kHeightSlider, 3, 0.1f},
                 {Spectrogram::kHistorySlider, 1, 0.0f}};
  for (const auto& s : sliders) {
    UI::SliderGroup* g = tab->sliderGroups[s.slot];
    EXPECT_EQ(g->getDecimalPlaces(), s.decimals) << s.slot;
    // An unset multiplier reads as 0, which matches the table's 0 for none.
    EXPECT_EQ(g->wheelMultiplier.value_or(0.0f), s.wheel) << s.slot;
  }
}

TEST_F(SpectrogramTab, FocusRunsSlidersTwoDThreeDThenTheBoxes) {
  std::vector<UI::Window*> chain;
  tab->appendFocusChain(chain);
  // Three sliders, two view buttons and six boxes.
  ASSERT_EQ(chain.size(), 11u);
  EXPECT_EQ(chain[0], static_cast<UI::Window*>(tab->sliderGroups[0]->getSlider()));
  EXPECT_EQ(chain[3]->getName(), String("Dimension Button Group True Button"));
  EXPECT_EQ(chain[4]->getName(), String("Dimension Button Group False Button"));
  const Spectrogram::ComboSlot order[] = {Spectrogram::kFFTSizeCombo,     Spectrogram::kOverlapCombo,
                                          Spectrogram::kMouseCombo,       Spectrogram::kScrollSpeedCombo,
                                          Spectrogram::kColorCombo,       Spectrogram::kDetailCombo};
  // The boxes start at 5, after the 3 sliders and 2 buttons.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(chain[5 + i], tab->comboBoxes[order[i]]) << i;
}

}  // namespace
