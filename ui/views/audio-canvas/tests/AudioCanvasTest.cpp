/*
 * Checks that an audio canvas keeps its sample period in step with the rate it holds, that its
 * change signal fires only when the rate differs, and that a window hands back the canvas it was
 * built on.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/views/audio-canvas/AudioCanvas.h"

namespace {

TEST(AudioCanvas, HoldsTheRateWithItsPeriodAndSignalsOnlyRealChanges) {
  UI::AudioCanvas canvas(44100.0f);
  EXPECT_EQ(canvas.getName(), "AudioCanvas");
  EXPECT_FLOAT_EQ(canvas.getSampleRate(), 44100.0f);
  EXPECT_FLOAT_EQ(canvas.getSamplePeriod(), 1.0f / 44100.0f);

  std::vector<float> heard;
  canvas.sampleRateChanged.connect([&](float rate) { heard.push_back(rate); });
  struct Step {
    float rate;
    bool signalled;
  };
  // The second 48000 step repeats the rate just set, so a setter that signals on every call fails
  // there.
  const Step steps[] = {{44100.0f, false}, {48000.0f, true}, {48000.0f, false}, {96000.0f, true}};
  for (const Step& s : steps) {
    const size_t before = heard.size();
    canvas.setSampleRate(s.rate);
    EXPECT_EQ(heard.size(), before + (s.signalled ? 1u : 0u)) << s.rate;
    if (s.signalled) { EXPECT_FLOAT_EQ(heard.back(), s.rate); }
    EXPECT_FLOAT_EQ(canvas.getSampleRate(), s.rate);
    EXPECT_FLOAT_EQ(canvas.getSamplePeriod(), 1.0f / s.rate);
  }
}

TEST(AudioCanvas, WindowsKeepTheCanvasTheyWereMadeOn) {
  UI::AudioCanvas canvas(48000.0f);
  UI::AudioCanvasWindow window(&canvas);
  EXPECT_EQ(window.getAudioCanvas(), &canvas);
}

}  // namespace
