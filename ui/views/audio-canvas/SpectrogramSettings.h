#pragma once

#include <cstdint>
#include <vector>

#include "TsBase/Util/CheckedValue.h"

namespace UI {

// The spectrogram display's analysis and look, handed to its calculator as
// a block of bytes. The sizes follow from it; size indices beyond their
// tables count as their last entry.
struct SpectrogramSettings {
  int32_t mode = 0;  // 0 single resolution, 1 multiresolution, 2 band-adaptive
  bool maxOverBins = true;
  bool reassign = false;
  bool spareFlag = false;
  bool overview = true;
  bool autoResolution = true;
  value_range<float> magRange{-120.0f, 0.0f};
  int32_t freqScaleType = 1;
  int32_t fftSizeIndex = 6;
  int32_t zeroPadIndex = 0;
  int32_t overlapIndex = 2;
  int32_t windowType = 3;
  int32_t colorMap = 1;
  float memoryBudget = 100.0f;  // units of 300000 bytes (transforms), 700000 bytes (columns)
  float overviewSeconds = 90.0f;

  bool operator==(const SpectrogramSettings& o) const;
  bool operator!=(const SpectrogramSettings& o) const { return !(*this == o); }

  std::vector<uint8_t> toBytes() const;
  // A mode with an analysis (0 to 2) and a finite magnitude range at least
  // 1 dB wide, low end first: what the display's setters keep.
  bool isUsable() const;
  // Not valid for a block shorter than the record or one that is not usable.
  static checked_value<SpectrogramSettings> fromBytes(const std::vector<uint8_t>& bytes);

  // Base size N = 2^exponent (exponents 5 to 16).
  uint32_t baseSize() const;
  // F: N in mode 0, 4N otherwise.
  uint32_t frameLength() const;
  // T: F shifted by the zero padding (0 to 7).
  uint32_t fftLength() const;
  uint32_t bins() const { return fftLength() / 2 + 1; }
  // V: 2^overlapIndex (1 to 128).
  uint32_t overlapFactor() const;
  // H: F / V in mode 0, F / 8 / V otherwise, at least 1.
  uint32_t hop() const;
  // Frames of delay of the reassigned output.
  uint32_t reassignLatency() const;
};

}  // namespace UI
