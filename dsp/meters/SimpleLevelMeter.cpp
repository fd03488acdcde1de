/*
 * Keeps one level per channel and posts it with a stream position, without writing to the caller's
 * channel buffers. ProcessDSP first asks IsRead: a block nobody reads only advances the position,
 * while a read one is cut into pieces that fit the scratch buffer. Each channel is measured in
 * place or through its delay line, and levels_ follows by the peak or the RMS rule. ReadLevels
 * hands the levels out once per measured block, and ProcessDSP calls it itself to fill the posted
 * record.
 */
#include "dsp/meters/SimpleLevelMeter.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/OneWriterCounter.h"
#include "math/IPPAliases.h"
#include "math/IPPMemory.h"
#include "math/Simd.h"

namespace DSP {
inline namespace meters {

namespace {

// Indexed by DetectionMode, so the order must follow kPeakDetection = 0 and kRMSDetection = 1.
const char* const kDetectionModes[] = {"Peak Detection", "RMS Detection"};
// Channels whose undelayed samples are measured in place; any beyond go
// through the scratch.
constexpr unsigned kMaxMeasured = 16;

// 1 - exp(-frames / (t * fs)) in double; 1 for t <= 0.
float OnePole(double frames, double seconds, double sampleRate) {
  if (seconds <= 0.0 || sampleRate <= 0.0) return 1.0f;
  return float(1.0 - std::exp(-frames / (seconds * sampleRate)));
}

// The largest of level and the magnitudes of x[0, n), eight lanes at a time;
// NaN never counts. The largest of a set is the same whatever the order it
// is taken in, so this equals the sample-by-sample maximum to the bit.
TAVRO_SIMD_KERNEL float LargestMagnitude(const float* x, unsigned n, float level) {
  Simd::Float8 m = {level, level, level, level, level, level, level, level};
  const Simd::Int8 magnitude = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff,
                                0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
  unsigned i = 0;
  for (; i + Simd::kFloatLanes <= n; i += Simd::kFloatLanes) {
    const Simd::Float8 v = Simd::Load(x + i);
    const Simd::Float8 a = (Simd::Float8)((Simd::Int8)v & magnitude);
    // A comparison with NaN is false and so keeps m. The std::max calls below pass level first for
    // the same reason.
    m = a > m ? a : m;
  }
  for (int k = 0; k < Simd::kFloatLanes; ++k) level = std::max(level, m[k]);
  for (; i < n; ++i) level = std::max(level, std::fabs(x[i]));
  return level;
}

}  // namespace

SimpleLevelMeter::SimpleLevelMeter(ElementHost* host, float sampleRate, ChannelConfig config, const String& name,
                                   unsigned maxDelaySamples)
    : ElementDispatcher(host, name, config, 0, 0, sampleRate, 1), scratch_(GetChannelCount(config)) {
  const unsigned n = GetNumChannels();
  levels_.assign(n, 0.0f);
  readout_.assign(std::max(2u, n), 0.0f);
  scratch_.setNumFrames(GetMaxBlockSize());
  // The function sets a record to silence without a position. ProcessDSP writes levels[1] only
  // when there is a second channel.
  delegate_ = std::make_shared<ResultDelegate>(this, name + String("Results"),
                                               [](MeterResults::SimpleStereoLevelResult& r) {
                                                 r.levels[0] = 0.0f;
                                                 r.levels[1] = 0.0f;
                                                 r.position = 0;
                                                 r.hasPosition = false;
                                               });
  registerBoolParam(kBypass, String("Bypass"), false, &bypass_, [this](bool on) { OnBypassChanged(on); });
  registerEnumParam(kDetectionMode, String("Detection Mode"), value_range<unsigned>(0, 1), kPeakDetection,
                    kDetectionModes, &mode_);
  registerFloatParam(kRMSTimeMS, String("RMS Time MS"), value_range<float>(10.0f, 2000.0f), 25.0f, &rmsTime_,
                     [this](float ms) { UpdatePeakDecay(ms); });
  finishParamRegistration();
  UpdatePeakDecay(rmsTime_);
  const float fs = GetSampleRate();
  // The delay line takes its limit in milliseconds: 480 samples at 48000 Hz become 10 ms.
  const float maxDelayMs = fs > 0 ? 1000.0f / fs * float(maxDelaySamples) : 0.0f;
  for (unsigned c = 0; c < n; ++c) delays_.emplace_back(new DelayLine(fs, maxDelayMs));
}

SimpleLevelMeter::~SimpleLevelMeter() {
  delays_.clear();
  delegate_.reset();
  levels_.clear();
}

// Stores the decay for a single sample, which ProcessDSP raises to the piece length. It must be
// recomputed whenever the time changes; 25 ms at 48000 Hz is 1200 samples, giving about 0.00083.
void SimpleLevelMeter::UpdatePeakDecay(float rmsTimeMs) {
  peakCoefficient_ = OnePole(1.0, double(rmsTimeMs) / 1000.0, double(GetSampleRate()));
}

void SimpleLevelMeter::OnBypassChanged(bool on) {
  if (on) ResetDSP();
}

// Leaves streamPosition_ alone, so a reset meter still stamps blocks like its neighbours.
void SimpleLevelMeter::ResetDSP() {
  std::fill(levels_.begin(), levels_.end(), 0.0f);
  for (auto& d : delays_) d->Reset();
}

void SimpleLevelMeter::SetDelaySamples(unsigned delay) {
  for (auto& d : delays_) d->SetDelaySamples(delay);
}

unsigned SimpleLevelMeter::GetDelaySamples() const { return delays_.empty() ? 0 : delays_.front()->GetDelaySamples(); }

void SimpleLevelMeter::SetMaxDelaySamples(unsigned maxDelay) {
  for (auto& d : delays_) d->SetMaxDelaySamples(maxDelay);
}

// out needs room for one value per channel and is left untouched when false is returned. Clearing
// fresh_ means that a block is handed out once, and ProcessDSP takes it whenever it gets a record
// to fill.
bool SimpleLevelMeter::ReadLevels(float* out) {
  if (!fresh_) return false;
  for (size_t c = 0; c < levels_.size(); ++c) {
    if (mode_ == kRMSDetection) {
      const float v = levels_[c] * 1.4142135f;
      out[c] = std::isfinite(v) ? v : 0.0f;
    } else {
      out[c] = levels_[c];
    }
  }
  fresh_ = false;
  return true;
}

bool SimpleLevelMeter::IsRead() const {
  if (ElementHost* host = GetHost())
    if (host->IsMeteringEnabled()) return true;
  return delegate_->HasSubscribers();
}

void SimpleLevelMeter::ProcessDSP(unsigned frames, float** channels) {
  if (!IsRead()) {
    skippedUnread_ = true;
    // The position counts unread blocks too; otherwise meters read at different times would drift
    // apart.
    streamPosition_ += frames;
    return;
  }
  // The delay lines missed the skipped frames, so old history must go before measuring resumes.
  if (skippedUnread_) {
    skippedUnread_ = false;
    ResetDSP();
  }
  Util::CountOne(measuredBlocks_);
  fresh_ = true;
  const unsigned n = unsigned(levels_.size());
  // A host block longer than the scratch buffer is measured in pieces.
  const unsigned room = std::max(1u, scratch_.getNumFrames());
  // A bypassed block still counts as measured and posts zero levels.
  if (bypass_) {
    std::fill(levels_.begin(), levels_.end(), 0.0f);
  } else {
    // With room for 512 frames, a block of 1200 is measured as 512, 512 and 176.
    for (unsigned done = 0; done < frames;) {
      const unsigned len = std::min(room, frames - done);
      // An undelayed channel is measured where it is (its delay line keeps
      // nothing at no delay); a delayed one through its line in the scratch.
      const float* measured[kMaxMeasured];
      for (unsigned c = 0; c < n; ++c) {
        if (delays_[c]->GetDelaySamples() == 0 && c < kMaxMeasured) {
          measured[c] = channels[c] + done;
          continue;
        }
        float* s = scratch_.channel(c);
        // The delay runs in place, so it works on a copy and the audio itself stays unchanged.
        IPP::Copy_32f(len, channels[c] + done, s);
        delays_[c]->Process(len, s);
        if (c < kMaxMeasured) measured[c] = s;
      }
      const auto source = [&](unsigned c) -> const float* {
        return c < kMaxMeasured ? measured[c] : scratch_.channel(c);
      };
      if (mode_ == kPeakDetection) {
        // Half the length in the exponent makes the peak fall with twice the set time: 480 frames
        // at 25 ms and 48000 Hz give exp(-0.2), about 0.82.
        const float d = std::pow(1.0f - peakCoefficient_, float(len) / 2.0f);
        for (unsigned c = 0; c < n; ++c) {
          float level = levels_[c] * d;
          // Ends the decay at a true zero before it reaches denormal numbers.
          if (level < 1e-24f) level = 0.0f;
          levels_[c] = LargestMagnitude(source(c), len, level);
        }
      } else {
        // The smoothing weight covers the whole piece at once: 480 frames at 25 ms and 48000 Hz
        // give 1 - exp(-0.4), about 0.33.
        const float a = OnePole(double(len), double(rmsTime_) / 1000.0, double(GetSampleRate()));
        unsigned c = 0;
        for (; c + 1 < n; c += 2) {  // two channels' sums side by side
          float e[2];
          IPP::Norm_L2Pair(len, source(c), source(c + 1), &e[0], &e[1]);
          levels_[c] += (e[0] - levels_[c]) * a;
          levels_[c + 1] += (e[1] - levels_[c + 1]) * a;
        }
        // Takes the last channel of an odd count, which includes mono.
        for (; c < n; ++c) {
          const float e = IPP::Norm_L2_32f(len, source(c));
          levels_[c] += (e - levels_[c]) * a;
        }
      }
      done += len;
    }
  }

  if (MeterResults::SimpleStereoLevelResult* r = delegate_->AcquireResult()) {
    // Only the first two channels have a place in the record.
    if (ReadLevels(readout_.data())) {
      r->levels[0] = readout_[0];
      if (n > 1) r->levels[1] = readout_[1];
    }
    r->position = streamPosition_;
    r->hasPosition = true;
    delegate_->Publish(r);
  }
  // Advanced only after the record is stamped, so the stamp is the block's first frame: 0, then
  // 512 for blocks of 512.
  streamPosition_ += frames;
}

}  // namespace meters
}  // namespace DSP
