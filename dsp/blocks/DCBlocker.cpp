/*
 * Runs a first-order recursion over each channel and, in the mixing form, scales the input and the
 * filtered copy separately before adding them. Both constructors leave the setup to Build, which
 * derives coefficients, gains and buffers from the stored parameters. Process sends the filtered
 * rows over the input, into the object's own storage, or into a block borrowed from the host and
 * given back before it returns. Filter state and gains carry over from block to block, so blocks
 * must arrive in stream order, with Reset between unrelated streams.
 */
#include "dsp/blocks/DCBlocker.h"

#include <algorithm>
#include <cmath>

#include "dsp/element/ElementHost.h"
#include "math/IPPVector.h"
#include "math/Simd.h"

namespace DSP {

DCBlocker::DCBlocker(int channels, int maxFrames, ElementHost* host, float sampleRate, float rampMs)
    : sampleRate_(sampleRate), numChannels_(channels), maxFrames_(maxFrames), rampMs_(rampMs), host_(host) {
  Build();
}

DCBlocker::DCBlocker(const DCBlocker& other)
    : sampleRate_(other.sampleRate_),
      numChannels_(other.numChannels_),
      maxFrames_(other.maxFrames_),
      rampMs_(other.rampMs_),
      host_(other.host_) {
  Build();
}

DCBlocker::~DCBlocker() = default;

double DCBlocker::DesignPole(float sampleRate) {
  // 15 Hz must lie below half the sample rate; otherwise the fixed pole is used.
  if (sampleRate <= 30.0f) return 0.995;
  const double w = 94.24777960769379 / sampleRate;  // 2 pi 15 Hz
  const double c = std::cos(w);
  const double s2 = std::sin(w) * std::sin(w);
  const double t2 = 1.0023744672545445;  // 2 * 10^(-3/10)
  const double m = 0.9999943619052571;   // 4 t (1 - t), t = 10^(-3/10)
  const double d = c + t2 - 1;
  if (d == 0.0) return 0.995;
  // Setting |H|^2 = t at w gives a quadratic in g whose two roots multiply to 1, so at most one
  // lies strictly between 0 and 1. At 48000 Hz the first is about 1.00196 and is rejected, the
  // second about 0.99804.
  double g = (c * t2 + (1 - c) + std::sqrt(m * s2)) / d;
  if (g > 0 && g < 1) return g;
  g = (c * t2 + (1 - c) - std::sqrt(m * s2)) / d;
  if (g > 0 && g < 1) return g;
  return 0.995;
}

void DCBlocker::Build() {
  wetTarget_ = 1;
  if (wetSnap_) wetGain_ = 1;
  dryTarget_ = 0;
  if (drySnap_) dryGain_ = 0;
  // A one-pole step per sample with rampMs as the time constant: about 63 % of the way is covered
  // after rampMs. 10 ms at 48000 Hz gives 1 - exp(-1/480), about 0.00208; 0 ms gives 1, a jump on
  // the first sample.
  const double coeff =
      rampMs_ <= 0.0f ? 1.0 : 1.0 - std::exp(-1.0 / (static_cast<double>(sampleRate_) * rampMs_ * 0.001));
  wetCoeff_ = static_cast<float>(coeff);
  dryCoeff_ = static_cast<float>(coeff);
  const int channels = numChannels_ > 0 ? numChannels_ : 0;
  wetPointers_.assign(channels, nullptr);
  // The other forms set the pointers in Process, to the caller's rows or to borrowed memory.
  if (maxFrames_ > 0 && !host_) {
    wetStorage_.assign(channels, std::vector<float>(maxFrames_, 0.0f));
    for (int c = 0; c < channels; ++c) wetPointers_[c] = wetStorage_[c].data();
  }
  const double g = DesignPole(sampleRate_);
  // b0 and b1 cancel, so a constant input decays to 0, and the factor (1 + g) / 2 makes the gain 1
  // at half the sample rate.
  b0_ = (1 + g) / 2;
  b1_ = -(1 + g) / 2;
  a1_ = -g;
  z_.assign(channels, 0.0);
}

void DCBlocker::SetWetPercent(float percent) {
  wetTarget_ = percent * 0.01f;
  if (wetSnap_) wetGain_ = wetTarget_;
}

void DCBlocker::SetDryPercent(float percent) {
  dryTarget_ = percent * 0.01f;
  if (drySnap_) dryGain_ = dryTarget_;
}

void DCBlocker::Reset() {
  std::fill(z_.begin(), z_.end(), 0.0);
  // Ends a running ramp at its target; the snap flags then let new targets apply at once until the
  // next mixed block.
  wetGain_ = wetTarget_;
  dryGain_ = dryTarget_;
  wetSnap_ = true;
  drySnap_ = true;
}

void DCBlocker::ReserveScratch(int) {}

float DCBlocker::ProcessSample(float x) {
  if (z_.empty()) return x;
  const double in = x;
  // Shares z_[0] with Process, so a call moves channel 0's filter on by one sample.
  const double y = b0_ * in + z_[0];
  z_[0] = b1_ * in - a1_ * y;
  return static_cast<float>(y);
}

namespace {

// The filter's recursions in the processor's own variant (the file is
// compiled without contraction, so every variant rounds alike).
TAVRO_SIMD_KERNEL void FilterRows(int channels, unsigned frames, const double b0, const double b1, const double a1,
                                  double* zs, float* const* in, float* const* out) {
  int c = 0;
  for (; c + 1 < channels; c += 2) {
    const float* x0 = in[c];
    const float* x1 = in[c + 1];
    float* y0 = out[c];
    float* y1 = out[c + 1];
    // The pair's recursions in the lanes of one vector, each lane with the
    // scalar operations.
    typedef double Double2 __attribute__((vector_size(16)));
    Double2 z = {zs[c], zs[c + 1]};
    for (unsigned i = 0; i < frames; ++i) {
      // Both inputs are read before either output is written, so filtering in place works.
      const Double2 u = {double(x0[i]), double(x1[i])};
      const Double2 p = b0 * u + z;
      z = b1 * u - a1 * p;
      // The recursion goes on with the double p; rounding to float touches the output alone.
      y0[i] = static_cast<float>(p[0]);
      y1[i] = static_cast<float>(p[1]);
    }
    zs[c] = z[0];
    zs[c + 1] = z[1];
  }
  // Takes the last channel when their number is odd.
  for (; c < channels; ++c) {
    const float* x = in[c];
    float* y = out[c];
    double z = zs[c];
    for (unsigned i = 0; i < frames; ++i) {
      const double u = x[i];
      const double p = b0 * u + z;
      z = b1 * u - a1 * p;
      y[i] = static_cast<float>(p);
    }
    zs[c] = z;
  }
}

}  // namespace

void DCBlocker::Filter(unsigned frames, float* const* in, float* const* out) {
  FilterRows(numChannels_, frames, b0_, b1_, a1_, z_.data(), in, out);
}

float DCBlocker::Ramp(unsigned frames, float* const* channels, int numChannels, float gain, float target, float coeff) {
  if (gain == target) {
    for (int c = 0; c < numChannels; ++c) {
      float* x = channels[c];
      for (unsigned k = 0; k < frames; ++k) x[k] *= gain;
    }
    return gain;
  }
  float reached = gain;
  for (int c = 0; c < numChannels; ++c) {
    // Restarting from the same gain gives every channel the same curve, so the value reached in
    // the last one holds for them all.
    float g = gain;
    float* x = channels[c];
    for (unsigned k = 0; k < frames; ++k) {
      if (g != target) {
        const float next = g + (target - g) * coeff;
        // Near the target the step can become too small to change a float. Landing on the target
        // then ends the ramp, and the next block takes the constant path above.
        g = next == g ? target : next;
      }
      x[k] *= g;
    }
    reached = g;
  }
  return reached;
}

void DCBlocker::Process(unsigned frames, float** data) {
  const bool mixing = maxFrames_ > 0;
  float* block = nullptr;
  unsigned blockBytes = 0;
  if (!mixing) {
    for (int c = 0; c < numChannels_; ++c) wetPointers_[c] = data[c];
  } else if (host_ && frames * static_cast<unsigned>(numChannels_) > 0) {
    blockBytes = GetScratchBytes(static_cast<unsigned>(numChannels_), frames);
    block = static_cast<float*>(host_->Allocate(blockBytes));
    // Rows lie one after another: 2 channels of 480 frames take 3840 bytes, with channel 1
    // starting at float 480.
    for (int c = 0; c < numChannels_; ++c) wetPointers_[c] = block + static_cast<size_t>(c) * frames;
  }
  // Must come before the mix, which overwrites the dry input in data.
  if (frames > 0) Filter(frames, data, wetPointers_.data());
  // Settled gains of 0 or 1 give exact products: one pass mixes the rows as
  // the three passes below do, to the bit.
  const auto exact = [](float g) { return g == 0.0f || g == 1.0f; };
  if (mixing && (block || !host_) && dryGain_ == dryTarget_ && wetGain_ == wetTarget_ && exact(dryGain_) &&
      exact(wetGain_)) {
    drySnap_ = false;
    wetSnap_ = false;
    const float dg = dryGain_, wg = wetGain_;
    for (int c = 0; c < numChannels_; ++c) {
      float* x = data[c];
      const float* w = wetPointers_[c];
      for (unsigned k = 0; k < frames; ++k) x[k] = x[k] * dg + w[k] * wg;
    }
  } else if (mixing && (block || !host_)) {
    // From here on new targets glide, since audio has gone out with the present gains.
    drySnap_ = false;
    dryGain_ = Ramp(frames, data, numChannels_, dryGain_, dryTarget_, dryCoeff_);
    wetSnap_ = false;
    wetGain_ = Ramp(frames, wetPointers_.data(), numChannels_, wetGain_, wetTarget_, wetCoeff_);
    for (int c = 0; c < numChannels_; ++c) IPP::Add(frames, wetPointers_[c], data[c]);
  }
  if (block) host_->Free(block, blockBytes);
}

}  // namespace DSP
