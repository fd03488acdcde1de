// The phase, streamer, spectrum and spectrogram elements on a processing
// thread of their own: no heap call there for blocks of 1 to 4096 frames
// with every stream delivering, while the UI side changes settings, analyser
// users, averaging and delivery between blocks.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/AudioStreamer.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/PhaseMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/SpectrumMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/StreamingSpectrogram.h"
#include "RealTimeSupport.h"
#include "tests/support/TestElementHost.h"

namespace {

using Ormelin::DSP::Meter::AudioStreamer::AudioStreamer;
using Ormelin::DSP::Meter::AudioStreamer::AudioStreamerResult;
using Ormelin::DSP::Meter::Phase::BalanceResult;
using Ormelin::DSP::Meter::Phase::CorrelationResult;
using Ormelin::DSP::Meter::Phase::Phase;
using Ormelin::DSP::Meter::SpectrumMeter::TavroSpectrum;
using Ormelin::DSP::Meter::SpectrumMeter::TavroSpectrumMeterResult;
using Ormelin::DSP::Meter::StreamingSpectrogram::StreamingSpectrogram;
using Ormelin::DSP::Meter::StreamingSpectrogram::StreamingSpectrogramMeterResult;

// Each channel count gets a fresh rig and fresh elements, so nothing carries over from the mono
// pass to the stereo or six-channel one.
TEST(ViewMetersRealTime, NoHeapCallOnTheProcessingThread) {
  // The checks below expect a count of zero, which would prove nothing if the heap counter were
  // not running.
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  for (unsigned channels : {1u, 2u, 6u}) {
    SCOPED_TRACE(channels);
    MeterTest::RealTimeRig rig("ViewMeters", channels);
    TestSupport::TestElementHost& host = rig.host;
    const ::DSP::ChannelConfig config = ::DSP::ChannelConfigForChannelCount(channels);
    Phase phase(&host, config, String("Phase"), 48000.0f);
    AudioStreamer streamer(&host, config, 48000.0f);
    TavroSpectrum spectrum(&host, config, 0, 48000.0f);
    StreamingSpectrogram spectrogram(&host, config, nullptr, 48000.0f);
    // Records received per stream: 0 correlation, 1 balance, 2 streamer, 3 spectrum, 4
    // spectrogram. The loop over k at the end relies on this order.
    unsigned delivered[5] = {};
    phase.GetCorrelationDelegate().resultSignal.connect(
        [&](::DSP::ElementImpl*, const std::vector<CorrelationResult*>& b) { delivered[0] += unsigned(b.size()); });
    phase.GetBalanceDelegate().resultSignal.connect(
        [&](::DSP::ElementImpl*, const std::vector<BalanceResult*>& b) { delivered[1] += unsigned(b.size()); });
    streamer.resultSignal.connect(
        [&](AudioStreamer*, const std::vector<AudioStreamerResult*>& b) { delivered[2] += unsigned(b.size()); });
    spectrum.resultSignal.connect(
        [&](TavroSpectrum*, const std::vector<TavroSpectrumMeterResult*>& b) { delivered[3] += unsigned(b.size()); });
    spectrogram.resultSignal.connect([&](StreamingSpectrogram*, const std::vector<StreamingSpectrogramMeterResult*>& b) {
      delivered[4] += unsigned(b.size());
    });
    phase.GetCorrelationDelegate().startStream();
    phase.GetBalanceDelegate().startStream();
    streamer.StartDelivery();
    spectrum.StartDelivery();
    spectrogram.StartDelivery();
    for (unsigned a = 0; a < 4; ++a) spectrum.AddAnalyserUser(a);

    ::DSP::ElementImpl* elements[] = {&phase, &streamer, &spectrum, &spectrogram};
    // 160 steps make ten rounds of the 16-way switch, so step / 16 runs from 0 to 9 and the
    // remainders by 4, 5 and 6 below each take all their values. Step 99, for instance, is case 3
    // of round 6 and sets type 2 and averaging window 0.
    for (unsigned step = 0; step < 160; ++step) {
      const unsigned n = MeterTest::kBlockSizes[step % MeterTest::kBlockSizeCount];
      rig.Fill(n, 0.7, 440.0, 110.0);
      // Only some odd remainders change anything, so at least one block with unchanged settings
      // follows each change before the next one.
      switch (step % 16) {
        case 3:
          spectrum.SetEnumParam(::DSP::kUIThread, TavroSpectrum::kType, (step / 16) % 4);
          spectrum.SetEnumParam(::DSP::kUIThread, TavroSpectrum::kAverageWindowSize, (step / 16) % 6);
          break;
        case 5:
          spectrum.SetEnumParam(::DSP::kUIThread, TavroSpectrum::kWindowSize, (step / 16) % 5);
          spectrum.SetEnumParam(::DSP::kUIThread, TavroSpectrum::kOverlap, (step / 16) % 4);
          spectrum.SetEnumParam(::DSP::kUIThread, TavroSpectrum::kWindowType, (step / 16) % 5);
          break;
        case 7:
          // The user taken away is added back before the next block, so all four users are present
          // again whenever the spectrum runs.
          spectrum.ResetAveraging();
          spectrum.RemoveAnalyserUser(step % 4);
          spectrum.AddAnalyserUser(step % 4);
          break;
        case 9:
          spectrogram.SetEnumParam(::DSP::kUIThread, StreamingSpectrogram::kFFTSize, (step / 16) % 5);
          spectrogram.SetEnumParam(::DSP::kUIThread, StreamingSpectrogram::kFFTOverlap, (step / 16) % 6);
          spectrogram.SetEnumParam(::DSP::kUIThread, StreamingSpectrogram::kFFTWindow, (step / 16) % 5);
          break;
        case 11:
          // True at steps 11, 43, 75, 107 and 139. These stop and restart two streams with no
          // block in between and then reset; steps 27, 59 and so on only reset.
          if (step % 32 == 11) {
            streamer.StopDelivery();
            streamer.StartDelivery();
            phase.GetBalanceDelegate().stopStream();
            phase.GetBalanceDelegate().startStream();
          }
          for (auto* e : elements) e->Reset();
          break;
        case 13:
          // Step 13 turns correlation off and step 29 turns it on again, so it alternates in
          // stretches of 16 steps and is on for the last three.
          phase.SetBoolParam(::DSP::kUIThread, Phase::kEnableCorrelation, step % 32 != 13);
          break;
        default:
          break;
      }
      // UpdateUI follows the measured Run on purpose: what the UI side allocates while it hands
      // records over is not part of the count. ASSERT ends the test at the first heap call, and
      // the message names the element, step and block size.
      for (auto* e : elements) {
        ASSERT_EQ(rig.Run(*e, n), 0u) << e->GetName().StdString() << ", step " << step << ", " << n << " frames";
        e->UpdateUI();
      }
    }
    for (unsigned k = 0; k < 5; ++k) {
      // Balance needs two channels to compare, so a mono rig must deliver no balance record at
      // all, even though its stream was started.
      if (k == 1 && channels < 2) {
        EXPECT_EQ(delivered[k], 0u);
        continue;
      }
      // The low bound of more than five records shows that the stream really delivered during the
      // run; otherwise a silent element could pass the heap check without doing its work.
      EXPECT_GT(delivered[k], 5u) << k;
    }
    phase.GetCorrelationDelegate().stopStream();
    phase.GetBalanceDelegate().stopStream();
    streamer.StopDelivery();
    spectrum.StopDelivery();
    spectrogram.StopDelivery();
    for (auto* e : elements) {
      // A block of zero frames gives each element one more turn on the processing thread after its
      // streams were stopped, and UpdateUI then gives the UI side its turn, before the elements go
      // out of scope.
      rig.Run(*e, 0);
      e->UpdateUI();
    }
  }
}

}  // namespace

namespace {

// The processing thread runs blocks without pause while the UI thread
// changes analyser users, resets the averaging, changes settings and stops
// and starts delivery: every batch holds distinct records of the right size.
TEST(ViewMetersRealTime, SpectrumUISideRacesTheProcessingThread) {
  TestSupport::TestElementHost host(String("Race"), 1024);
  host.forceProcessing = true;
  TavroSpectrum spectrum(&host, ::DSP::kChannelConfigStereo, 0, 48000.0f);
  std::atomic<unsigned> bad{0};
  unsigned batches = 0;
  spectrum.resultSignal.connect([&](TavroSpectrum*, const std::vector<TavroSpectrumMeterResult*>& b) {
    ++batches;
    // An empty batch adds to batches but not to bad. One batch can raise bad several times: once
    // for its size and once for each record whose count lies outside 1 to 4097.
    if (b.size() > 1) ++bad;  // only the newest spectrum is ever handed over
    for (auto* r : b)
      if (r->count <= 0 || r->count > 4097) ++bad;
  });
  spectrum.StartDelivery();
  spectrum.AddAnalyserUser(0);
  MeterTest::RacingAudio audio(
      97, 1024,
      [](uint64_t i, float& l, float& r) {
        // The right channel is the exact inverse of the left, so a plain sum of the two would be
        // silent.
        l = float(0.5 * std::sin(0.03 * double(i)));
        r = -l;
      },
      [&](unsigned n, float** channels) { host.ProcessBlock(spectrum, n, channels); });
  // The loop ends only when both goals are met, 800 UI steps and 400 processed blocks. If the
  // audio thread is slow, further steps run, so a fast UI side cannot finish before there was
  // anything to race with.
  for (unsigned step = 0; step < 800 || audio.Blocks() < 400; ++step) {
    audio.Pace(step);
    spectrum.UpdateUI();
    switch (step % 8) {
      case 1:
        spectrum.AddAnalyserUser(step % 4);
        break;
      case 3:
        spectrum.RemoveAnalyserUser(step % 4);
        spectrum.ResetAveraging();
        break;
      case 5:
        // Step 5 sets window size 0, averaging window 5 and type 0; step 37 sets 2, 1 and 1. The
        // type moves on only every 32 steps, so four visits in a row share it while the other two
        // change.
        spectrum.SetEnumParam(::DSP::kUIThread, TavroSpectrum::kWindowSize, step % 5);
        spectrum.SetEnumParam(::DSP::kUIThread, TavroSpectrum::kAverageWindowSize, step % 6);
        spectrum.SetEnumParam(::DSP::kUIThread, TavroSpectrum::kType, (step / 32) % 4);
        break;
      case 7:
        // Restarts come at steps 7, 135, 263 and so on, seven within the first 800, which leaves
        // long stretches in which batches can build up. Stop and start follow each other directly,
        // while a block may be in progress.
        if (step % 128 == 7) {
          spectrum.StopDelivery();
          spectrum.StartDelivery();
        }
        break;
      default:
        break;
    }
    // The short sleep on every eighth step yields to the processing thread, so that blocks fall
    // between UI changes too.
    if (step % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // The audio stops before the last pump, so the totals checked below no longer race with new
  // blocks.
  audio.Stop();
  spectrum.UpdateUI();
  EXPECT_EQ(bad.load(), 0u);
  EXPECT_GT(batches, 50u);
  spectrum.StopDelivery();
}

}  // namespace

namespace {

// The processing thread runs the phase meter, the streamer and the
// spectrogram without pause while the UI thread resets them, changes their
// settings, stops and starts their streams and pumps: every streamer record
// is whole and no batch lists a record twice.
TEST(ViewMetersRealTime, ResetsAndRestartsRaceTheProcessingThread) {
  TestSupport::TestElementHost host(String("Race"), 1024);
  host.forceProcessing = true;
  Phase phase(&host, ::DSP::kChannelConfigStereo, String("Phase"), 48000.0f);
  AudioStreamer streamer(&host, ::DSP::kChannelConfigStereo, 48000.0f);
  StreamingSpectrogram spectrogram(&host, ::DSP::kChannelConfigStereo, nullptr, 48000.0f);
  unsigned bad = 0, batches = 0;
  // Counts the surplus pointers in a batch: four entries with three different addresses add 1 to
  // bad. An empty batch adds nothing to bad but still counts as a batch.
  auto distinct = [&](const auto& b) {
    ++batches;
    bad += unsigned(b.size() - std::set<const void*>(b.begin(), b.end()).size());
  };
  phase.GetCorrelationDelegate().resultSignal.connect(
      [&](::DSP::ElementImpl*, const std::vector<CorrelationResult*>& b) { distinct(b); });
  phase.GetBalanceDelegate().resultSignal.connect(
      [&](::DSP::ElementImpl*, const std::vector<BalanceResult*>& b) { distinct(b); });
  streamer.resultSignal.connect([&](AudioStreamer*, const std::vector<AudioStreamerResult*>& b) {
    distinct(b);
    // The comparison yields 0 or 1, so bad grows by one for each record that does not hold exactly
    // 512 frames.
    for (auto* r : b) bad += r->frames != 512;
  });
  spectrogram.resultSignal.connect(
      [&](StreamingSpectrogram*, const std::vector<StreamingSpectrogramMeterResult*>& b) { distinct(b); });
  phase.GetCorrelationDelegate().startStream();
  phase.GetBalanceDelegate().startStream();
  streamer.StartDelivery();
  spectrogram.StartDelivery();
  ::DSP::ElementImpl* elements[] = {&phase, &streamer, &spectrogram};

  MeterTest::RacingAudio audio(
      389, 1024,
      [](uint64_t i, float& l, float& r) {
        // Both channels carry the same sine with the right at half level: fully in phase, yet out
        // of balance.
        l = float(0.5 * std::sin(0.021 * double(i)));
        r = 0.5f * l;
      },
      [&](unsigned n, float** channels) {
        // Each racing block passes through all three elements in turn, so while one is being
        // processed the UI side may be changing any of them.
        for (auto* e : elements) host.ProcessBlock(*e, n, channels);
      });
  // As in the spectrum race, both limits must be reached: 600 steps and 300 blocks.
  for (unsigned step = 0; step < 600 || audio.Blocks() < 300; ++step) {
    audio.Pace(step);
    for (auto* e : elements) e->UpdateUI();
    switch (step % 6) {
      case 1:
        elements[step % 3]->Reset();
        break;
      case 3:
        // Steps 3, 9, 15, 21 and 27 choose sizes 3, 4, 0, 1 and 2, so all five come up within 30
        // steps. Balance goes off at step 3, on at step 9 and off again at step 15.
        spectrogram.SetEnumParam(::DSP::kUIThread, StreamingSpectrogram::kFFTSize, step % 5);
        phase.SetBoolParam(::DSP::kUIThread, Phase::kEnableBalance, step % 12 != 3);
        break;
      case 5:
        // One visit in five restarts the streams, at steps 5, 35, 65 and so on. The balance stream
        // is left running, so it goes through the whole race without a restart.
        if (step % 30 == 5) {
          streamer.StopDelivery();
          streamer.StartDelivery();
          spectrogram.StopDelivery();
          spectrogram.StartDelivery();
          phase.GetCorrelationDelegate().stopStream();
          phase.GetCorrelationDelegate().startStream();
        }
        break;
      default:
        break;
    }
  }
  audio.Stop();
  for (auto* e : elements) e->UpdateUI();
  EXPECT_EQ(bad, 0u);
  EXPECT_GT(batches, 50u);
  phase.GetCorrelationDelegate().stopStream();
  phase.GetBalanceDelegate().stopStream();
  streamer.StopDelivery();
  spectrogram.StopDelivery();
  // A last pump after the streams have stopped, while the elements and the counters their handlers
  // refer to still exist.
  for (auto* e : elements) e->UpdateUI();
}

}  // namespace
