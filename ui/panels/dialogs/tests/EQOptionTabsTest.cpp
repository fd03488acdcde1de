// The equalizer page's filter-size line, its Reset, and the two equalizer
// pages sharing the spectrum switches.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/panels/dialogs/EQOptionTabs.h"
#include "ui/panels/dialogs/tests/OptionPagesTestSupport.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Text.h"

namespace {

using namespace UI::Dialog::OptionTab;
using option_pages_test::OptionPagesFixture;

class EQTabTest : public OptionPagesFixture {
 protected:
  EQTab* make() {
    return keep(new EQTab(frame, root, element("Equalizer"), element("Post Equalizer"), element("Spectrum")));
  }
  std::string filterText(EQTab* tab) { return tab->getFilterSizeText()->getText().StdString(); }
  // Looks up the controller the tests use to change the resolution; the element's own parameter is
  // reached separately, through its dispatcher.
  Controller::EnumParam* resolution() { return enumParam("Equalizer", "EQ Resolution"); }
};

TEST_F(EQTabTest, TheFilterSizeFollowsTheResolutionFromTheBoxTheTabAndElsewhere) {
  // The length is 2^(10 + index) - 1, so index 0 gives 1023 and index 4 gives 16383. Anything
  // above 4 gives -1; UINT_MAX covers the far end, where adding to the index would wrap around.
  const struct {
    unsigned index;
    int size;
  } table[] = {{0, 1023}, {1, 2047}, {2, 4095}, {3, 8191}, {4, 16383}, {5, -1}, {UINT_MAX, -1}};
  for (const auto& row : table) EXPECT_EQ(EQTab::getFilterSize(row.index), row.size) << row.index;

  EQTab* tab = make();
  ASSERT_EQ(tab->getFilterSizeText()->getName(), String("Filter Size Text"));
  ASSERT_EQ(tab->getFilterSizeText()->getParent(), tab);
  // Made with the shipped default, "12 Hz".
  EXPECT_EQ(filterText(tab), "Filter Size: 4095 samples");

  UI::ComboBox* box = tab->comboBoxes[EQTab::kResolutionCombo];
  DSP::ElementDispatcherParamEnum* table_ = element("Equalizer")->GetEnumDispatcherParam(String("EQ Resolution"));
  ASSERT_NE(table_, nullptr);
  for (unsigned index = 0; index < 5; ++index) {
    // Can lean on getFilterSize() because its results were compared with literal numbers above.
    const std::string expected = "Filter Size: " + std::to_string(EQTab::getFilterSize(index)) + " samples";
    // Through the page's box, as the user chooses.
    resolution()->setInOneGesture(index == 0 ? 4u : 0u);
    // The resolution was first moved to a different index (4 before choosing 0, otherwise 0), so
    // the choice is a real change and the text cannot be right merely because it was left over.
    box->selectByUser(index);
    EXPECT_EQ(resolution()->get(), index);
    EXPECT_EQ(filterText(tab), expected) << "box " << index;
    // From elsewhere in the program: the element's own parameter, not the
    // controller the page holds.
    resolution()->setInOneGesture(index == 0 ? 4u : 0u);
    table_->SetValue(DSP::kUIThread, index, DSP::ParamValueSource());
    // Read straight after SetValue, with no refresh in between, so the line must follow the
    // element's change at once.
    EXPECT_EQ(filterText(tab), expected) << "element " << index;
  }

  // An index the resolution cannot take names no length (no "-1 samples").
  tab->updateFilterSizeText(5u);
  // getFilterSize(5) is -1, and the line is emptied instead of showing it.
  EXPECT_EQ(filterText(tab), "");

  // The buffer size is no part of the length.
  resolution()->setInOneGesture(3u);
  // Index 3 keeps its 8191 samples although the buffer size has just changed.
  enumParam("Equalizer", "Buffer Size")->setInOneGesture(6u);
  EXPECT_EQ(filterText(tab), "Filter Size: 8191 samples");
}

// Moves each setting away from its default before the reset, so that a restored value shows the
// reset at work and an unchanged one shows that it was left alone.
TEST_F(EQTabTest, ResetGivesTheDefaultsAndTouchesNeitherThePostEqualizerNorOtherSettings) {
  EQTab* tab = make();
  // Change everything the page declares, and the same names on the post
  // equalizer, which the page keeps but never binds.
  boolParam("Spectrum", "Musical Units")->setInOneGesture(true);
  boolParam("Spectrum", "Enable EQ Spectrum")->setInOneGesture(false);
  boolParam("Equalizer", "Soft Saturation")->setInOneGesture(true);
  boolParam("Equalizer", "Show Extra Curves")->setInOneGesture(true);
  floatParam("Equalizer", "Alt Solo Q")->setInOneGesture(9.5f);
  resolution()->setInOneGesture(0u);
  enumParam("Equalizer", "Buffer Size")->setInOneGesture(6u);
  boolParam("Post Equalizer", "Soft Saturation")->setInOneGesture(true);
  enumParam("Post Equalizer", "EQ Resolution")->setInOneGesture(4u);
  enumParam("Post Equalizer", "Buffer Size")->setInOneGesture(0u);
  // Belongs to the same element, but the page does not declare it; the reset must go by the page's
  // own settings and not by the whole element.
  enumParam("Equalizer", "Active View")->setInOneGesture(2u);

  tab->resetToDefaults();

  EXPECT_FALSE(boolParam("Spectrum", "Musical Units")->get());
  EXPECT_TRUE(boolParam("Spectrum", "Enable EQ Spectrum")->get());
  EXPECT_FALSE(boolParam("Equalizer", "Soft Saturation")->get());
  EXPECT_FALSE(boolParam("Equalizer", "Show Extra Curves")->get());
  EXPECT_FLOAT_EQ(floatParam("Equalizer", "Alt Solo Q")->get(), 3.0f);
  EXPECT_EQ(resolution()->get(), 2u);                                // "12 Hz"
  EXPECT_EQ(enumParam("Equalizer", "Buffer Size")->get(), 3u);       // "1024"
  EXPECT_EQ(filterText(tab), "Filter Size: 4095 samples");
  // These share their names with settings that were just reset, so they would change if the reset
  // reached the wrong element.
  EXPECT_TRUE(boolParam("Post Equalizer", "Soft Saturation")->get());
  EXPECT_EQ(enumParam("Post Equalizer", "EQ Resolution")->get(), 4u);
  EXPECT_EQ(enumParam("Post Equalizer", "Buffer Size")->get(), 0u);
  EXPECT_EQ(enumParam("Equalizer", "Active View")->get(), 2u);
  // The boxes show the restored values.
  EXPECT_FALSE(tab->checkBoxes[EQTab::kMusicalUnitsBox]->isChecked());
  EXPECT_TRUE(tab->checkBoxes[EQTab::kEQSpectrumBox]->isChecked());
  // The combo boxes are compared by their shown text, which ties indexes 2 and 3 above to "12 Hz"
  // and "1024".
  EXPECT_EQ(tab->comboBoxes[EQTab::kResolutionCombo]->getSelectedText(), String("12 Hz"));
  EXPECT_EQ(tab->comboBoxes[EQTab::kBufferSizeCombo]->getSelectedText(), String("1024"));
}

TEST_F(EQTabTest, BothEqualizerPagesShowTheOneSpectrumElementsSwitches) {
  EQTab* eq = make();
  auto* dynEq = keep(new DynamicEQTab(frame, root, element("Dynamic EQ"), element("Spectrum")));
  // The EQTab indexes are used for both pages, so the two switches must keep the same positions in
  // each page's checkBoxes.
  for (unsigned box : {EQTab::kMusicalUnitsBox, EQTab::kEQSpectrumBox}) {
    SCOPED_TRACE(box);
    UI::CheckBox* a = eq->checkBoxes[box];
    UI::CheckBox* b = dynEq->checkBoxes[box];
    const bool before = a->isChecked();
    // Flips the switch on one page and flips it back on the other, which checks both directions
    // and leaves the shared element as it was.
    a->setChecked(!before);
    EXPECT_EQ(b->isChecked(), !before);
    b->setChecked(before);
    EXPECT_EQ(a->isChecked(), before);
  }
  // The dynamic EQ page's Q is the dynamic EQ's own.
  floatParam("Dynamic EQ", "Alt Solo Q")->setInOneGesture(7.0f);
  // Both Q values are moved off the default of 3.0 and to different numbers, so resetting the
  // dynamic page must change one and leave the other at 2.0.
  floatParam("Equalizer", "Alt Solo Q")->setInOneGesture(2.0f);
  dynEq->resetToDefaults();
  EXPECT_FLOAT_EQ(floatParam("Dynamic EQ", "Alt Solo Q")->get(), 3.0f);
  EXPECT_FLOAT_EQ(floatParam("Equalizer", "Alt Solo Q")->get(), 2.0f);
}

}  // namespace

namespace {

TEST_F(EQTabTest, ThePageLooksAsItsLayoutPlacesIt) {
  EQTab* tab = make();
  // The size is fixed before rendering, since the picture is compared with a stored reference.
  tab->setBounds(0, 0, 585, 300);
  EXPECT_TRUE(matchesGolden(render(tab), "equalizer-option-tab"));
}

}  // namespace
