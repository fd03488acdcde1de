#include "dsp/kernels/RegionBands.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/kernels/DataTail.h"
#include "dsp/kernels/DelayLine.h"
#include "dsp/kernels/FFTCrossover.h"
#include "dsp/kernels/OversampledFilterbank.h"
#include "dsp/kernels/RunningSmoothers.h"
#include "math/PolygonBag.h"

namespace DSP {

namespace {

// One delay line per channel, copying into a buffer of its own.
class ChannelDelays {
 public:
  ChannelDelays(unsigned channels, float rate, unsigned delay, unsigned maxBlock)
      : buffers_(channels, std::vector<float>(maxBlock, 0.0f)), pointers_(channels) {
    for (unsigned c = 0; c < channels; ++c) {
      lines_.emplace_back(new DelayLine(rate, 0.0f));
      lines_.back()->SetMaxDelaySamples(delay);
      lines_.back()->SetDelaySamples(delay);
      pointers_[c] = buffers_[c].data();
    }
  }
  // The delayed copy of frames of in; valid until the next call.
  float** Run(unsigned frames, const float* const* in) {
    for (size_t c = 0; c < lines_.size(); ++c) {
      std::copy(in[c], in[c] + frames, buffers_[c].data());
      lines_[c]->Process(frames, buffers_[c].data());
    }
    return pointers_.data();
  }

 private:
  std::vector<std::unique_ptr<DelayLine>> lines_;
  std::vector<std::vector<float>> buffers_;
  std::vector<float*> pointers_;
};

constexpr float kCrossoverWidth = 0.9f;
constexpr float kCrossoverKaiser = 9.0f;

class CrossoverBands : public RegionBands {
 public:
  explicit CrossoverBands(const RegionBandSetup& s)
      : channels_(s.channels),
        dryDelay_(s.channels, s.sampleRate, s.processedLatency, s.maxBlockSize),
        processedCopy_(s.channels, std::vector<float>(s.maxBlockSize, 0.0f)),
        processedPointers_(s.channels) {
    const float nyquist = 0.5f * s.sampleRate;
    const float high = std::min(std::max(s.high, 0.0f), nyquist);
    const float cutoffs[2] = {std::min(std::max(s.low, 0.0f), high), high};
    for (Crossover* x : {&dry_, &processed_}) {
      x->Init(int(s.channels), int(std::lround(s.sampleRate)), int(s.maxBlockSize));
      x->Configure(3, int(s.length), cutoffs, true, s.sampleRate, kCrossoverWidth, kCrossoverKaiser);
    }
    for (int b = 0; b < 3; ++b) {
      dryBands_[b] = DataTail(int(s.channels), int(s.maxBlockSize));
      processedBands_[b] = DataTail(int(s.channels), int(s.maxBlockSize));
    }
    for (unsigned c = 0; c < channels_; ++c) processedPointers_[c] = processedCopy_[c].data();
  }

  unsigned GetDelay() const override { return unsigned(dry_.GetLatency()); }
  unsigned GetHop() const override { return 0; }
  void Start(int64_t, unsigned) override {}

  void Process(unsigned frames, const float* const* unprocessed, const float* const* processed,
               float* const* out) override {
    dry_.ProcessToTails(dryDelay_.Run(frames, unprocessed), frames, dryBands_, 0);
    for (unsigned c = 0; c < channels_; ++c) std::copy(processed[c], processed[c] + frames, processedPointers_[c]);
    processed_.ProcessToTails(processedPointers_.data(), frames, processedBands_, 0);
    for (unsigned c = 0; c < channels_; ++c) {
      const float* low = dryBands_[0].channelPointers[c];
      const float* middle = processedBands_[1].channelPointers[c];
      const float* top = dryBands_[2].channelPointers[c];
      for (unsigned i = 0; i < frames; ++i) out[c][i] = low[i] + middle[i] + top[i];
    }
  }

 private:
  unsigned channels_;
  Crossover dry_, processed_;
  DataTail dryBands_[3], processedBands_[3];
  ChannelDelays dryDelay_;
  std::vector<std::vector<float>> processedCopy_;
  std::vector<float*> processedPointers_;
};

// unprocessed + mask x (processed - unprocessed), bin by bin. One filter
// bank runs over the difference instead of one bank for each signal: the
// analysis, the mask and the synthesis are linear, so masking the
// difference gives what masking both banks and mixing them would, and the
// unprocessed signal outside the mask comes back exactly (delayed) instead
// of through a second bank's reconstruction.
//
// The masked difference is built hop by hop; it is read H - 1 frames after
// the filter bank's own delay of N - H, so it lags its input by N - 1.
class SpectralBands : public RegionBands {
 public:
  explicit SpectralBands(const RegionBandSetup& s)
      : channels_(s.channels),
        n_(s.length),
        hop_(std::max(1u, s.length / 4)),
        rate_(s.sampleRate),
        latency_(s.processedLatency),
        shape_(*s.shape),
        aligned_(s.channels, s.sampleRate, s.processedLatency, s.maxBlockSize),
        output_(s.channels, s.sampleRate, s.processedLatency + s.length - 1, s.maxBlockSize),
        hopIn_(s.channels, std::vector<float>(hop_, 0.0f)),
        hopOut_(s.channels, std::vector<float>(hop_, 0.0f)),
        spectra_(s.channels, std::vector<float>(n_ + 2, 0.0f)),
        masked_(s.channels),
        weights_(n_ / 2 + 1, 0.0f),
        mask_(n_ / 2 + 1, 0.0f),
        smoothers_(n_ / 2 + 1),
        columns_(4),
        scan_(PolygonBag::MakeScanState(shape_)) {
    bank_.Init(int(s.channels), int(std::lround(s.sampleRate)), int(s.maxBlockSize));
    bank_.ConfigureSizes(int(n_), int(hop_), -1, -1.0f);  // Hann analysis and synthesis
    for (unsigned c = 0; c < channels_; ++c) {
      hopInPointers_.push_back(hopIn_[c].data());
      hopOutPointers_.push_back(hopOut_[c].data());
      spectraPointers_.push_back(spectra_[c].data());
      masked_[c].reserve(s.maxBlockSize + n_);
      masked_[c].assign(hop_ - 1, 0.0f);
    }
  }

  unsigned GetDelay() const override { return n_ - 1; }
  unsigned GetHop() const override { return hop_; }

  void Start(int64_t startPosition, unsigned smootherHalfLength) override {
    start_ = startPosition;
    k_ = smootherHalfLength;
    for (RunningHann<float>& h : smoothers_) h.Init(k_, 0.0f);
  }

  void Process(unsigned frames, const float* const* unprocessed, const float* const* processed,
               float* const* out) override {
    float* const* aligned = aligned_.Run(frames, unprocessed);
    for (unsigned done = 0; done < frames;) {
      const unsigned n = std::min(frames - done, hop_ - filled_);
      for (unsigned c = 0; c < channels_; ++c)
        for (unsigned i = 0; i < n; ++i) hopIn_[c][filled_ + i] = processed[c][done + i] - aligned[c][done + i];
      filled_ += n;
      done += n;
      if (filled_ == hop_) RunHop();
    }
    float* const* dry = output_.Run(frames, unprocessed);
    for (unsigned c = 0; c < channels_; ++c) {
      std::vector<float>& m = masked_[c];
      for (unsigned i = 0; i < frames; ++i) out[c][i] = dry[c][i] + m[i];
      m.erase(m.begin(), m.begin() + frames);
    }
  }

 private:
  void RunHop() {
    filled_ = 0;
    bank_.Process(hopInPointers_.data(), hop_, spectraPointers_.data(), 0, 0);
    FillMask();
    for (unsigned c = 0; c < channels_; ++c) {
      float* bins = spectra_[c].data();
      for (size_t b = 0; b < mask_.size(); ++b) {
        bins[2 * b] *= mask_[b];
        bins[2 * b + 1] *= mask_[b];
      }
    }
    bank_.Synthesize(hopOutPointers_.data(), hop_, spectraPointers_.data(), 0, 0);
    for (unsigned c = 0; c < channels_; ++c) masked_[c].insert(masked_[c].end(), hopOut_[c].begin(), hopOut_[c].end());
    ++hops_;
  }

  // The frame of hop f is centred at input time start - latency + (f + 1) H
  // - N / 2. The smoother lags by k quarter hops, so the covered shares are
  // taken k quarter hops ahead of the centre; its value after the fourth
  // instant weights the frame.
  void FillMask() {
    const double centre = double(start_) - double(latency_) + double(hops_ + 1) * hop_ - 0.5 * n_;
    for (unsigned q = 0; q < 4; ++q)
      columns_[q] = PolygonBag::ScanLine(centre + (double(q) - 3.0 + double(k_)) * 0.25 * hop_);
    PolygonBag::ScanColumns(shape_, columns_, *scan_);
    for (unsigned q = 0; q < 4; ++q) {
      columns_[q].FillBinWeights(n_, weights_.data(), rate_);
      for (size_t b = 0; b < weights_.size(); ++b) mask_[b] = smoothers_[b].Process(weights_[b]);
    }
  }

  unsigned channels_, n_, hop_;
  float rate_;
  unsigned latency_;
  const PolygonBag& shape_;
  OversampledFilterbank bank_;
  ChannelDelays aligned_, output_;
  std::vector<std::vector<float>> hopIn_, hopOut_, spectra_, masked_;
  std::vector<float*> hopInPointers_, hopOutPointers_, spectraPointers_;
  std::vector<float> weights_, mask_;
  std::vector<RunningHann<float>> smoothers_;
  std::vector<PolygonBag::ScanLine> columns_;
  std::unique_ptr<PolygonBag::ScanState> scan_;
  unsigned filled_ = 0;
  uint64_t hops_ = 0;
  int64_t start_ = 0;
  unsigned k_ = 0;
};

}  // namespace

std::unique_ptr<RegionBands> MakeRegionBands(const RegionBandSetup& setup) {
  if (setup.channels == 0 || setup.maxBlockSize == 0 || setup.length < 8 || setup.sampleRate <= 0.0f)
    return nullptr;
  if (setup.kind == RegionBandSetup::Kind::kCrossover) return std::unique_ptr<RegionBands>(new CrossoverBands(setup));
  if (!setup.shape) return nullptr;
  return std::unique_ptr<RegionBands>(new SpectralBands(setup));
}

}  // namespace DSP
