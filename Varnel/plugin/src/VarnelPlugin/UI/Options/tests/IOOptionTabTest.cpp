/*
 * Tests that the input and display surround format boxes bind to the parameters of the instance's
 * own channel layout. That layout is fixed when an instance is made, so build() replaces the
 * instance, the canvas and the tab together, and each test calls it before touching the tab. Reset
 * is checked separately because it covers the formats of the other layouts too.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/IOOptionTab.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/Options/tests/OptionsRig.h"
#include "ui/widgets/saffron/SaffronProperComboBox.h"

namespace {

using UI::Dialog::OptionTab::IO;

class IOTab : public OptionsRig::Rig {
 protected:
  ~IOTab() override { delete root; }
  // A tab of an instance with the entry's layout code.
  void build(int32_t entryLayout) {
    // The order matters: the old tab and canvas go before the instance they were made on, and
    // layout reports are collected before the new tab loads its layout.
    delete root;
    root = nullptr;
    dropCanvas();
    instance.reset(new MeteringTest::Instance(entryLayout));
    makeCanvas();
    collectLayoutReports();
    root = new UI::Window(frame, nullptr, String("Options Root"));
    tab = new IO(frame, root);
  }
  // Valid only until the next build(), which replaces the tab and its boxes.
  UI::ComboBox* box(IO::ComboSlot slot) { return tab->comboBoxes[slot]; }
  std::vector<std::string> items(UI::ComboBox* b) {
    std::vector<std::string> out;
    for (const String& item : b->getItems()) out.push_back(item.StdString());
    return out;
  }

  UI::Window* root = nullptr;
  IO* tab = nullptr;
};

// The boxes bind to the formats of the instance's own layout; layouts
// without surround formats show only the bracket.
TEST_F(IOTab, BindsTheFormatsOfTheInstancesLayout) {
  // Layouts 0, 1 and 3 hide the boxes but still bind them to the 5.1 formats. Their choices stay
  // empty because the items are compared only for shown boxes.
  const struct {
    int32_t entryLayout;
    bool shown;
    const char* prefix;
    std::vector<std::string> choices;
  } rows[] = {
      {0, false, "5.1", {}},
      {1, false, "5.1", {}},
      {2, true, "LRC", {"[L R C]", "[L C R]"}},
      {3, false, "5.1", {}},
      {4, true, "5.0", {"Film [L C R Ls Rs]", "SMPTE/ITU [L R C Ls Rs]", "DTS [L R Ls Rs C]"}},
      {5, true, "5.1", {"Film [L C R Ls Rs LFE]", "SMPTE/ITU [L R C LFE Ls Rs]", "DTS [L R Ls Rs C LFE]"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.entryLayout);
    build(r.entryLayout);
    EXPECT_EQ(layoutReports, std::vector<std::string>());
    for (IO::ComboSlot slot : {IO::kInputCombo, IO::kDisplayCombo}) {
      UI::ComboBox* b = box(slot);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->isVisible(), r.shown);
      EXPECT_EQ(b->getParent(), tab);
      const std::string kind = slot == IO::kInputCombo ? "Input" : "Display";
      // Composes the parameter name from the row, for example "5.1" and "Input" give "5.1 Input
      // Surround Format".
      Controller::EnumParam& p =
          enumParam("Global", (std::string(r.prefix) + " " + kind + " Surround Format").c_str());
      p.set(1);
      // The fallback 9 is no valid choice, so a box with no selection fails instead of passing by
      // chance.
      EXPECT_EQ(b->getSelection().value_or(9), 1u) << kind;
      if (r.shown) {
        EXPECT_EQ(items(b), r.choices) << kind;
      }
      p.set(0);
    }
  }
  EXPECT_EQ(box(IO::kInputCombo)->getToolTipText(),
            String("Determines the surround channel configuration going into Ormelin"));
}

TEST_F(IOTab, ResetPutsAllSixFormatsBackWhateverTheLayout) {
  // A layout that hides both boxes, so the reset cannot depend on what the page shows.
  build(1);
  // Also the order expected from getParams(): inputs first, then displays. The entries are
  // compared by address, so each must be the element's own parameter.
  const char* names[] = {"LRC Input Surround Format",   "5.0 Input Surround Format",
                         "5.1 Input Surround Format",   "LRC Display Surround Format",
                         "5.0 Display Surround Format", "5.1 Display Surround Format"};
  for (const char* n : names) enumParam("Global", n).set(1);
  const auto params = tab->getParams();
  ASSERT_EQ(params.size(), 6u);
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(std::get<Controller::EnumParam*>(params[i]), &enumParam("Global", names[i])) << names[i];
  tab->resetToDefaults();
  for (const char* n : names) EXPECT_EQ(enumParam("Global", n).get(), 0u) << n;

  // A choice in one layout leaves the others alone.
  build(5);
  box(IO::kDisplayCombo)->setSelection(checked_value<unsigned int>(2u));
  enumParam("Global", "5.1 Display Surround Format").set(2);
  EXPECT_EQ(enumParam("Global", "5.0 Display Surround Format").get(), 0u);
  EXPECT_EQ(enumParam("Global", "LRC Display Surround Format").get(), 0u);
  std::vector<UI::Window*> chain;
  tab->appendFocusChain(chain);
  // Of the six formats, only the two boxes of this layout take focus.
  EXPECT_EQ(chain, (std::vector<UI::Window*>{box(IO::kInputCombo), box(IO::kDisplayCombo)}));
}

}  // namespace
