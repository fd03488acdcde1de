#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "dsp/meters/SpectrumMeter.h"
#include "dsp/meters/tests/MeterTestSupport.h"

using namespace DSP;
using namespace DSP::Meter::SpectrumMeter;

namespace {

// A second thread that feeds the meter a 1 kHz sine in 1024-frame blocks
// until stopped.
class ProcessingElsewhere {
 public:
  explicit ProcessingElsewhere(Spectrum& spectrum)
      : audio_([this, &spectrum] {
          ElementTest::Buffers b(2, 1024);
          unsigned position = 0;
          while (!stop_.load()) {
            for (unsigned c = 0; c < 2; ++c)
              for (unsigned i = 0; i < 1024; ++i) b.data[c][i] = MeterTest::Sine(0.5, 1000, 48000, position + i);
            spectrum.Process(1024, b.get());
            position += 1024;
          }
        }) {}
  ~ProcessingElsewhere() { stop(); }
  void stop() {
    stop_ = true;
    if (audio_.joinable()) audio_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread audio_;
};

// Waits up to ten seconds for the channel's spectrum to show the sine.
bool WaitForPublishedSpectrum(Spectrum& spectrum, unsigned channel) {
  std::vector<float> shown(4097, 0.0f);
  unsigned bins = 0, type = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (spectrum.copySpectrum(shown.data(), bins, type, channel, false) && bins > 0 && shown[85] > 0.0f) return true;
    std::this_thread::yield();
  }
  return false;
}

// The view switches the analysis on from the UI thread while the audio
// thread processes; the processing side must see the switch without a lock
// (the ThreadSanitizer tree reports a plain flag here).
TEST(SpectrumMeterEnable, SwitchedOnWhileProcessingElsewhere) {
  ElementTest::TestHost host;
  Spectrum spectrum(&host, kChannelConfigStereo, 0, Spectrum::StreamName(), 48000.0f);
  spectrum.subscribe(0);
  ProcessingElsewhere audio(spectrum);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  spectrum.enable();
  const bool published = WaitForPublishedSpectrum(spectrum, 0);
  audio.stop();
  EXPECT_TRUE(spectrum.isEnabled());
  EXPECT_TRUE(published);
}

// The views claim and release channels on the UI thread while the audio
// thread reads the counts to pick the channels it analyses: the counts stay
// balanced, and a channel claimed while processing runs is analysed (the
// ThreadSanitizer tree reports a plain counter here).
TEST(SpectrumMeterEnable, ChannelsClaimedWhileProcessingElsewhere) {
  ElementTest::TestHost host;
  Spectrum spectrum(&host, kChannelConfigStereo, 0, Spectrum::StreamName(), 48000.0f);
  spectrum.enable();
  ProcessingElsewhere audio(spectrum);
  for (unsigned k = 0; k < 2000; ++k) {
    spectrum.subscribe(1 + k % 3);
    spectrum.unsubscribe(1 + (k + 1) % 3);  // at times before its claim: stays at 0
  }
  for (unsigned a = 1; a < 4; ++a) {
    spectrum.unsubscribe(a);
    spectrum.unsubscribe(a);
  }
  spectrum.subscribe(2);
  const bool published = WaitForPublishedSpectrum(spectrum, 2);
  audio.stop();
  EXPECT_TRUE(published);
  std::vector<int> counts;
  for (unsigned a = 0; a < 4; ++a) counts.push_back(spectrum.GetSubscriberCount(a));
  EXPECT_EQ((std::vector<int>{0, 0, 1, 0}), counts);
}

}  // namespace
