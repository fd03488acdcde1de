/*
 * Runs small elements with known arithmetic through the multiband, crossover and main/aux
 * wrappers, so that output, latency, parameter layout and heap use can be compared with numbers
 * worked out by hand. The later tests follow the scan for insane samples (NaN or too large) as it
 * is handed from a module to its children, along a series and through a chain. There, one element
 * counts the bad samples that reach it and another makes them, and the scan counters show who had
 * to scan again. Processing happens in place and under the host's processing lock, so inputs are
 * refilled or copied before each run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ChainTestSupport.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/ElementChain.h"
#include "dsp/chain/ElementChainProcessor.h"
#include "dsp/chain/wrappers/AuxProcessingElementWrapper.h"
#include "dsp/chain/wrappers/CrossoverElementWrapper.h"
#include "dsp/chain/wrappers/MultibandElementWrapper.h"
#include "dsp/meters/GainElement.h"

using namespace DSP;
using ChainTest::Block;
using ChainTest::TestHost;

namespace {

// Gain per bus with a real delay of a fixed number of samples, so that the
// latency it reports is the latency it has.
class DelayedGain : public ElementDispatcher {
 public:
  // Parameters are numbered with the gains first, one per bus, and Trim at index `buses`. gains_
  // gets its full size in the initializer list because registration takes pointers to its items;
  // growing it later would leave those pointers dangling.
  DelayedGain(ElementHost* host, const String& name, unsigned buses, unsigned latency,
              ChannelConfig config = kChannelConfigStereo)
      : ElementDispatcher(host, name, config, 0, 0, 44100.0f, buses), latency_(latency), gains_(buses, 1.0f) {
    for (unsigned b = 0; b < buses; ++b)
      registerFloatParam(b, buses > 1 ? String("Gain %1").Arg(String::Number(b)) : String("Gain"),
                         value_range<float>(-8.0f, 8.0f), 1.0f, &gains_[b]);
    registerFloatParam(buses, "Trim", value_range<float>(-8.0f, 8.0f), 0.0f, &trim_);
    finishParamRegistration();
    // One ring per bus and channel, at slot bus * channels + channel, so buses can run in any
    // order without mixing their delayed samples. With stereo, bus 2's right channel uses slot 5.
    rings_.assign(buses * GetNumChannels(), std::vector<float>(latency_, 0.0f));
    positions_.assign(rings_.size(), 0);
  }
  std::vector<unsigned> busCalls = std::vector<unsigned>(8, 0);

 protected:
  unsigned ComputeLatency(ElementThreadID) override { return latency_; }
  unsigned ComputeMaxLatency() override { return latency_; }
  // Positions may stay where they are: a ring full of zeros gives the same output from any
  // starting point.
  void ResetDSP() override {
    for (auto& r : rings_) std::fill(r.begin(), r.end(), 0.0f);
  }
  void ProcessBusBlock(unsigned bus, unsigned frames, float** channels) override {
    if (bus < busCalls.size()) ++busCalls[bus];
    for (unsigned c = 0; c < GetNumChannels(); ++c) {
      const size_t slot = bus * GetNumChannels() + c;
      for (unsigned i = 0; i < frames; ++i) {
        float v = channels[c][i] * gains_[bus] + trim_;
        // Swapping returns the sample stored latency_ calls ago and stores the new one in its
        // place. With a latency of 3, the input 1, 2, 3, 4 comes out as 0, 0, 0, 1. The test for
        // zero also prevents an index into an empty ring and a modulo by zero.
        if (latency_) {
          std::swap(v, rings_[slot][positions_[slot]]);
          positions_[slot] = (positions_[slot] + 1) % latency_;
        }
        channels[c][i] = v;
      }
    }
  }

 private:
  unsigned latency_;
  std::vector<float> gains_;
  float trim_ = 0.0f;
  std::vector<std::vector<float>> rings_;
  std::vector<unsigned> positions_;
};

// Builds one element with four buses, which the multiband wrapper uses as a single element for all
// its bands.
ElementFactory MultiBusFactory(unsigned latency) {
  return [latency](ElementHost* host, const String& name, float, ChannelConfig config) {
    return std::make_shared<DelayedGain>(host, name, 4, latency, config);
  };
}

// Builds elements with one bus, so the multiband wrapper creates a separate one for each band.
ElementFactory SingleBusFactory(unsigned latency) {
  return [latency](ElementHost* host, const String& name, float, ChannelConfig config) {
    return std::make_shared<DelayedGain>(host, name, 1, latency, config);
  };
}

// Values start at 1 rather than 0, so a real sample can't be mistaken for the zeros a delay gives
// out first. They are small whole numbers, which floats hold exactly, so results can be compared
// with plain equality.
void Ramp(Block& block, unsigned frames, float start) {
  for (auto& c : block.data)
    for (unsigned i = 0; i < frames; ++i) c[i] = start + float(i) + 1.0f;
}

void SetBool(ElementDispatcher& e, const char* name, bool value) {
  e.SetParamValue(kUIThread, String(name), ParamValue(value));
}

// Runs one bus of a band wrapper under the host's lock.
void RunBus(TestHost& host, Element& e, unsigned bus, unsigned frames, float** channels) {
  Atomic::ScopedLock lock(host.GetProcessingMutex());
  e.ProcessBus(bus, frames, channels);
}

}  // namespace

TEST(MultibandWrapper, ParameterLayoutOfBothModes) {
  TestHost host;
  MultibandElementWrapper::Options options;
  MultibandElementWrapper single(&host, String("Dyn"), 44100.0f, kChannelConfigStereo, MultiBusFactory(0), options);
  ASSERT_TRUE(single.IsSingleElement());
  ASSERT_EQ(single.GetBandElements().size(), 1u);
  EXPECT_EQ(single.GetBandElements()[0]->GetName(), String("Dyn Band 0"));
  // With one shared element the indices run: global bypass 0, band count 1, the element's gains 2
  // to 5 and its trim 6, then the band bypasses from 7 and the band solos from 11.
  EXPECT_EQ(single.GetParamName(0), String("Global Bypass"));
  EXPECT_EQ(single.GetParamName(1), String("Num Bands"));
  EXPECT_EQ(single.GetParamName(2), String("Gain 0"));
  EXPECT_EQ(single.GetParamName(6), String("Trim"));
  EXPECT_EQ(single.GetParamName(7), String("Band 0 Bypass"));
  EXPECT_EQ(single.GetParamName(11), String("Band 0 Solo"));
  EXPECT_EQ(single.GetEnumParam(kUIThread, 1), 4u);

  MultibandElementWrapper multi(&host, String("Img"), 44100.0f, kChannelConfigStereo, SingleBusFactory(0), options);
  ASSERT_FALSE(multi.IsSingleElement());
  ASSERT_EQ(multi.GetBandElements().size(), 4u);
  for (unsigned b = 0; b < 4; ++b) {
    EXPECT_EQ(multi.GetBandElements()[b]->GetName(), String("Img Band %1").Arg(String::Number(b)));
    // 0xFFFFFFFF is the index returned for an unknown ID. With separate elements, each one's
    // parameters get a "Band n" prefix, which keeps the four gains apart.
    EXPECT_NE(multi.GetParamIndexForID(String("Band %1 Gain").Arg(String::Number(b))), 0xFFFFFFFFu);
    EXPECT_NE(multi.GetParamIndexForID(String("Band %1 Trim").Arg(String::Number(b))), 0xFFFFFFFFu);
  }
  // An empty factory throws as soon as it is called, which shows that the constructor itself
  // builds the band elements.
  EXPECT_THROW(MultibandElementWrapper(&host, String("X"), 44100.0f, kChannelConfigStereo, ElementFactory(), options),
               std::bad_function_call);
}

// Which bands are silenced by the solo rule: solos below "Num Bands" count.
TEST(MultibandWrapper, SoloRule) {
  struct Case {
    unsigned numBands;
    std::vector<unsigned> soloed;
    std::vector<bool> silent;
  } cases[] = {
      {4, {}, {false, false, false, false}},
      {4, {2}, {true, true, false, true}},
      {4, {1, 3}, {true, false, true, false}},
      {2, {3}, {false, false, false, false}},  // solo above "Num Bands" is ignored
      {0, {1}, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    // Every case gets a new host and wrapper, so no solo is left over from the case before.
    TestHost host;
    MultibandElementWrapper w(&host, String("W"), 44100.0f, kChannelConfigStereo, MultiBusFactory(0),
                              MultibandElementWrapper::Options());
    w.SetParamValue(kUIThread, String("Num Bands"), ParamValue(c.numBands));
    for (unsigned s : c.soloed) w.SetParamValue(kUIThread, String("Band %1 Solo").Arg(String::Number(s)), ParamValue(true));
    for (unsigned b = 0; b < 4; ++b) {
      // The input is 1 and the gains stay at 1, so a zero in the output can only come from the
      // solo rule.
      Block io(2, 16, 1.0f);
      RunBus(host, w, b, 16, io.Channels());
      EXPECT_EQ(io.data[0][5] == 0.0f, c.silent[b]) << "bands " << c.numBands << " bus " << b;
    }
  }
}

// A bypassed band comes out as its input delayed by exactly the band latency.
TEST(MultibandWrapper, BypassedBandIsDelayedByTheLatency) {
  // 40 is longer than the 16-frame blocks, so the delay has to carry samples over several calls;
  // five blocks give 80 samples, enough to see the delayed input come out.
  for (unsigned latency : {0u, 3u, 7u, 40u}) {
    TestHost host;
    MultibandElementWrapper w(&host, String("W"), 44100.0f, kChannelConfigStereo, MultiBusFactory(latency),
                              MultibandElementWrapper::Options());
    // A gain of 3 makes a mistake visible: if the bypassed band gave out processed samples, they
    // would be three times the input.
    w.SetParamValue(kUIThread, String("Gain 1"), ParamValue(3.0f));
    SetBool(w, "Band 1 Bypass", true);
    // Band 2's solo would silence band 1, so band 1 must be soloed as well to be heard at all.
    w.SetParamValue(kUIThread, String("Band 2 Solo"), ParamValue(true));
    SetBool(w, "Band 1 Solo", true);  // soloed and bypassed: passes delayed
    std::vector<float> in, out;
    for (int block = 0; block < 5; ++block) {
      Block io(2, 16);
      Ramp(io, 16, block * 16.0f);
      // The input is saved before the call because RunBus overwrites the block with the output.
      in.insert(in.end(), io.data[1].begin(), io.data[1].end());
      RunBus(host, w, 1, 16, io.Channels());
      out.insert(out.end(), io.data[1].begin(), io.data[1].end());
    }
    for (size_t i = 0; i < out.size(); ++i)
      ASSERT_EQ(out[i], i < latency ? 0.0f : in[i - latency]) << "latency " << latency << " at " << i;
  }
}

TEST(MultibandWrapper, ResetLeavesNoStaleAudioInTheBypassDelay) {
  TestHost host;
  MultibandElementWrapper w(&host, String("W"), 44100.0f, kChannelConfigStereo, MultiBusFactory(8),
                            MultibandElementWrapper::Options());
  SetBool(w, "Band 0 Bypass", true);
  // With a latency of 8, the last 8 of these 16 samples are still in the delay when the block
  // ends; without the reset they would open the quiet block as 0.75.
  Block loud(2, 16, 0.75f);
  RunBus(host, w, 0, 16, loud.Channels());
  {
    // Reset changes the same delay state that the bus calls use, so it takes the same lock as they
    // do.
    Atomic::ScopedLock lock(host.GetProcessingMutex());
    w.Reset();
  }
  Block quiet(2, 16, 0.0f);
  RunBus(host, w, 0, 16, quiet.Channels());
  for (const auto& c : quiet.data)
    for (float s : c) EXPECT_EQ(s, 0.0f);
}

TEST(MultibandWrapper, ActiveBandsRunTheirProcessor) {
  TestHost host;
  MultibandElementWrapper w(&host, String("W"), 44100.0f, kChannelConfigStereo, SingleBusFactory(0),
                            MultibandElementWrapper::Options());
  // The prefixed name must reach band 2's own element only: that band doubles its input, and the
  // other three return it unchanged.
  w.SetParamValue(kUIThread, String("Band 2 Gain"), ParamValue(2.0f));
  for (unsigned b = 0; b < 4; ++b) {
    Block io(2, 8, 1.0f);
    RunBus(host, w, b, 8, io.Channels());
    EXPECT_FLOAT_EQ(io.data[0][3], b == 2 ? 2.0f : 1.0f);
  }
  EXPECT_EQ(w.GetLatency(kUIThread), 0u);
}

TEST(MultibandWrapper, RemoveAndInsertMoveBandStates) {
  TestHost host;
  MultibandElementWrapper w(&host, String("W"), 44100.0f, kChannelConfigStereo, SingleBusFactory(0),
                            MultibandElementWrapper::Options());
  // Each band's gain is its number plus one, so the values 1, 2, 3, 4 show which state has moved
  // where.
  for (unsigned b = 0; b < 4; ++b)
    w.SetParamValue(kUIThread, String("Band %1 Gain").Arg(String::Number(b)), ParamValue(float(b + 1)));
  // Reads the band element itself rather than the wrapper's parameter, so the check covers the
  // state that the processing uses.
  auto gain = [&](unsigned b) {
    return boost::get<float>(w.GetBandElements()[b]->GetParamValue(kUIThread, String("Gain")));
  };
  // Removing band 1 moves the later states down, giving 1, 3, 4, and lowers the band count from 4
  // to 3.
  ASSERT_TRUE(w.RemoveBand(kUIThread, 1));
  EXPECT_EQ(w.GetEnumParam(kUIThread, 1), 3u);
  EXPECT_FLOAT_EQ(gain(0), 1.0f);
  EXPECT_FLOAT_EQ(gain(1), 3.0f);
  EXPECT_FLOAT_EQ(gain(2), 4.0f);

  // Inserting opens a band with default values at 1 and moves the rest up again, giving 1, 1, 3,
  // 4. The removed gain of 2 does not come back.
  ASSERT_TRUE(w.InsertBand(kUIThread, 1));
  EXPECT_FLOAT_EQ(gain(0), 1.0f);
  EXPECT_FLOAT_EQ(gain(1), 1.0f);  // defaults
  EXPECT_FLOAT_EQ(gain(2), 3.0f);
  EXPECT_FLOAT_EQ(gain(3), 4.0f);

  host.forceProcessing = true;  // the other thread's id is refused while processing
  EXPECT_FALSE(w.RemoveBand(kDSPThread, 0));
  EXPECT_FALSE(w.InsertBand(kDSPThread, 0));
}

namespace {

// Splits the input into bands scaled by 1, 10, 100, 1000 with a fixed latency
// reported; band buffers read by the accessor.
class TestCrossover : public ElementDispatcher {
 public:
  // The default cutoffs are 100 Hz times their number, so four bands start at 100, 200 and 300.
  // Tests use these values to tell whether the wrapper has replaced them.
  TestCrossover(ElementHost* host, ChannelConfig config, unsigned bands, float rate)
      : ElementDispatcher(host, String("Crossover"), config, 0, 0, rate, bands),
        buffers_(bands, std::vector<std::vector<float>>(GetNumChannels(), std::vector<float>(4096, 0.0f))),
        cutoffs_(bands - 1, 0.0f) {
    unsigned index = 0;
    for (unsigned i = 0; i + 1 < bands; ++i)
      registerFloatParam(index++, String("Cutoff %1").Arg(String::Number(i + 1)), value_range<float>(20.0f, 20000.0f),
                         100.0f * float(i + 1), &cutoffs_[i]);
    registerEnumParam(index++, "Bands", value_range<unsigned>(1, bands), bands, nullptr, &numBands_);
    registerFloatParam(index++, "Slope", value_range<float>(6.0f, 48.0f), 12.0f, &slope_);
    finishParamRegistration();
    // The pointer tables stay valid because the buffers are never resized after construction. Each
    // buffer holds 4096 samples, which is the longest block this element can take.
    for (auto& band : buffers_) {
      tables_.emplace_back();
      for (auto& c : band) tables_.back().push_back(c.data());
    }
  }
  boost::optional<String> GetNumBandsParamName() const override { return String("Bands"); }
  boost::optional<String> GetCrossoverParamName(unsigned i) const override {
    return String("Cutoff %1").Arg(String::Number(i + 1));
  }
  float** Band(unsigned b) { return tables_[b].data(); }
  unsigned GetBands() const { return numBands_; }

 protected:
  // The two samples are only reported; ProcessDSP copies without delay. Tests may add this number
  // to a band latency but must not look for it in the audio.
  unsigned ComputeLatency(ElementThreadID) override { return 2; }
  unsigned ComputeMaxLatency() override { return 2; }
  // Every band is filled, even those above the band count, and the input is left untouched.
  // Leaving out the inactive bands is therefore entirely the wrapper's work, and a band summed by
  // mistake shows up as an extra decimal digit.
  void ProcessDSP(unsigned frames, float** channels) override {
    float scale = 1.0f;
    for (auto& band : buffers_) {
      for (unsigned c = 0; c < band.size(); ++c)
        for (unsigned i = 0; i < frames; ++i) band[c][i] = channels[c][i] * scale;
      scale *= 10.0f;
    }
  }

 private:
  std::vector<std::vector<std::vector<float>>> buffers_;
  std::vector<std::vector<float*>> tables_;
  std::vector<float> cutoffs_;
  unsigned numBands_ = 1;
  float slope_ = 12.0f;
};

std::unique_ptr<CrossoverElementWrapper> MakeCrossoverWrapper(TestHost& host, std::vector<float> cutoffs,
                                                              unsigned bandLatency = 0) {
  CrossoverFactory crossover = [](ElementHost* h, ChannelConfig config, unsigned bands, float rate) {
    return std::make_shared<TestCrossover>(h, config, bands, rate);
  };
  // The cast holds because the factory above returns nothing but TestCrossover.
  BandBufferAccessor accessor = [](ElementDispatcher* x, unsigned band) {
    return static_cast<TestCrossover*>(x)->Band(band);
  };
  return std::make_unique<CrossoverElementWrapper>(&host, String("Multi"), 44100.0f, kChannelConfigStereo,
                                                   MultiBusFactory(bandLatency), crossover, accessor,
                                                   MultibandElementWrapper::Options(), cutoffs);
}

}  // namespace

TEST(CrossoverWrapper, ParameterListAndCutoffDefaults) {
  TestHost host;
  auto w = MakeCrossoverWrapper(host, {150.0f, 1500.0f, 9000.0f});
  // The crossover's own band count is offered neither by its plain name nor with the prefix; the
  // wrapper's "Num Bands", last in the list, stands for it. The other crossover parameters get the
  // prefix "Crossover".
  EXPECT_EQ(w->GetParamIndexForID(String("Bands")), 0xFFFFFFFFu);
  EXPECT_EQ(w->GetParamIndexForID(String("Crossover Bands")), 0xFFFFFFFFu);
  EXPECT_NE(w->GetParamIndexForID(String("Gain 0")), 0xFFFFFFFFu);
  EXPECT_NE(w->GetParamIndexForID(String("Crossover Slope")), 0xFFFFFFFFu);
  EXPECT_EQ(w->GetParamName(w->GetNumParams() - 1), String("Num Bands"));
  EXPECT_EQ(*w->GetCrossoverParamName(0), String("Crossover Cutoff 1"));
  EXPECT_FLOAT_EQ(boost::get<float>(w->GetParamValue(kUIThread, String("Crossover Cutoff 2"))), 1500.0f);
  EXPECT_EQ(w->GetChild(0), w->GetCrossover().get());
  EXPECT_EQ(w->GetChild(1), w->GetMultibandWrapper().get());

  // Four bands need three cutoffs. A list of another length is not applied, so cutoff 2 keeps the
  // crossover's default of 100 * 2 = 200.
  auto mismatched = MakeCrossoverWrapper(host, {150.0f});
  EXPECT_FLOAT_EQ(boost::get<float>(mismatched->GetParamValue(kUIThread, String("Crossover Cutoff 2"))), 200.0f);
}

TEST(CrossoverWrapper, SumsOnlyTheActiveBands) {
  TestHost host;
  auto w = MakeCrossoverWrapper(host, {});
  struct Case {
    unsigned bands;
    // With an input of 1, each band adds its own digit: two bands give 1 + 10 = 11, and four give
    // 1111.
    float expected;
  } cases[] = {{1, 1.0f}, {2, 11.0f}, {4, 1111.0f}};
  for (const Case& c : cases) {
    w->SetParamValue(kUIThread, String("Num Bands"), ParamValue(c.bands));
    Block io(2, 32, 1.0f);
    host.ProcessBlock(*w, 32, io.Channels());
    EXPECT_FLOAT_EQ(io.data[1][10], c.expected) << c.bands;
    // One change of "Num Bands" must reach both the crossover and the multiband wrapper; otherwise
    // they would disagree on which bands exist.
    EXPECT_EQ(static_cast<TestCrossover*>(w->GetCrossover().get())->GetBands(), c.bands);
    EXPECT_EQ(w->GetMultibandWrapper()->GetEnumParam(kUIThread, 1), c.bands);
  }
}

TEST(CrossoverWrapper, LatencyAndAllocationFreeProcessing) {
  TestHost host;
  auto w = MakeCrossoverWrapper(host, {}, 5);
  // The bands run after the crossover, so the latencies add up: 2 + 5 = 7.
  EXPECT_EQ(w->GetLatency(kUIThread), 7u);
  EXPECT_EQ(w->GetMaxLatency(), 7u);
  w->SetParamValue(kUIThread, String("Num Bands"), ParamValue(4u));
  w->SetParamValue(kUIThread, String("Band 2 Bypass"), ParamValue(true));
  Block io(2, 256, 0.5f);
  // One block runs before counting starts, so that only the steady state is measured. The bypassed
  // band brings its delay path into the measurement.
  host.ProcessBlock(*w, 256, io.Channels());
  TestSupport::HeapCounter::Begin();
  for (int i = 0; i < 8; ++i) host.ProcessBlock(*w, 256, io.Channels());
  EXPECT_EQ(TestSupport::HeapCounter::End(), 0u);
}

// The bands come back summed in band order from +0, each sum rounded on its
// own, whatever the block length: noise, a sine, silence, subnormal values
// and lengths that leave a tail after the last full vector.
TEST(CrossoverWrapper, BandSumsAreThePlainSumsToTheBit) {
  // These must match the factors TestCrossover applies, or the expected sums describe other bands.
  const float kScale[] = {1.0f, 10.0f, 100.0f, 1000.0f};
  const unsigned kLengths[] = {1, 7, 37, 203};
  // The generators are plain function pointers, so the lambdas may capture nothing; everything
  // they use comes through the index and the noise word. In the subnormal case, the shift by 8
  // leaves a value that a float holds exactly.
  struct Signal {
    const char* name;
    float (*value)(unsigned i, uint32_t noise);
  } signals[] = {
      {"noise", [](unsigned, uint32_t r) { return float(int32_t(r)) * 0x1p-31f; }},
      {"sine", [](unsigned i, uint32_t) { return 0.7f * std::sin(0.0371f * float(i)); }},
      {"silence", [](unsigned, uint32_t) { return 0.0f; }},
      {"subnormal", [](unsigned i, uint32_t r) { return float(int32_t(r) >> 8) * 0x1p-149f * (i % 3 ? 1.0f : -1.0f); }},
  };
  for (const Signal& signal : signals) {
    TestHost host;
    auto w = MakeCrossoverWrapper(host, {});
    w->SetParamValue(kUIThread, String("Num Bands"), ParamValue(4u));
    // Noise and position run on across the four block lengths, so the sine continues from one
    // block to the next instead of starting again. The noise arithmetic is unsigned, so its
    // overflow wraps in a defined way and the sequence repeats on each run.
    uint32_t noise = 12345u;
    unsigned at = 0;
    for (unsigned frames : kLengths) {
      Block io(2, frames);
      for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < frames; ++i) {
          noise = noise * 1664525u + 1013904223u;
          // The negative factor turns silence on the second channel into -0. Summing from +0 gives
          // +0, while a sum that started with the first band would give -0.
          io.data[c][i] = signal.value(at + i, noise) * (c ? -0.5f : 1.0f);
        }
      // The expected block is worked out before processing, since ProcessBlock overwrites the
      // input.
      Block expected = io;
      for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < frames; ++i) {
          float bands[4];
          for (unsigned b = 0; b < 4; ++b) bands[b] = io.data[c][i] * kScale[b];
          float sum = 0.0f;
          for (float band : bands) sum += band;
          expected.data[c][i] = sum;
        }
      host.ProcessBlock(*w, frames, io.Channels());
      for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < frames; ++i) {
          // Bits are compared because float equality treats +0 and -0 as the same value.
          uint32_t got, want;
          std::memcpy(&got, &io.data[c][i], sizeof got);
          std::memcpy(&want, &expected.data[c][i], sizeof want);
          ASSERT_EQ(got, want) << signal.name << ", block of " << frames << ", channel " << c << ", sample " << i;
        }
      at += frames;
    }
  }
}

namespace {

std::unique_ptr<AuxProcessingElementWrapper> MakeAux(TestHost& host, unsigned mainLatency, unsigned auxLatency,
                                                     unsigned buses = 1,
                                                     ChannelConfig config = kChannelConfigStereo) {
  // The count lives behind a shared pointer because a std::function may be copied, and all copies
  // have to share it. The first element built gets mainLatency and later ones auxLatency, so the
  // wrapper must build its main element first.
  auto calls = std::make_shared<int>(0);
  ElementFactory factory = [=](ElementHost* h, const String& name, float, ChannelConfig c) {
    return std::make_shared<DelayedGain>(h, name, 1, (*calls)++ == 0 ? mainLatency : auxLatency, c);
  };
  (void)buses;
  return std::make_unique<AuxProcessingElementWrapper>(&host, String("Aux Processor"), 44100.0f, config, factory, 1,
                                                       AuxProcessingElementWrapper::ModeChangeBypassOptions());
}

struct AuxRun {
  float left, right;
};

AuxRun RunAux(TestHost& host, AuxProcessingElementWrapper& w, float l, float r) {
  Block io(2, 16);
  std::fill(io.data[0].begin(), io.data[0].end(), l);
  std::fill(io.data[1].begin(), io.data[1].end(), r);
  host.ProcessBlock(w, 16, io.Channels());
  // The input is constant over the block, so one sample from its middle stands for each channel.
  return {io.data[0][8], io.data[1][8]};
}

}  // namespace

TEST(AuxWrapper, ParameterPairs) {
  TestHost host;
  auto w = MakeAux(host, 0, 0);
  EXPECT_EQ(w->GetParamName(0), String("Processing Mode"));
  EXPECT_EQ(w->GetParamName(5), String("Link Processing Mode Controls"));
  // From index 6 on, each element parameter is followed directly by its aux twin; the indices
  // before that belong to the wrapper.
  EXPECT_EQ(w->GetParamName(6), String("Gain"));
  EXPECT_EQ(w->GetParamName(7), String("Aux: Gain"));
  EXPECT_EQ(w->GetParamName(8), String("Trim"));
  EXPECT_EQ(w->GetParamName(9), String("Aux: Trim"));
  ASSERT_EQ(w->GetMainAuxParamNames().size(), 2u);
  EXPECT_EQ(w->GetMainAuxParamNames()[1][1], String("Aux: Trim"));
  EXPECT_EQ(w->GetChild(0)->GetName(), String("Aux Processor"));
  EXPECT_EQ(w->GetChild(1)->GetName(), String("Aux Processor"));
}

// Output of each mode with main gain 2 and aux gain 3, input (L, R) = (1, 0.5).
TEST(AuxWrapper, ModesSoloAndBypass) {
  // m is the mid, (1 + 0.5) / 2 = 0.75, and d the side, (1 - 0.5) / 2 = 0.25. In mode 1 the main
  // element gets m and the aux element d, so the left is 2 * 0.75 + 3 * 0.25 = 2.25 and the right
  // is 1.5 - 0.75 = 0.75. Mode 2 gives the left channel to main and the right to aux.
  const float l = 1.0f, r = 0.5f, m = 0.75f, d = 0.25f;
  struct Case {
    unsigned mode;
    bool soloMain, soloAux, bypassMain, bypassAux;
    float left, right;
  } cases[] = {
      {0, false, false, false, false, 2 * l, 2 * r},
      {0, true, true, true, true, 2 * l, 2 * r},  // stereo ignores solo and bypass
      {1, false, false, false, false, 2 * m + 3 * d, 2 * m - 3 * d},
      {1, true, false, false, false, 2 * m, 2 * m},
      {1, false, true, false, false, 3 * d, -3 * d},
      {1, true, true, false, false, 0.0f, 0.0f},
      {1, false, false, true, true, l, r},
      {2, false, false, false, false, 2 * l, 3 * r},
      {2, true, false, false, false, 2 * l, 0.0f},
      {2, false, true, false, false, 0.0f, 3 * r},
      {2, false, false, true, false, l, 3 * r},
      {2, false, false, false, true, 2 * l, r},
  };
  for (const Case& c : cases) {
    TestHost host;
    auto w = MakeAux(host, 0, 0);
    w->SetParamValue(kUIThread, String("Gain"), ParamValue(2.0f));
    w->SetParamValue(kUIThread, String("Aux: Gain"), ParamValue(3.0f));
    w->SetParamValue(kUIThread, String("Processing Mode"), ParamValue(c.mode));
    SetBool(*w, "Solo Main", c.soloMain);
    SetBool(*w, "Solo Aux", c.soloAux);
    SetBool(*w, "Bypass Main", c.bypassMain);
    SetBool(*w, "Bypass Aux", c.bypassAux);
    const AuxRun out = RunAux(host, *w, l, r);
    EXPECT_FLOAT_EQ(out.left, c.left) << "mode " << c.mode;
    EXPECT_FLOAT_EQ(out.right, c.right) << "mode " << c.mode;
  }
}

// Both paths come out with the common latency, whichever path has it and
// whether a path is bypassed.
TEST(AuxWrapper, SplitPathsAreAligned) {
  struct Case {
    unsigned mode, mainLatency, auxLatency;
    bool bypassMain, bypassAux;
  } cases[] = {
      {2, 0, 5, false, false}, {2, 6, 0, false, false}, {2, 6, 2, true, false},
      {2, 6, 2, false, true},  {1, 3, 9, false, false}, {1, 3, 9, true, true},
  };
  for (const Case& c : cases) {
    TestHost host;
    auto w = MakeAux(host, c.mainLatency, c.auxLatency);
    w->SetParamValue(kUIThread, String("Processing Mode"), ParamValue(c.mode));
    SetBool(*w, "Bypass Main", c.bypassMain);
    SetBool(*w, "Bypass Aux", c.bypassAux);
    // The slower path sets the total. With latencies 6 and 2 the aux path waits 4 samples more,
    // and a bypassed main path is still delayed by 6.
    const unsigned expected = std::max(c.mainLatency, c.auxLatency);
    EXPECT_EQ(w->GetLatency(kDSPThread), expected);
    Block io(2, 32);
    // A single 1 at sample 0 shows the delay directly: it must come out once, at index `expected`,
    // with zeros everywhere else.
    io.data[0][0] = 1.0f;
    io.data[1][0] = 1.0f;
    host.ProcessBlock(*w, 32, io.Channels());
    for (unsigned ch = 0; ch < 2; ++ch)
      for (unsigned i = 0; i < 32; ++i)
        EXPECT_FLOAT_EQ(io.data[ch][i], i == expected ? 1.0f : 0.0f)
            << "mode " << c.mode << " main " << c.mainLatency << " aux " << c.auxLatency << " ch " << ch << " i " << i;
  }
}

TEST(AuxWrapper, MidSideRoundTripAndMonoFallback) {
  TestHost host;
  auto w = MakeAux(host, 0, 0);
  w->SetParamValue(kUIThread, String("Processing Mode"), ParamValue(1u));
  // The mid is -0.2 and the side 0.5; their sum gives back 0.3 and their difference -0.7, so unit
  // gains leave the input as it was.
  const AuxRun out = RunAux(host, *w, 0.3f, -0.7f);
  EXPECT_FLOAT_EQ(out.left, 0.3f);
  EXPECT_FLOAT_EQ(out.right, -0.7f);

  TestHost monoHost;
  auto mono = MakeAux(monoHost, 0, 4, 1, kChannelConfigMono);
  // One channel can't be split, so mode 2 has no effect here: only the main element runs, with its
  // gain of 2, and the aux latency of 4 is not reported.
  mono->SetParamValue(kUIThread, String("Processing Mode"), ParamValue(2u));
  mono->SetParamValue(kUIThread, String("Gain"), ParamValue(2.0f));
  EXPECT_EQ(mono->GetLatency(kDSPThread), 0u);
  Block io(1, 8, 1.0f);
  monoHost.ProcessBlock(*mono, 8, io.Channels());
  EXPECT_FLOAT_EQ(io.data[0][4], 2.0f);
}

TEST(AuxWrapper, ModeChangeFadesWhenRunning) {
  TestHost host;
  ElementFactory factory = [](ElementHost* h, const String& name, float, ChannelConfig c) {
    return std::make_shared<DelayedGain>(h, name, 1, 0, c);
  };
  // Real fade times are set here, which is why this test builds the wrapper itself: MakeAux passes
  // the default options. At 44100 Hz, 1 ms is about 44 samples, so fade-out, hold and fade-in take
  // about 132 samples, a little over two blocks of 64.
  AuxProcessingElementWrapper::ModeChangeBypassOptions fade;
  fade.fadeOutMs = 1.0f;  // 44 samples
  fade.holdMs = 1.0f;
  fade.fadeInMs = 1.0f;
  AuxProcessingElementWrapper w(&host, String("V"), 44100.0f, kChannelConfigStereo, factory, 1, fade);
  Block io(2, 64, 1.0f);
  // A block has to run before the mode changes, so that the wrapper is already playing when the
  // fade is asked for.
  host.ProcessBlock(w, 64, io.Channels());
  w.SetParamValue(kUIThread, String("Processing Mode"), ParamValue(2u));
  io.Fill(1.0f);
  // Counted from the change, this block covers samples 0 to 63: the fade-out lasts until about 44,
  // so sample 30 is partly down and sample 50 is silent. The new mode is active by the end of the
  // block.
  host.ProcessBlock(w, 64, io.Channels());
  EXPECT_EQ(w.GetActiveMode(), 2u);
  EXPECT_FLOAT_EQ(io.data[0][0], 1.0f);
  EXPECT_LT(io.data[0][30], 1.0f);
  EXPECT_EQ(io.data[0][50], 0.0f);  // hold
  io.Fill(1.0f);
  host.ProcessBlock(w, 64, io.Channels());
  // Sample 40 of the second block is sample 104 from the change, inside the fade-in that runs from
  // about 88 to 132.
  EXPECT_LT(io.data[0][40], 1.0f);  // fading in
  io.Fill(1.0f);
  host.ProcessBlock(w, 64, io.Channels());
  // Sample 10 of the third block is sample 138 from the change, past the end of the fade-in.
  EXPECT_FLOAT_EQ(io.data[0][10], 1.0f);
}

TEST(AuxWrapper, SplitModesDoNotAllocate) {
  TestHost host(512);
  auto w = MakeAux(host, 3, 7);
  // Mid/side mode with unequal latencies and a bypassed path puts the split and its alignment
  // delays to work together in the counted blocks.
  w->SetParamValue(kUIThread, String("Processing Mode"), ParamValue(1u));
  SetBool(*w, "Bypass Aux", true);
  Block io(2, 512, 0.25f);
  host.ProcessBlock(*w, 512, io.Channels());
  TestSupport::HeapCounter::Begin();
  for (int i = 0; i < 8; ++i) host.ProcessBlock(*w, 512, io.Channels());
  EXPECT_EQ(TestSupport::HeapCounter::End(), 0u);
}

namespace {

// Takes `bytes` of the host's scratch memory in every block, as it announces,
// and writes all of it; counts the blocks whose memory the host's reserved
// block could not serve.
class ScratchUser : public ElementDispatcher {
 public:
  ScratchUser(ElementHost* host, const String& name, ChannelConfig config, unsigned bytes)
      : ElementDispatcher(host, name, config, 0, 0, 44100.0f, 1), bytes_(bytes) {
    finishParamRegistration();
  }
  unsigned blocks = 0;

 protected:
  // This must be the same size that ProcessDSP takes, since the host can only reserve what is
  // announced.
  unsigned GetExtraPoolMemorySize() override { return bytes_; }
  void ProcessDSP(unsigned, float**) override {
    auto* memory = static_cast<uint8_t*>(GetHost()->Allocate(bytes_));
    std::fill(memory, memory + bytes_, uint8_t(0xA5));
    // Freed before returning, so an element's memory never stays allocated between blocks; the
    // test checks that the host's use is back at 0.
    GetHost()->Free(memory, bytes_);
    ++blocks;
  }

 private:
  unsigned bytes_;
};

}  // namespace

// The wrapper announces its own scratch on top of what its elements ask
// for, so that the host's reserved block serves both in the split modes:
// nothing comes from the heap, whatever the mode and the block size.
TEST(AuxWrapper, ScratchCoversTheElementsAndTheSplitPaths) {
  const unsigned kMaxBlock = 512, kElementBytes = 3000;
  struct Case {
    unsigned mode, frames;
  } cases[] = {{0, 512}, {1, 512}, {2, 512}, {1, 77}, {2, 1}};
  for (const Case& c : cases) {
    TestHost host(kMaxBlock, 0);
    // Raw pointers are enough because the wrapper keeps the elements alive, and they are read only
    // while it is in scope.
    std::vector<ScratchUser*> users;
    ElementFactory factory = [&](ElementHost* h, const String& name, float, ChannelConfig config) {
      auto e = std::make_shared<ScratchUser>(h, name, config, kElementBytes);
      users.push_back(e.get());
      return e;
    };
    AuxProcessingElementWrapper w(&host, String("Aux Processor"), 44100.0f, kChannelConfigStereo, factory, 1,
                                  AuxProcessingElementWrapper::ModeChangeBypassOptions());
    // The announced size must cover both needs at once: 3000 bytes for an element plus 512 * 2 * 8
    // = 8192 for the split paths, at least 11192 in all.
    EXPECT_GE(w.GetPoolMemorySize(), kElementBytes + kMaxBlock * 2 * 8) << "mode " << c.mode;
    EXPECT_GE(host.ArenaSize(), w.GetPoolMemorySize());
    w.SetParamValue(kUIThread, String("Processing Mode"), ParamValue(c.mode));
    Block io(2, c.frames, 0.25f);
    host.ProcessBlock(w, c.frames, io.Channels());
    TestSupport::HeapCounter::Begin();
    for (int i = 0; i < 4; ++i) host.ProcessBlock(w, c.frames, io.Channels());
    EXPECT_EQ(TestSupport::HeapCounter::End(), 0u) << "mode " << c.mode;
    EXPECT_EQ(host.heapFallbacks, 0) << "mode " << c.mode << " frames " << c.frames;
    EXPECT_EQ(host.outOfOrderFrees, 0);
    EXPECT_EQ(host.GetProcessingMemoryUsed(), 0u);
    ASSERT_EQ(users.size(), 2u);
    // One block before counting and four during it make 5. In mode 0 the whole signal goes through
    // the main element, so the aux one never runs.
    EXPECT_EQ(users[0]->blocks, 5u);
    EXPECT_EQ(users[1]->blocks, c.mode == 0 ? 0u : 5u);
  }
}

namespace {

// A processor that makes faulty samples (NaN at the start of each channel).
class NaNMaker : public ElementDispatcher {
 public:
  // ReadsBlockOnly is not overridden here, so this element counts as one that may change the
  // block.
  explicit NaNMaker(ElementHost* host) : ElementDispatcher(host, "NaN Maker", kChannelConfigStereo, 0, 0, 44100.0f, 1) {
    finishParamRegistration();
  }

 protected:
  void ProcessDSP(unsigned frames, float** channels) override {
    // The check on frames keeps an empty block from being written to.
    for (unsigned c = 0; c < GetNumChannels() && frames; ++c) channels[c][0] = std::nanf("");
  }
};

// Reads its blocks and counts the insane samples among them (NaN or past
// the sane range); closed, it skips its blocks before the element runs, as
// a gated meter does.
class Reader : public ElementDispatcher {
 public:
  explicit Reader(ElementHost* host) : ElementDispatcher(host, "Reader", kChannelConfigStereo, 0, 0, 44100.0f, 1) {
    finishParamRegistration();
  }
  void Process(unsigned frames, float** channels) override {
    // When closed, the base class never sees the call, so nothing it does per block, such as
    // scanning or recording a scan, takes place.
    if (open) ElementDispatcher::Process(frames, channels);
  }
  bool open = true;
  unsigned seen = 0;

 protected:
  // A promise that the scan hand-off relies on: ProcessDSP must never write to the channels, or
  // later elements would trust a scan that no longer holds.
  bool ReadsBlockOnly() const override { return true; }
  void ProcessDSP(unsigned frames, float** channels) override {
    // The comparison is negated so that NaN is counted too: any comparison with NaN is false, so a
    // plain "> 1e10f" would miss it.
    for (unsigned c = 0; c < GetNumChannels(); ++c)
      for (unsigned i = 0; i < frames; ++i) seen += !(std::fabs(channels[c][i]) <= 1e10f);
  }
};

}  // namespace

// A module's children share its scan of the block only up to the first child
// that may change the samples: those after it scan again.
TEST(ScanHandOff, ChildrenAfterAWritingChildScanAgain) {
  TestHost host;
  std::shared_ptr<Reader> first = std::make_shared<Reader>(&host);
  std::shared_ptr<Reader> last = std::make_shared<Reader>(&host);
  ElementDescription description;
  description.Name = "Scan Test";
  const std::pair<const char*, std::shared_ptr<Element>> children[] = {
      {"First", first}, {"Maker", std::make_shared<NaNMaker>(&host)}, {"Last", last}};
  for (const auto& child : children) {
    ElementDescription::Child c;
    c.Name = child.first;
    std::shared_ptr<Element> element = child.second;
    // The constructor hands out an element that already exists, so the test keeps its own pointer
    // to the same readers and can look at their counts afterwards.
    c.Constructor = [element](float, ChannelConfig) { return element; };
    description.Children.push_back(c);
  }
  CompositeElement composite(&host, kChannelConfigStereo, description, nullptr, 44100.0f);
  // The sane block tests the child after the writer; the NaN block also tests that the module's
  // own scan protects the first child. Counts add up over both.
  for (float input : {0.25f, std::nanf("")}) {
    Block io(2, 64, input);
    host.ProcessBlock(composite, 64, io.Channels());
  }
  EXPECT_EQ(first->seen, 0u) << "the first child got samples its module had not silenced";
  EXPECT_EQ(last->seen, 0u) << "a child after the writing one got its faulty samples";
}

// The caller's scan counts for the one call it is given to: a later call
// with the same table (and other samples) is scanned, also when the marked
// call never reached the element's block.
TEST(ScanHandOff, TheMarkLastsOneCall) {
  for (bool openDuringMarkedCall : {true, false}) {
    SCOPED_TRACE(openDuringMarkedCall ? "marked call processed" : "marked call skipped");
    TestHost host;
    Reader counter(&host);
    Block io(2, 64, 0.25f);
    counter.open = openDuringMarkedCall;
    {
      Atomic::ScopedLock lock(host.GetProcessingMutex());
      // The block really is sane here, as the caller of ProcessScanned promises.
      counter.ProcessScanned(64, io.Channels());
    }
    counter.open = true;
    // The same block is refilled, so the channel table keeps its address. A mark remembered by
    // address alone would wrongly match this call and let the NaNs through.
    io.Fill(std::nanf(""));
    host.ProcessBlock(counter, 64, io.Channels());
    EXPECT_EQ(counter.seen, 0u);
  }
}

namespace {

struct SeriesCase {
  const char* name;
  float input;
  float gainDb;            // of a gain stage between the readers; NaN: none
  bool writerBetween;      // a NaN maker between the readers
  bool secondScans;        // the reader after them scans the block again
};

}  // namespace

// A series of elements scans a block once while its elements leave it as it
// was; after one that may have changed it (a NaN maker, a gain that is not
// unity) the next scans again and gets no insane sample.
TEST(ScanHandOff, ASeriesScansOnceUntilAnElementChangesTheBlock) {
  // An input of 5e9 is still within the sane limit of 1e10, but 10 dB multiplies it by about 3.16
  // to 1.6e10, which is past it. Only a new scan after the gain can catch that; at 0 dB the block
  // stays as it was.
  const SeriesCase cases[] = {
      {"readers only", std::nanf(""), std::nanf(""), false, false},
      {"unit gain between", 5e9f, 0.0f, false, false},
      {"gain between", 5e9f, 10.0f, false, true},
      {"writer between", 0.25f, std::nanf(""), true, true},
  };
  for (const SeriesCase& t : cases) {
    SCOPED_TRACE(t.name);
    TestHost host;
    auto first = std::make_shared<Reader>(&host);
    auto second = std::make_shared<Reader>(&host);
    std::shared_ptr<ElementDispatcher> middle;
    if (t.writerBetween) {
      middle = std::make_shared<NaNMaker>(&host);
    } else if (!std::isnan(t.gainDb)) {
      auto gain = std::make_shared<Gain::Gain>(&host, kChannelConfigStereo, String(""),
                                               checked_value<value_range<float>>(), Gain::Gain::kInput, 44100.0f);
      gain->SetBoolParam(kDSPThread, Gain::Gain::kInputLock, false);
      gain->SetFloatParam(kDSPThread, Gain::Gain::kInputLeft, t.gainDb);
      gain->SetFloatParam(kDSPThread, Gain::Gain::kInputRight, t.gainDb);
      middle = gain;
    }
    // The entries are made from raw pointers, so the elements must outlive the series; the shared
    // pointers above see to that.
    std::vector<SeriesEntry> series = {MakeSeriesEntry(first.get())};
    if (middle) series.push_back(MakeSeriesEntry(middle.get()));
    series.push_back(MakeSeriesEntry(second.get()));
    const unsigned blocks = 4;
    for (unsigned b = 0; b < blocks; ++b) {
      // A new block each time, because the scan and the elements change the samples in place.
      Block io(2, 64, t.input);
      Atomic::ScopedLock lock(host.GetProcessingMutex());
      ProcessSeries(series, 64, io.Channels());
    }
    // Nothing before the first element vouches for the block, so it scans all four.
    EXPECT_EQ(first->GetInputScanCount(), blocks);
    EXPECT_EQ(first->seen, 0u);
    EXPECT_EQ(second->seen, 0u) << "insane samples reached an element after the series' scan";
    // The gain fades to its value over the first block; from then on it
    // leaves a unit gain's block alone.
    const uint64_t expected = t.secondScans ? blocks : 0;
    EXPECT_EQ(second->GetInputScanCount(), expected);
  }
}

// A module whose children only read the block hands the scan on; one with
// an auto gain (which scales the block after them) does not.
TEST(ScanHandOff, AReadingModuleHandsTheScanOn) {
  for (bool autoGain : {false, true}) {
    SCOPED_TRACE(autoGain ? "auto gain" : "readers only");
    TestHost host;
    auto inside = std::make_shared<Reader>(&host);
    auto after = std::make_shared<Reader>(&host);
    ElementDescription description;
    description.Name = "Reading Module";
    description.HasAutoGain = autoGain;
    ElementDescription::Child c;
    c.Name = "Inside";
    std::shared_ptr<Element> element = inside;
    c.Constructor = [element](float, ChannelConfig) { return element; };
    description.Children.push_back(c);
    CompositeElement composite(&host, kChannelConfigStereo, description, nullptr, 44100.0f);
    const std::vector<SeriesEntry> series = {MakeSeriesEntry(&composite), MakeSeriesEntry(after.get())};
    for (unsigned b = 0; b < 3; ++b) {
      Block io(2, 64, std::nanf(""));
      Atomic::ScopedLock lock(host.GetProcessingMutex());
      ProcessSeries(series, 64, io.Channels());
    }
    EXPECT_EQ(inside->seen + after->seen, 0u);
    // The module scans the block itself before its children, so the reader inside never has to,
    // with or without auto gain.
    EXPECT_EQ(inside->GetInputScanCount(), 0u);
    // Auto gain may change the samples after the last child, so the next element scans all three
    // blocks; without it, the module's scan still holds.
    EXPECT_EQ(after->GetInputScanCount(), autoGain ? 3u : 0u);
  }
}

namespace {

// A reader whose bypass crossfade is on and which is switched off: it rests
// on its dry path, delayed by its latency.
class RestingReader : public Reader {
 public:
  RestingReader(ElementHost* host, unsigned maxLatency, unsigned latency)
      : Reader(host), maxLatency_(maxLatency), latency_(latency) {
    SetBypassCrossfadeEnabled(true);
  }
  // Always inactive, so with the crossfade enabled each block goes down the dry path instead of to
  // ProcessDSP.
  bool IsActive(ElementThreadID) const noexcept override { return false; }

 protected:
  unsigned ComputeLatency(ElementThreadID) override { return latency_; }
  unsigned ComputeMaxLatency() override { return maxLatency_; }

 private:
  unsigned maxLatency_, latency_;
};

}  // namespace

// A resting element whose dry path holds no delay leaves the block as it
// came and hands the scan on; a delaying one gives other samples than it
// got, and the next element scans them.
TEST(ScanHandOff, ARestingElementHandsTheScanOnOnlyWithoutDelay) {
  struct Case {
    const char* name;
    // The maximum decides whether there is room for a delay at all, and the current latency how
    // long it is. The middle case has room for 100 samples but delays by none, so it must hand the
    // scan on like the first.
    unsigned maxLatency, latency;
    bool afterScans;
  };
  for (const Case& t : {Case{"no room for a delay", 0, 0, false}, Case{"room, no delay", 100, 0, false},
                        Case{"a delay", 100, 32, true}}) {
    SCOPED_TRACE(t.name);
    TestHost host;
    Reader first(&host);
    RestingReader resting(&host, t.maxLatency, t.latency);
    Reader after(&host);
    resting.Reset();
    const std::vector<SeriesEntry> series = {MakeSeriesEntry(&first), MakeSeriesEntry(&resting),
                                             MakeSeriesEntry(&after)};
    const unsigned blocks = 5;
    for (unsigned b = 0; b < blocks; ++b) {
      Block io(2, 64, std::nanf(""));
      Atomic::ScopedLock lock(host.GetProcessingMutex());
      ProcessSeries(series, 64, io.Channels());
    }
    EXPECT_EQ(after.seen, 0u);
    EXPECT_EQ(first.GetInputScanCount(), blocks);
    // The first block after the reset plays the dry path unsettled.
    EXPECT_EQ(after.GetInputScanCount(), t.afterScans ? blocks : 1u);
    // The first of the five blocks is not counted as rested, which leaves 4, whether or not the
    // element delays.
    EXPECT_EQ(resting.GetRestedBlocks(), blocks - 1);
  }
}

// A chain that is a plain series hands its caller's scan from module to
// module and answers whether the block left the last one as sane as it
// came, scanned; a writer at its end or a fork gives no such answer.
TEST(ScanHandOff, AChainSeriesHandsTheScanThroughItsModules) {
  struct Case {
    const char* name;
    // scannedIn is what the caller claims about the block, and `answer` is what Process should
    // return: whether the block is still known to be sane at the end.
    bool writerMiddle, writerLast, fork, scannedIn;
    bool answer;
    // Scans expected over three blocks. When the input comes unscanned, the first reader scans all
    // 3 and the last still none; with a writer between them, the last scans all 3.
    uint64_t firstScans, lastScans;
  };
  const Case cases[] = {
      {"readers", false, false, false, true, true, 0, 0},
      {"not scanned in", false, false, false, false, true, 3, 0},
      {"writer between", true, false, false, true, true, 0, 3},
      {"writer at the end", false, true, false, true, false, 0, 0},
      {"fork", false, false, true, true, false, 3, 3},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    TestHost host;
    auto first = std::make_shared<Reader>(&host);
    auto last = std::make_shared<Reader>(&host);
    ElementChain chain(4);
    std::vector<ElementChain::Node> nodes = {chain.AddNode(first)};
    if (t.writerMiddle) nodes.push_back(chain.AddNode(std::make_shared<NaNMaker>(&host)));
    nodes.push_back(chain.AddNode(last));
    if (t.writerLast) nodes.push_back(chain.AddNode(std::make_shared<NaNMaker>(&host)));
    // Links are cleared first so that the edges added below are the only ones, and the chain is
    // exactly the series or fork the case describes.
    chain.DisconnectAll();
    for (size_t k = 0; k + 1 < nodes.size(); ++k) chain.AddEdge(nodes[k], nodes[k + 1]);
    // The first node now feeds two others, so the chain is no plain series; both readers scan each
    // block themselves, even though the caller had scanned it.
    if (t.fork) chain.AddEdge(nodes[0], chain.AddNode(std::make_shared<Reader>(&host)));
    ElementChain ordered(chain);
    ElementChainProcessor processor(64, 4);
    processor.SetChannelConfig(kChannelConfigStereo);
    for (unsigned k = 0; k < 3; ++k) {
      // The block must match the claim: it is sane when passed as scanned, and full of NaN when
      // the chain has to do the scan.
      Block io(2, 64, t.scannedIn ? 0.25f : std::nanf(""));
      Atomic::ScopedLock lock(host.GetProcessingMutex());
      EXPECT_EQ(processor.Process(ordered, 64, io.Channels(), t.scannedIn), t.answer);
    }
    EXPECT_EQ(first->seen + last->seen, 0u);
    EXPECT_EQ(first->GetInputScanCount(), t.firstScans);
    EXPECT_EQ(last->GetInputScanCount(), t.lastScans);
  }
}

// An element that skips a block hands on no scan from an earlier one: after
// a writer, the next element scans the block itself.
TEST(ScanHandOff, AnElementThatSkipsItsBlockHandsOnNoEarlierScan) {
  TestHost host;
  NaNMaker maker(&host);
  Reader gate(&host);
  Reader last(&host);
  const std::vector<SeriesEntry> series = {MakeSeriesEntry(&maker), MakeSeriesEntry(&gate), MakeSeriesEntry(&last)};
  // In the open block the gate scans after the maker and hands that scan on, so `last` has none to
  // do. In the two closed blocks the gate does nothing, and `last` must scan the maker's NaNs
  // itself, which makes 2.
  for (bool open : {true, false, false}) {
    gate.open = open;
    Block io(2, 64, 0.25f);
    Atomic::ScopedLock lock(host.GetProcessingMutex());
    ProcessSeries(series, 64, io.Channels());
  }
  EXPECT_EQ(gate.seen, 0u);
  EXPECT_EQ(last.seen, 0u) << "a skipped element passed on the scan of its last block";
  EXPECT_EQ(last.GetInputScanCount(), 2u);
}
