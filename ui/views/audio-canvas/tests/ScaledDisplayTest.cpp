#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/views/audio-canvas/AmpScale.h"
#include "ui/views/audio-canvas/AudioDisplayEditListSource.h"
#include "ui/views/audio-canvas/AudioUpdater.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/Spectrogram.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/views/audio-canvas/Waveform.h"
#include "ui/views/audio-canvas/tests/DataClip.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

// The displays' bitmaps are computed in device pixels at the window's
// interface scale and drawn over the display's whole extent, where the
// rulers' scales place them, at every interface scale.
namespace {

using Range = value_range<uint64_t>;
using audio_canvas_test::DataClip;

constexpr uint32_t kBackground = 0xFF202020u;
constexpr int kWidth = 200, kHeight = 60;
constexpr uint64_t kLength = 20000;

class ScaledDisplays : public widget_test::HostedFixture {
 protected:
  ScaledDisplays() : time("Time", -1, -1, false), amp("Amp"), freq(String("Freq"), true), mag(String("Mag")) {
    time.setLength(kLength);
    time.setPixelLength(kWidth);
    time.setViewRange(Range(0, kLength - 1), true);
    amp.laneCount = 1;
    amp.setLength(kHeight);
    amp.setLimits(value_range<float>(-1, 1));
    amp.setRange(value_range<float>(-1, 1), true);
    freq.laneCount = 1;
    freq.setLength(kHeight);
    freq.setLimits(value_range<float>(0.0f, 22050.0f));
    freq.setRange(value_range<float>(20.0f, 20000.0f), false);
  }
  void setInterfaceScale(double scale) {
    auto* platformHost = dynamic_cast<UI::Native::PlatformHostWindow*>(host.get());
    auto* peer = platformHost ? dynamic_cast<UI::Native::HeadlessWindowPeer*>(platformHost->getPeer()) : nullptr;
    ASSERT_NE(peer, nullptr);
    peer->setBackingScale(scale);
    ASSERT_FLOAT_EQ(frame->getBackingScaleFactor(), static_cast<float>(scale));
  }
  // Silence, then a full-scale square wave over the last fifth of the clip.
  static std::shared_ptr<DataClip> loudEnd() {
    std::vector<float> data(kLength, 0.0f);
    for (uint64_t i = kLength * 4 / 5; i < kLength; ++i) data[i] = (i / 20) % 2 ? 0.95f : -0.95f;
    auto clip = DataClip::make(1, data);
    EXPECT_TRUE(clip->ready());
    return clip;
  }
  static std::shared_ptr<UI::AudioDisplaySource> sourceOf(const std::shared_ptr<DataClip>& clip) {
    return std::make_shared<UI::AudioDisplayEditListSource>("c", clip, clip->createReader(0),
                                                            UI::AudioDisplayEditListSource::ChannelMode{});
  }
  UI::AudioCanvas audio{44100.0f};
  UI::AudioUpdater updater;
  UI::TimeScale time;
  UI::AmpScale amp;
  UI::FreqScale freq;
  UI::MagScale mag;
};

// Whether any pixel of a device column differs from the background, in the
// rows [top, bottom].
bool columnPainted(const golden::Pixels& p, int x, int top, int bottom) {
  for (int y = top; y <= bottom; ++y)
    if (p.at(x, y) != kBackground) return true;
  return false;
}

TEST_F(ScaledDisplays, EveryDisplayFillsItsExtentWhereItsRulersPlaceTheAudio) {
  enum class View { Waveform, Spectrogram };
  for (View view : {View::Waveform, View::Spectrogram}) {
    for (double scale : {0.5, 0.81, 1.0, 2.0}) {
      SCOPED_TRACE(::testing::Message() << (view == View::Waveform ? "waveform" : "spectrogram") << " at scale "
                                        << scale);
      setInterfaceScale(scale);
      std::unique_ptr<UI::AudioDisplay> display;
      if (view == View::Waveform)
        display = std::make_unique<UI::Waveform>(&audio, frame, root, "W", 0, &updater, &time, &amp, false, true);
      else
        display = std::make_unique<UI::Spectrogram>(&audio, frame, root, "S", &updater, &time, &freq, &mag, false,
                                                    true);
      display->setBounds(0, 0, kWidth, kHeight);
      display->setSource(sourceOf(loudEnd()), nullptr, nullptr, true);
      auto bitmap = display->getBitmap();
      ASSERT_TRUE(bitmap);
      EXPECT_EQ(bitmap->getWidth(), std::lround(kWidth * scale));
      ASSERT_EQ(display->getCalculator()->getFinalColumns(), bitmap->getWidth());

      const golden::Pixels p = widget_test::renderAlone(display.get(), kBackground, static_cast<float>(scale));
      ASSERT_EQ(p.width, std::lround(kWidth * scale));
      ASSERT_EQ(p.height, std::lround(kHeight * scale));
      // The loud stretch starts where the time ruler puts its first sample.
      const int loudAt = static_cast<int>(time.getPixelForSample(kLength * 4 / 5, false).get());
      ASSERT_GT(loudAt, kWidth / 2);
      const int lastColumn = p.width - 1, lastRow = p.height - 1;
      if (view == View::Waveform) {
        // The square wave reaches the top quarter of the lane; the silence
        // stays on the zero line.
        const int quarter = p.height / 4;
        for (int x = 0; x < static_cast<int>((loudAt - 3) * scale); ++x)
          ASSERT_FALSE(columnPainted(p, x, 0, quarter)) << "silent column " << x;
        for (int x = static_cast<int>(std::ceil((loudAt + 3) * scale)); x <= lastColumn; ++x)
          ASSERT_TRUE(columnPainted(p, x, 0, quarter)) << "loud column " << x;
        EXPECT_TRUE(columnPainted(p, lastColumn, 0, lastRow));
      } else {
        // An opaque spectrogram covers every device pixel, to the last
        // column and row.
        for (int x : {0, loudAt, lastColumn})
          for (int y : {0, lastRow})
            EXPECT_NE(p.at(std::min(x, lastColumn), y), kBackground) << x << ", " << y;
        // The loud stretch is brighter than the silence before it.
        const int mid = lastRow / 2;
        EXPECT_NE(p.at(static_cast<int>((loudAt + 10) * scale), mid), p.at(static_cast<int>((loudAt - 20) * scale), mid));
      }
    }
  }
}

}  // namespace
