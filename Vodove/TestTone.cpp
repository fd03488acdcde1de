/*
 * Fills audio blocks with a sine, pink or white noise, or a stereo sample converted to the output
 * rate. One side, SetSample and Service, builds each Source complete and posts it in pending_; the
 * other, Render, adopts it through TakePending at the start of a block. Render publishes its rate
 * in lastRate_, from which Service learns that the sample must be converted again. Displaced
 * sources return through the replaced_ list and are deleted in CollectReplaced, so Render itself
 * frees no memory.
 */
#include "Vodove/TestTone.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vodove {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kTwoPow31 = 2147483648.0;
constexpr int kSampleRate = 44100;

int RoundRate(double rate) { return static_cast<int>(std::lround(rate)); }

// 31-bit values, 0 .. 2^31 - 1, without the C library's lock.
uint32_t NextRandom(uint32_t& state) {
  // A state of zero would stay zero through all three shifts, so the seed must be nonzero. From
  // state 1 the steps give 8193, 8193 and 270369, and the returned value is 135184.
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state >> 1;
}

}  // namespace

TestToneGenerator::TestToneGenerator() : gain_(GainFromLevel(-12.0f)) {}

// Rendering must have ended by now, since current_ is deleted without any handshake.
TestToneGenerator::~TestToneGenerator() {
  delete pending_.exchange(nullptr);
  delete current_;
  CollectReplaced();
}

float TestToneGenerator::GainFromLevel(float levelDb) {
  if (levelDb < -400.0f) return 0.0f;
  // The factor is ln(10) / 20, so this equals 10^(levelDb / 20): -20 gives 0.1 and the default -12
  // about 0.251.
  return std::exp(levelDb * 0.115129255f);
}

void TestToneGenerator::SetSample(unsigned leftLength, const int16_t* left, unsigned rightLength,
                                  const int16_t* right) {
  CollectReplaced();
  auto* source = new Source;
  // Both pointers are needed. With either one null an empty Source is still posted, so that it
  // displaces the earlier sample.
  uiHasSample_ = left && right;
  uiPreparedRate_ = 0;
  uiLeft_.clear();
  uiRight_.clear();
  if (uiHasSample_) {
    uiLeft_.assign(left, left + leftLength);
    uiRight_.assign(right, right + rightLength);
    source->hasSample = true;
    source->left = uiLeft_;
    source->right = uiRight_;
    // The rate is known only once Render has run. Until then the source goes out unprepared, and
    // uiPreparedRate_ stays 0 so that a later Service call converts it.
    const int rate = lastRate_.load(std::memory_order_acquire);
    if (rate > 0) {
      Prepare(*source, rate);
      uiPreparedRate_ = rate;
    }
  }
  // A source the rendering side never took is still ours.
  delete pending_.exchange(source, std::memory_order_acq_rel);
}

void TestToneGenerator::Service() {
  CollectReplaced();
  const int rate = lastRate_.load(std::memory_order_acquire);
  if (!uiHasSample_ || rate <= 0 || rate == uiPreparedRate_) return;
  // The rendering side may be reading the earlier Source, so a new rate gets a new object made
  // from the kept 16-bit copies instead of a change in place.
  auto* source = new Source;
  source->hasSample = true;
  source->left = uiLeft_;
  source->right = uiRight_;
  Prepare(*source, rate);
  uiPreparedRate_ = rate;
  delete pending_.exchange(source, std::memory_order_acq_rel);
}

void TestToneGenerator::CollectReplaced() {
  // Takes the whole list in one exchange. The acquire pairs with the release in TakePending, so
  // the next links are visible before they are followed.
  Source* s = replaced_.exchange(nullptr, std::memory_order_acquire);
  while (s) {
    Source* next = s->next;
    delete s;
    s = next;
  }
}

void TestToneGenerator::TakePending() {
  Source* taken = pending_.exchange(nullptr, std::memory_order_acq_rel);
  if (!taken) return;
  if (Source* old = current_) {
    old->next = replaced_.load(std::memory_order_relaxed);
    // A failed exchange reloads old->next with the present head, so the empty loop body simply
    // tries again with the right link.
    while (!replaced_.compare_exchange_weak(old->next, old, std::memory_order_release, std::memory_order_relaxed)) {
    }
  }
  current_ = taken;
}

void TestToneGenerator::SetTone(int type, float levelDb, float customFrequency) {
  type_.store(type, std::memory_order_relaxed);
  level_.store(levelDb, std::memory_order_relaxed);
  customFrequency_.store(customFrequency, std::memory_order_relaxed);
  gain_.store(GainFromLevel(levelDb), std::memory_order_relaxed);
}

void TestToneGenerator::Reset() {
  // Makes the next block start directly at its target gain and frequency instead of gliding from
  // the previous block's values.
  firstBlock_ = true;
  counter_ = 0;
  phase_ = 0.0;
  b0_ = b1_ = b2_ = b3_ = b4_ = b5_ = b6_ = 0.0f;
}

float TestToneGenerator::GetFrequency() const {
  switch (GetType()) {
    case kSineMiddleC: return 261.625f;
    case kSine440: return 440.0f;
    case kSine1000: return 1000.0f;
    case kSine2000: return 2000.0f;
    case kSineCustom: return customFrequency_.load(std::memory_order_relaxed);
    default: return 0.0f;
  }
}

int TestToneGenerator::GetPreparedRate() const { return current_ ? current_->preparedRate : 0; }

unsigned TestToneGenerator::GetPreparedLength() const {
  return current_ && current_->prepared.numChannels > 0 ? static_cast<unsigned>(current_->prepared.capacity) : 0u;
}

void TestToneGenerator::Prepare(Source& source, double rate) {
  const int R = RoundRate(rate);
  const unsigned leftLength = static_cast<unsigned>(source.left.size());
  const unsigned rightLength = static_cast<unsigned>(source.right.size());
  const unsigned M = std::max(leftLength, rightLength);
  // Both channels get the longer length, and the shorter one is padded with zeros.
  std::vector<float> l(M, 0.0f), r(M, 0.0f);
  for (unsigned i = 0; i < leftLength; ++i) l[i] = source.left[i] * (1.0f / 32768.0f);
  for (unsigned i = 0; i < rightLength; ++i) r[i] = source.right[i] * (1.0f / 32768.0f);

  // One frame more than the rounded length: 44100 input frames at 48000 give 48001. An empty
  // sample still gets a length of 1, which keeps the modulo in Render valid.
  const int L = static_cast<int>(std::llround(static_cast<double>(M) * rate / kSampleRate)) + 1;
  source.prepared.Init(2, R, L, 0, true);
  source.prepared.fill = L;
  source.preparedRate = R;
  if (M == 0 || R <= 0) return;

  TsResampler::TsResamplerImpl resampler(0, kSampleRate, kSampleRate, 2, true, 512,
                                         TsResampler::GetDefaultFilterParams());
  // M is passed as the block size because the whole sample goes through a single ProcessFloat
  // call.
  resampler.Reconfigure(kSampleRate, static_cast<unsigned>(R), 2, true, M);
  TsResampler::FilterParams params = TsResampler::GetDefaultFilterParams();
  params.zeroCrossings = 4;
  resampler.Init(params);
  const unsigned produced = resampler.GetCount(0);
  std::vector<float> outL(std::max<unsigned>(produced, resampler.GetMaxCount()) + 1, 0.0f);
  std::vector<float> outR(outL.size(), 0.0f);
  const float* in[2] = {l.data(), r.data()};
  float* out[2] = {outL.data(), outR.data()};
  resampler.ProcessFloat(in, out);
  // The resampler's count and L are computed separately, so the copy is limited to the smaller
  // one.
  const unsigned n = std::min<unsigned>(produced, static_cast<unsigned>(L));
  std::copy_n(outL.data(), n, source.prepared.channelPointers[0]);
  std::copy_n(outR.data(), n, source.prepared.channelPointers[1]);
}

void TestToneGenerator::Render(unsigned channels, unsigned frames, float* const* outputs, bool fadeIn, bool fadeOut,
                               double sampleRate) {
  const unsigned n = frames;
  const int R = RoundRate(sampleRate);
  lastRate_.store(R, std::memory_order_release);
  TakePending();
  // A sample prepared for another rate stays silent until Service hands
  // over one for this rate.
  Source* const source = current_;
  const int type = GetType();
  const float gain = GetGain();

  const double f = GetFrequency();
  const double d = sampleRate > 0 ? kTwoPi * f / sampleRate : 0.0;
  // Gain and frequency glide across the block from the previous block's values, which avoids a
  // step at the boundary.
  const float gainStart = firstBlock_ ? gain : previousGain_;
  const double incStart = firstBlock_ ? d : (sampleRate > 0 ? kTwoPi * previousFrequency_ / sampleRate : 0.0);
  // The rate must match exactly, otherwise the sample would play at the wrong pitch.
  const bool samplePrepared =
      source && source->preparedRate == R && source->preparedRate != 0 && source->prepared.numChannels == 2;
  const DSP::DataTail* prepared = samplePrepared ? &source->prepared : nullptr;
  const unsigned L = samplePrepared ? static_cast<unsigned>(prepared->capacity) : 0u;
  bool silent = false;
  switch (type) {
    case kSampleAlternating:
    case kSample: silent = !samplePrepared || L == 0; break;
    case kSineMiddleC:
    case kSine440:
    case kSine1000:
    case kSine2000:
    case kSineCustom:
    case kPinkNoise:
    case kWhiteNoise: break;
    default: silent = true;
  }
  if (silent) {
    for (unsigned c = 0; c < channels; ++c) std::fill_n(outputs[c], n, 0.0f);
    counter_ += n;
  } else {
    for (unsigned i = 0; i < n; ++i) {
      // Midpoint of each frame: a block of 4 uses 0.125, 0.375, 0.625 and 0.875.
      const double t = (i + 0.5) / n;
      const float m = static_cast<float>(gainStart + (gain - gainStart) * t);
      switch (type) {
        case kSampleAlternating: {
          // The position runs over two lengths, the left sample first and then the right. With L =
          // 3, counts 0 to 2 read left frames 0 to 2 and counts 3 to 5 read right frames 0 to 2.
          const unsigned p = counter_ % (2 * L);
          if (p < L) {
            if (channels > 0) outputs[0][i] = m * prepared->channelPointers[0][p];
          } else if (channels > 1) {
            outputs[1][i] = m * prepared->channelPointers[1][p - L];
          } else if (channels == 1) {
            outputs[0][i] = m * prepared->channelPointers[1][p - L];
          }
          break;
        }
        case kPinkNoise: {
          const float white = static_cast<float>(NextRandom(random_) / kTwoPow31 - 0.5);
          b0_ = 0.99886f * b0_ + 0.0555179f * white;
          b1_ = 0.99332f * b1_ + 0.0750759f * white;
          b2_ = 0.969f * b2_ + 0.153852f * white;
          b3_ = 0.8665f * b3_ + 0.3104856f * white;
          b4_ = 0.55f * b4_ + 0.5329522f * white;
          b5_ = -0.7616f * b5_ - 0.016898f * white;
          // b6_ still holds the value from the previous frame's white noise here, so it must be
          // updated after this sum.
          const float pink = b0_ + b1_ + b2_ + b3_ + b4_ + b5_ + b6_ + 0.5362f * white;
          b6_ = 0.115926f * white;
          for (unsigned c = 0; c < channels; ++c) outputs[c][i] = m * 0.25f * pink;
          break;
        }
        case kWhiteNoise:
          for (unsigned c = 0; c < channels; ++c) {
            // Two fresh draws for each channel keep the channels independent, and their difference
            // is centred on zero and stays within the gain.
            const double a = NextRandom(random_), b = NextRandom(random_);
            outputs[c][i] = static_cast<float>((a - b) * m / kTwoPow31);
          }
          break;
        case kSample: {
          const unsigned p = counter_ % L;
          for (unsigned c = 0; c < channels; ++c)
            outputs[c][i] = c < 2 ? m * prepared->channelPointers[c][p] : 0.0f;
          break;
        }
        default: {
          // A frequency at or above half the sample rate would alias, so it is rendered as
          // silence.
          const float v = f < sampleRate / 2 ? static_cast<float>(m * std::sin(phase_)) : 0.0f;
          for (unsigned c = 0; c < channels; ++c) outputs[c][i] = v;
          // Accumulating a gliding increment keeps the wave continuous when the frequency changes.
          phase_ += incStart + (d - incStart) * t;
        }
      }
      ++counter_;
    }
  }

  previousGain_ = gain;
  previousFrequency_ = static_cast<float>(f);
  // Removes whole turns to keep the phase small and sin precise: 20.0 loses three turns and
  // becomes about 1.15.
  if (phase_ >= kTwoPi || phase_ < 0.0) phase_ -= std::floor(phase_ / kTwoPi) * kTwoPi;
  firstBlock_ = false;

  // Fades last 5 ms, 240 frames at 48000, or the whole block if that is shorter.
  const unsigned F = std::min<unsigned>(n, static_cast<unsigned>(std::max(0L, std::lround(sampleRate * 0.005))));
  if (fadeIn && F > 0)
    for (unsigned i = 0; i < F; ++i) {
      const float w = static_cast<float>(0.5 - 0.5 * std::cos(M_PI * (i + 0.5) / F));
      for (unsigned c = 0; c < channels; ++c) outputs[c][i] *= w;
    }
  if (fadeOut) {
    for (unsigned i = 0; i < n; ++i) {
      // The fade starts at the block's first frame. The min holds the angle at pi, so frames after
      // F stay at zero instead of rising again with the cosine.
      const float w =
          F > 0 ? static_cast<float>(0.5 + 0.5 * std::cos(std::min(M_PI, M_PI * (i + 0.5) / F))) : 0.0f;
      for (unsigned c = 0; c < channels; ++c) outputs[c][i] *= w;
    }
  }
}

}  // namespace Vodove
