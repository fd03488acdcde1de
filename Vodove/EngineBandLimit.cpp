// Band-limited playback: the output mix reduced to a region's frequency span.

#include <algorithm>
#include <cmath>

#include "Vodove/EngineBandLimit.h"

#include "Vodove/Engine.h"
#include "dsp/element/ElementOffline.h"
#include "dsp/kernels/DataTail.h"
#include "dsp/kernels/FFTCrossover.h"
#include "dsp/kernels/OversampledFilterbank.h"

namespace Vodove {

namespace {

constexpr int kCrossoverLength = 2048;
constexpr float kCrossoverWidth = 0.9f;
constexpr float kCrossoverShape = 9.0f;

unsigned BandHop(float rate) {
  return unsigned(std::max(1, DSP::OversampledFilterbank::GetHopFor(8, rate, 0.05f)));
}

}  // namespace

std::shared_ptr<BandRegionScan> MakeBandRegionScan(const PolygonBag& bag) {
  auto scan = std::make_shared<BandRegionScan>();
  scan->state = PolygonBag::MakeScanState(bag);
  scan->column.resize(1);
  // At most one span per pair of edges crossing a column.
  scan->column[0].spans.reserve(scan->state->GetEvents().size() / 4 + 1);
  return scan;
}

std::shared_ptr<Crossover> Engine::MakeBandCrossover(double low, double high) const {
  const float rate = sampleRate_.value_or(44100.0f);
  const double nyquist = 0.5 * rate;
  if (!(high >= low) || (low <= 0.0 && high >= nyquist) || numOutputs_ == 0) return nullptr;
  // Edges at 0 Hz or the top of the band leave the outer band empty.
  float cutoffs[2] = {float(std::max(low, 0.0)), float(std::min(high, nyquist * 0.999))};
  if (cutoffs[1] <= cutoffs[0]) cutoffs[1] = std::min(float(nyquist * 0.999), cutoffs[0] + 1.0f);
  auto crossover = std::make_shared<Crossover>();
  crossover->engine = Crossover::kNoLockEngine;
  crossover->SetFlag(true);
  crossover->Init(int(numOutputs_), int(std::lround(rate)), int(BandHop(rate)));
  crossover->Configure(3, kCrossoverLength, cutoffs, true, rate, kCrossoverWidth, kCrossoverShape);
  return crossover;
}

// UI side, with the Major lock held: sizes the band buffers for the outputs
// and the block size, and remakes the crossover for the region held.
void Engine::SetUpBandLimit() {
  const float rate = sampleRate_.value_or(44100.0f);
  const unsigned channels = numOutputs_;
  bandHop_ = BandHop(rate);
  if (!bandIn_) bandIn_ = std::make_unique<DSP::DataTail>();
  if (!bandOut_) bandOut_ = std::make_unique<DSP::DataTail>();
  bandIn_->Init(int(channels), int(std::lround(rate)), int(mixBlockSize_ + bandHop_), 0, true);
  bandOut_->Init(int(channels), int(std::lround(rate)), int(mixBlockSize_ + 2 * bandHop_), 0, true);
  bandSplit_.assign(size_t(channels) * 3 * bandHop_, 0.0f);
  bandSplitPointers_.resize(channels);
  bandMiddle_.resize(channels);
  for (unsigned c = 0; c < channels; ++c) {
    bandSplitPointers_[c] = bandSplit_.data() + size_t(c) * 3 * bandHop_;
    bandMiddle_[c] = bandSplitPointers_[c] + bandHop_;
  }
  if (!filterbank_) filterbank_ = std::make_unique<DSP::OversampledFilterbank>();
  filterbank_->Init(int(channels), int(std::lround(rate)), int(mixBlockSize_));
  filterbank_->Configure(8, -1, 0.05f, -2.0f);
  const size_t spectrum = size_t(filterbank_->fftLength) + 2;
  spectra_.assign(size_t(channels) * spectrum, 0.0f);
  spectraPointers_.resize(channels);
  for (unsigned c = 0; c < channels; ++c) spectraPointers_[c] = spectra_.data() + size_t(c) * spectrum;
  crossover_.reset();
  bandLow_ = 1.0;
  bandHigh_ = 0.0;
  if (region_ && region_->HasPolygons() && region_->IsSingleRectangle()) {
    const value_range<double> span = region_->GetFrequencyRange();
    crossover_ = MakeBandCrossover(span.min, span.max);
    if (crossover_) {
      bandLow_ = span.min;
      bandHigh_ = span.max;
    }
  }
  ResetBandLimit();
}

// Either side: the crossover from silence, the buffers emptied; the output
// buffer holds one hop of silence, the delay through which every block is
// answered in full.
void Engine::ResetBandLimit() {
  if (crossover_) crossover_->Reset();
  if (filterbank_) filterbank_->Reset();
  if (bandIn_) bandIn_->Reset(0.0f);
  if (bandOut_) {
    bandOut_->Reset(0.0f);
    if (bandOut_->capacity >= int(bandHop_)) bandOut_->fill = int(bandHop_);
  }
}

// Audio side: the output mix of n frames replaced by its band-limited form
// (a rectangle: the crossover's middle band; another shape: the filter bank
// with the bins outside the shape cleared). Any mismatch (a filter made for
// other outputs, rate, span or region, buffers too small) leaves the mix as
// it is.
void Engine::BandLimit(unsigned n) {
  if (!region_ || n == 0) return;
  const float rate = sampleRate_.value_or(44100.0f);
  if (region_->CoversWholeBand(rate)) return;
  const value_range<double> span = region_->GetFrequencyRange();
  if (span.max < span.min) return;
  const int channels = int(numOutputs_);
  if (!bandIn_ || !bandOut_ || bandHop_ == 0 || bandMiddle_.size() != numOutputs_ ||
      bandIn_->numChannels != channels || bandOut_->numChannels != channels)
    return;
  const int hop = int(bandHop_);
  Crossover* x = crossover_.get();
  DSP::OversampledFilterbank* bank = filterbank_.get();
  BandRegionScan* scan = bandScan_.get();
  const bool rectangle = region_->IsSingleRectangle();
  if (rectangle) {
    if (!x || span.min != bandLow_ || span.max != bandHigh_ || x->GetNumBands() != 3 ||
        x->GetNumChannels() != channels || x->GetMaxBlockSize() != hop)
      return;
  } else {
    if (!bank || !scan || !scan->state || scan->column.size() != 1 || bank->numChannels != channels ||
        bank->hop != hop || spectraPointers_.size() != numOutputs_ ||
        spectra_.size() < size_t(channels) * size_t(bank->fftLength + 2))
      return;
  }
  if (bandIn_->fill + int(n) > bandIn_->capacity) {
    overruns_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  bandIn_->Write(outputMix_.ch.data(), n, 0);
  // Each hop's time, for the shape's spans: held inside the region while a
  // block plays within it.
  const double P = double(position_.load());
  const checked_value<int64_t> first = region_->GetFirstSample(), last = region_->GetLastSample();
  const bool clamp = !IsScrubbing() && first.valid() && last.valid() && double(first.get()) < P &&
                     P + double(n) < double(last.get());
  for (unsigned j = 0; bandIn_->fill >= hop && bandOut_->fill + hop <= bandOut_->capacity; ++j) {
    if (rectangle) {
      x->Process(bandIn_->channelPointers.data(), bandHop_, bandSplitPointers_.data());
      bandOut_->Write(bandMiddle_.data(), bandHop_, 0);
    } else {
      double t = P + double(j + 1) * hop - bank->windowLength / 2.0;
      if (clamp) t = std::min(std::max(t, double(first.get()) + 0.1), double(last.get()) - 0.1);
      PolygonBag::ScanLine& column = scan->column[0];
      column.position = t;
      column.spans.clear();
      PolygonBag::ScanColumns(region_->GetPolygonBag(), scan->column, *scan->state);
      bank->Process(bandIn_->channelPointers.data(), bandHop_, spectraPointers_.data(), 0, 0);
      column.MaskSpectra(unsigned(bank->fftLength), numOutputs_, spectraPointers_.data(), rate);
      bank->Synthesize(bandSplitPointers_.data(), bandHop_, spectraPointers_.data(), 0, 0);
      bandOut_->Write(bandSplitPointers_.data(), bandHop_, 0);
    }
    bandIn_->Consume(bandHop_);
  }
  if (bandOut_->fill < int(n)) {
    overruns_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  bandOut_->Read(outputMix_.ch.data(), n, 0);
}

}  // namespace Vodove
