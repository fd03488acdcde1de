/*
 * Turns a spectrogram configuration into bytes and back, and derives the transform sizes from its
 * small indices. A received block is accepted only if it passes isUsable, while out-of-range
 * indices are clamped wherever a size is computed. Frame length builds on the base size, and FFT
 * length, hop and latency build on the frame length.
 */
#include "ui/views/audio-canvas/SpectrogramSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "ui/views/audio-canvas/ScaleMath.h"

namespace UI {

static_assert(std::is_trivially_copyable<SpectrogramSettings>::value, "the record travels as bytes");

namespace {
int32_t Index(int32_t i, int32_t last) { return std::clamp(i, 0, last); }
}  // namespace

bool SpectrogramSettings::operator==(const SpectrogramSettings& o) const {
  return mode == o.mode && maxOverBins == o.maxOverBins && reassign == o.reassign && spareFlag == o.spareFlag &&
         overview == o.overview && autoResolution == o.autoResolution &&
         scale_math::SameRange(magRange, o.magRange) && freqScaleType == o.freqScaleType &&
         fftSizeIndex == o.fftSizeIndex && zeroPadIndex == o.zeroPadIndex && overlapIndex == o.overlapIndex &&
         windowType == o.windowType && colorMap == o.colorMap && memoryBudget == o.memoryBudget &&
         overviewSeconds == o.overviewSeconds;
}

std::vector<uint8_t> SpectrogramSettings::toBytes() const {
  std::vector<uint8_t> bytes(sizeof(SpectrogramSettings));
  // The copy includes any padding, so equal records can differ as bytes; compare them with
  // operator== instead.
  std::memcpy(bytes.data(), this, sizeof(SpectrogramSettings));
  return bytes;
}

checked_value<SpectrogramSettings> SpectrogramSettings::fromBytes(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < sizeof(SpectrogramSettings)) return checked_value<SpectrogramSettings>();
  SpectrogramSettings s;
  std::memcpy(&s, bytes.data(), sizeof(SpectrogramSettings));
  if (!s.isUsable()) return checked_value<SpectrogramSettings>();
  // The flags come from a byte block: anything but 0 reads as set.
  for (bool* flag : {&s.maxOverBins, &s.reassign, &s.spareFlag, &s.overview, &s.autoResolution}) {
    unsigned char raw;
    // Read as a raw byte, because loading a bool that holds neither 0 nor 1 is undefined.
    std::memcpy(&raw, flag, 1);
    *flag = raw != 0;
  }
  return s;
}

bool SpectrogramSettings::isUsable() const {
  if (mode < 0 || mode > 2) return false;
  return std::isfinite(magRange.min) && std::isfinite(magRange.max) && magRange.max - magRange.min >= 1.0f;
}

uint32_t SpectrogramSettings::baseSize() const { return 1u << (5 + Index(fftSizeIndex, 11)); }

uint32_t SpectrogramSettings::frameLength() const { return mode == 0 ? baseSize() : 4 * baseSize(); }

// At most 2^18 << 7 = 2^25, so the shift stays within 32 bits.
uint32_t SpectrogramSettings::fftLength() const { return frameLength() << Index(zeroPadIndex, 7); }

uint32_t SpectrogramSettings::overlapFactor() const { return 1u << Index(overlapIndex, 7); }

uint32_t SpectrogramSettings::hop() const {
  const uint32_t f = frameLength(), v = overlapFactor();
  // The defaults give 2048 / 4 = 512, and mode 1 gives 8192 / 8 / 4 = 256. A frame of 32 with
  // overlap 128 would truncate to 0, hence the floor of 1.
  return std::max(1u, mode == 0 ? f / v : (f / 8) / v);
}

uint32_t SpectrogramSettings::reassignLatency() const {
  // With the defaults, 2048 / 1024 + 1 = 3, and the final 1 makes it 4 frames.
  return uint32_t(std::trunc(double(frameLength()) / (2.0 * hop()) + 0.5 + 0.5)) + 1;
}

}  // namespace UI
