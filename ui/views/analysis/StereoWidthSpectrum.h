#pragma once

// The side channel of a spectrum meter as a shape mirrored about the view's
// centre line: the louder the side signal at a frequency, the thicker the
// shape there.
#include <cstdint>
#include <vector>

#include "ui/views/analysis/SpectrumUI.h"

namespace UI {

class StereoWidthSpectrum : public SpectrumUI {
 public:
  // The fill over the outline, 0xAARRGGBB.
  static constexpr uint32_t kFillColor = 0x96353A40u;
  // The centre line, RGB, and its alpha.
  static constexpr uint32_t kCentreLineColor = 0x52585Du;
  static constexpr uint8_t kCentreLineAlpha = 150;

  StereoWidthSpectrum(Frame* frame, Window* parent, const String& name, Meter* meter);
  ~StereoWidthSpectrum() override;

  void draw(DrawContext& dc) override;
  void drawSpectrum(DrawContext& dc, uint32_t elapsedMs, const std::vector<float>& values, uint32_t count, bool inDb,
                    bool snapshot, OptionalColor curveColor, OptionalColor peakColor) override;

  // Turns the count curve points of xs, ys into the closed shape of a view
  // width x height: the curve halved into the upper half, a point on the
  // centre line past the right edge, then the curve mirrored into the lower
  // half from right to left, down to the mirror of the first point. Grows
  // the buffers when needed; returns the shape's point count
  // (2 x count + 1).
  static uint32_t buildWidthShape(std::vector<float>& xs, std::vector<float>& ys, uint32_t count, int width,
                                  int height);
};

}  // namespace UI
