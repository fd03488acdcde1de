/*
 * Checks the dialog helpers that create buttons, combo boxes and enum parameters, using a small
 * widget fixture that supplies the frame and the root window. Each test calls a helper and reads
 * the result back through the widget or parameter it returned. The tests also pin down ownership:
 * a parameter made for a window dies with that window, and one made without a window is deleted by
 * the caller.
 */
#include "app/dialogs/DialogWidgets.h"

#include <gtest/gtest.h>

#include "TsBase/Util/ResourceManager.h"
#include "controller/ParamMemory.h"
#include "ui/widgets/product/TavroComboBox.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

class DialogWidgets : public widget_test::WidgetFixture {
 protected:
  // The resource manager is a singleton that outlives a single test, so a fixture that finds it
  // loaded leaves it as it is.
  DialogWidgets() {
    Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
    if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
  }
};

TEST_F(DialogWidgets, ButtonsAreProductButtonsOfTheDialogWithTheirIcon) {
  const struct {
    const char* name;
    UI::ButtonOption option;
  } cases[] = {{"Plain", UI::ButtonOptionNone},
               {"Accept", UI::ButtonOptionCheck},
               {"Cancel", UI::ButtonOptionCross},
               {"Help", UI::ButtonOptionHelp}};
  for (const auto& c : cases) {
    UI::TavroPushButton* b = UI::Dialog::createButton(frame, root, String(c.name), String("Caption"), c.option);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getParent(), root) << c.name;
    EXPECT_EQ(b->getName(), String(c.name));
    EXPECT_EQ(b->getButtonOption(), c.option) << c.name;
    // The image has to exist exactly when an option is set: "Plain" must have none, the other
    // three must have one.
    EXPECT_EQ(b->getNormalImage() != nullptr, c.option != UI::ButtonOptionNone) << c.name;
  }
}

// Unbound, the box has only its own empty stand-in; a bound parameter gives
// it the items and the selection.
TEST_F(DialogWidgets, ComboBoxHasItsLabelAndNoItemsUntilAParameterIsBound) {
  UI::TavroComboBox* box = UI::Dialog::createComboBox(frame, root, String("Rate"), String("Rate:"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->getParent(), root);
  EXPECT_EQ(box->getLabelText(), String("Rate:"));
  EXPECT_EQ(box->getItemCount(), 0u);

  // The start index 1 selects "B", and binding the parameter must carry that over to the box.
  Controller::EnumParamMemory* p =
      UI::Dialog::createOwnedEnumParam(root, 1, {String("A"), String("B"), String("C")});
  box->setParam(p);
  EXPECT_EQ(box->getParam(), p);
  EXPECT_EQ(box->getItems(), (std::vector<String>{String("A"), String("B"), String("C")}));
  ASSERT_TRUE(box->getSelection().valid());
  EXPECT_EQ(box->getSelection().get(), 1u);
}

// The parameter has one name per item, starts at the index and goes with
// its owner, not before.
TEST_F(DialogWidgets, OwnedParameterLivesExactlyAsLongAsItsOwner) {
  auto* owner = new UI::Window(frame, root, String("Owner"));
  Controller::EnumParamMemory* p = UI::Dialog::createOwnedEnumParam(owner, 2, {String("16"), String("24"), String("32")});
  EXPECT_EQ(p->get(), 2u);
  EXPECT_EQ(p->getRange().min, 0u);
  EXPECT_EQ(p->getRange().max, 2u);
  EXPECT_EQ(p->getItemName(0), String("16"));
  EXPECT_EQ(p->getItemName(2), String("32"));
  int destroyed = 0;
  p->getDestroyedSignal().connect([&destroyed]() { ++destroyed; });
  // A change of value must not count as destruction, so the counter is still 0 until the owner is
  // deleted.
  p->set(0);
  EXPECT_EQ(destroyed, 0);
  delete owner;
  EXPECT_EQ(destroyed, 1);

  // Without an owner the caller holds it.
  Controller::EnumParamMemory* loose = UI::Dialog::createOwnedEnumParam(0, {String("x")});
  EXPECT_EQ(loose->get(), 0u);
  delete loose;
}

}  // namespace
