/*
 * Carries one band's detector levels and applied gains into decimated meter streams, block by
 * block. PublishLevels posts the level row as it stands and sets a copy aside; the kernel then
 * refills the rows through the callbacks, and PublishGains posts the gains and runs both peak
 * holds. If PublishGains is left out, the waiting level hold is caught up by the next
 * PublishLevels or by Reset. The holds overwrite the rows they work on, so raw values have to be
 * posted first.
 */
#include "dsp/modules/DynamicsMeteringDelegate.h"

#include <algorithm>
#include <cmath>

#include "dsp/element/ElementDispatcher.h"

namespace DSP {
namespace Dynamics {

// Releases the streams in the reverse of the constructor's order; the members' declaration order
// alone would destroy trace_ first.
DynamicsMeteringDelegate::~DynamicsMeteringDelegate() {
  buffers_.clear();
  minMax_.reset();
  gainHold_.reset();
  gain_.reset();
  levelHold_.reset();
  level_.reset();
  trace_.reset();
}

void DynamicsMeteringDelegate::initHolds(float fs) {
  // The sign test comes before the cast because converting a negative float to unsigned is
  // undefined; fractions of a millisecond are cut off.
  const unsigned hold = options_.peakHoldMs > 0.0f ? unsigned(options_.peakHoldMs) : 0u;
  const unsigned release = options_.peakReleaseMs > 0.0f ? unsigned(options_.peakReleaseMs) : 0u;
  // The level hold rests at silence and follows rises only; the gain hold
  // rests at unity and follows both boosts and reductions.
  levelPeak_.Init(hold, release, true, false, fs, 0.0f, 0.001f);
  gainPeak_.Init(hold, release, false, false, fs, 1.0f, 0.001f);
}

void DynamicsMeteringDelegate::initMix() {
  mixSource_ = options_.mixSource;
  invertMix_ = options_.invertMix;
  useSecondLevels_ = options_.useSecondLevels;
  // The index is looked up here so that the processing side reads the value
  // without a name lookup.
  if (mixSource_) {
    const unsigned index = mixSource_->GetParamIndexForID(String("Global Compression Mix"));
    // Without a valid index mixFactor falls back to 1, which leaves the trace unscaled.
    hasMixIndex_ = index != 0xFFFFFFFFu;
    mixIndex_ = index;
  }
}

void DynamicsMeteringDelegate::SetMinMaxBlockMs(float ms, float sampleRate) {
  options_.minMaxBlockMs = ms;
  const double samples = double(ms) * 0.001 * double(sampleRate);
  // Rounds to the nearest sample and keeps at least one, since streamMinMax steps by this value:
  // 2.5 ms at 44100 Hz is 110.25, so 110.
  minMaxBlock_ = std::max(1u, samples > 0.0 ? unsigned(samples + 0.5) : 0u);
}

void DynamicsMeteringDelegate::Reset() {
  // Has to come before the holds are reset, or the waiting levels would later run into the fresh
  // hold.
  holdLevels();
  std::fill(levels_.begin(), levels_.end(), 0.0f);
  std::fill(gains_.begin(), gains_.end(), 1.0f);
  levelPeak_.Reset();
  gainPeak_.Reset();
  heldLevel_.store(levelPeak_.value, std::memory_order_relaxed);
  for (auto& b : buffers_) std::fill(b.begin(), b.end(), 0.0f);
}

void DynamicsMeteringDelegate::onAppliedGains(const float* gains, unsigned count) {
  std::copy(gains, gains + std::min<size_t>(count, gains_.size()), gains_.begin());
}

// The kernel's level arrays hold one block: only its frames are copied.
void DynamicsMeteringDelegate::onDetectedLevels(unsigned frames, const float* first, const float* second) {
  const float* levels = useSecondLevels_ ? second : first;
  if (!levels) return;
  const unsigned n = std::min<unsigned>(frames, unsigned(levels_.size()));
  std::copy(levels, levels + n, levels_.begin());
  // Marks the leading part that publishHeldLevels must not overwrite with held values.
  levelsRewritten_ = std::max(levelsRewritten_, n);
}

// Reads a full row, so the caller must supply as many values as levels_ holds.
void DynamicsMeteringDelegate::onDetectedLevels(const float* levels) {
  if (!levels) return;
  std::copy(levels, levels + levels_.size(), levels_.begin());
  levelsRewritten_ = unsigned(levels_.size());
}

template <typename R, typename F>
void DynamicsMeteringDelegate::publish(Meter::MeterResultDelegate<R>& stream, const float* values, unsigned n, F f) {
  if (!stream.IsPublishing()) return;
  const unsigned N = std::max(1u, stream.GetResultInterval());
  const unsigned phase = stream.sampleCounter % N;
  Meter::MeterResultManager<R>& manager = stream.GetManager();
  // Starts at the block's first grid point: with N = 50 and 120 samples already counted, phase is
  // 20 and the first post is at i = 30, overall sample 150.
  for (unsigned i = phase == 0 ? 0 : N - phase; i < n; i += N) {
    R* r = manager.TakeFreeResult();
    if (!r) continue;  // the grid point is dropped, the grid stays
    r->value = f(values[i]);
    r->count = N;
    manager.Publish(r, checked_value<unsigned>(i));
  }
  stream.sampleCounter += n;
}

void DynamicsMeteringDelegate::PublishLevels(unsigned frames, float** input) {
  holdLevels();  // a block whose gains never came
  const unsigned n = std::min<unsigned>(frames, unsigned(levels_.size()));
  publish(*level_, levels_.data(), n, [](float v) { return v; });
  // The hold runs beside the gains' in PublishGains, on a copy: the kernel
  // hands its next levels over before that.
  std::copy(levels_.begin(), levels_.begin() + n, heldLevels_.begin());
  pendingLevels_ = n;
  // Counting restarts here so that it covers just what the kernel writes after the copy was taken.
  levelsRewritten_ = 0;
  levelsPending_ = true;
  if (minMax_ && input) streamMinMax(n, input);
}

void DynamicsMeteringDelegate::holdLevels() {
  if (!levelsPending_) return;
  levelPeak_.ProcessBlock(pendingLevels_, heldLevels_.data());
  publishHeldLevels();
}

// Where the kernel has not written, the level row holds the held values as
// if the hold had run in place.
void DynamicsMeteringDelegate::publishHeldLevels() {
  const unsigned n = pendingLevels_;
  levelsPending_ = false;
  heldLevel_.store(levelPeak_.value, std::memory_order_relaxed);
  publish(*levelHold_, heldLevels_.data(), n, [](float v) { return v; });
  // With 64 pending levels of which the kernel rewrote 16, held values go back into 16 to 63.
  if (levelsRewritten_ < n)
    std::copy(heldLevels_.begin() + levelsRewritten_, heldLevels_.begin() + n, levels_.begin() + levelsRewritten_);
}

float DynamicsMeteringDelegate::mixFactor() const {
  if (!mixSource_ || !hasMixIndex_) return 1.0f;
  const float mix = mixSource_->GetFloatParam(kDSPThread, mixIndex_) / 100.0f;
  return invertMix_ ? 1.0f - mix : mix;
}

void DynamicsMeteringDelegate::PublishGains(unsigned frames, float** /*channels*/) {
  const float mix = mixFactor();
  const unsigned n = std::min<unsigned>(frames, unsigned(gains_.size()));
  publish(*gain_, gains_.data(), n, [](float v) { return v; });
  // Scales the distance from unity: a gain of 0.5 at mix 0.3 is traced as 0.85.
  publish(*trace_, gains_.data(), n, [mix](float g) { return (g - 1.0f) * mix + 1.0f; });
  // The paired run takes a single length, so blocks of different lengths are held separately.
  if (levelsPending_ && pendingLevels_ == n) {
    HoldRelease::ProcessPair(n, levelPeak_, heldLevels_.data(), gainPeak_, gains_.data());
    publishHeldLevels();
  } else {
    holdLevels();
    gainPeak_.ProcessBlock(n, gains_.data());
  }
  publish(*gainHold_, gains_.data(), n, [](float v) { return v; });
}

void DynamicsMeteringDelegate::streamMinMax(unsigned n, float** input) {
  const unsigned L = std::max(1u, minMaxBlock_);
  const unsigned channels = std::min<unsigned>(channels_, unsigned(buffers_.size()));
  MinMaxStream& stream = *minMax_;
  for (unsigned start = 0; start < n; start += L) {
    // Chunks restart with each block, so the last may be short: 256 frames at L = 110 split into
    // 110, 110 and 36.
    const unsigned length = std::min(L, n - start);
    for (unsigned c = 0; c < channels; ++c)
      std::copy(input[c] + start, input[c] + start + length, buffers_[c].begin());
    if (!stream.IsPublishing()) return;
    const unsigned decimation = std::max(1u, stream.GetResultInterval());
    if (++stream.sampleCounter % decimation != 0) return;
    Meter::AudioStreamer::MinMaxResult* r = stream.GetManager().TakeFreeResult();
    if (!r) return;
    for (unsigned c = 0; c < channels && c < r->minimums.size() && c < r->maximums.size(); ++c) {
      // Limited to length, because the buffer's tail still has samples from earlier, longer
      // chunks.
      const auto range = std::minmax_element(buffers_[c].begin(), buffers_[c].begin() + length);
      r->minimums[c] = *range.first;
      r->maximums[c] = *range.second;
    }
    r->frameCount = int32_t(length);
    stream.GetManager().Publish(r, checked_value<unsigned>(start));
  }
}

}  // namespace Dynamics
}  // namespace DSP
