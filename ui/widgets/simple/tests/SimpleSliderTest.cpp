/*
 * Exercises SimpleSlider through its methods: mapping between value and position, readout text,
 * typed input, mouse presses, drawing and dimming. The fixture appends each value a slider emits
 * to one list, so a test can tell a silent change from a reported one. Drawing runs against a
 * recording context whose blits are then compared by order, source, target, clip and alpha. Tests
 * that need round numbers first size the window to get a track of known length.
 */
#include <string>
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "ui/core/WindowFactory.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/simple/SimpleSlider.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::SimpleSlider;

class SimpleSliders : public widget_test::WidgetFixture {
 protected:
  SimpleSliders() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    useTestFonts();
  }
  SimpleSlider* make(bool centred, bool imageLook, const char* label = "Gain") {
    auto* s = new SimpleSlider(frame, root, centred, "Slider", label, imageLook);
    s->valueChanged.connect(s, [this](float v) { reported.push_back(v); });
    return s;
  }
  // A track-look slider whose position count is n.
  SimpleSlider* withPositions(unsigned int n, bool centred = true) {
    SimpleSlider* s = make(centred, false);
    s->setBounds(150, 100, 100, s->getHeight());
    // The pixels a window needs beyond its track are measured at a trial width of 100. If that
    // gave a track of 94, extra would be 6 and n = 100 would need a width of 106. The expectation
    // below catches a layout where the difference varies with the width.
    const int extra = s->getWidth() - static_cast<int>(s->getTrackLength());
    s->setBounds(150, 100, static_cast<int>(n) + extra, s->getHeight());
    EXPECT_EQ(s->getTrackLength(), n);
    return s;
  }
  std::vector<float> reported;
};

TEST_F(SimpleSliders, TheLayoutTypeIsACentredImageSliderWithItsLabelLeftAndReadoutRight) {
  UI::WindowFactory factory;
  UI::registerSimpleWindowTypes(factory);
  UI::Window* made = factory.create("CanvasSimpleSlider_Horizontal", frame, root, "Pan");
  auto* s = dynamic_cast<SimpleSlider*>(made);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(factory.getTypeName(s).get(), String("CanvasSimpleSlider_Horizontal"));
  // The dynamic_cast above also accepts a derived class, so it takes typeid to show that the
  // factory makes one.
  EXPECT_FALSE(typeid(*s) == typeid(SimpleSlider)) << "a type of its own";
  EXPECT_EQ(s->getTypeName(), String("Slider"));
  EXPECT_TRUE(s->isCentred());
  EXPECT_TRUE(s->hasImageLook());
  EXPECT_EQ(s->getMinimum(), -1.0f);
  EXPECT_EQ(s->getMaximum(), 1.0f);
  EXPECT_EQ(s->getValue(), 0.0f);
  EXPECT_EQ(s->getReadoutText(), String("0.0"));
  const auto background = UI::loadEmbeddedImage(String("UI/png/Slider_Center_Background.png"));
  ASSERT_TRUE(background);
  EXPECT_EQ(s->getSize(), background->getSize());

  s->setBounds(150, 100, s->getWidth(), s->getHeight());
  UI::Text* label = s->getLabelWindow();
  UI::Text* readout = s->getReadoutWindow();
  ASSERT_TRUE(label && readout);
  EXPECT_EQ(label->getText(), String("SimpleSlider"));
  EXPECT_EQ(label->getName(), String("Pan Label"));
  EXPECT_EQ(readout->getName(), String("Pan Readout"));
  EXPECT_EQ(label->getParent(), root);
  EXPECT_FALSE(label->isDeleteWithParent());
  EXPECT_EQ(label->getDynamicLayout(), UI::Window::LayoutCodeMadeNoGeometry);
  EXPECT_FALSE(label->isEnabled());
  EXPECT_TRUE(readout->isEnabled()) << "a click on the readout opens the editor";
  // Right edges are inclusive, hence the extra 1: the label ends at column 145, columns 146 to 149
  // stay free and the slider starts at 150.
  EXPECT_EQ(label->getRect().right, 150 - 4 - 1);
  EXPECT_EQ(readout->getRect().left, 150 + s->getWidth() + 4);
  EXPECT_EQ(label->getRect().top, 100 + (s->getHeight() - label->getHeight()) / 2);
}

TEST_F(SimpleSliders, ValuesAndPositionsMapLinearlyRoundingHalfAwayFromZero) {
  SimpleSlider* s = withPositions(100);
  struct Case {
    float value;
    unsigned int position;
  };
  // The range is -1 to 1 over 100 positions, so 0.005 gives 1.005 / 2 * 100 = 50.25 and drops to
  // 50, while 0.01 gives 50.5 and goes up to 51. Values beyond an end land on that end.
  const Case cases[] = {{0.005f, 50}, {0.01f, 51}, {2.0f, 100}, {-1.0f, 0}, {-3.0f, 0}, {1.0f, 100}, {-0.5f, 25}};
  for (const Case& c : cases) EXPECT_EQ(s->valueToPosition(c.value), c.position) << c.value;
  EXPECT_EQ(s->positionToValue(50), 0.0f);
  EXPECT_EQ(s->positionToValue(75), 0.5f);
  s->setValue(2.0f);
  EXPECT_EQ(s->getValue(), 2.0f) << "stored unclamped";
  EXPECT_EQ(s->getPosition(), 100u);
  EXPECT_EQ(s->getReadoutText(), String("2.0"));
  s->setRange({-0.5f, 0.5f});
  EXPECT_EQ(s->getValue(), 0.5f);
  EXPECT_EQ(s->getPosition(), 100u);
  EXPECT_EQ(s->getReadoutText(), String("2.0")) << "a new range does not rewrite the readout";
  // Neither setValue nor setRange has emitted valueChanged, unlike typed text or a jump on the
  // track.
  EXPECT_TRUE(reported.empty());
  s->setRange({0.5f, 0.5f});
  EXPECT_EQ(s->valueToPosition(0.5f), 0u) << "an empty range maps to the start";
}

TEST_F(SimpleSliders, TheReadoutFormatsTheScaledValue) {
  SimpleSlider* s = make(true, false);
  struct Case {
    float value;
    checked_value<int> decimals;
    bool plus;
    float scale;
    const char* unit;
    const char* shown;
  };
  // With no decimals a result of zero loses its sign (-0.4 and 0.3 both show 0), but one decimal
  // keeps it as -0.0. A negative or unset count shows one decimal. The scale applies before
  // formatting, and 0.25, an exact tie, goes to the even digit.
  const Case cases[] = {
      {-0.4f, 0, false, 1.0f, "", "0"},   {-0.04f, 1, false, 1.0f, "", "-0.0"},
      {0.3f, 0, true, 1.0f, "", "0"},     {0.6f, 0, true, 1.0f, "", "+1"},
      {0.25f, -2, false, 1.0f, "", "0.2"}, {0.5f, checked_value<int>(), true, 100.0f, " %", "+50.0 %"},
      {-0.123f, 2, true, 1.0f, "dB", "-0.12dB"},
  };
  for (const Case& c : cases) {
    s->setDecimalPlaces(c.decimals);
    s->setShowPlusSign(c.plus);
    s->setDisplayScale(c.scale);
    s->setUnit(c.unit);
    s->setValue(c.value);
    EXPECT_EQ(s->getReadoutText(), String(c.shown)) << c.value;
  }
  s->setReadoutText("Off");
  s->setValue(0.9f);
  s->setUnit("x");
  EXPECT_EQ(s->getReadoutText(), String("Off")) << "a text of its own ends the following for good";
}

TEST_F(SimpleSliders, TypedTextIsLimitedAppliedAndReported) {
  SimpleSlider* s = make(false, false);
  s->setValue(0.25f);
  struct Case {
    const char* typed;
    float value;
    std::vector<float> reported;
  };
  const Case cases[] = {
      {"0.5", 0.5f, {0.5f}},
      {"abc", 0.5f, {}},
      {"7", 1.0f, {1.0f}},
      {"1", 1.0f, {1.0f}},  // unchanged, still reported
      {"0", 0.0f, {0.0f}},  // an entered 0 is a value like any other
      {"-3", 0.0f, {0.0f}},
      {"0,75", 0.75f, {0.75f}},
  };
  for (const Case& c : cases) {
    // Cleared per row so the comparison sees just this row's reports: none for text that is no
    // number, one for a number, even one limited to 0 or 1.
    reported.clear();
    s->textEntered(String(c.typed));
    EXPECT_EQ(s->getValue(), c.value) << c.typed;
    EXPECT_EQ(reported, c.reported) << c.typed;
  }
  EXPECT_EQ(s->getReadoutText(), String("0.8"));
}

TEST_F(SimpleSliders, AClickOnTheReadoutEditsTheShownValue) {
  SimpleSlider* s = make(false, false);
  s->setUnit(" x");
  s->setValue(0.25f);
  std::vector<std::string> opened;
  // The replacement editor records the text it is given and answers with 0.5. It captures a local
  // by reference, so the previous editor has to be put back before the test ends.
  const UI::InlineEditor previous = UI::setInlineEditor([&opened](UI::InlineEdit& edit) {
    opened.push_back(edit.text.StdString());
    edit.text = String("0.5");
    return true;
  });
  s->getReadoutWindow()->pressed();
  UI::setInlineEditor(previous);
  EXPECT_EQ(opened, std::vector<std::string>({"0.2 x"}));
  EXPECT_EQ(s->getValue(), 0.5f);
  EXPECT_EQ(reported, std::vector<float>({0.5f}));
}

TEST_F(SimpleSliders, OptionClickReturnsToTheDefaultAndReportsIt) {
  SimpleSlider* s = withPositions(100);
  s->setValue(0.5f);
  setModifierKeys(0x40);
  EXPECT_TRUE(s->onMouseLeftPress(Point(10, 5), 0)) << "without a default the slider's own press";
  s->setDefaultValue(0.0f);
  reported.clear();
  EXPECT_TRUE(s->onMouseLeftPress(Point(90, 5), 0));
  // The press was at x = 90, yet the default 0 of the range -1 to 1 decides: position 50.
  EXPECT_EQ(s->getValue(), 0.0f);
  EXPECT_EQ(s->getPosition(), 50u);
  EXPECT_TRUE(s->onMouseLeftPress(Point(90, 5), 0));
  EXPECT_EQ(reported, std::vector<float>({0.0f, 0.0f})) << "reported also when already there";
}

TEST_F(SimpleSliders, ADragOnTheTrackSetsTheValueOfThePosition) {
  SimpleSlider* s = withPositions(100, false);
  s->positionJumped(30);
  EXPECT_FLOAT_EQ(s->getValue(), 0.3f);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_FLOAT_EQ(reported[0], 0.3f);
  EXPECT_EQ(s->getReadoutText(), String("0.3"));
}

TEST_F(SimpleSliders, TheCentredOverlayGrowsFromTheMiddleZone) {
  SimpleSlider* s = make(true, true);
  const int rows = s->getHeight() - 1;
  struct Case {
    unsigned int position;
    bool drawn;
    Rect source;
    Point at;
  };
  // Columns 46 and 47 form the middle zone, where only the background is drawn. Position 10 copies
  // columns 10 to 45, position 60 columns 48 to 60, both ends included. The target equals the
  // source's top left corner, so the overlay lies exactly over the background.
  const Case cases[] = {
      {46, false, {}, {}},
      {47, false, {}, {}},
      {45, true, Rect(45, 45, 0, rows), Point(45, 0)},
      {10, true, Rect(10, 45, 0, rows), Point(10, 0)},
      {48, true, Rect(48, 48, 0, rows), Point(48, 0)},
      {60, true, Rect(48, 60, 0, rows), Point(48, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    s->setPosition(c.position);
    ASSERT_EQ(s->getPosition(), c.position);
    widget_test::RecordingDrawContext dc;
    s->draw(dc);
    ASSERT_EQ(dc.blits.size(), c.drawn ? 2u : 1u);
    EXPECT_EQ(dc.blits[0].source, s->getLocalRect()) << "the background as large as the window";
    if (!c.drawn) continue;
    EXPECT_EQ(dc.blits[1].source, c.source);
    EXPECT_EQ(dc.blits[1].at, c.at);
  }
  SimpleSlider* left = make(false, true, "");
  EXPECT_EQ(left->getLabelWindow(), nullptr);
  left->setPosition(30);
  widget_test::RecordingDrawContext dc;
  left->draw(dc);
  ASSERT_EQ(dc.blits.size(), 2u);
  // Without centring the overlay starts at column 0 and covers as many columns as the position, so
  // 30 gives 0 to 29.
  EXPECT_EQ(dc.blits[1].source, Rect(0, 29, 0, left->getHeight() - 1));
  left->setPosition(0);
  widget_test::RecordingDrawContext none;
  left->draw(none);
  EXPECT_EQ(none.blits.size(), 1u);
}

TEST_F(SimpleSliders, TheTrackLookFillsTheThumbUpToThePosition) {
  SimpleSlider* s = withPositions(100, false);
  s->setPosition(40);
  root->setGroupAlpha(200);
  widget_test::RecordingDrawContext dc;
  dc.setClip(Rect(0, 399, 0, 299));
  root->drawChild(dc, s);
  ASSERT_FALSE(dc.blits.empty());
  const Rect own = s->getFrameRect();
  EXPECT_EQ(dc.blits[0].at, Point(own.left, own.top));
  EXPECT_EQ(dc.blits[0].alpha, 200u);
  // The thumb's first blit is known by its target two rows below the slider's top. The last match
  // wins, and 0 can stand for not found because the first blit is already pinned to the top row.
  size_t thumbStart = 0;
  for (size_t i = 0; i < dc.blits.size(); ++i)
    if (dc.blits[i].at == Point(own.left, own.top + 2)) thumbStart = i;
  ASSERT_GT(thumbStart, 0u);
  for (size_t i = thumbStart; i < dc.blits.size(); ++i) {
    EXPECT_EQ(dc.blits[i].alpha, 230u);
    // Position 40 shows 40 columns of the thumb, left to left + 39, since the right edge is
    // inclusive.
    EXPECT_EQ(dc.blits[i].clip, Rect(own.left, own.left + 39, own.top, own.bottom));
  }
  EXPECT_EQ(dc.blits[thumbStart - 1].clip, own) << "the track is clipped only to the slider";
}

TEST_F(SimpleSliders, DisablingDimsSliderLabelAndReadoutAndEnablingRestoresThem) {
  SimpleSlider* s = make(true, true);
  s->setEnabled(false);
  EXPECT_EQ(s->getGroupAlpha(), 180);
  // The label hangs under root and not under the slider, so it has to carry the dimmed alpha
  // itself.
  EXPECT_EQ(s->getLabelWindow()->getGroupAlpha(), 180);
  EXPECT_EQ(s->getReadoutWindow()->getGroupAlpha(), 180);
  s->setEnabled(true);
  EXPECT_EQ(s->getGroupAlpha(), 255);
  EXPECT_EQ(s->getLabelWindow()->getGroupAlpha(), 255);
  EXPECT_EQ(s->getReadoutWindow()->getGroupAlpha(), 255);
}

}  // namespace
