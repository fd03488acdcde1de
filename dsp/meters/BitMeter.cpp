/*
 * Reduces the first sample of a block to a mask of used bits for up to two channels, and registers
 * the switches of the bit and spectrum displays. ProcessDSP stores one mask per side in an atomic,
 * and getBits unpacks both for the reader without a lock. The two masks are loaded separately, so
 * they may stem from different blocks. Measuring needs the Enable parameter and an earlier call of
 * enable(); without both, zeros are stored.
 */
#include "dsp/meters/BitMeter.h"

#include <cmath>

namespace DSP {
namespace Meter {
namespace Bit {

namespace {
// Six labels for the values 0 to 5 of the hold parameter; its default of 1 reads "250".
const char* const kHoldLabels[] = {"5", "250", "500", "1000", "5000", "Infinite", nullptr};
}

Bit::Bit(ElementHost* host, ChannelConfig config, float sampleRate)
    : ElementDispatcher(host, String("BitMeter"), config, 0, 0, sampleRate, 1) {
  registerBoolParam(kEnable, String("BitMeter Enable"), true, &enableParam_);
  registerBoolParam(kShowPeakHold, String("BitMeter Show Peak Hold"), true, &showPeakHold_);
  registerEnumParam(kPeakHoldTime, String("BitMeter Peak Hold Time"), value_range<unsigned>(0, 5), 1, kHoldLabels,
                    &peakHoldTime_);
  finishParamRegistration();
  Reset();
}

Bit::~Bit() = default;

uint32_t Bit::MeasureSample(float sample) {
  const double scaled = double(sample) * 2147483648.0;
  int64_t v;
  if (scaled >= 2147483648.0) v = 2147483647;
  else if (scaled <= -2147483648.0) v = -2147483648LL;
  else v = int64_t(scaled);
  // Half a 24-bit step rounds to the nearest word; a word at full scale
  // saturates instead of carrying past the sign bit, so it shows every bit.
  const uint64_t m = std::min<uint64_t>(uint64_t(v < 0 ? -v : v) + 128u, 2147483647u);
  // Bits 30 down to 8 of the magnitude become flags 1 to 23. A sample of 0.5 scales to 2^30, so m
  // is 2^30 + 128, bit 30 alone is seen and the mask is 2.
  uint32_t mask = 0;
  for (unsigned k = 1; k <= 23; ++k)
    if ((m >> (31 - k)) & 1u) mask |= 1u << k;
  return mask;
}

void Bit::getBits(std::vector<uint8_t>& left, std::vector<uint8_t>& right) const {
  const uint32_t l = left_.load(std::memory_order_acquire), r = right_.load(std::memory_order_acquire);
  // Both vectors are resized to 24 whatever they held before; entry 0 stays 0 because the flags
  // start at 1.
  left.assign(24, 0);
  right.assign(24, 0);
  for (unsigned k = 1; k <= 23; ++k) {
    left[k] = (l >> k) & 1u;
    right[k] = (r >> k) & 1u;
  }
}

void Bit::ResetDSP() {
  left_ = 0;
  right_ = 0;
}

void Bit::ProcessDSP(unsigned frames, float** channels) {
  if (frames == 0) return;
  const bool on = enableParam_ && enabled_.load(std::memory_order_relaxed);
  const unsigned n = GetNumChannels();
  if (n >= 1) left_.store(on ? MeasureSample(channels[0][0]) : 0u, std::memory_order_release);
  if (n >= 2) right_.store(on ? MeasureSample(channels[1][0]) : 0u, std::memory_order_release);
  if (n == 1) right_.store(left_.load(std::memory_order_relaxed), std::memory_order_release);
}

}  // namespace Bit

namespace SpectrumState {

SpectrumState::SpectrumState(ElementHost* host, ChannelConfig config, float sampleRate)
    : ElementDispatcher(host, String("SpectrumState"), config, 0, 0, sampleRate, 1) {
  registerBoolParam(kMusicalUnits, String("Musical Units"), false, &musicalUnits_);
  registerBoolParam(kReadout, String("Readout"), true, &readout_);
  registerBoolParam(kEnableEQSpectrum, String("Enable EQ Spectrum"), true, &eqSpectrum_);
  registerBoolParam(kEnableMiniSpectrum, String("Enable Mini Spectrum"), true, &miniSpectrum_);
  finishParamRegistration();
}

SpectrumState::~SpectrumState() = default;

}  // namespace SpectrumState
}  // namespace Meter
}  // namespace DSP
