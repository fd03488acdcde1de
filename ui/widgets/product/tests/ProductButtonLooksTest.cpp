// How the product check box, combo button and on/off button draw: which
// image goes where, in which colour, and what their properties change.
#include <memory>
#include <vector>

#include "controller/ParamMemory.h"
#include "ui/core/KeyCodes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/product/TavroCheckBox.h"
#include "ui/widgets/product/TavroComboButton.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/saffron/tests/ButtonTestSupport.h"

namespace {

using UI::TavroCheckBox;
using UI::TavroComboButton;
using UI::TavroOnOffButton;
namespace OnOff = UI::ONOFF_BUTTON;

// Also records which bitmap each blit drew and its first opaque pixel.
class BitmapRecordingContext : public widget_test::RecordingDrawContext {
 public:
  struct Drawn {
    UI::DIBits* bits;
    UI::Point at;
    unsigned alpha;
    unsigned firstOpaque;  // 0 when none
  };
  void drawDIBits(UI::DIBits* bits, const UI::Rect& source, const UI::Point& at, unsigned char alpha) override {
    RecordingDrawContext::drawDIBits(bits, source, at, alpha);
    drawn.push_back(Drawn{bits, at + getOrigin(), alpha, firstOpaque(bits)});
  }
  static unsigned firstOpaque(UI::DIBits* bits) {
    for (int y = 0; y < bits->getHeight(); ++y)
      for (int x = 0; x < bits->getWidth(); ++x)
        if ((bits->getRow(y)[x] >> 24) == 255) return bits->getRow(y)[x];
    return 0;
  }
  std::vector<Drawn> drawn;
};

std::shared_ptr<UI::DIBits> image(const char* name) { return UI::loadEmbeddedImage(String(name)); }

class ProductButtonLooks : public button_test::ButtonFixture {
 protected:
  // What one draw recorded.
  struct Record {
    std::vector<BitmapRecordingContext::Drawn> drawn;
    std::vector<widget_test::RecordingDrawContext::Fill> fills, roundRects;
    std::vector<widget_test::RecordingDrawContext::Text> texts;
  };
  static Record drawn(UI::Window* w) {
    BitmapRecordingContext dc;
    w->draw(dc);
    return Record{dc.drawn, dc.fills, dc.roundRects, dc.texts};
  }
};

TEST_F(ProductButtonLooks, CheckBoxDrawsItsRingAndTheMarkWhileItLooksChecked) {
  const std::shared_ptr<UI::DIBits> coloured = image("UI/png/circular_checkbox.png");
  const std::shared_ptr<UI::DIBits> gray = image("UI/png/circular_checkbox_gray.png");
  const std::shared_ptr<UI::DIBits> mark = image("UI/png/checkmark.png");
  ASSERT_TRUE(coloured && gray && mark);
  struct Case {
    TavroCheckBox::TavroCheckBoxColor color;
    bool inverted, value, markShown;
  };
  const Case cases[] = {
      {TavroCheckBox::TavroCheckBoxColorDefault, false, false, false},
      {TavroCheckBox::TavroCheckBoxColorDefault, false, true, true},
      {TavroCheckBox::TavroCheckBoxColorGray, false, true, true},
      {static_cast<TavroCheckBox::TavroCheckBoxColor>(7), false, false, false},
      {TavroCheckBox::TavroCheckBoxColorDefault, true, false, true},
      {TavroCheckBox::TavroCheckBoxColorGray, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.color) * 100 + c.inverted * 10 + c.value);
    Controller::BoolParamMemory flag(c.value);
    UI::SaffronProperCheckBox::Traits traits;
    traits.inverted = c.inverted;
    auto box = std::make_unique<TavroCheckBox>(frame, root, "Box", String("Dither"), &flag, traits, c.color);
    box->setAlpha(200);
    EXPECT_EQ(box->getSize(), UI::Size(25, 15));
    const Record dc = drawn(box.get());
    ASSERT_EQ(dc.drawn.size(), c.markShown ? 2u : 1u);
    EXPECT_EQ(dc.drawn[0].bits, (c.color == TavroCheckBox::TavroCheckBoxColorDefault ? coloured : gray).get());
    EXPECT_EQ(dc.drawn[0].at, UI::Point(0, 0));
    EXPECT_EQ(dc.drawn[0].alpha, 200u);
    if (c.markShown) {
      EXPECT_EQ(dc.drawn[1].bits, mark.get());
      EXPECT_EQ(dc.drawn[1].at, UI::Point(2, 2));
      EXPECT_EQ(dc.drawn[1].alpha, 200u);
    }
    EXPECT_TRUE(dc.fills.empty()) << "no styled square";
  }
}

TEST_F(ProductButtonLooks, CheckBoxLabelFollowsItsProperties) {
  usePalette({{"LabelTextColor", 0xFF102030u}}, {});
  auto* box = new TavroCheckBox(frame, root, "Box", String("Dither"), nullptr, {},
                                TavroCheckBox::TavroCheckBoxColorDefault);
  UI::MultiText* label = box->getLabelWindow();
  ASSERT_NE(label, nullptr);
  const int y0 = box->getProperty<int>("Label Y Offset").value_or(0);
  box->notifyPaletteChanged(false);  // no "CheckBoxLabelYOffsetInt"
  EXPECT_EQ(box->getProperty<int>("Label Y Offset").value_or(0), y0);
  usePalette({{"LabelTextColor", 0xFF102030u}}, {});
  UI::Palette* palette = new UI::Palette();
  palette->setInt(String("CheckBoxLabelYOffsetInt"), checked_value<int>(y0 + 3));
  canvas->setPalette(palette);
  box->notifyPaletteChanged(false);
  EXPECT_EQ(box->getProperty<int>("Label Y Offset").value_or(0), y0 + 3);

  // The label follows its text and offsets; the box keeps its size.
  const int labelX = label->getRect().left, labelWidth = label->getWidth();
  box->setLabel(String("A much longer label"));
  box->setProperty<int>("Label X Offset", 7);
  EXPECT_EQ(box->getSize(), UI::Size(25, 15));
  EXPECT_EQ(label->getRect().left, labelX + 7);
  EXPECT_GT(label->getWidth(), labelWidth);

  box->setProperty<unsigned>("Color", 0xFF445566u);
  EXPECT_EQ(label->getProperty<unsigned>("Color").value_or(0u), 0xFF445566u);
  box->setProperty<unsigned>("Checked Overlay Color", 0xFFAA0000u);
  box->setProperty<bool>("Use Auto Label Color", true);
  EXPECT_EQ(label->getProperty<unsigned>("Color").value_or(0u), 0xFF445566u) << "unchecked";
  box->setChecked(true);
  EXPECT_EQ(label->getProperty<unsigned>("Color").value_or(0u), 0xFFAA0000u) << "checked";
  box->setEnabled(false);
  EXPECT_EQ(label->getProperty<unsigned>("Color").value_or(0u), 0xFF445566u) << "checked but disabled";
}

TEST_F(ProductButtonLooks, ComboButtonDrawsAFillTheCaptionAndTheEllipsis) {
  usePalette({{"ComboButtonFillNormalColor", 0x80102030u}, {"ComboButtonFillPressedColor", 0xFF405060u}});
  Controller::EnumParamMemory mode(0, value_range<unsigned int>(0, 1), {String("A"), String("B")});
  auto* combo = new TavroComboButton(frame, root, "Mode", &mode);
  combo->setBounds(0, 0, 60, 20);
  const std::shared_ptr<UI::DIBits>& ellipsis = combo->getEllipsisImage();
  ASSERT_EQ(ellipsis, image("UI/png/combo_button_ellipsis.png"));
  ASSERT_EQ(ellipsis->getWidth(), 9);
  ASSERT_EQ(ellipsis->getHeight(), 3);
  struct Case {
    bool pressed;
    unsigned char alpha;
    unsigned color, fillAlpha;
  };
  const Case cases[] = {{false, 255, 0x80102030u, 128}, {true, 255, 0xFF405060u, 255}, {false, 100, 0x80102030u, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fillAlpha);
    combo->setAlpha(c.alpha);
    combo->setPressed(c.pressed);
    const Record dc = drawn(combo);
    ASSERT_EQ(dc.roundRects.size(), 1u);
    EXPECT_EQ(dc.roundRects[0].rect, UI::Rect(0, 59, 0, 19));
    EXPECT_EQ(dc.roundRects[0].style, 1);
    EXPECT_EQ(dc.roundRects[0].color, c.color);
    EXPECT_EQ(dc.roundRects[0].alpha, c.fillAlpha);
    ASSERT_EQ(dc.drawn.size(), 1u) << "no cycle arrows";
    EXPECT_EQ(dc.drawn[0].bits, ellipsis.get());
    EXPECT_EQ(dc.drawn[0].at, UI::Point(49, 16));
    EXPECT_EQ(dc.drawn[0].alpha, c.alpha);
    EXPECT_TRUE(dc.fills.empty()) << "no outline";
    ASSERT_EQ(dc.texts.size(), 1u);
    EXPECT_EQ(dc.texts[0].text, "A");
  }
}

TEST_F(ProductButtonLooks, OnOffButtonOptionsAndBitsChooseItsImagesAndSize) {
  const std::shared_ptr<UI::DIBits> power = image("UI/png/Crossover/powerbutton_white.png");
  const std::shared_ptr<UI::DIBits> solo = image("UI/png/Crossover/solobutton_white.png");
  const std::shared_ptr<UI::DIBits> mark = image("UI/png/checkmark.png");
  ASSERT_TRUE(power && solo && mark);
  ASSERT_NE(power->getSize(), solo->getSize());
  auto* b = new TavroOnOffButton(frame, root, "Solo", nullptr, OnOff::BUTTON_OPTION_SOLO, false);
  EXPECT_EQ(b->getOnImage(), solo);
  EXPECT_EQ(b->getOffImage(), solo);
  EXPECT_EQ(b->getSize(), UI::Size(solo->getWidth() + 2, solo->getHeight() + 2));
  b->setProperty<String>("Bits On", String("UI/png/checkmark.png"));
  EXPECT_EQ(b->getOnImage(), mark);
  EXPECT_EQ(b->getOffImage(), solo);
  EXPECT_EQ(b->getSize(), mark->getSize());
  b->setProperty<String>("Bits Off", String("UI/png/no-such-image.png"));
  EXPECT_EQ(b->getOnImage(), solo) << "a missing image restores the option's";
  b->setButtonOption(OnOff::BUTTON_OPTION_POWER);
  b->setProperty<String>("Bits Off", String("UI/png/checkmark.png"));
  EXPECT_EQ(b->getOffImage(), mark);
  b->setProperty<String>("Bits Off", String(""));
  EXPECT_EQ(b->getOnImage(), power);
  EXPECT_EQ(b->getOffImage(), power);
  EXPECT_EQ(b->getSize(), UI::Size(power->getWidth() + 2, power->getHeight() + 2));
  b->setButtonOption(static_cast<OnOff::ButtonOption>(3));
  EXPECT_EQ(b->getButtonOption(), OnOff::BUTTON_OPTION_POWER);

  // Option 0 keeps a custom image when a later one is missing.
  auto* plain = new TavroOnOffButton(frame, root, "Plain", nullptr, OnOff::BUTTON_OPTION_NONE, false);
  plain->setProperty<String>("Bits On", String("UI/png/checkmark.png"));
  plain->setProperty<String>("Bits On", String(""));
  EXPECT_EQ(plain->getOnImage(), mark);
  EXPECT_EQ(plain->getOffImage(), nullptr);
  EXPECT_TRUE(drawn(plain).drawn.empty()) << "unlit without an unlit image draws nothing";
}

TEST_F(ProductButtonLooks, OnOffButtonWithoutImagesDrawsItsStateColour) {
  struct Case {
    bool on, inverted;
    unsigned color;
  };
  const Case cases[] = {
      {false, false, 0x80202020u}, {true, false, 0xFF00C000u}, {false, true, 0xFF00C000u}, {true, true, 0x80202020u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on * 10 + c.inverted);
    Controller::BoolParamMemory flag(c.on);
    auto b = std::make_unique<TavroOnOffButton>(frame, root, "Power", &flag, OnOff::BUTTON_OPTION_NONE, true);
    b->setBounds(0, 0, 30, 12);
    b->setOverlayColors(0xFF00C000u, 0x80202020u);
    b->setProperty<bool>("Inverted", c.inverted);
    const Record dc = drawn(b.get());
    EXPECT_TRUE(dc.drawn.empty());
    ASSERT_EQ(dc.roundRects.size(), 1u);
    EXPECT_EQ(dc.roundRects[0].rect, UI::Rect(0, 29, 0, 11));
    EXPECT_EQ(dc.roundRects[0].color, c.color);
    EXPECT_EQ(dc.roundRects[0].alpha, c.color >> 24);
  }
}

// Without a picture the button's caption names it, centred, bright while
// lit and dim while not; an imaged button draws no caption over its image.
TEST_F(ProductButtonLooks, OnOffButtonWithoutImagesDrawsItsCaptionInTheStatesTextColour) {
  usePalette({{"ButtonOnTextColor", 0xFFF0F0F0u}, {"ButtonOffTextColor", 0x80A0A0A0u}});
  struct Case {
    bool on, inverted;
    unsigned color;
  };
  const Case cases[] = {
      {false, false, 0x80A0A0A0u}, {true, false, 0xFFF0F0F0u}, {false, true, 0xFFF0F0F0u}, {true, true, 0x80A0A0A0u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on * 10 + c.inverted);
    Controller::BoolParamMemory flag(c.on);
    auto b = std::make_unique<TavroOnOffButton>(frame, root, "Switch", &flag, OnOff::BUTTON_OPTION_NONE, false);
    b->setBounds(0, 0, 40, 18);
    b->setProperty<bool>("Inverted", c.inverted);
    b->setCaption(String("Off"));
    button_test::TextRecordingContext dc;
    b->draw(dc);
    ASSERT_EQ(dc.aligned.size(), 1u);
    EXPECT_EQ(dc.aligned[0].text, "Off");
    EXPECT_EQ(dc.aligned[0].color, c.color);
    EXPECT_EQ(dc.aligned[0].landed, centred("Off", 40, 18));

    b->setProperty<String>("Bits On", String("UI/png/checkmark.png"));
    b->setProperty<String>("Bits Off", String("UI/png/checkmark.png"));
    button_test::TextRecordingContext imaged;
    b->draw(imaged);
    EXPECT_TRUE(imaged.aligned.empty());
  }
}

// The tint goes on a copy: the cached sign stays white for every other
// button and a button without the overlay draws it as it is.
TEST_F(ProductButtonLooks, OnOffButtonTintsAPrivateCopyOfItsImage) {
  const std::shared_ptr<UI::DIBits> power = image("UI/png/Crossover/powerbutton_white.png");
  const unsigned white = BitmapRecordingContext::firstOpaque(power.get());
  ASSERT_EQ(white & 0xFFFFFFu, 0xFFFFFFu);
  Controller::BoolParamMemory flag(false);
  auto* tinted = new TavroOnOffButton(frame, root, "Tinted", &flag, OnOff::BUTTON_OPTION_POWER, true);
  auto* plain = new TavroOnOffButton(frame, root, "Plain", &flag, OnOff::BUTTON_OPTION_POWER, false);
  tinted->setOverlayColors(0xFFFF0000u, 0xFF0000FFu);
  for (bool on : {false, true, false}) {
    SCOPED_TRACE(on);
    flag.set(on);
    const Record t = drawn(tinted);
    ASSERT_EQ(t.drawn.size(), 1u);
    EXPECT_NE(t.drawn[0].bits, power.get());
    EXPECT_EQ(t.drawn[0].firstOpaque & 0xFFFFFFu, on ? 0xFF0000u : 0x0000FFu);
    EXPECT_EQ(BitmapRecordingContext::firstOpaque(power.get()), white) << "the cached image keeps its colour";
    const Record p = drawn(plain);
    ASSERT_EQ(p.drawn.size(), 1u);
    EXPECT_EQ(p.drawn[0].bits, power.get());
    EXPECT_EQ(p.drawn[0].firstOpaque, white);
  }
  tinted->setProperty<bool>("Draw Color Overlay", false);
  EXPECT_EQ(drawn(tinted).drawn[0].bits, power.get());
}

TEST_F(ProductButtonLooks, OnOffButtonAnswersReturnAndKeypadEnter) {
  Controller::BoolParamMemory flag(false);
  auto* b = new TavroOnOffButton(frame, root, "Power", &flag, OnOff::BUTTON_OPTION_POWER, true);
  EXPECT_TRUE(b->onKeyDown(UI::KEY_RETURN, 0, false));
  EXPECT_TRUE(flag.get());
  EXPECT_TRUE(b->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false));
  EXPECT_FALSE(flag.get());
  EXPECT_EQ(b->getDynamicLayout(), UI::Window::LayoutFactoryMade);
}

}  // namespace
