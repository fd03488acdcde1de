#pragma once

// The flat spectrogram: each plane a quad textured by its ring of columns,
// placed by the layout of "Spectrogram 2D View" (Overlay: all planes over the
// whole view, the loudest in front; Tile: a grid; Stack: one row each), with
// a 0.3 s animation between layouts. Frequency rows follow its own frequency
// scale; a column is the maximum of the bins that fall into each row.

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogramRenderer.h"

namespace UI {

class FreqScale;

inline namespace Varnel {

namespace Spectrogram2D {

// A plane's rectangle in normalized device coordinates.
struct Cell {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Cell& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

struct Layout {
  std::array<bool, ScrollingSpectrogramRenderer::kPlaneSlots> present{};
  std::array<Cell, ScrollingSpectrogramRenderer::kPlaneSlots> cells{};
  std::vector<std::pair<float, float>> rows;  // (bottom, height)
  bool empty() const;
};

// The cells of the occupied slots in a view mode (0 Overlay, 1 Tile, 2 Stack).
Layout computeLayout(unsigned viewMode, const std::array<bool, ScrollingSpectrogramRenderer::kPlaneSlots>& occupied);

// Bin ranges of one frequency row.
struct RowBins {
  float loF = 0, hiF = 0;  // fractional bins
  unsigned lo = 0, hi = 0;
};

// The value of each row from one column of bins (values limited to 0..0.99).
void reduceColumn(const std::vector<RowBins>& rows, unsigned binCount, const std::vector<float>& magnitudes,
                  std::vector<float>& out);

}  // namespace Spectrogram2D

class ScrollingSpectrogram2DRenderer : public ScrollingSpectrogramRenderer {
 public:
  // With the context current. Clock: seconds; null takes the UI clock.
  explicit ScrollingSpectrogram2DRenderer(double (*clock)() = nullptr);
  ~ScrollingSpectrogram2DRenderer() override;
  ScrollingSpectrogram2DRenderer(const ScrollingSpectrogram2DRenderer&) = delete;
  ScrollingSpectrogram2DRenderer& operator=(const ScrollingSpectrogram2DRenderer&) = delete;

  void setSpectrumFormat(uint32_t fftSize, uint64_t historySamples, uint32_t freqScaleType, float sampleRate) override;
  void writeColumn(unsigned plane, uint32_t column, const std::vector<float>& magnitudes) override;
  void addPlane(unsigned plane) override;
  void removePlane(unsigned plane) override;
  TextureSize getTextureSize() const override { return size_; }
  void setTextureSize(TextureSize size) override;
  float getScrollPosition(unsigned plane) const override;
  void setScrollPosition(unsigned plane, float position) override;
  void render(const SpectrogramRenderTarget& target, const SpectrogramMousePoint& mouse) override;
  void setValidRange(unsigned plane, float first, float last) override;
  void setRotation(const float[4]) override {}
  void setTranslation(float, float) override {}
  void setZoom(float) override {}
  void setHeight(float) override {}
  void setColorMap(unsigned plane, const std::vector<uint32_t>& colors) override;
  std::pair<PixelRange, PixelRange> getTrackballRect(int, int) const override {
    return {PixelRange(0, -1), PixelRange(0, -1)};
  }
  void getReadout(checked_value<float>& frequency, checked_value<float>& position,
                  checked_value<float>& magnitude) const override;
  FreqScale* getFreqScale() const override { return scale_.get(); }
  void getRowExtents(std::vector<std::pair<float, float>>& rows) const override { rows = target_.rows; }
  bool isLayoutAnimating() override;
  void abandonContext() override { gl_.complete = false; }

  bool hasProgram() const { return program_ != 0; }

 private:
  struct PerPlane;
  void buildMapping(PerPlane& plane);
  void makeTexture(PerPlane& plane);
  void startAnimation();
  void recomputeLayout();
  double now() const;

  GL::Functions gl_;
  double (*clock_)();
  std::array<std::shared_ptr<PerPlane>, kPlaneSlots> slots_;
  TextureSize size_{-1, -1};
  unsigned viewMode_ = 0;
  float sampleRate_ = 0;
  uint32_t fftSize_ = 0;
  std::unique_ptr<FreqScale> scale_;
  GLuint program_ = 0, quad_ = 0;
  SpectrogramGL::DepthProbe probe_;
  GLint uTransform_ = -1, uOffset_ = -1, uValid_ = -1, uTexture_ = -1, uColorMap_ = -1;
  Spectrogram2D::Layout target_, start_;
  bool animating_ = false, animationEnded_ = false;
  double value_ = 0, animationTarget_ = 0, startTime_ = 0, endTime_ = 0;
  checked_value<float> frequency_, position_, magnitude_;
};

}  // namespace Varnel
}  // namespace UI
