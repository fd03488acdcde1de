/*
 * Checks a crossover divider on its own: the wording of its readout, the handling of typed text
 * and the places of its line, dot and text field. A committed text leaves the divider through a
 * signal and its frequency stays as it was, so turning text into a new value is up to whoever
 * listens. Typing is played by an inline editor callback that fills in the text at once.
 */
#include <string>
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "ui/core/KeyCodes.h"
#include "ui/panels/multiband/CrossoverDivider.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/saffron/SaffronEditBox.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::CrossoverDivider;

class CrossoverDividerTest : public widget_test::WidgetFixture {
 protected:
  CrossoverDividerTest() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    canvas->setPalette(new UI::TavroPalette());
  }
  // The installed editor holds references to locals of the test body, which are gone once the body
  // returns, so an empty editor replaces it here.
  ~CrossoverDividerTest() override { UI::setInlineEditor(UI::InlineEditor()); }

  CrossoverDivider* make(int height = 120) {
    auto* d = new CrossoverDivider(frame, root, "Crossover Divider 0");
    d->setBounds(30, 0, d->getWidth(), height);
    return d;
  }
};

TEST_F(CrossoverDividerTest, ReadoutFollowsTheRoundedValue) {
  struct Case {
    float hz;
    const char* text;
  };
  // Below 1000 Hz the value is rounded to a whole number, with ties going to the even one: 250.5
  // gives 250, 251.5 gives 252. The k form is chosen by the unrounded value, so 999.6 reads 1000.
  // Above that the rounded value has its surplus digits cut: 1239 gives 1.23k, but 1239.6 becomes
  // 1240 and gives 1.24k.
  const Case cases[] = {
      {250.0f, "250"},    {250.5f, "250"},    {251.5f, "252"},     {999.6f, "1000"},   {1000.0f, "1.00k"},
      {1234.0f, "1.23k"}, {1239.0f, "1.23k"}, {1239.6f, "1.24k"},  {2500.0f, "2.50k"}, {9999.0f, "9.99k"},
      // The five-digit pattern once the rounded value has five digits.
      {9999.5f, "10.0k"}, {9999.6f, "10.0k"}, {10000.0f, "10.0k"}, {12345.0f, "12.3k"}, {20000.0f, "20.0k"},
  };
  CrossoverDivider* d = make();
  for (const Case& c : cases) {
    d->setFrequency(c.hz);
    EXPECT_EQ(d->getFrequencyField()->getText().StdString(), c.text) << c.hz;
    EXPECT_EQ(CrossoverDivider::readoutText(c.hz).StdString(), c.text) << c.hz;
    // Rounding touches the readout alone; the stored frequency stays exactly what was set.
    EXPECT_EQ(d->getFrequency(), c.hz);
  }
}

TEST_F(CrossoverDividerTest, CommittedTextIsPassedOnWithoutChangingTheFrequency) {
  CrossoverDivider* d = make();
  d->setFrequency(1234.5f);
  std::vector<std::string> entered;
  d->frequencyTextEntered.connect(d, [&entered](const String& text) { entered.push_back(text.StdString()); });
  int edits = 0;
  UI::setInlineEditor([&edits](UI::InlineEdit& edit) {
    ++edits;
    edit.text = String(edits == 1 ? "1.5k" : "abc");
    return true;
  });
  EXPECT_TRUE(d->onKeyDown(UI::KEY_F1 + 1, 0, false));
  EXPECT_TRUE(d->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false));
  // F2 and the numpad's Enter open the editor, while the main Return key is left unhandled. The
  // count of two edits below confirms that the refused keys opened nothing.
  EXPECT_FALSE(d->onKeyDown(UI::KEY_RETURN, 0, false));
  EXPECT_FALSE(d->onKeyDown('A', 0, false));
  EXPECT_EQ(edits, 2);
  EXPECT_EQ(entered, (std::vector<std::string>{"1.5k", "abc"}));
  EXPECT_EQ(d->getFrequency(), 1234.5f);
}

TEST_F(CrossoverDividerTest, LineAndDotStandOnTheMiddleColumn) {
  CrossoverDivider* d = make(100);
  ASSERT_EQ(d->getWidth(), 45);
  const unsigned color = d->getLineColor();
  EXPECT_EQ(color, 0x00BFDFFFu);
  {
    widget_test::RecordingDrawContext dc;
    d->draw(dc);
    ASSERT_GE(dc.roundRects.size(), 2u);
    // Line from below the dot to past the bottom, dot 7 by 7 under the field.
    EXPECT_EQ(dc.roundRects[0].rect, UI::Rect(22, 22, 18, 105));
    // The order is left, right, top, bottom with both edges included: columns 19 to 25 and rows 13
    // to 19 make 7 by 7, centred on column 22 of 45.
    EXPECT_EQ(dc.roundRects[1].rect, UI::Rect(19, 25, 13, 19));
    EXPECT_EQ(dc.roundRects[0].color, color);
    EXPECT_EQ(d->getFrequencyField()->getRect(), UI::Rect(0, 44, 0, 11));
  }
  d->setProperty<int>("Frequency Text Margin", 6);
  d->setProperty<bool>("Frequency Text Displayed on Top", false);
  EXPECT_EQ(d->getFrequencyField()->getRect(), UI::Rect(0, 44, 88, 99));
  widget_test::RecordingDrawContext dc;
  d->draw(dc);
  ASSERT_GE(dc.roundRects.size(), 2u);
  // With the field at the bottom the line ends at row 78, above the field's first row 88, and no
  // longer runs past the lower edge.
  EXPECT_EQ(dc.roundRects[0].rect, UI::Rect(22, 22, 5, 100 - 12 - 6 - 4));
  EXPECT_EQ(dc.roundRects[1].rect, UI::Rect(19, 25, 17, 23));
}

}  // namespace
