// The styled check box under the installed product palette.
#include "controller/ParamMemory.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/saffron/SaffronProperCheckBox.h"
#include "ui/widgets/saffron/tests/ButtonTestSupport.h"

namespace {

class CheckBoxUnderProductPalette : public button_test::ButtonFixture {
 protected:
  // The box under root is bound to param. This body runs before the members are destroyed, so the
  // box goes while param still exists. Clearing root keeps the base fixture from being left with a
  // dangling pointer.
  ~CheckBoxUnderProductPalette() override {
    delete root;
    root = nullptr;
  }
  Controller::BoolParamMemory param{false};
};

TEST_F(CheckBoxUnderProductPalette, TheLabelSitsOnePixelHigher) {
  canvas->setPalette(new UI::TavroPalette());
  ASSERT_EQ(canvas->getPaletteInt("CheckBoxLabelYOffsetInt").get(), -1);
  auto* box = new UI::SaffronProperCheckBox(frame, root, "Link", String("Link"), &param, {});
  box->setPosition(10, 10);
  EXPECT_EQ(box->getProperty<int>("Label Y Offset").get(), -1);
  UI::MultiText* label = box->getLabelWindow();
  // Box top 10 plus 8, less half the label height, plus 1, then the palette's offset of -1. The
  // last two cancel, which is why the later check leaves them out.
  EXPECT_EQ(label->getRect().top, 10 + 8 - label->getHeight() / 2 + 1 - 1);

  // A layout's offset gives way at the next palette refresh.
  box->setProperty<int>("Label Y Offset", 4);
  box->notifyPaletteChanged(false);
  EXPECT_EQ(box->getProperty<int>("Label Y Offset").get(), -1);
  EXPECT_EQ(label->getRect().top, 10 + 8 - label->getHeight() / 2);
}

}  // namespace
