#pragma once

// The drawing interface between the scrolling spectrogram and its OpenGL
// renderers. Planes 0 to 8 each hold a ring of spectrum columns (normalized
// magnitudes: dB / 90 + 1.2) in a texture of (columns, rows); a plane is
// shown from its scroll position, with the columns between its valid range's
// ends holding data. Every call runs on the UI thread with the renderer's
// context current.

#include <cstdint>
#include <utility>
#include <vector>

#include <GL/gl.h>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/core/GLFunctions.h"

namespace UI {

class FreqScale;

inline namespace Varnel {

// What a renderer asks of the view it draws for, during render.
class SpectrogramRenderTarget {
 public:
  virtual ~SpectrogramRenderTarget() = default;
  // "Spectrogram 2D View": 0 Overlay, 1 Tile, 2 Stack.
  virtual unsigned get2DViewMode() const = 0;
  virtual bool isShowingSondrels() const = 0;
  // "Plane %1 Is Visible"; false above 7.
  virtual bool isPlaneVisible(unsigned plane) const = 0;
  // The drawing area, inclusive pixel coordinates.
  virtual Rect getDrawingRect() const = 0;
  virtual float getHistorySeconds() const = 0;
};

// Widget pixels from the top left; inside only over the drawing area.
struct SpectrogramMousePoint {
  int32_t x = 0;
  int32_t y = 0;
  bool inside = false;
};

class ScrollingSpectrogramRenderer {
 public:
  static constexpr unsigned kPlaneSlots = 9;
  typedef std::pair<int32_t, int32_t> TextureSize;  // (columns, rows)
  typedef std::pair<int32_t, int32_t> PixelRange;   // (first, last)

  virtual ~ScrollingSpectrogramRenderer() = default;
  virtual void setSpectrumFormat(uint32_t fftSize, uint64_t historySamples, uint32_t freqScaleType,
                                 float sampleRate) = 0;
  virtual void writeColumn(unsigned plane, uint32_t column, const std::vector<float>& magnitudes) = 0;
  virtual void addPlane(unsigned plane) = 0;
  virtual void removePlane(unsigned plane) = 0;
  virtual TextureSize getTextureSize() const = 0;
  virtual void setTextureSize(TextureSize size) = 0;
  virtual float getScrollPosition(unsigned plane) const = 0;
  virtual void setScrollPosition(unsigned plane, float position) = 0;
  virtual void render(const SpectrogramRenderTarget& target, const SpectrogramMousePoint& mouse) = 0;
  virtual void setValidRange(unsigned plane, float first, float last) = 0;
  virtual void setRotation(const float quaternion[4]) = 0;
  virtual void setTranslation(float x, float y) = 0;
  virtual void setZoom(float zoom) = 0;
  virtual void setHeight(float height) = 0;
  // 0xAARRGGBB colours.
  virtual void setColorMap(unsigned plane, const std::vector<uint32_t>& colors) = 0;
  virtual std::pair<PixelRange, PixelRange> getTrackballRect(int width, int height) const = 0;
  virtual void getReadout(checked_value<float>& frequency, checked_value<float>& position,
                          checked_value<float>& magnitude) const = 0;
  virtual FreqScale* getFreqScale() const = 0;
  // (bottom, height) pairs in normalized device coordinates.
  virtual void getRowExtents(std::vector<std::pair<float, float>>& rows) const = 0;
  virtual bool isLayoutAnimating() = 0;
};

namespace SpectrogramGL {

// A compiled shader of the stage from the named resource; 0 when the
// resource is missing or does not compile.
GLuint compileShader(const GL::Functions& gl, GLenum stage, const String& resource);
// A 1D RGBA texture of n zero texels, linear filtering, clamped in S.
GLuint makeColorMapTexture(const GL::Functions& gl, unsigned n);

}  // namespace SpectrogramGL

}  // namespace Varnel
}  // namespace UI
