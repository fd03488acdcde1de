/*
 * Checks how a spectrogram display takes its settings and passes them on. Each test builds a
 * display on the fixture's scales, calls setters, then reads the result from the display's
 * settings record and from the frequency or magnitude scale it shares. Refused values must leave
 * both as they were. The last test attaches a source and checks that the calculator behind the
 * display carries the record too.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "ui/views/audio-canvas/AudioDisplayEditListSource.h"
#include "ui/views/audio-canvas/AudioUpdater.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/Spectrogram.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/views/audio-canvas/tests/DataClip.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using Range = value_range<uint64_t>;

// The display works on the fixture's own scales, so a test can read its effects directly from freq
// and mag.
class SpectrogramDisplay : public widget_test::WidgetFixture {
 protected:
  SpectrogramDisplay() : audio(44100.0f), time("Time", -1, -1, false), freq(String("Freq"), true), mag(String("Mag")) {
    EXPECT_TRUE(clip->ready());
    time.setLength(10000);
    time.setPixelLength(100);
    // The range includes both ends: samples 0 to 9999 over 100 pixels make 100 samples a pixel.
    time.setViewRange(Range(0, 9999), true);
    freq.laneCount = 1;
    // Starts on a law other than Mel, so finding Mel later proves that constructing the display
    // set it.
    freq.setScaleType(UI::FreqScaleType::Log);
    freq.setLength(64);
    freq.setLimits(value_range<float>(0.0f, 22050.0f));
    freq.setRange(value_range<float>(20.0f, 20000.0f), false);
  }
  // The bounds match the lengths given to the scales: 100 pixels of time by 64 of frequency.
  std::unique_ptr<UI::Spectrogram> display() {
    auto s = std::make_unique<UI::Spectrogram>(&audio, frame, root, "S", &updater, &time, &freq, &mag, false, true);
    s->setBounds(0, 0, 100, 64);
    return s;
  }
  std::shared_ptr<audio_canvas_test::DataClip> clip =
      audio_canvas_test::DataClip::make(1, audio_canvas_test::rampData(1, 10000));
  UI::AudioCanvas audio;
  UI::AudioUpdater updater;
  UI::TimeScale time;
  UI::FreqScale freq;
  UI::MagScale mag;
};

TEST_F(SpectrogramDisplay, ANewDisplayShowsTheMelLawAndTheDefaultSettings) {
  auto s = display();
  EXPECT_EQ(freq.scaleType, UI::FreqScaleType::Mel);
  EXPECT_EQ(s->getSettings(), UI::SpectrogramSettings());
  EXPECT_TRUE(s->isOpaque());
}

TEST_F(SpectrogramDisplay, ColourMapsAndMagnitudeRangesChangeOnlyForNewValidValues) {
  auto s = display();
  int signals = 0;
  s->colorMapChanged.connect([&] { ++signals; });
  // 8 is refused as invalid and 1 is already the current map, so neither may signal.
  s->setColorMap(8);
  s->setColorMap(1);
  EXPECT_EQ(signals, 0);
  EXPECT_EQ(mag.colorMap, 1u);
  s->setColorMap(3);
  EXPECT_EQ(signals, 1);
  EXPECT_EQ(mag.colorMap, 3u);
  EXPECT_EQ(s->getSettings().colorMap, 3);

  // The width is 0.5 dB, so the default of -120 to 0 stays.
  s->setMagRange(value_range<float>(-60.0f, -59.5f));
  EXPECT_EQ(s->getSettings().magRange, value_range<float>(-120.0f, 0.0f)) << "narrower than 1 dB";
  s->setMagRange(value_range<float>(-90.0f, 0.0f));
  EXPECT_EQ(s->getSettings().magRange, value_range<float>(-90.0f, 0.0f));
  EXPECT_EQ(mag.getRange(), value_range<float>(-90.0f, 0.0f));

  s->setFreqScaleType(3);
  EXPECT_EQ(freq.scaleType, UI::FreqScaleType::Log);
  EXPECT_EQ(s->getSettings().freqScaleType, 3);
}

// This system's own rule: a reversed range (which the magnitude scale does
// not hold, and which would paint loud as dark) and a mode outside 0 to 2
// (which computes nothing) are refused and leave the settings as they were.
TEST_F(SpectrogramDisplay, AReversedRangeAndAModeWithoutAnAnalysisAreIgnored) {
  auto s = display();
  // A range other than the default shows that a refusal keeps the current value and doesn't reset
  // it.
  s->setMagRange(value_range<float>(-90.0f, 0.0f));
  s->setMagRange(value_range<float>(0.0f, -90.0f));
  EXPECT_EQ(s->getSettings().magRange, value_range<float>(-90.0f, 0.0f));
  EXPECT_EQ(mag.getRange(), value_range<float>(-90.0f, 0.0f));
  // Reversed by exactly 1 dB: max - min is -1, so a width check that dropped the sign would let it
  // through.
  s->setMagRange(value_range<float>(-59.0f, -60.0f));
  EXPECT_EQ(s->getSettings().magRange, value_range<float>(-90.0f, 0.0f));
  s->setMode(2);
  // The nearest values outside 0 to 2, then both int32 extremes. The lowest is written as a
  // subtraction because 2147483648 doesn't fit an int.
  for (int32_t mode : {3, -1, 2147483647, -2147483647 - 1}) {
    s->setMode(mode);
    EXPECT_EQ(s->getSettings().mode, 2) << mode;
  }
  s->setMode(1);
  EXPECT_EQ(s->getSettings().mode, 1);
}

// This system's own rule: a NaN or infinite end would make every byte's
// scale factor NaN, so such a range is refused.
TEST_F(SpectrogramDisplay, AMagnitudeRangeWithANonFiniteEndIsIgnored) {
  auto s = display();
  s->setMagRange(value_range<float>(-90.0f, 0.0f));
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Comparisons with NaN are false and an infinite end gives an infinite width, so asking only
  // whether the width is below 1 dB would catch none of these.
  for (const value_range<float>& r : {value_range<float>(nan, 0.0f), value_range<float>(-90.0f, nan),
                                      value_range<float>(-inf, 0.0f), value_range<float>(-90.0f, inf),
                                      value_range<float>(nan, nan)}) {
    SCOPED_TRACE(testing::Message() << r.min << " .. " << r.max);
    s->setMagRange(r);
    EXPECT_EQ(s->getSettings().magRange, value_range<float>(-90.0f, 0.0f));
    EXPECT_EQ(mag.getRange(), value_range<float>(-90.0f, 0.0f));
  }
}

TEST_F(SpectrogramDisplay, ItsCalculatorIsASpectrogramCalculatorWithTheRecord) {
  auto s = display();
  // Set before a source is attached, and different from the default window, so the calculator can
  // only have it from the display's record.
  s->setWindowType(0);
  s->setSource(std::make_shared<UI::AudioDisplayEditListSource>("c", clip, clip->createReader(0),
                                                                UI::AudioDisplayEditListSource::ChannelMode{}));
  auto* calc = dynamic_cast<UI::SpectrogramCalculator*>(s->getCalculator().get());
  ASSERT_NE(calc, nullptr);
  EXPECT_EQ(calc->getCurrentSettings().windowType, 0);
  s->clearSource();
}

}  // namespace
