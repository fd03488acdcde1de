#include "dsp/meters/AudioStreamer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "math/Simd.h"

namespace DSP {
namespace Meter {

namespace {

// The running extremes over x[0, n), eight lanes at a time; NaN never
// counts. The smallest and largest of a set are the same in any order, so
// these equal the sample-by-sample ones (where both zeros occur, the sign
// of a zero extreme may differ).
TAVRO_SIMD_KERNEL void Extremes(const float* x, unsigned n, float& minimum, float& maximum) {
  float lo = minimum, hi = maximum;
  Simd::Float8 l = {lo, lo, lo, lo, lo, lo, lo, lo}, h = {hi, hi, hi, hi, hi, hi, hi, hi};
  unsigned i = 0;
  for (; i + Simd::kFloatLanes <= n; i += Simd::kFloatLanes) {
    const Simd::Float8 v = Simd::Load(x + i);
    l = v < l ? v : l;
    h = v > h ? v : h;
  }
  for (int k = 0; k < Simd::kFloatLanes; ++k) {
    lo = std::min(lo, l[k]);
    hi = std::max(hi, h[k]);
  }
  for (; i < n; ++i) {
    lo = std::min(lo, x[i]);
    hi = std::max(hi, x[i]);
  }
  minimum = lo;
  maximum = hi;
}

}  // namespace

namespace AudioStreamer {

AudioStreamer::AudioStreamer(ElementHost* host, const String& name, ChannelConfig config, float sampleRate)
    : ElementDispatcher(host, name, config, 0, 0, sampleRate, 1) {
  // The vectorscope's display settings; the stream itself ignores them.
  static const char* const kModeLabels[] = {"Liss.", "Polar S", "Polar L", nullptr};
  static const char* const kDetectionLabels[] = {"Peak", "RMS", "Envelope", nullptr};
  registerEnumParam(kVectorscopeMode, String("Vectorscope Mode"), {0u, 2u}, 1u, kModeLabels, &vectorscopeMode_);
  registerEnumParam(kVectorscopeDetection, String("Vectorscope Detection Method"), {0u, 2u}, 0u, kDetectionLabels,
                    &vectorscopeDetection_);
  registerBoolParam(kVectorscopeHistory, String("Vectorscope History"), false, &vectorscopeHistory_);
  registerBoolParam(kVectorscopeAutoNormalize, String("Vectorscope Auto-Normalize"), true, &vectorscopeAutoNormalize_);
  finishParamRegistration();
  accumulation_.assign(GetNumChannels(), std::vector<float>(1024, 0.0f));
  raw_.reset(new MeterResultDelegate<AudioResult>(this, String("Raw Audio Stream"),
                                                  [this](AudioResult& r) { InitAudioResult(r); }));
  String minMaxName = name;
  minMaxName += String("MinMax Stream");
  minMax_.reset(
      new MeterResultDelegate<MinMaxResult>(this, minMaxName, [this](MinMaxResult& r) { InitMinMaxResult(r); }));
}

AudioStreamer::~AudioStreamer() {
  accumulation_.clear();
  minMax_.reset();
  raw_.reset();
}

void AudioStreamer::InitAudioResult(AudioResult& r) {
  r.channels.resize(GetNumChannels());
  for (auto& c : r.channels) c.resize(kChunk, 0.0f);
}

void AudioStreamer::InitMinMaxResult(MinMaxResult& r) {
  r.minimums.resize(GetNumChannels());
  r.maximums.resize(GetNumChannels());
}

void AudioStreamer::ResetDSP() {
  if (current_)
    for (auto& c : current_->channels) std::fill(c.begin(), c.end(), 0.0f);
  for (auto& a : accumulation_) std::fill(a.begin(), a.end(), 0.0f);
  rawFill_ = 0;
}

void AudioStreamer::AcquireRaw() {
  current_ = raw_->AcquireResult();
  currentGeneration_ = raw_->GetManager().GetSetupGeneration();
}

void AudioStreamer::ProcessDSP(unsigned frames, float** channels) {
  const unsigned count = GetNumChannels();
  // A held result that a setup command has made available again is dropped.
  if (current_ && currentGeneration_ != raw_->GetManager().GetSetupGeneration()) current_ = nullptr;
  if (!current_) {
    AcquireRaw();
    rawFill_ = 0;
  }
  if (frames == 0) return;
  for (unsigned offset = 0; current_ && offset < frames;) {
    const unsigned n = std::min(frames - offset, kChunk - rawFill_);
    for (unsigned c = 0; c < count && c < current_->channels.size(); ++c)
      std::copy(channels[c] + offset, channels[c] + offset + n, current_->channels[c].begin() + rawFill_);
    rawFill_ += n;
    offset += n;
    if (rawFill_ == kChunk) {
      rawFill_ = 0;
      current_->frameCount = kChunk;
      raw_->Publish(current_, checked_value<unsigned>(offset));
      AcquireRaw();
    }
  }

  // Min/max: one result per started chunk of the block, over its own frames,
  // stamped at its first frame.
  for (unsigned start = 0; start < frames;) {
    const unsigned n = std::min(frames - start, kChunk);
    MinMaxResult* r = minMax_->AcquireResult();
    if (!r) break;
    for (unsigned c = 0; c < count && c < r->minimums.size(); ++c) {
      std::copy(channels[c] + start, channels[c] + start + n, accumulation_[c].begin());
      const auto mm = std::minmax_element(accumulation_[c].begin(), accumulation_[c].begin() + n);
      r->minimums[c] = *mm.first;
      r->maximums[c] = *mm.second;
    }
    r->frameCount = int32_t(n);
    minMax_->Publish(r, checked_value<unsigned>(start));
    start += n;
  }
}

}  // namespace AudioStreamer

MinMax::MinMax(ElementHost* host, float sampleRate, ChannelConfig config)
    : ElementDispatcher(host, String("MinMax"), config, 0, 0, sampleRate, 1) {
  registerFloatParam(kBufferSizeMS, String("Buffer Size MS"), value_range<float>(1.0f, 250.0f), 5.8f, &bufferSize_,
                     [this](float v) { OnBufferSizeChanged(v); })
      .SetUnits(String("ms"));
  delegate_ = std::make_shared<MeterResultDelegate<AudioStreamer::MinMaxResult>>(
      this, String("MinMax Audio Stream"), [this](AudioStreamer::MinMaxResult& r) {
        r.minimums.resize(GetNumChannels());
        r.maximums.resize(GetNumChannels());
      });
  OnBufferSizeChanged(bufferSize_);
  minimums_.assign(GetNumChannels(), std::numeric_limits<float>::max());
  maximums_.assign(GetNumChannels(), std::numeric_limits<float>::lowest());
  finishParamRegistration();
}

MinMax::~MinMax() = default;

void MinMax::OnBufferSizeChanged(float ms) {
  const float frames = ms * 0.001f * GetSampleRate();
  const float rounded = frames < 0 ? frames - 0.5f : frames + 0.5f;
  if (delegate_) delegate_->SetResultInterval(uint32_t(std::max(1.0f, std::trunc(rounded))));
}

void MinMax::ProcessDSP(unsigned frames, float** channels) {
  const unsigned count = GetNumChannels();
  if (delegate_->GetSubscriberCount() == 0) {
    // Nobody listens: the next result starts afresh.
    std::fill(minimums_.begin(), minimums_.end(), std::numeric_limits<float>::max());
    std::fill(maximums_.begin(), maximums_.end(), std::numeric_limits<float>::lowest());
    framesSinceResult_ = 0;
    // No result to hand out in this block: its extremes whole, carried into
    // the next block should a subscriber come by then.
    for (unsigned c = 0; c < count; ++c) Extremes(channels[c], frames, minimums_[c], maximums_[c]);
    framesSinceResult_ += frames;
    return;
  }
  // Running extremes since the previous result: a result covers exactly the
  // frames since the one before, whatever the block and interval lengths.
  for (unsigned i = 0; i < frames; ++i) {
    for (unsigned c = 0; c < count; ++c) {
      minimums_[c] = std::min(minimums_[c], channels[c][i]);
      maximums_[c] = std::max(maximums_[c], channels[c][i]);
    }
    ++framesSinceResult_;
    if (AudioStreamer::MinMaxResult* r = delegate_->AcquireResult()) {
      for (unsigned c = 0; c < count && c < r->minimums.size(); ++c) {
        r->minimums[c] = minimums_[c];
        r->maximums[c] = maximums_[c];
        minimums_[c] = std::numeric_limits<float>::max();
        maximums_[c] = std::numeric_limits<float>::lowest();
      }
      r->frameCount = int32_t(framesSinceResult_);
      framesSinceResult_ = 0;
      delegate_->Publish(r, checked_value<unsigned>(i));
    }
  }
}

}  // namespace Meter
}  // namespace DSP
