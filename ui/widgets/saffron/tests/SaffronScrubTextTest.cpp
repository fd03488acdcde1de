/*
 * Drives one widget bound to a float parameter and reads back its text, its units and label
 * windows, its geometry and its colours. The readout follows a changed parameter without an
 * explicit refresh, while some settings wait for the next resize or palette notice. The decimal
 * separator and the inline editor outlive a test, so the fixture's destructor puts both back for
 * the tests that follow.
 */
#include <string>
#include <vector>

#include "TsBase/Util/PropertyTypes.h"
#include "TsBase/Util/StyleSheet.h"
#include "controller/ParamMemory.h"
#include "ui/core/Frame.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronPalette.h"
#include "ui/widgets/saffron/SaffronScrubText.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::SaffronScrubText;

// Records the single pixels of the dotted underline.
class PixelRecorder : public widget_test::RecordingDrawContext {
 public:
  struct Pixel {
    UI::Point at;
    unsigned color, alpha;
  };
  // Points are kept as passed, without adding the context's origin, so tests compare the distance
  // between pixels rather than their place on the canvas.
  void setPixel(const UI::Point& p, unsigned int color, unsigned char alpha) override {
    pixels.push_back(Pixel{p, color, alpha});
  }
  std::vector<Pixel> pixels;
};

class SaffronScrubTexts : public widget_test::WidgetFixture {
 protected:
  // The span is far above a thousand, which selects zero decimals, and the upper end leaves room
  // for the 1234567 case.
  SaffronScrubTexts() : param(String("Hz"), 440.0f, {20.0f, 2000000.0f}) {
    useTestFonts();
    canvas->setPalette(new UI::SaffronPalette());
  }
  // An editor installed by a test may capture that test's locals by reference, so it must be
  // replaced before anything can call it again.
  ~SaffronScrubTexts() override {
    String::SetDecimalSeparatorForTesting('.');
    UI::setInlineEditor(UI::InlineEditor());
  }
  SaffronScrubText* make() {
    auto* s = new SaffronScrubText(frame, root, "Freq", &param);
    s->setPosition(50, 60);
    return s;
  }
  // A missing entry gives an unlikely colour instead of 0, because the widget itself answers 0 for
  // an unknown name and the two would then compare equal.
  unsigned palette(const char* name) { return canvas->getPalette()->getColor(name).value_or(0x12345678u); }
  int textWidth(const String& text) { return canvas->getFont(checked_value<unsigned int>(0u), false)->getTextWidth(text); }
  Controller::FloatParamMemory param;
};

// The value is rounded first and the thousands are then cut, not rounded: 9999.6 becomes 10000 and
// reads 10.0, while 1239 reads 1.23 and 99999 reads 99.9. Setting the parameter is enough to
// update both readout and units.
TEST_F(SaffronScrubTexts, ThousandsAbbreviateToThreeDigitsAndWholeThousandsFromSixDigits) {
  SaffronScrubText* s = make();
  s->setProperty<String>("Units", String("Hz"));
  s->setProperty<bool>("Abbreviate Thousands", true);
  struct Case {
    float value;
    char separator;
    const char* readout;
    const char* units;
  } cases[] = {
      {999.4f, '.', "999", "Hz"},      {1000.0f, '.', "1.00", "kHz"},   {1234.0f, '.', "1.23", "kHz"},
      {1239.0f, '.', "1.23", "kHz"},   {9999.6f, '.', "10.0", "kHz"},   {12345.0f, '.', "12.3", "kHz"},
      {99999.0f, '.', "99.9", "kHz"},  {123456.0f, '.', "123", "kHz"},  {1234567.0f, '.', "1234", "kHz"},
      {1234.0f, ',', "1,23", "kHz"},   {440.0f, '.', "440", "Hz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    String::SetDecimalSeparatorForTesting(c.separator);
    param.set(c.value);
    EXPECT_EQ(s->getDisplayText(), String(c.readout));
    EXPECT_EQ(s->getUnitsLabel()->getText(), String(c.units));
  }
  String::SetDecimalSeparatorForTesting('.');
  param.set(5000.0f);
  s->setProperty<bool>("Abbreviate Thousands", false);
  EXPECT_EQ(s->getDisplayText(), String("5000"));
  EXPECT_EQ(s->getUnitsLabel()->getText(), String("Hz"));
}

TEST_F(SaffronScrubTexts, TypedThousandsReadInEitherLocale) {
  SaffronScrubText* s = make();
  String::SetDecimalSeparatorForTesting(',');
  // The separator is a comma throughout, yet a point is read too; k multiplies by 1000, so 2,5k is
  // 2500, and a trailing unit or surrounding blanks are tolerated.
  for (const char* typed : {"2.5k", "2,5k", "2,5kHz", " 2.5kHz "}) {
    SCOPED_TRACE(typed);
    // Starting from 440 makes rejected text visible, since the 2500 of the previous pass would
    // otherwise satisfy the check.
    param.set(440.0f);
    s->applyEditedText(String(typed));
    EXPECT_EQ(param.get(), 2500.0f);
  }
  // Through the inline editor, which opens on the value text.
  std::string opened;
  // The callback plays the user: it notes the text offered, replaces it and returns true to
  // accept. The loop's last pass left 2500.
  UI::setInlineEditor([&](UI::InlineEdit& e) {
    opened = e.text.StdString();
    e.text = String("1,5k");
    return true;
  });
  s->editInline();
  EXPECT_EQ(opened, "2500");
  EXPECT_EQ(param.get(), 1500.0f);
}

TEST_F(SaffronScrubTexts, StyleSheetDecimalsAndDigitsApplyAtCreationAndDefaultsLeaveTheRangesChoice) {
  // Without a style sheet entry the range chooses: 0 decimals for a span of a thousand or more.
  SaffronScrubText* plain = make();
  EXPECT_EQ(plain->getDisplayText(), String("440"));
  // A span of 10 gives two decimals. The widget is bound back to param while this local still
  // exists.
  Controller::FloatParamMemory narrow(String(""), 1.5f, {0.0f, 10.0f});
  plain->setParam(&narrow);
  EXPECT_EQ(plain->getDisplayText(), String("1.50")) << "the bound range still chooses the decimals";
  plain->setParam(&param);
  delete plain;

  namespace T = Util::PropertyTypeName;
  canvas->getStyleSheet()->setProperty("SaffronScrubText", "Num Decimal Places", T::UInt(), boost::any(1u));
  canvas->getStyleSheet()->setProperty("SaffronScrubText", "Min Displayed Digits", T::UInt(), boost::any(5u));
  SaffronScrubText* styled = make();
  // One decimal, and a second one that five digits ask of a three-digit value.
  EXPECT_EQ(styled->getDecimals(), 1);
  // 440.0 has four digits, so a second decimal fills up to five; getDecimals still reports 1, as
  // the extra place belongs to the readout alone.
  EXPECT_EQ(styled->getDisplayText(), String("440.00"));
}

TEST_F(SaffronScrubTexts, TheWidgetSizesToItsTextsAndPlacesLabelAndUnits) {
  SaffronScrubText* s = make();
  s->setProperty<String>("Units", String("Hz"));
  s->setProperty<String>("Label", String("Freq"));
  s->setProperty<int>("Label X Offset", -30);
  s->setProperty<int>("Label Y Offset", 2);
  UI::Text* units = s->getUnitsLabel();
  UI::Text* label = s->getLabel();
  // The units are a child, placed in the widget's coordinates, while the label is a sibling under
  // root, so its expected position adds the offsets to (50, 60): left 20, top 62.
  EXPECT_EQ(units->getParent(), s);
  EXPECT_EQ(label->getParent(), root);
  EXPECT_EQ(label->getName(), String("Freq Auto Label"));
  EXPECT_EQ(units->getName(), String("Freq Unit Label"));
  EXPECT_EQ(label->getToolTipOwner(), s);
  const int lineHeight = canvas->getFont(checked_value<unsigned int>(0u), false)->getLineHeight();
  // The 3 is the default gap between value and units. Rectangles include their last column, hence
  // the width minus 1 for the right edge.
  EXPECT_EQ(s->getWidth(), textWidth(String("440")) + units->getWidth() + 3);
  EXPECT_EQ(s->getHeight(), lineHeight);
  EXPECT_EQ(s->getRect().left, 50);
  EXPECT_EQ(units->getRect().right, s->getWidth() - 1) << "flush right";
  EXPECT_EQ(units->getRect().top, s->getHeight() / 2 - units->getHeight() / 2);
  EXPECT_EQ(label->getRect().left, 50 - 30);
  EXPECT_EQ(label->getRect().top, 62);
  EXPECT_EQ(label->getText(), String("Freq"));

  // A new gap shows at the next resize.
  const int before = s->getWidth();
  s->setProperty<int>("Units X Offset", 10);
  EXPECT_EQ(s->getWidth(), before);
  param.set(441.0f);
  EXPECT_EQ(s->getWidth(), textWidth(String("441")) + units->getWidth() + 10);
  EXPECT_EQ(units->getRect().right, s->getWidth() - 1);
}

TEST_F(SaffronScrubTexts, DisablingDrawsInTheDisabledColourAtAlpha120AndReEnablingRestores) {
  SaffronScrubText* s = make();
  s->setProperty<String>("Units", String("Hz"));
  s->dottedUnderline = true;
  const unsigned enabledColor = palette("ScrubTextTextColor");
  EXPECT_EQ(s->getColor(), enabledColor);
  EXPECT_EQ(s->getUnitsLabel()->getColor(), enabledColor);
  s->setEnabled(false);
  const unsigned disabled = palette("SrubTextDisabledTextColor");
  EXPECT_EQ(s->getColor(), disabled);
  EXPECT_EQ(s->getUnitsLabel()->getColor(), disabled);
  for (UI::Window* w : {static_cast<UI::Window*>(s), static_cast<UI::Window*>(s->getUnitsLabel()),
                        static_cast<UI::Window*>(s->getLabel())})
    EXPECT_EQ(w->getOwnAlpha(), 120) << w->getName().StdString();
  PixelRecorder dc;
  s->draw(dc);
  ASSERT_FALSE(dc.texts.empty());
  EXPECT_EQ(dc.texts[0].text, "440");
  EXPECT_EQ(dc.texts[0].alpha, 120u);
  ASSERT_FALSE(dc.pixels.empty());
  // LabelTextDisabledAlpha 89 at effective alpha 120: 89 x 120 / 255 rounds to 42.
  EXPECT_EQ(dc.pixels[0].alpha, 42u);
  EXPECT_EQ(dc.pixels[1].at.x - dc.pixels[0].at.x, 2);

  s->setEnabled(true);
  EXPECT_EQ(s->getColor(), enabledColor);
  EXPECT_EQ(s->getOwnAlpha(), 255);
  PixelRecorder again;
  s->draw(again);
  // With the window back at 255 the underline's own alpha passes through unscaled: 217 x 255 /
  // 255.
  EXPECT_EQ(again.pixels[0].alpha, 217u) << "LabelTextEnabledAlpha";
}

TEST_F(SaffronScrubTexts, UnitsTakeTheirOwnColourAtTheNextRefreshWhenPaletteColourIsOff) {
  SaffronScrubText* s = make();
  s->setProperty<String>("Fill Color Palette ID", String("HeadingColor"));
  const unsigned heading = palette("HeadingColor");
  EXPECT_EQ(s->getTextColor(), heading);
  EXPECT_EQ(s->getColor(), heading);
  EXPECT_EQ(s->getUnitsLabel()->getColor(), heading);
  s->setProperty<unsigned int>("Units Color", 0xFF00FF00u);
  s->setProperty<bool>("Palette Color For Units", false);
  // This is the refresh that makes the units take up the flag and the colour set above.
  s->onPaletteChanged();
  EXPECT_EQ(s->getUnitsLabel()->getColor(), 0xFF00FF00u);
  // A name the palette lacks gives 0.
  s->setProperty<String>("Fill Color Palette ID", String("NoSuchColor"));
  EXPECT_EQ(s->getColor(), 0u);
}

}  // namespace
