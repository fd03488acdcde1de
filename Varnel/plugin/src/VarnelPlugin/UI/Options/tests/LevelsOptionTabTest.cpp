/*
 * Tests the levels options page: which parameter each row is bound to, which of the two scale
 * boxes is visible, and what reset, focus order and layout give. The fixture builds one page under
 * a root window and starts collecting layout reports before that, so that the last test can check
 * them. Most tests set a parameter on the element and read the widget found by name, and some go
 * the other way by a click or a step. The meter type decides whether the peak/RMS or the K-System
 * scale box shows, while both boxes stay bound to their own parameters throughout.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/LevelsOptionTab.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/Options/OptionWindow.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/tests/OptionsRig.h"
#include "ui/widgets/BracketSet.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/saffron/SaffronButtonGroup.h"
#include "ui/widgets/saffron/SaffronDialogButton.h"
#include "ui/widgets/saffron/SaffronProperCheckBox.h"
#include "ui/widgets/saffron/SaffronProperComboBox.h"

namespace {

using UI::Dialog::OptionTab::Levels;

// The page draws on two elements. Only "Level Type" is looked up in this one, while the other
// parameters come from the level element below.
const char* const kGlobal = "Global";
const char* const kLevel = "Input/Output Level";

class LevelsTab : public OptionsRig::Rig {
 protected:
  // Collecting must start before the tab is constructed, because messages raised while it loads
  // its layout would otherwise be missed.
  LevelsTab() {
    collectLayoutReports();
    root = new UI::Window(frame, nullptr, String("Options Root"));
    tab = new Levels(frame, root);
  }
  // Deletes the fixture's tab and any further tab a test has put under the same root.
  ~LevelsTab() override { delete root; }

  // Looks only below the fixture's own tab, so a second tab with the same window names does not
  // confuse it.
  template <typename T = UI::Window>
  T* find(const char* name) {
    return findBelow<T>(tab, name);
  }
  // Null when the window is absent or of another class, so the first test asserts both boxes
  // before using them.
  UI::SaffronProperComboBox* scaleBox() { return find<UI::SaffronProperComboBox>("Levels Scale Type ComboBox"); }
  UI::SaffronProperComboBox* kSystemBox() {
    return find<UI::SaffronProperComboBox>("Levels K-System Scale Type ComboBox");
  }

  UI::Window* root = nullptr;
  Levels* tab = nullptr;
};

// Covers the swap in both directions: a click goes through the parameter to the boxes, and a
// change of the parameter alone has the same effect. Exactly one box is visible at each step.
TEST_F(LevelsTab, AFreshInstanceShowsThePeakRmsScaleAndTheMeterTypeSwapsTheBoxes) {
  EXPECT_EQ(tab->getName(), String("Option Tab Levels"));
  EXPECT_EQ(tab->getHelpId(), 4u);
  ASSERT_TRUE(scaleBox() && kSystemBox());
  EXPECT_TRUE(scaleBox()->isVisible());
  EXPECT_FALSE(kSystemBox()->isVisible());
  EXPECT_EQ(scaleBox()->getSelectedText(), String("dB (non-linear)"));

  // The user picks K-System in row 1.
  auto* kSystem = find<UI::Button>("Levels Meter Type ButtonGroup 1 Button");
  ASSERT_NE(kSystem, nullptr);
  kSystem->click();
  // The button's number in the group is the value it stores, so button 1 sets "Level Type" to 1.
  EXPECT_EQ(enumParam(kGlobal, "Level Type").get(), 1u);
  EXPECT_FALSE(scaleBox()->isVisible());
  EXPECT_TRUE(kSystemBox()->isVisible());
  EXPECT_EQ(kSystemBox()->getSelectedText(), String("K-14"));

  // A change made elsewhere (a restored state, a preset) swaps them back.
  enumParam(kGlobal, "Level Type").set(0);
  EXPECT_TRUE(scaleBox()->isVisible());
  EXPECT_FALSE(kSystemBox()->isVisible());
}

// No change of the parameter happens after this tab is built, so the constructor itself has to
// choose the visible box from the stored value.
TEST_F(LevelsTab, AStoredKSystemTypeShowsItsBoxInATabBuiltLater) {
  enumParam(kGlobal, "Level Type").set(1);
  auto* later = new Levels(frame, root);
  // The search starts at the new tab. From the root it could find the box of the same name in the
  // fixture's tab, which also switched when the parameter was set.
  auto* box = dynamic_cast<UI::Window*>(findIn(later, String("Levels K-System Scale Type ComboBox")));
  auto* other = dynamic_cast<UI::Window*>(findIn(later, String("Levels Scale Type ComboBox")));
  ASSERT_TRUE(box && other);
  EXPECT_TRUE(box->isVisible());
  EXPECT_FALSE(other->isVisible());
}

// Each row follows its own parameter: a value set on the element shows in
// the row named, and nowhere else is a row bound to another parameter.
TEST_F(LevelsTab, EveryRowShowsTheParameterItIsBoundTo) {
  // The expected texts differ from the defaults that the reset test lists, so a row that does not
  // follow its parameter shows the wrong text. For example, "Peak Hold Time" at 5 reads
  // "Infinite", while its default is "1000".
  const struct {
    const char* window;
    const char* element;
    const char* param;
    unsigned value;
    const char* shown;  // combo box selection or dialog button caption; null for a check box
  } rows[] = {
      {"Levels Scale Type ComboBox", kLevel, "Peak/RMS Scale Type", 0, "dB (linear)"},
      {"Levels K-System Scale Type ComboBox", kLevel, "K-System Scale Type", 2, "K-12"},
      {"Levels Peak Hold Time Button", kLevel, "Peak Hold Time", 5, "Infinite"},
      {"Levels RMS Time Button", kLevel, "RMS Time", 0, "10 (PPM)"},
      {"Levels Readout Type Button", kLevel, "Readout Type", 1, "Current"},
      {"Program Loudness Scale Type ComboBox", kLevel, "LUFS Scale Type", 4, "EBU +18"},
      {"Program Loudness Target Type ComboBox", kLevel, "LUFS Target Type", 1, "Relative"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.window);
    enumParam(r.element, r.param).set(r.value);
    UI::Window* w = find(r.window);
    // The class of the widget decides how its text is read. A null result from find() matches
    // neither cast and ends in the failure branch.
    if (auto* box = dynamic_cast<UI::ComboBox*>(w))
      EXPECT_EQ(box->getSelectedText(), String(r.shown));
    else if (auto* button = dynamic_cast<UI::PushButton*>(w))
      EXPECT_EQ(button->getCaptionText(), String(r.shown));
    else
      ADD_FAILURE() << "not a combo box or a button";
  }
  const struct {
    const char* window;
    const char* param;
  } boxes[] = {{"Levels Show Peak Hold CheckBox", "Show Peak Hold"},
               {"Loudness Automation Output Enable CheckBox", "Enable Loudness Automation Output"}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.window);
    auto* box = find<UI::CheckBox>(b.window);
    ASSERT_NE(box, nullptr);
    // Ends on true so that the click below has a known start and must turn the parameter off.
    for (bool on : {true, false, true}) {
      boolParam(kLevel, b.param).set(on);
      EXPECT_EQ(box->isChecked(), on);
    }
    // And the other way: a click on the box sets the parameter.
    box->click();
    EXPECT_FALSE(boolParam(kLevel, b.param).get());
  }
}

TEST_F(LevelsTab, TheButtonGroupsAreCaptionedFromTheirParametersAndFollowThem) {
  // The names show how the two kinds of group differ: buttons of an enum group are numbered, those
  // of a boolean group are called False and True. Only part of each long tooltip is compared.
  const struct {
    const char* window;
    const char* caption;
    const char* tipPart;
  } buttons[] = {
      {"Levels Meter Type ButtonGroup 0 Button", "Peak + RMS", "average level (RMS)"},
      {"Levels Meter Type ButtonGroup 1 Button", "K-System", "Dunmere"},
      {"LUFS Gate Type ButtonGroup False Button", "Gate Off: BS.1770-1", "BS.1770-1 standard"},
      {"LUFS Gate Type ButtonGroup True Button", "Gate On: BS.1770-2", "which is gated"},
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.window);
    auto* button = find<UI::PushButton>(b.window);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getCaptionText(), String(b.caption));
    EXPECT_TRUE(button->getToolTipText().Find(String(b.tipPart)).valid()) << button->getToolTipText().StdString();
    // Each button is a dialog button inside the bracket of its row.
    EXPECT_NE(dynamic_cast<UI::SaffronDialogButton*>(button), nullptr);
  }
  // Selection is tested by changing the parameter, not by clicking. Going to false and then to
  // true makes each of the two buttons the selected one in turn.
  UI::SaffronButtonGroup* gate = tab->getButtonGroup(Levels::kGateGroup);
  ASSERT_NE(gate, nullptr);
  boolParam(kLevel, "Enable LUFS gate").set(false);
  EXPECT_EQ(gate->getSelectedButton(), find<UI::Button>("LUFS Gate Type ButtonGroup False Button"));
  boolParam(kLevel, "Enable LUFS gate").set(true);
  EXPECT_EQ(gate->getSelectedButton(), find<UI::Button>("LUFS Gate Type ButtonGroup True Button"));
}

TEST_F(LevelsTab, TooltipsNameTheProductAndRowsSitInTheirBrackets) {
  // The tips are compared in full, so the product name must already be filled in. The parent check
  // ties each row to the bracket that frames it.
  const struct {
    const char* window;
    const char* bracket;
    const char* tip;
  } rows[] = {
      {"Levels Show Peak Hold CheckBox", "Peak+RMS/K-System Bracket Set",
       "Turns on or off the peak hold display for the level meters"},
      {"Levels K-System Scale Type ComboBox", "Peak+RMS/K-System Bracket Set",
       "Sets the K-System metering scale, see the Ormelin documentation for more information"},
      {"Levels Readout Type Button", "Peak+RMS/K-System Bracket Set", "Controls the numeric display on top of the meters"},
      {"Program Loudness Scale Type ComboBox", "Loudness Bracket Set", "Range of displayed loudness levels"},
      {"Loudness Automation Output Enable CheckBox", "Loudness Bracket Set",
       "Allows Ormelin to send automation data about the loudness of your audio to a track in your DAW"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.window);
    UI::Window* w = find(r.window);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getToolTipText(), String(r.tip));
    ASSERT_NE(w->getParent(), nullptr);
    EXPECT_EQ(w->getParent()->getName(), String(r.bracket));
  }
  EXPECT_EQ(tab->getLevelBracket()->getCaption(), String("Peak+RMS / K-System"));
  EXPECT_EQ(tab->getLoudnessBracket()->getCaption(), String("Loudness"));
  auto* automation = find<UI::CheckBox>("Loudness Automation Output Enable CheckBox");
  ASSERT_NE(automation->getLabelWindow(), nullptr);
  // This label is broken over two lines and has its own line spacing, so its height has to leave
  // room for the extra pixels.
  EXPECT_EQ(automation->getLabelWindow()->getLineSpacing(), 2);
  EXPECT_EQ(automation->getLabelWindow()->getLineCount(), 2u);
  // The wider spacing still fits: no line is cut at the label's bottom.
  const UI::MultiText* label = automation->getLabelWindow();
  // Line positions are compared with the label's height, and the bottom must be strictly less: in
  // a label 30 high, a line ending at 30 fails.
  for (unsigned i = 0; i < label->getLineCount(); ++i)
    EXPECT_LT(label->getLine(i)->getRect().bottom, label->getHeight()) << "line " << i;
}

TEST_F(LevelsTab, TheStepButtonsWrapAtEitherEnd) {
  // The first two rows cross an end: forward from item 5, "Infinite", leads to the first item,
  // whose text is "5", and back from item 0 leads to "5000". The third is a plain step from item 0
  // to item 1.
  const struct {
    const char* window;
    const char* param;
    unsigned from;
    bool forward;
    const char* shown;
  } rows[] = {{"Levels Peak Hold Time Button", "Peak Hold Time", 5, true, "5"},
              {"Levels RMS Time Button", "RMS Time", 0, false, "5000"},
              {"Levels Readout Type Button", "Readout Type", 0, true, "Current"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.window);
    enumParam(kLevel, r.param).set(r.from);
    auto* button = find<UI::ComboButton>(r.window);
    ASSERT_NE(button, nullptr);
    // True steps forward and false steps back.
    button->step(r.forward);
    EXPECT_EQ(button->getCaptionText(), String(r.shown));
    // Reads the new text from the parameter as well, since a caption that changed alone would
    // leave the setting as it was.
    EXPECT_EQ(enumParam(kLevel, r.param).getItemName(enumParam(kLevel, r.param).get()), String(r.shown));
  }
}

TEST_F(LevelsTab, FocusRunsThroughTheRowsInOrderWithBothScaleBoxes) {
  std::vector<UI::Window*> chain;
  // Both scale boxes are in the chain although only one of them is visible at a time, so its
  // content does not depend on the meter type.
  tab->appendFocusChain(chain);
  std::vector<std::string> names;
  for (UI::Window* w : chain) names.push_back(w->getName().StdString());
  EXPECT_EQ(names, (std::vector<std::string>{"Levels Meter Type ButtonGroup 0 Button",
                                             "Levels Meter Type ButtonGroup 1 Button",
                                             "Levels Show Peak Hold CheckBox",
                                             "Levels Scale Type ComboBox",
                                             "Levels K-System Scale Type ComboBox",
                                             "Levels Peak Hold Time Button",
                                             "Levels RMS Time Button",
                                             "Levels Readout Type Button",
                                             "LUFS Gate Type ButtonGroup False Button",
                                             "LUFS Gate Type ButtonGroup True Button",
                                             "Program Loudness Scale Type ComboBox",
                                             "Program Loudness Target Type ComboBox",
                                             "Loudness Automation Output Enable CheckBox"}));
}

// Moves the page's settings away from their defaults, resets, and compares. It also checks that
// the reset reaches the widgets, because the scale boxes must swap back when the meter type
// returns to 0.
TEST_F(LevelsTab, ResetReturnsTheElevenParametersToTheirDefaults) {
  enumParam(kGlobal, "Level Type").set(1);
  boolParam(kLevel, "Show Peak Hold").set(false);
  enumParam(kLevel, "Peak/RMS Scale Type").set(0);
  enumParam(kLevel, "K-System Scale Type").set(0);
  enumParam(kLevel, "Peak Hold Time").set(5);
  enumParam(kLevel, "RMS Time").set(6);
  enumParam(kLevel, "Readout Type").set(1);
  boolParam(kLevel, "Enable LUFS gate").set(false);
  enumParam(kLevel, "LUFS Scale Type").set(3);
  enumParam(kLevel, "LUFS Target Type").set(1);
  boolParam(kLevel, "Enable Loudness Automation Output").set(true);
  // Not the tab's: stays.
  enumParam(kLevel, "Meter Source").set(1);
  // Confirms the starting point: without the swap having happened here, the visibility checks at
  // the end would prove nothing.
  EXPECT_TRUE(kSystemBox()->isVisible());

  EXPECT_EQ(tab->getParams().size(), 11u);
  tab->resetToDefaults();

  EXPECT_EQ(enumParam(kGlobal, "Level Type").get(), 0u);
  EXPECT_TRUE(boolParam(kLevel, "Show Peak Hold").get());
  // Defaults are compared by item text, so the table reads like the page and needs no item
  // numbers.
  const struct {
    const char* param;
    const char* text;
  } enums[] = {{"Peak/RMS Scale Type", "dB (non-linear)"}, {"K-System Scale Type", "K-14"},
               {"Peak Hold Time", "1000"},                {"RMS Time", "300 (VU)"},
               {"Readout Type", "Max Peak"},              {"LUFS Scale Type", "dB (non-linear)"},
               {"LUFS Target Type", "Absolute"}};
  for (const auto& e : enums) {
    Controller::EnumParam& p = enumParam(kLevel, e.param);
    EXPECT_EQ(p.getItemName(p.get()), String(e.text)) << e.param;
  }
  EXPECT_TRUE(boolParam(kLevel, "Enable LUFS gate").get());
  EXPECT_FALSE(boolParam(kLevel, "Enable Loudness Automation Output").get());
  EXPECT_EQ(enumParam(kLevel, "Meter Source").get(), 1u);
  // Nothing but the reset ran since the K-System box was visible, so the swap comes from the
  // parameter change it made.
  EXPECT_TRUE(scaleBox()->isVisible());
  EXPECT_FALSE(kSystemBox()->isVisible());
}

// The layout places every window the tab names and loading it reports
// nothing; the placed rows lie inside the tab's visible part.
TEST_F(LevelsTab, TheLayoutPlacesEveryRow) {
  // An empty list means that loading the layout in the constructor raised no message.
  EXPECT_EQ(layoutReports, std::vector<std::string>());
  EXPECT_EQ(tab->getSize(), UI::Size(585, 300));
  // A sample of rows from both brackets, among them the second button of each group.
  for (const char* name : {"Levels Meter Type ButtonGroup 1 Button", "Levels Readout Type Button",
                           "Loudness Automation Output Enable CheckBox", "LUFS Gate Type ButtonGroup True Button"}) {
    UI::Window* w = find(name);
    ASSERT_NE(w, nullptr);
    // The limits 529 and 253 are tighter than the tab's size of 585 by 300, so a row whose right
    // edge is at 540 fails although it lies within the tab. The width is checked too because an
    // empty rectangle would pass both limits.
    const UI::Rect r = w->getFrameRect();
    EXPECT_GT(r.width(), 0) << name;
    EXPECT_LT(r.right, 529) << name;
    EXPECT_LT(r.bottom, 253) << name;
  }
}

}  // namespace
