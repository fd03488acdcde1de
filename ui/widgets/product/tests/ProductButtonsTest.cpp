// The product check box, combo button and on/off button as the registry and
// the creation hooks make them: without a parameter each works on a value
// of its own.
#include <memory>
#include <string>

#include "controller/ParamMemory.h"
#include "ui/widgets/product/TavroCheckBox.h"
#include "ui/widgets/product/TavroComboButton.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/saffron/tests/ButtonTestSupport.h"

namespace {

using UI::TavroCheckBox;
using UI::TavroComboButton;
using UI::TavroOnOffButton;
namespace OnOff = UI::ONOFF_BUTTON;

class ProductButtons : public button_test::ButtonFixture {};

TEST_F(ProductButtons, WithoutAParameterEachKeepsItsOwnValue) {
  // The box is built without a parameter and with an empty fifth argument. The checks below cover
  // both the state and what the constructor arguments turn into: the colour enum and the label,
  // which is also read back as the accessibility text.
  auto* box =
      new TavroCheckBox(frame, root, "Box", String("Dither"), nullptr, {}, TavroCheckBox::TavroCheckBoxColorDefault);
  EXPECT_FALSE(box->isChecked()) << "false at first";
  // Counting the signal as well as reading the state catches a click that changes the value
  // without reporting it, or reports it twice.
  int toggles = 0;
  box->toggled.connect(box, [&toggles]() { ++toggles; });
  box->click();
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(toggles, 1);
  EXPECT_EQ(box->getCheckBoxColor(), TavroCheckBox::TavroCheckBoxColorDefault);
  EXPECT_EQ(box->getAccessibilityText(), String("Dither"));

  // The last argument is the starting state of the colour overlay: true makes drawsColorOverlay()
  // true here, while the buttons built with false in the bound test report false. The property can
  // still change it on a finished button.
  auto* toggle = new TavroOnOffButton(frame, root, "Power", nullptr, OnOff::BUTTON_OPTION_NONE, true);
  EXPECT_FALSE(toggle->isOn());
  toggle->click();
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(toggle->drawsColorOverlay());
  toggle->setProperty<bool>("Draw Color Overlay", false);
  EXPECT_FALSE(toggle->drawsColorOverlay());
  toggle->setOverlayColors(0xFF00FF00u, 0xFF404040u);
  EXPECT_EQ(toggle->getOnColor(), 0xFF00FF00u);
  EXPECT_EQ(toggle->getOffColor(), 0xFF404040u);

  // A click moves a bound combo button on, from 0 to 1 in the bound test below. With a single
  // state there is nowhere to go, so the value must stay 0.
  auto* combo = new TavroComboButton(frame, root, "Mode", nullptr);
  combo->click();
  EXPECT_EQ(combo->getParam()->get(), 0u) << "the stand-alone value has one state";
}

// Two buttons for the two values of one switch, the "off" one inverted: with
// "Kept Lit When Clicked" a click on the lit one leaves the switch as it
// is, a click on the other sets its value; without it both toggle.
TEST_F(ProductButtons, APairKeptLitWhenClickedSetsTheSwitchToTheClickedValue) {
  struct Case {
    bool kept, before;
    const char* clicked;
    bool after;
  };
  // Row one: the switch is on, so "On" is lit; clicking the unlit "Off" sets false. Row two: the
  // switch is off and "Off" is lit, so the click leaves false. Row five has the same start and
  // click but toggles, giving true.
  const Case cases[] = {{true, true, "Off", false},  {true, false, "Off", false}, {true, false, "On", true},
                        {true, true, "On", true},    {false, false, "Off", true}, {false, true, "On", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kept ? "kept, " : "toggling, ") + (c.before ? "on, " : "off, ") + c.clicked);
    Controller::BoolParamMemory flag(c.before);
    // Both buttons hold a pointer to flag. They are declared after it, so they are destroyed first
    // at the end of the pass.
    auto off = std::make_unique<TavroOnOffButton>(frame, root, "Off", &flag, OnOff::BUTTON_OPTION_NONE, false);
    auto on = std::make_unique<TavroOnOffButton>(frame, root, "On", &flag, OnOff::BUTTON_OPTION_NONE, false);
    off->setProperty<bool>("Inverted", true);
    for (TavroOnOffButton* b : {off.get(), on.get()}) b->setProperty<bool>("Kept Lit When Clicked", c.kept);
    // One switch drives both and one of them is inverted, so exactly one is lit before the click.
    EXPECT_NE(off->isLit(), on->isLit());
    (std::string(c.clicked) == "Off" ? off : on)->click();
    EXPECT_EQ(flag.get(), c.after);
    EXPECT_EQ(on->isLit(), c.after);
    EXPECT_EQ(off->isLit(), !c.after);
  }
}

TEST_F(ProductButtons, BoundTheyFollowTheirParametersAndOptionsAbove2AreIgnored) {
  Controller::BoolParamMemory flag(true);
  auto* box = new TavroCheckBox(frame, root, "Box", String(""), &flag, {}, TavroCheckBox::TavroCheckBoxColorGray);
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(box->getCheckBoxColor(), TavroCheckBox::TavroCheckBoxColorGray);
  Controller::EnumParamMemory mode(0, value_range<unsigned int>(0, 1), {String("A"), String("B")});
  auto* combo = new TavroComboButton(frame, root, "Mode", &mode);
  combo->click();
  EXPECT_EQ(mode.get(), 1u);
  EXPECT_EQ(combo->getCaptionText(), String("B"));
  struct Case {
    unsigned option, kept;
  };
  // Options 1 and 2 read back unchanged, while 3 and 40 read back as 0. The cast below lets
  // numbers beyond the accepted options reach the constructor.
  for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 0}, Case{40, 0}}) {
    auto* toggle = new TavroOnOffButton(frame, root, "Solo", &flag, static_cast<OnOff::ButtonOption>(c.option), false);
    EXPECT_EQ(toggle->getButtonOption(), c.kept) << c.option;
    EXPECT_TRUE(toggle->isOn());
    EXPECT_FALSE(toggle->drawsColorOverlay());
    delete toggle;
  }
  // The widgets point at flag and mode, which end with this test body, while root belongs to the
  // fixture. Deleting them here keeps a widget from outliving its parameter.
  delete box;
  delete combo;
}

}  // namespace
