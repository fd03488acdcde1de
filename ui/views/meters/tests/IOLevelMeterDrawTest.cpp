#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <vector>

#include "ui/graphics/DIBSection.h"
#include "ui/views/meters/tests/IOLevelMeterTestSupport.h"

namespace {

using DSP::Meter::Level::ChannelLevels;
using io_meter_test::amplitude;
using io_meter_test::resultOf;

class IOLevelMeterDrawing : public io_meter_test::MeterFixture {
 protected:
  static int green(uint32_t p) { return int(p >> 8 & 0xFF); }
  static int red(uint32_t p) { return int(p >> 16 & 0xFF); }
  static int blue(uint32_t p) { return int(p & 0xFF); }
};

// Every copy from another context, with the source rectangle asked for and
// the size of the image it came from.
class CopyRecorder : public UI::MemoryDrawContext {
 public:
  struct Copy {
    UI::Rect source;
    int imageWidth, imageHeight;
  };
  explicit CopyRecorder(int w, int h) : MemoryDrawContext("Copies") {
    setSize(UI::Size(w, h), 1.0f);
    setOrigin(UI::Point(0, 0));
    setClip(UI::Rect(0, w - 1, 0, h - 1));
  }
  void drawContext(UI::MemoryDrawContext* other, const UI::Rect& source, const UI::Point& at, bool blend,
                   unsigned char alpha) override {
    auto buffer = other->getDIBSection();
    copies.push_back({source, buffer ? buffer->getWidth() : 0, buffer ? buffer->getHeight() : 0});
    MemoryDrawContext::drawContext(other, source, at, blend, alpha);
  }
  std::vector<Copy> copies;
};

TEST_F(IOLevelMeterDrawing, LitRowsAtTheWindowAlphaUnlitAtASixteenthClipLightsOnTop) {
  make();  // 24 x 274, stereo: columns 0..10 and 13..23
  params.displayType.set(1);
  params.showPeakHold.set(false);  // the hold mark would be copied over the lit top
  ChannelLevels r;
  r.peak = r.heldPeak = r.maxPeak = amplitude(-20.0f);  // pixel 150: window row 123
  show(resultOf(r));
  struct Case {
    unsigned char alpha;
    int lit, unlit;  // green of the lit and unlit rows over black
  };
  for (const Case& c : {Case{255, 255, 15}, Case{128, 128, 8}}) {
    SCOPED_TRACE(int(c.alpha));
    meter->setAlpha(c.alpha);
    ASSERT_EQ(meter->getEffectiveAlpha(), c.alpha);
    const golden::Pixels px = widget_test::renderAlone(meter, 0xFF000000u);
    // The inactive clip colour 0xFF414346 at the window alpha.
    for (int x : {0, 10, 13, 23}) {
      for (int y = 0; y <= 9; ++y) {
        const uint32_t p = px.at(x, y);
        ASSERT_NEAR(red(p), int(0x41) * c.alpha / 255, 1) << x << "," << y;
        ASSERT_NEAR(green(p), int(0x43) * c.alpha / 255, 1) << x << "," << y;
        ASSERT_NEAR(blue(p), int(0x46) * c.alpha / 255, 1) << x << "," << y;
      }
      for (int y : {10, 11}) ASSERT_EQ(px.at(x, y), 0xFF000000u) << "the gap under the clip light";
      for (int y = 12; y <= 122; ++y) {
        ASSERT_NEAR(green(px.at(x, y)), c.unlit, 1) << x << "," << y;
        ASSERT_EQ(red(px.at(x, y)), 0);
      }
      for (int y = 123; y <= 273; ++y) ASSERT_NEAR(green(px.at(x, y)), c.lit, 1) << x << "," << y;
    }
    for (int x : {11, 12})
      for (int y = 0; y < 274; ++y) ASSERT_EQ(px.at(x, y), 0xFF000000u) << "the gap between the columns";
  }
}

TEST_F(IOLevelMeterDrawing, EveryCopyFromABarImageStaysInsideTheImage) {
  Options o;
  o.height = 100;
  make(o);
  show(resultOf([] {
    ChannelLevels r;
    r.rms = amplitude(-3.0f);
    r.peak = r.heldPeak = r.maxPeak = 1.0f;
    return r;
  }()));
  // Resizing does not render the images again: they keep 88 rows and
  // columns 11 pixels wide while the meter asks for more.
  meter->setBounds(0, 0, 60, 200);
  show(resultOf([] {
    ChannelLevels r;
    r.rms = amplitude(-3.0f);
    r.peak = r.heldPeak = r.maxPeak = 1.0f;
    return r;
  }()));
  ASSERT_EQ(meter->getBarImage(0)->getDIBSection()->getHeight(), 88);
  CopyRecorder dc(60, 200);
  meter->draw(dc);
  ASSERT_FALSE(dc.copies.empty());
  for (const CopyRecorder::Copy& c : dc.copies) {
    EXPECT_GE(c.source.left, 0);
    EXPECT_GE(c.source.top, 0);
    EXPECT_LT(c.source.right, c.imageWidth) << UI::Rect::toString(c.source).CStr();
    EXPECT_LT(c.source.bottom, c.imageHeight) << UI::Rect::toString(c.source).CStr();
    EXPECT_FALSE(c.source.isEmpty());
  }
}

// Stereo "RMS + Peak": RMS lit, the part up to the peak at half alpha with a
// brighter top edge, the hold mark, and one lit clip light.
TEST_F(IOLevelMeterDrawing, RmsAndPeakBarsMatchTheirPicture) {
  Options o;
  o.width = 24;
  o.height = 60;
  make(o);
  params.displayType.set(2);
  DSP::Meter::Level::LevelResult result = resultOf(ChannelLevels());
  ChannelLevels& left = result.channels[0];
  left.rms = amplitude(-20.0f);
  left.peak = amplitude(-6.0f);
  left.heldPeak = left.maxPeak = amplitude(-2.0f);
  ChannelLevels& right = result.channels[1];
  right.rms = amplitude(-10.0f);
  right.peak = right.heldPeak = right.maxPeak = amplitude(-1.0f);
  right.clipLatched = true;
  show(result);
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(meter), "io_level_meter_rms_peak"));
}

// K-14 with its three zones, a signal border and a hold mark two rows high.
TEST_F(IOLevelMeterDrawing, KSystemBarsWithABorderMatchTheirPicture) {
  Options o;
  o.width = 20;
  o.height = 120;
  make(o);
  params.kSystemScale.set(1);
  params.displayType.set(3);
  meter->setProperty<checked_value<unsigned int>>(String("Signal Border Color"),
                                                  checked_value<unsigned int>(0xFF2060FFu));
  meter->setProperty<unsigned int>(String("Peak Indicator Height"), 2u);
  ChannelLevels r;
  r.rmsK = amplitude(2.0f);
  r.peakK = amplitude(8.0f);
  r.heldPeakK = r.maxPeakK = amplitude(11.0f);
  show(resultOf(r));
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(meter), "io_level_meter_k_system"));
}

// "Integrated": the channel bars up to the sample peak, the loudness bar
// over the whole width, the loudness-range marks and the reference line.
TEST_F(IOLevelMeterDrawing, IntegratedLoudnessMatchesItsPicture) {
  Options o;
  o.width = 30;
  o.height = 100;
  make(o);
  params.lufsScale.set(3);  // EBU +9: -41 .. -14 LUFS
  params.displayType.set(6);
  meter->setProperty<unsigned int>(String("LRA Indicator"), 0xFFFFFFFFu);
  meter->setProperty<bool>(String("Enable reference line"), true);
  ChannelLevels r;
  r.integrated = amplitude(-20.0f);
  r.peak = amplitude(-17.0f);
  r.heldPeak = r.maxPeak = amplitude(-16.0f);
  r.loudnessRangeLow = -30.0f;
  r.loudnessRangeHigh = -22.0f;
  show(resultOf(r));
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(meter), "io_level_meter_integrated"));
}

// Levels that are no number or absurd (a faulty source, a meter that kept
// an overflow) become rows within the meter in every display: NaN lights
// nothing, and every copy from a bar image stays inside it.
TEST_F(IOLevelMeterDrawing, LevelsThatAreNoNumberOrAbsurdDrawWithinTheMeter) {
  make();
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (unsigned display = 0; display <= 6; ++display)
    for (float level : {nan, inf, -inf, 3e38f, -3e38f, 1e30f}) {
      SCOPED_TRACE(testing::Message() << "display " << display << ", level " << level);
      params.displayType.set(display);
      ChannelLevels r;
      for (float* v : {&r.peak, &r.heldPeak, &r.maxPeak, &r.rms, &r.heldRMS, &r.maxRMS, &r.momentary, &r.shortTerm,
                       &r.integrated, &r.heldMomentary, &r.maxMomentary, &r.maxShortTerm, &r.maxIntegrated,
                       &r.loudnessRangeLow, &r.loudnessRangeHigh})
        *v = level;
      show(resultOf(r));
      CopyRecorder dc(24, 274);
      meter->draw(dc);
      for (const CopyRecorder::Copy& c : dc.copies) {
        ASSERT_GE(c.source.left, 0);
        ASSERT_GE(c.source.top, 0);
        ASSERT_LT(c.source.right, c.imageWidth) << UI::Rect::toString(c.source).CStr();
        ASSERT_LT(c.source.bottom, c.imageHeight) << UI::Rect::toString(c.source).CStr();
      }
      widget_test::renderAlone(meter, 0xFF000000u);
    }
}

}  // namespace
