/*
 * Exercises the amplitude ruler through the labels, ticks and caption it produces and through what
 * its mouse handlers do to the scale. The fixture supplies a scale of one lane, 120 rows and range
 * -1 to 1; the tests adjust it, build a ruler on it and set bounds and a mode before reading
 * labels. Zooming and resetting are read back from the scale, which ruler and test share.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "app-frame/application/Application.h"
#include "ui/views/audio-canvas/AmpRuler.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;

std::vector<std::string> texts(const UI::AmpRuler& ruler, bool visibleOnly = false) {
  std::vector<std::string> out;
  for (const auto& l : ruler.getLabels())
    if (!visibleOnly || l.label->isVisible()) out.push_back(l.text.StdString());
  return out;
}

// The decimal separator is set through a static call and so outlasts a test; the destructor sets
// it back with 0. audio and scale are members, so they outlive the rulers built on them.
class AmpRulers : public widget_test::WidgetFixture {
 protected:
  AmpRulers() {
    useTestFonts();
    String::SetDecimalSeparatorForTesting('.');
    scale.laneCount = 1;
    scale.setLength(120);
    scale.setLimits({-1, 1});
    scale.setRange({-1, 1}, true);
    scale.defaultRange = value_range<float>(-1, 1);
  }
  ~AmpRulers() override { String::SetDecimalSeparatorForTesting(0); }
  UI::AudioCanvas audio{44100};
  UI::AmpScale scale{"Amp"};
};

TEST_F(AmpRulers, SampleValuesStepByHalvesOnAHundredAndTwentyRows) {
  UI::AmpRuler ruler(&audio, frame, root, "Amp Ruler", &scale, checked_value<unsigned int>(0u));
  EXPECT_EQ(ruler.getWidth(), 41);
  ruler.setBounds(0, 0, 41, 120);
  ruler.setMode(1);
  EXPECT_EQ(ruler.getCaption()->getText().StdString(), "samp");
  EXPECT_EQ(texts(ruler), (std::vector<std::string>{"-1", "-0.5", "0", "0.5", "1"}));
  EXPECT_FALSE(ruler.getLabels().front().label->isVisible()) << "-1 crosses the lane's edge";
  EXPECT_FALSE(ruler.getLabels().back().label->isVisible()) << "1 crosses the lane's edge";
  EXPECT_EQ(ruler.getMinorTicks().size(), 16u) << "four after every value but the last";
  // The zero row is 60 (59.5 rounded to even), so -1 falls on row 120, below
  // the lane: no tick.
  EXPECT_EQ(ruler.getMajorTicks().size(), 4u);
  // Labels run from the lowest value up, so index 2 is the 0.
  EXPECT_EQ(ruler.getLabels()[2].label->getName().StdString(), "AmpRuler Channel 0 Label 2");
}

TEST_F(AmpRulers, LabelTextsByMode) {
  struct Case {
    int mode;
    float value;
    int decimals;
    float step;
    const char* text;
  };
  // Mode 0 loses the sign: 0.5 and -0.5 both give 20 log10(0.5) = -6.02, shown as -6. Mode 3
  // multiplies by 100. Trailing zeros are dropped, as in 12.5 for four decimals, and mode 7 gives
  // an empty text.
  const Case cases[] = {
      {1, 0.5f, 1, 0.5f, "0.5"},    {1, -1.0f, 1, 0.5f, "-1"},   {3, 0.5f, 1, 0.5f, "50"},
      {3, 0.125f, 4, 0.125f, "12.5"}, {2, 16383.5f, 1, 0.5f, "16383.5"}, {2, 16000, 0, 1000, "16000"},
      {0, 0.5f, 1, 1, "-6"},        {0, -0.5f, 1, 1, "-6"},      {0, 0, 0, 0, "-\xE2\x88\x9E"},
      {1, -0.0005f, 4, 0.0005f, "- .0005"}, {7, 0.5f, 1, 0.5f, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(UI::AmpRuler::formatLabel(c.mode, c.value, c.decimals, c.step).StdString(), c.text);
  }
}

TEST_F(AmpRulers, DecibelLabelsMirrorAboutTheZeroLineWhichReadsMinusInfinity) {
  scale.setLength(300);
  UI::AmpRuler ruler(&audio, frame, root, "Amp Ruler", &scale, checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 41, 300);
  ruler.setMode(0);
  EXPECT_EQ(ruler.getCaption()->getText().StdString(), "dB");
  const auto& labels = ruler.getLabels();
  // At least one mirrored pair plus the closing minus infinity, so that the indices below exist.
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(labels.back().text.StdString(), "-\xE2\x88\x9E");
  EXPECT_EQ(labels.back().row, scale.getPixelForValue(0, false, 0.0).get());
  const size_t sides = labels.size() - 1;
  ASSERT_EQ(sides % 2, 0u);
  for (size_t i = 0; i < sides / 2; ++i) {
    // The upper side comes first, then the lower side in the same order, then the zero line, so
    // label i pairs with sides / 2 + i. Mirrored rows add up to twice the zero row, give or take 1
    // for rounding.
    EXPECT_EQ(labels[i].text, labels[sides / 2 + i].text) << "the upper and the lower side read alike";
    EXPECT_NEAR(labels[i].row + labels[sides / 2 + i].row, 2 * labels.back().row, 1);
  }
  EXPECT_EQ(labels[0].text.StdString(), "0") << "full scale";
  for (size_t i = 1; i < sides / 2; ++i) EXPECT_GE(labels[i].row - labels[i - 1].row, 12);
}

// A range without span has no rows per value: the decibel step loop would
// never leave its first step, the linear one would step by zero.
TEST_F(AmpRulers, ARangeWithoutSpanGivesNoLabels) {
  for (int mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    scale.setRange({0.5f, 0.5f}, true);
    UI::AmpRuler ruler(&audio, frame, root, "Amp Ruler", &scale, checked_value<unsigned int>(0u));
    ruler.setBounds(0, 0, 41, 120);
    ruler.setMode(mode);
    ruler.updateLayout();
    EXPECT_TRUE(ruler.getLabels().empty());
    EXPECT_TRUE(ruler.getMajorTicks().empty() && ruler.getMinorTicks().empty());
    // The range changes under a ruler already laid out, with no updateLayout call from the test.
    scale.setRange({0, 0}, true);
    EXPECT_TRUE(ruler.getLabels().empty());
  }
}

TEST_F(AmpRulers, TheWheelZoomsAboutTheZeroLineNearItAndTheResetGesturesRestore) {
  UI::AmpRuler ruler(&audio, frame, root, "Amp Ruler", &scale, checked_value<unsigned int>(0u));
  ruler.setBounds(0, 0, 41, 120);
  // Limits wider than defaultRange let the double click show that it returns to defaultRange, not
  // to the limits.
  scale.setLimits({-2, 2});
  scale.setRange({-1, 1}, true);
  const int zero = scale.getPixelForValue(0, false, 0.0).get();
  // 10 rows from the zero row is within 120 / 8 = 15, so that row stays put.
  ruler.onMouseWheel(Point(10, zero + 10), 120, 0);
  EXPECT_EQ(scale.getPixelForValue(0, false, 0.0).get(), zero) << "within an eighth of the lane of the zero row";
  // The new rows span 119 / 1.1 of the lane's 119 row distances.
  EXPECT_NEAR(scale.range.max - scale.range.min, 2 / 1.1f, 0.01);
  ruler.onMouseLeftDoubleClick(Point(10, 10), 0);
  EXPECT_EQ(scale.range, value_range<float>(-1, 1));
  // A span of 100 on 100 rows: one notch leaves 99 / 1.1 row distances, 91.
  scale.setLength(100);
  scale.setLimits({-1000, 1000});
  scale.setRange({-50, 50}, true);
  // Row 10 is about 40 rows from zero, beyond 100 / 8 = 12.5, yet the span shrinks by the same
  // factor.
  ruler.onMouseWheel(Point(10, 10), 120, 0);
  EXPECT_NEAR(scale.range.max - scale.range.min, 100 / 1.1f, 0.01);
  EXPECT_EQ(std::lround(scale.range.max - scale.range.min), 91);
  int clicks = 0;
  ruler.rightClick.connect([&]() { ++clicks; });
  ruler.onMouseRightRelease(Point(1, 1), 0);
  EXPECT_EQ(clicks, 1);
}

TEST_F(AmpRulers, TheModeIsKeptInThePreferences) {
  Application app("Tessaly", "Amp Ruler Test");
  Util::ConfigFile* prefs = app.getConfigFile();
  ASSERT_NE(prefs, nullptr);
  // Stored before the ruler exists, because the mode is checked right after construction.
  prefs->SetInt(String("AmpRuler.Mode"), 2);
  {
    UI::AmpRuler ruler(&audio, frame, root, "Amp Ruler", &scale, checked_value<unsigned int>(0u));
    EXPECT_EQ(ruler.getMode(), 2);
    EXPECT_EQ(ruler.getCaption()->getText().StdString(), "16-bit");
    ruler.setMode(3);
  }
  // Read after the ruler is gone, so the check holds whether setMode or the destructor writes the
  // value. A missing key would give -1.
  EXPECT_EQ(prefs->GetInt(String("AmpRuler.Mode"), -1), 3);
  UI::AmpRuler later(&audio, frame, root, "Amp Ruler", &scale, checked_value<unsigned int>(0u));
  EXPECT_EQ(later.getMode(), 3);
  EXPECT_EQ(later.getCaption()->getText().StdString(), "%");
}

}  // namespace
