#pragma once

// The perspective spectrogram: each plane's history as a height field over a
// grid mesh (at most 1024 × 512 vertices), coloured from a magnitude texture
// of full resolution, under a camera of rotation, translation, zoom and
// height; a frequency axis and a time axis frame it, and the depth under the
// mouse gives the readout. The model spans x -1 (oldest) .. +1 (newest),
// y -1 (lowest row) .. +1 and height z; it is stretched by 2 along x.

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogramRenderer.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/SpectrogramAxes3D.h"

namespace UI {

class FreqScale;
class Window;

inline namespace Varnel {

namespace Spectrogram3D {

// Which bins feed a row: fractional and whole bin ranges.
struct Band {
  float loF = 0, hiF = 0;
  unsigned lo = 0, hi = 0;
};

// The peak of a column of values over a band, limited to 0 .. 0.99.
float bandPeak(const Band& band, const float* values, unsigned binCount);

// Column mappings between a texture of w columns and a mesh of c columns.
int toMesh(int column, int textureColumns, int meshColumns);
int toTexture(int meshColumn, int textureColumns, int meshColumns);

}  // namespace Spectrogram3D

class ScrollingSpectrogram3DRenderer : public ScrollingSpectrogramRenderer, private PerspectiveAxisHost {
 public:
  static constexpr int kMaxMeshColumns = 1024;
  static constexpr int kMaxMeshRows = 512;

  // With the owner's context current; the owner's canvas font draws the
  // axis labels.
  explicit ScrollingSpectrogram3DRenderer(Window* owner);
  ~ScrollingSpectrogram3DRenderer() override;
  ScrollingSpectrogram3DRenderer(const ScrollingSpectrogram3DRenderer&) = delete;
  ScrollingSpectrogram3DRenderer& operator=(const ScrollingSpectrogram3DRenderer&) = delete;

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
  void setRotation(const float quaternion[4]) override;
  void setTranslation(float x, float y) override;
  void setZoom(float zoom) override;
  void setHeight(float height) override;
  void setColorMap(unsigned plane, const std::vector<uint32_t>& colors) override;
  std::pair<PixelRange, PixelRange> getTrackballRect(int width, int height) const override;
  void getReadout(checked_value<float>& frequency, checked_value<float>& position,
                  checked_value<float>& magnitude) const override;
  FreqScale* getFreqScale() const override { return nullptr; }
  void getRowExtents(std::vector<std::pair<float, float>>&) const override {}
  bool isLayoutAnimating() override { return false; }
  void abandonContext() override { gl_.complete = false; }

  bool hasProgram() const { return surface_.program != 0; }
  TextureSize getMeshSize() const { return mesh_; }
  // The camera as stored: rotation (x, y, z, w), translation, zoom, height.
  const std::array<float, 4>& getRotation() const { return rotation_; }
  std::pair<float, float> getTranslation() const { return translation_; }
  float getZoom() const { return zoom_; }
  float getHeight() const { return height_; }
  const PerspectiveFreqAxis& getFreqAxis() const { return *freqAxis_; }
  const PerspectiveTimeAxis& getTimeAxis() const { return *timeAxis_; }
  // Per plane: the ring length, and a mesh column's heights as uploaded.
  int getRingLength(unsigned plane) const;
  std::vector<float> readHeights(unsigned plane, int meshColumn) const;
  GLuint getMagnitudeTexture(unsigned plane) const;
  // Projection × model-view of the last render's viewport.
  void getTransformMatrix(float m[16]) const { getTransform(m); }
  // Times a non-finite camera value or scroll position was refused.
  int getRefusedCameraValues() const { return refused_; }

 private:
  struct PerPlane;
  struct Program {
    GLuint program = 0;
    GLint uTransform = -1, uTexOffset = -1, uTexture = -1, uColorMap = -1, uXOffset = -1, uHeight = -1,
          uValid = -1, uLineColor = -1;
    GLint aPosition = -1, aDepth = -1, aTexcoord = -1;
  };
  enum class Current { None, Surface, Lines, Text };

  Program link(const char* vertex, const char* fragment);
  void buildBands(PerPlane& plane);
  void makeMagnitudeTexture(PerPlane& plane);
  void updateMesh(PerPlane& plane, int column);
  void modelView(float m[16]) const;
  void projection(int width, int height, float m[16]) const;
  void ortho(float m[16]) const;
  void setMultisample(bool on);
  bool use(Current which);

  // The axes' view of the renderer.
  void getTransform(float m[16]) const override;
  void getModelView(float m[16]) const override { modelView(m); }
  std::pair<int, int> getViewportSize() const override { return viewport_; }
  float getHeightScaling() const override { return height_; }
  int getFreqScaleType() const override;
  uint64_t getHistoryLength() const override { return history_; }
  float getSampleRate() const override { return sampleRate_; }
  void drawAxisLines(GLuint buffer, int vertexCount) override;
  void drawAxisLabels(GLuint buffer, const std::vector<GLuint>& textures) override;

  GL::Functions gl_;
  Window* owner_;
  std::array<std::shared_ptr<PerPlane>, kPlaneSlots> slots_;
  TextureSize size_{-1, -1};
  TextureSize mesh_{1, 1};
  std::pair<int, int> viewport_{-1, -1};
  GLuint strips_ = 0, grid_ = 0;
  SpectrogramGL::DepthProbe probe_;
  Program surface_, lines_, text_;
  std::array<float, 4> rotation_{{0.0f, 0.0f, 0.0f, 1.0f}};
  std::pair<float, float> translation_{0.0f, 0.0f};
  float zoom_ = 1.0f, height_ = 0.333f;
  uint32_t fftSize_ = 0;
  uint64_t history_ = 0;
  float sampleRate_ = 0;
  std::unique_ptr<FreqScale> scale_;
  Current current_ = Current::None;
  bool multisample_ = false, smoothLines_ = false;
  bool hover_ = false;
  float hoverPoint_[3] = {0, 0, 0};
  checked_value<float> frequency_, position_, magnitude_;
  std::unique_ptr<PerspectiveFreqAxis> freqAxis_;
  std::unique_ptr<PerspectiveTimeAxis> timeAxis_;
  // Draw lists of one plane's strips, sized with the mesh.
  std::vector<GLsizei> counts_;
  std::vector<const GLvoid*> offsets_;
  int refused_ = 0;
};

}  // namespace Varnel
}  // namespace UI
