/*
 * Splits the input with a crossover, runs each band through its own bus of a multiband element and
 * sums the results into the output. A single band count drives both inner elements, whose other
 * parameters are forwarded under the wrapper's own indices. Bands are copied from the crossover's
 * buffers into scratch memory, where the band element works in place. When that element reports
 * that it runs the whole signal, the bands are summed first and processed once.
 */
#include "dsp/chain/wrappers/CrossoverElementWrapper.h"

#include <algorithm>
#include <cstring>

#include "dsp/kernels/SignedZeros.h"
#include "math/Simd.h"

namespace DSP {

namespace {

// A band into the sum: the first one from +0 (so that a -0 band sample sums
// to +0, as added to a cleared buffer). Sample by sample, so that every
// vector width gives the same bits.
TAVRO_SIMD_KERNEL void SumBand(float* __restrict out, const float* __restrict in, unsigned n, bool first) {
  if (first)
    SumFromZero(out, in, n);
  else
    for (unsigned i = 0; i < n; ++i) out[i] += in[i];
}

}  // namespace

CrossoverElementWrapper::CrossoverElementWrapper(ElementHost* host, const String& name, float sampleRate,
                                                 ChannelConfig config, const ElementFactory& elementFactory,
                                                 const CrossoverFactory& crossoverFactory,
                                                 const BandBufferAccessor& bandAccessor,
                                                 const MultibandElementWrapper::Options& options,
                                                 const std::vector<float>& defaultCutoffs)
    : ElementDispatcher(host, name, config, 0, 0, sampleRate, options.numBands),
      crossoverFactory_(crossoverFactory),
      bandAccessor_(bandAccessor) {
  if (!crossoverFactory_ || !bandAccessor_) throw std::bad_function_call();
  crossover_ = crossoverFactory_(host, config, options.numBands, sampleRate);
  if (!crossover_) throw std::bad_function_call();
  bandWrapper_ = std::make_shared<MultibandElementWrapper>(host, name, sampleRate, config, elementFactory, options);
  AttachElement(crossover_.get());
  AttachElement(bandWrapper_.get());

  unsigned index = 0;
  const boost::optional<String> wrapperBands = bandWrapper_->GetNumBandsParamName();
  for (const auto& entry : bandWrapper_->GetParamMap()) {
    // The inner band counts are left out here and in the crossover loop below, because the shared
    // "Num Bands" parameter is bound to both.
    if (wrapperBands && entry.first == *wrapperBands) continue;
    registerForwardedParam(index++, entry.first, bandWrapper_.get(), entry.first);
  }

  std::vector<String> cutoffNames;
  // N bands have N - 1 cutoffs between them. Writing the test as i + 1 also avoids an unsigned
  // wrap if there are no buses.
  for (unsigned i = 0; i + 1 < crossover_->GetNumBuses(); ++i) {
    const boost::optional<String> cutoff = crossover_->GetCrossoverParamName(i);
    if (cutoff) cutoffNames.push_back(*cutoff);
  }
  const boost::optional<String> crossoverBands = crossover_->GetNumBandsParamName();
  for (const auto& entry : crossover_->GetParamMap()) {
    if (crossoverBands && entry.first == *crossoverBands) continue;
    const String forwarded = String("Crossover %1").Arg(entry.first);
    const auto found = std::find(cutoffNames.begin(), cutoffNames.end(), entry.first);
    // The defaults are used only when there is one for every named cutoff. They are matched by
    // cutoff order, not by position in the parameter map: the second cutoff name takes
    // defaultCutoffs[1].
    if (found != cutoffNames.end() && defaultCutoffs.size() == cutoffNames.size()) {
      const size_t p = static_cast<size_t>(found - cutoffNames.begin());
      registerForwardedParam(index++, forwarded, crossover_.get(), entry.first, value_range<float>(1.0f, 0.0f),
                             checked_value<float>(defaultCutoffs[p]));
    } else {
      registerForwardedParam(index++, forwarded, crossover_.get(), entry.first);
    }
  }

  const unsigned k = std::max(bandWrapper_->GetNumBuses(), crossover_->GetNumBuses());
  for (unsigned b = 1; b <= k; ++b) {
    const std::string text = String("Band %1").Arg(String::Number(b)).StdString();
    bandLabelStore_.emplace_back(text.begin(), text.end());
    // The label table is passed as C strings, so each stored text needs its own terminator.
    bandLabelStore_.back().push_back('\0');
  }
  // Pointers are collected once the store is complete, so its growth cannot leave them dangling.
  for (const auto& label : bandLabelStore_) bandLabels_.push_back(label.data());
  numBandsParamIndex_ = index;
  // Values run from 1 to k and are the band counts themselves, so ProcessDSP can use the value as
  // its loop limit.
  RegisterEnumParamHandle handle =
      registerEnumParam(index, "Num Bands", value_range<unsigned>(1, k), 1, bandLabels_.data(), &numBands_);
  if (wrapperBands) handle.Bind(bandWrapper_.get(), bandWrapper_->GetParamIndexForID(*wrapperBands));
  if (crossoverBands) handle.Bind(crossover_.get(), crossover_->GetParamIndexForID(*crossoverBands));
  finishParamRegistration();

  scratch_.assign(GetNumChannels(), std::vector<float>(GetMaxBlockSize(), 0.0f));
  // The table points into the scratch vectors, so they must not be resized afterwards.
  for (auto& channel : scratch_) scratchTable_.push_back(channel.data());
}

CrossoverElementWrapper::~CrossoverElementWrapper() = default;

// The prefix must match the one used at registration, or the returned name would not find the
// forwarded parameter.
boost::optional<String> CrossoverElementWrapper::GetCrossoverParamName(unsigned index) const {
  const boost::optional<String> inner = crossover_->GetCrossoverParamName(index);
  if (!inner) return boost::none;
  return String("Crossover %1").Arg(*inner);
}

// The two stages run in series, so their latencies add: 64 and 10 samples make 74.
unsigned CrossoverElementWrapper::ComputeLatency(ElementThreadID thread) {
  return crossover_->GetLatency(thread) + bandWrapper_->GetLatency(thread);
}

unsigned CrossoverElementWrapper::ComputeMaxLatency() {
  return crossover_->GetMaxLatency() + bandWrapper_->GetMaxLatency();
}

void CrossoverElementWrapper::ResetDSP() {
  bandWrapper_->Reset();
  crossover_->Reset();
  for (auto& channel : scratch_) std::fill(channel.begin(), channel.end(), 0.0f);
}

void CrossoverElementWrapper::ProcessDSP(unsigned frames, float** channels) {
  const unsigned channelCount = GetNumChannels();
  // Keeps the block within the scratch buffers; without channels there is nothing to process.
  frames = std::min<unsigned>(frames, scratch_.empty() ? 0u : static_cast<unsigned>(scratch_[0].size()));
  // Has to run before any band is read, since the accessor takes the bands from the crossover.
  if (IsInputScanned()) crossover_->ProcessScanned(frames, channels);
  else crossover_->Process(frames, channels);
  const unsigned m = GetEnumParam(kDSPThread, numBandsParamIndex_);
  // With no bands the loops below would write nothing, so the output is cleared here.
  if (m == 0)
    for (unsigned c = 0; c < channelCount; ++c) std::fill(channels[c], channels[c] + frames, 0.0f);
  // A single band needs no summing and takes the ordinary loop below.
  if (m > 1 && bandWrapper_->RunsWholeSignal()) {
    // The bands summed again, at the crossover's latency as when split, run
    // as one on bus 0.
    for (unsigned c = 0; c < channelCount; ++c) std::fill(scratch_[c].begin(), scratch_[c].begin() + frames, 0.0f);
    for (unsigned b = 0; b < m; ++b) {
      float** band = bandAccessor_(crossover_.get(), b);
      // The sum starts from a cleared buffer, so a missing band can simply be skipped.
      if (!band) continue;
      for (unsigned c = 0; c < channelCount; ++c)
        if (band[c]) SumBand(scratch_[c].data(), band[c], frames, false);
    }
    bandWrapper_->ProcessBus(0, frames, scratchTable_.data());
    for (unsigned c = 0; c < channelCount; ++c) std::copy(scratch_[c].begin(), scratch_[c].begin() + frames, channels[c]);
    return;
  }
  for (unsigned b = 0; b < m; ++b) {
    float** band = bandAccessor_(crossover_.get(), b);
    // Only the block's frames are processed and read back.
    for (unsigned c = 0; c < channelCount; ++c) {
      // A missing band becomes silence rather than being skipped. Its bus still runs, and band 0
      // still replaces the old contents of the output.
      if (band && band[c])
        std::copy(band[c], band[c] + frames, scratch_[c].begin());
      else
        std::fill(scratch_[c].begin(), scratch_[c].begin() + frames, 0.0f);
    }
    bandWrapper_->ProcessBus(b, frames, scratchTable_.data());
    // Band 0 overwrites the output and later bands add to it: samples of 0.2 and 0.3 leave 0.2,
    // then 0.5. The crossover must therefore be finished with `channels` by now.
    for (unsigned c = 0; c < channelCount; ++c) SumBand(channels[c], scratch_[c].data(), frames, b == 0);
  }
}

}  // namespace DSP
