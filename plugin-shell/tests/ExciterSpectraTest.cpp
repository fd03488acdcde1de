// The spectra before and after the exciter, in the exciter plug-in and in the
// suite: both number their frames from the transform's one counter, which
// only the one before the exciter advances, across rate changes; and the
// host's set-up call, which holds only the UI slot's lock, leaves that
// binding to the configuration steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/meters/SpectrumMeter.h"

using namespace ShellTest;
using DSP::Meter::SpectrumMeter::Spectrum;
using DSP::Meter::SpectrumMeter::SpectrumMeterResult;

namespace {

std::shared_ptr<Spectrum> ExciterChild(Instance& i, const char* name) {
  auto* exciter = dynamic_cast<DSP::CompositeElement*>(i.set().GetElementPointer(String("Exciter")));
  if (!exciter) return nullptr;
  auto child = exciter->GetChildren().find(String(name));
  if (child == exciter->GetChildren().end()) return nullptr;
  return std::dynamic_pointer_cast<Spectrum>(child->second.element);
}

// The frame numbers of the results one spectrum delivers on the UI side.
struct Listener {
  explicit Listener(const std::shared_ptr<Spectrum>& s) : spectrum(s) {
    if (!spectrum) return;
    spectrum->enable();
    sentry.reset(new DSP::Meter::MeterSubscriberSentry(spectrum->GetDelegate()));
    spectrum->subscribe(0);
    connection = spectrum->GetDelegate()->GetResultsSignal().connect(
        [this](DSP::Meter::MeterDSPHolder*, const std::vector<SpectrumMeterResult*>& rs) {
          for (SpectrumMeterResult* r : rs) sequences.push_back(r->sequence);
        });
  }
  std::shared_ptr<Spectrum> spectrum;
  std::unique_ptr<DSP::Meter::MeterSubscriberSentry> sentry;
  ScopedConnection connection;
  std::vector<uint32_t> sequences;
};

// An instance whose chain runs the exciter.
std::unique_ptr<Instance> WithExciter(const std::string& file, float rate) {
  std::unique_ptr<Instance> i(new Instance(Find(file), rate));
  if (file == "TsTavro7") i->set().SetChainOrder({String("Exciter")});
  return i;
}

void ProcessBlocks(Instance& i, unsigned blocks) {
  for (unsigned k = 0; k < blocks; ++k) {
    auto audio = Noise(2, 512, k + 1, 0.3f);
    i.Process(audio);
    i.Pump();
  }
}

class ExciterSpectra : public testing::TestWithParam<std::string> {};

std::string Named(const testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace

TEST_P(ExciterSpectra, BothNumberTheirFramesFromOneCounterThatThePreMeterAdvances) {
  std::unique_ptr<Instance> i = WithExciter(GetParam(), 44100.0f);
  ASSERT_NE(i->core, nullptr);
  uint32_t last = 0;
  for (float rate : {44100.0f, 96000.0f}) {
    SCOPED_TRACE(rate);
    if (rate != i->rate) i->SetRate(rate);
    Listener pre(ExciterChild(*i, "PreExciterSpectrum")), post(ExciterChild(*i, "PostExciterSpectrum"));
    ASSERT_TRUE(pre.spectrum && post.spectrum);
    ProcessBlocks(*i, 200);
    ASSERT_GE(pre.sequences.size(), 4u);
    ASSERT_FALSE(post.sequences.empty());
    // One step per frame of the pre meter, none for the post meter's, whose
    // frames carry the numbers of the pre meter's.
    for (size_t k = 0; k < pre.sequences.size(); ++k) EXPECT_EQ(pre.sequences[k], pre.sequences[0] + uint32_t(k)) << k;
    for (uint32_t s : post.sequences)
      EXPECT_TRUE(std::binary_search(pre.sequences.begin(), pre.sequences.end(), s)) << s;
    EXPECT_TRUE(std::is_sorted(post.sequences.begin(), post.sequences.end()));
    // The rebuilt meters go on from the counter's value (the last frame
    // before the change may not have reached the UI side yet).
    EXPECT_GT(pre.sequences.front(), last);
    EXPECT_LE(pre.sequences.front(), last + 2);
    last = pre.sequences.back();
  }
}

TEST_P(ExciterSpectra, TheHostsSetUpCallLeavesTheMetersBindingAlone) {
  uint32_t mine = 1000;
  std::unique_ptr<Instance> i = WithExciter(GetParam(), 48000.0f);
  ASSERT_NE(i->core, nullptr);
  Listener pre(ExciterChild(*i, "PreExciterSpectrum"));
  ASSERT_TRUE(pre.spectrum);
  // Blocks may run while operation 5 runs on the UI slot: it must not write
  // what the processing side reads.
  pre.spectrum->setSequenceCounter(&mine, true);
  EXPECT_EQ(i->Call(5, 1, nullptr), kPluginDone);
  ProcessBlocks(*i, 100);
  ASSERT_FALSE(pre.sequences.empty());
  EXPECT_EQ(pre.sequences.front(), 1001u);
  EXPECT_GE(mine, 1000u + pre.sequences.size());
  pre.spectrum->setSequenceCounter(nullptr, false);
}

INSTANTIATE_TEST_SUITE_P(Both, ExciterSpectra, testing::Values("TsTavro7Exciter", "TsTavro7"), Named);
