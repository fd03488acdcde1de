/*
 * Drives a curve readout with a simulated mouse and checks its gain and frequency text, its width,
 * its fading and its on/off parameter. The fixture builds two scales, a curve on a panel and a
 * readout tied to that curve; moveTo() places the mouse and runs one idle tick, in which the
 * readout picks up the position. Texts are compared with expected(), which asks the same curve for
 * the values at a pixel, while a few fixed numbers pin down the scale mapping itself. An unchanged
 * position refreshes nothing, so a test that needs another update has to move to another pixel.
 */
#include <gtest/gtest.h>

#include "controller/Param.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/curves/FilterCurveReadout.h"
#include "ui/views/curves/tests/ControlCurveTestSupport.h"
#include "ui/views/curves/tests/FilterCurveTestSupport.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;

// set() notifies the listeners, while assigning value directly changes the state silently. The
// switch test relies on both ways.
class Switch : public Controller::BoolParam {
 public:
  bool get() const override { return value; }
  void set(const bool& v) override {
    value = v;
    notifyValueChanged();
  }
  bool getDefault() const override { return true; }
  bool value = true;
};

// A 200 x 100 curve at (50, 40) of a panel and the readout beside it at
// (260, 10); the mouse is placed in frame coordinates.
class FilterCurveReadouts : public widget_test::HostedFixture {
 protected:
  FilterCurveReadouts() : freq("Freq", false), mag("Mag") {
    freq.laneCount = 1;
    freq.setScaleType(UI::FreqScaleType::Log);
    // The displayed range set next, 20 to 30000 Hz, lies inside these limits.
    freq.setLimits(value_range<float>(10.0f, 40000.0f));
    freq.setRange(value_range<float>(20.0f, 30000.0f), true);
    mag.setScaleType(UI::MagScaleType::Decibel);
    mag.setRange(value_range<float>(-30.0f, 30.0f), true, false);
    useTestFonts();
    // Set before the readout is built, because the construction test expects its text window to
    // have this colour already.
    canvas->setPaletteColor("TextColor", 0xFFA0B0C0u);
    panel = new UI::Window(frame, root, "Panel");
    panel->setBounds(0, 0, 400, 300);
    curve = new curve_test::TestFilterCurve(frame, panel, &freq, &mag);
    curve->setBounds(50, 40, 200, 100);
    curve->layoutChildren();
    readout = new UI::FilterCurveReadout(frame, panel, "Equalizer Curve Readout Main", curve);
    readout->setPosition(260, 10);
  }
  // The separator is set through a static function and so outlives a test. Putting the point back
  // keeps the comma of one test out of the next.
  ~FilterCurveReadouts() override { String::SetDecimalSeparatorForTesting('.'); }

  // Moves the mouse and lets the frame run an idle tick.
  void moveTo(int x, int y) {
    platform().setMouseScreenPosition(frame->getScreenOrigin() + Point(x, y));
    frame->onIdle();
  }
  String text() const { return readout->getTextWindow()->getText(); }
  // Takes curve coordinates, which are frame coordinates less (50, 40). The gain has one decimal
  // and the frequency none.
  String expected(int column, int row) const {
    return String("%1 dB %1 Hz")
        .Arg(String::Number(curve->getGainForPixel(row, false), 1, 'f'))
        .Arg(String::Number(curve->getFrequencyForPixel(column, false), 0, 'f'));
  }

  UI::FreqScale freq;
  UI::MagScale mag;
  UI::Window* panel = nullptr;
  curve_test::TestFilterCurve* curve = nullptr;
  UI::FilterCurveReadout* readout = nullptr;
};

TEST_F(FilterCurveReadouts, ConstructionSizesTheWindowToTheWidestTextAndStartsEmpty) {
  // The low end gives the longest gain text, since the minus sign makes -30.0 longer than 30.0,
  // and the high end gives a frequency of five digits.
  const UI::Size widest = UI::Text::measureText(frame, "-30.0 dB 30000 Hz", checked_value<unsigned>());
  EXPECT_EQ(readout->getWidth(), widest.width) << "the magnitude low end and the frequency high end";
  EXPECT_EQ(readout->getTextWindow()->getName(), String("Readout"));
  EXPECT_TRUE(text().IsEmpty());
  EXPECT_FALSE(readout->isEnabled());
  EXPECT_EQ(readout->getTextWindow()->getColor(), 0xFFA0B0C0u);
  EXPECT_EQ(readout->getTextWindow()->getRect().right, readout->getWidth() - 1) << "right-aligned";
}

TEST_F(FilterCurveReadouts, TheLastColumnAndRowAreInsideAndOnePixelBeyondIsNot) {
  struct Case {
    Point at;
    bool inside;
  };
  // The curve covers columns 50 to 249 and rows 40 to 139 of the frame, so (249, 139) is its last
  // pixel, and column 250 or row 140 is already outside.
  for (const Case& c : {Case{Point(50, 40), true}, Case{Point(249, 139), true}, Case{Point(250, 100), false},
                        Case{Point(120, 139), true}, Case{Point(120, 140), false}, Case{Point(49, 60), false},
                        Case{Point(120, 39), false}}) {
    moveTo(c.at.x, c.at.y);
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
    if (c.inside) {
      EXPECT_EQ(text(), expected(c.at.x - 50, c.at.y - 40));
      EXPECT_TRUE(readout->getFrequency().valid() && readout->getGain().valid());
    } else {
      EXPECT_TRUE(text().IsEmpty());
      EXPECT_FALSE(readout->getFrequency().valid() || readout->getGain().valid());
    }
  }
  // Curve row 49 is row 39 of the 80-row plot (rows 10..89) over -30..30 dB.
  moveTo(50, 89);
  // The gain belongs to the middle of the row: 30 - 60 x 39.5 / 80 = 0.375, which the text rounds
  // to 0.4.
  EXPECT_NEAR(readout->getGain().value_or(99.0f), 0.375f, 1e-4f) << "row 39 of an 80-row plot over -30..30 dB";
  EXPECT_GE(readout->getFrequency().value_or(0.0f), 20.0f) << "column 0 at the range's low end";
  EXPECT_LT(readout->getFrequency().value_or(0.0f), 23.0f);
  EXPECT_EQ(text().Left(7), String("0.4 dB "));
}

TEST_F(FilterCurveReadouts, TheRightEdgeStaysWhileTheWidthFollowsTheDigits) {
  const int right = readout->getTextWindow()->getRect().right;
  const int width = readout->getWidth();
  // Short numbers first: this is plot row 29, so 30 - 60 x 29.5 / 80 gives 7.9 dB beside a
  // frequency of two digits. The top right pixel used next has two digits before the gain's point
  // and five in the frequency.
  moveTo(50, 79);
  const int narrow = readout->getTextWindow()->getWidth();
  moveTo(249, 40);
  const int wide = readout->getTextWindow()->getWidth();
  EXPECT_LT(narrow, wide) << text().StdString();
  EXPECT_EQ(readout->getTextWindow()->getRect().right, right);
  EXPECT_EQ(readout->getWidth(), width) << "the window keeps its size";
}

TEST_F(FilterCurveReadouts, TheSwitchEmptiesAndRestoresTheTextWithoutAMove) {
  Switch on;
  readout->setVisibilityParam(&on);
  moveTo(100, 60);
  const String shown = text();
  ASSERT_FALSE(shown.IsEmpty());
  on.set(false);
  EXPECT_TRUE(text().IsEmpty());
  on.set(true);
  EXPECT_EQ(text(), shown);
  Switch other;
  // Assigned without a notification, so the text can empty only because setVisibilityParam()
  // itself looks at the new switch.
  other.value = false;
  readout->setVisibilityParam(&other);
  EXPECT_TRUE(text().IsEmpty());
  on.set(true);
  EXPECT_TRUE(text().IsEmpty()) << "the replaced switch no longer refreshes the text";
  readout->setVisibilityParam(nullptr);
  EXPECT_EQ(text(), shown) << "no switch: always on";
}

TEST_F(FilterCurveReadouts, AHiddenPanelKeepsItsTextUntilShownAndTheCurvesMovesAlsoUpdate) {
  moveTo(100, 60);
  const String before = text();
  panel->hide();
  moveTo(200, 100);
  EXPECT_EQ(text(), before) << "no update while hidden";
  panel->show();
  // The same pixel as during the hidden move: a position that was skipped while hidden must not
  // count as already shown.
  moveTo(200, 100);
  EXPECT_EQ(text(), expected(150, 60));
  // No idle tick follows, so the new text has to come from the signal sent below. (60, 45) in the
  // frame is column 10, row 5 of the curve.
  platform().setMouseScreenPosition(frame->getScreenOrigin() + Point(60, 45));
  curve->mouseMovedSignal(Point(10, 5));
  EXPECT_EQ(text(), expected(10, 5)) << "the curve's move signal runs the update at once";
}

TEST_F(FilterCurveReadouts, TheReadoutFadesWhileTheCurvesFrequencyLabelReachesIt) {
  curve->insertPoint(curve_test::makePoint(190, 50), checked_value<unsigned>());
  curve->setSelectedPoint(0u, true);
  curve->setReadoutText(0, "1000 Hz");
  ASSERT_TRUE(curve->getReadoutRight(0).valid());
  const int labelRight = curve->getRect().left + curve->getReadoutRight(0).get();
  moveTo(100, 60);
  // The fade is decided from the text's place before the update.
  readout->setPosition(labelRight - readout->getTextWindow()->getRect().left, 10);
  // One column further on, because an unchanged position would not run the update that sets the
  // alpha.
  moveTo(101, 60);
  EXPECT_EQ(readout->getGroupAlpha(), 55u) << "the label's right edge reaches the text's left edge";
  // The text's left edge now lies at labelRight + 1. The offset is read again because the text
  // window's left edge moves with the width of the text.
  readout->setPosition(labelRight - readout->getTextWindow()->getRect().left + 1, 10);
  moveTo(100, 60);
  EXPECT_EQ(readout->getGroupAlpha(), 255u) << "one pixel clear";
  curve->setReadoutText(0, "");
  readout->setPosition(0, 10);
  moveTo(101, 60);
  EXPECT_EQ(readout->getGroupAlpha(), 255u) << "a hidden label fades nothing";
}

TEST_F(FilterCurveReadouts, NumbersFollowTheUsersDecimalSeparator) {
  String::SetDecimalSeparatorForTesting(',');
  moveTo(50, 89);
  EXPECT_EQ(text().Left(7), String("0,4 dB "));
}


TEST_F(FilterCurveReadouts, TheSamePixelAgainChangesNothingAndANewOneUpdatesBothNumbers) {
  moveTo(100, 60);
  const checked_value<float> f = readout->getFrequency(), g = readout->getGain();
  // A refresh would overwrite the marker, so finding it again proves that none ran.
  readout->setText("marker");
  moveTo(100, 60);
  EXPECT_EQ(text(), String("marker")) << "an unchanged position refreshes nothing";
  // 40 columns to the right and 30 rows down, so the frequency has to rise and the gain to fall.
  moveTo(140, 90);
  EXPECT_EQ(text(), expected(90, 50));
  EXPECT_GT(readout->getFrequency().value_or(0.0f), f.value_or(0.0f));
  EXPECT_LT(readout->getGain().value_or(0.0f), g.value_or(0.0f));
  // Leaves the curve first, so that the marker is set outside and the following move goes from one
  // outside position to another.
  moveTo(300, 200);
  readout->setText("marker");
  moveTo(310, 210);
  EXPECT_EQ(text(), String("marker")) << "outside to outside refreshes nothing";
}

}  // namespace
