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
  // Called, without a context, when the renderer's context cannot be made
  // current before it goes: its OpenGL objects are left to that context's
  // end, not deleted in whatever context is current.
  virtual void abandonContext() {}
};

namespace SpectrogramGL {

// A compiled shader of the stage from the named resource; 0 when the
// resource is missing or does not compile.
GLuint compileShader(const GL::Functions& gl, GLenum stage, const String& resource);
// A 1D RGBA texture of n zero texels, linear filtering, clamped in S.
GLuint makeColorMapTexture(const GL::Functions& gl, unsigned n);
// A 2D texture of columns x rows zero texels for a plane's ring of columns:
// S repeats, T is clamped, both filters as given; the texels are given in
// the format with bytesPerTexel zero bytes each.
GLuint makeRingTexture(const GL::Functions& gl, int columns, int rows, GLint filter, GLint internalFormat,
                       GLenum format, unsigned bytesPerTexel);
// A program linked from the two named shader resources; 0 when either is
// missing or does not compile, or the link fails.
GLuint linkProgram(const GL::Functions& gl, const char* vertexResource, const char* fragmentResource);
// Loads a colour map (0xAARRGGBB) into a plane's 1D texture, remade when
// missing or of another width.
void loadColorMap(const GL::Functions& gl, GLuint& texture, unsigned& width, const std::vector<uint32_t>& colors);

// What every renderer keeps of a plane: its magnitude texture, its colour
// map, its scroll position and the columns that hold data. The textures go
// with it (the context current).
struct PlaneTextures {
  explicit PlaneTextures(const GL::Functions* gl) : gl(gl) {}
  ~PlaneTextures();
  PlaneTextures(const PlaneTextures&) = delete;
  PlaneTextures& operator=(const PlaneTextures&) = delete;

  const GL::Functions* gl;
  GLuint texture = 0;
  GLuint colorTexture = 0;
  unsigned colorWidth = 0;
  float scroll = 0.0f;
  float validFirst = 0.0f, validLast = 0.0f;
};

// Reads the depth of one pixel of the current drawing; a multisampled one
// is resolved into a framebuffer of one pixel first, which keeps the depth
// of the pixel's first sample.
class DepthProbe {
 public:
  // 1 outside the (width x height) view. sampleX and sampleY, when given,
  // receive where in the pixel the depth was sampled (0 .. 1 from its lower
  // left corner).
  float read(const GL::Functions& gl, int x, int y, int width, int height, float* sampleX = nullptr,
             float* sampleY = nullptr);
  // With the context current.
  void release(const GL::Functions& gl);

 private:
  GLuint framebuffer_ = 0, depth_ = 0;
};

}  // namespace SpectrogramGL

}  // namespace Varnel
}  // namespace UI
