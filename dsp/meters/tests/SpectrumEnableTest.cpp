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

// The view switches the analysis on from the UI thread while the audio
// thread processes; the processing side must see the switch without a lock
// (the ThreadSanitizer tree reports a plain flag here).
TEST(SpectrumMeterEnable, SwitchedOnWhileProcessingElsewhere) {
  ElementTest::TestHost host;
  Spectrum spectrum(&host, kChannelConfigStereo, 0, Spectrum::StreamName(), 48000.0f);
  spectrum.subscribe(0);
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    ElementTest::Buffers b(2, 1024);
    unsigned position = 0;
    while (!stop.load()) {
      for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < 1024; ++i) b.data[c][i] = MeterTest::Sine(0.5, 1000, 48000, position + i);
      spectrum.Process(1024, b.get());
      position += 1024;
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  spectrum.enable();
  std::vector<float> shown(4097, 0.0f);
  unsigned bins = 0, type = 0;
  bool published = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!published && std::chrono::steady_clock::now() < deadline) {
    published = spectrum.copySpectrum(shown.data(), bins, type, 0, false) && bins > 0 && shown[85] > 0.0f;
    std::this_thread::yield();
  }
  stop = true;
  audio.join();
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
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    ElementTest::Buffers b(2, 1024);
    unsigned position = 0;
    while (!stop.load()) {
      for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < 1024; ++i) b.data[c][i] = MeterTest::Sine(0.5, 1000, 48000, position + i);
      spectrum.Process(1024, b.get());
      position += 1024;
    }
  });
  for (unsigned k = 0; k < 2000; ++k) {
    spectrum.subscribe(1 + k % 3);
    spectrum.unsubscribe(1 + (k + 1) % 3);  // at times before its claim: stays at 0
  }
  for (unsigned a = 1; a < 4; ++a) {
    spectrum.unsubscribe(a);
    spectrum.unsubscribe(a);
  }
  spectrum.subscribe(2);
  std::vector<float> shown(4097, 0.0f);
  unsigned bins = 0, type = 0;
  bool published = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!published && std::chrono::steady_clock::now() < deadline) {
    published = spectrum.copySpectrum(shown.data(), bins, type, 2, false) && bins > 0 && shown[85] > 0.0f;
    std::this_thread::yield();
  }
  stop = true;
  audio.join();
  EXPECT_TRUE(published);
  std::vector<int> counts;
  for (unsigned a = 0; a < 4; ++a) counts.push_back(spectrum.GetSubscriberCount(a));
  EXPECT_EQ((std::vector<int>{0, 0, 1, 0}), counts);
}

}  // namespace
