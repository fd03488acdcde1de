#pragma once

// A spectrum view over three spectrum meters: the first meter's curve, and
// under it one vertical line per column whose opacity tells by how many dB
// the third meter's spectrum lies above the second's there (transparent at
// 1 dB or less, opaque at 20 dB or more).
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/views/analysis/SpectrumUI.h"

namespace UI {

class DifferenceSpectrum : public SpectrumUI {
 public:
  typedef DSP::Meter::SpectrumMeter::SpectrumSubscriptionToken Token;

  // The differences (dB) that map to alpha 0 and to alpha 255.
  struct DifferenceRange {
    float low;
    float high;
  };
  static constexpr DifferenceRange differenceRange{1.0f, 20.0f};

  // first may be null; second and third are the compared pair (the fill
  // shows where third exceeds second). Null scales are made by the base.
  DifferenceSpectrum(Frame* frame, Window* parent, const String& name, float sampleRate, Meter* first, Meter* second,
                     Meter* third, FreqScale* freqScale, MagScale* magScale);
  ~DifferenceSpectrum() override;

  // ---- Window ------------------------------------------------------------
  void draw(DrawContext& dc) override;
  void onShow() override;
  void layoutChildren() override;

  // ---- SpectrumUI ----------------------------------------------------------
  void onResults(const std::vector<Result*>& results,
                 checked_value<unsigned int> index = checked_value<unsigned int>()) override;

  // ---- Added operations, in slot order -----------------------------------
  // fillColor's RGB with alpha 125, whatever the bin.
  virtual uint32_t fillColorForBin(float, float, uint32_t bin) const;
  virtual uint32_t colorForBin(float a, float b, uint32_t bin) const;

  // ---- Operations ----------------------------------------------------------
  // fillColor's RGB with the alpha of a difference in dB.
  uint32_t fillColorForDifference(float dB) const;
  // Zeroes the three magnitude arrays (lengths kept) and the frame numbers;
  // repaints.
  void clearDifference();

  // Raised-cosine moving average over up to four columns on either side,
  // mirrored at the edges; the window shrinks to fit narrow arrays (one or
  // fewer columns per side copies the source).
  static void smoothChannel(const uint8_t* source, uint8_t* destination, uint32_t count);
  // The smoothing half-width for count columns.
  static uint32_t smoothingHalfWidth(uint32_t count);

  // ---- Fields ----------------------------------------------------------------
  Meter* referenceMeter = nullptr;
  Meter* comparedMeter = nullptr;
  std::unique_ptr<Token> referenceToken;
  std::unique_ptr<Token> comparedToken;
  std::vector<float> pendingMagnitudes;
  std::vector<float> referenceMagnitudes;
  std::vector<float> comparedMagnitudes;
  uint32_t pendingFrame = 0;
  uint32_t referenceFrame = 0;
  uint32_t comparedFrame = 0;
  uint32_t referenceSize = 0;
  uint32_t comparedSize = 0;
  std::vector<uint32_t> fillHistory;
  uint32_t fillColor = 0xFFFFFFFFu;

 private:
  enum class Side { Reference, Compared };
  void storeResult(const Result& result, Side side);
  void drawDifference(DrawContext& dc, uint32_t elapsedMs);
};

}  // namespace UI
