#pragma once

// The axes of the perspective spectrogram: a frequency axis standing along
// the newest edge of the surface and a time axis along its lowest-frequency
// edge, both on the floor of the model. An axis projects its ticks to window
// coordinates on the CPU, keeps them in a line buffer and its labels (text
// pre-rendered into textures) in a label buffer, and rebuilds both only when
// the camera, viewport, height scaling or its scale change. UI thread only,
// with the renderer's context current.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogramRenderer.h"

namespace UI {

class Font;
class FreqScale;
class TimeScale;
class Window;

inline namespace Varnel {

namespace Perspective {

// A projected point: window x and y (y upwards from the bottom of the
// viewport, pixel centres at .5 offsets from the corner), window z as the
// lines and text programs reproduce it, and the clip w.
struct WindowPoint {
  float x = 0, y = 0, z = 0, w = 0;
  bool operator==(const WindowPoint& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

// Column-major 4 × 4 matrices.
void multiply(const float a[16], const float b[16], float out[16]);
// False (out untouched) when m is singular.
bool invert(const float m[16], float out[16]);
WindowPoint project(const float m[16], float x, float y, float z, int width, int height);

// The label step for V seconds per 30 pixels: the smallest 1 × 10^k or
// 5 × 10^k of at least V, and the decimals its labels need.
void timeStep(double secondsPer30Pixels, double& step, int& decimals);
// A time tick's text: h:mm:ss from an hour on, m:ss from a minute on, else
// seconds, each with the decimals given.
String timeLabel(double seconds, double end, int decimals);

}  // namespace Perspective

// Text rendered once by the software draw context and kept as a texture.
class OpenGLText {
 public:
  explicit OpenGLText(const GL::Functions* gl) : gl_(gl) {}
  ~OpenGLText();
  OpenGLText(const OpenGLText&) = delete;
  OpenGLText& operator=(const OpenGLText&) = delete;

  // Stores and renders the text in the axis colour; without a font or text
  // there is no texture.
  void setText(const String& text, Font* font);

  String text;
  int width = -1, height = -1;
  float x = 0, y = 0, depth = 0;
  GLuint texture = 0;
  int orientation = 1;

 private:
  const GL::Functions* gl_;
};

// What an axis needs of the renderer that owns it.
class PerspectiveAxisHost {
 public:
  virtual ~PerspectiveAxisHost() = default;
  // Projection × model-view, and the model-view alone.
  virtual void getTransform(float m[16]) const = 0;
  virtual void getModelView(float m[16]) const = 0;
  virtual std::pair<int, int> getViewportSize() const = 0;
  virtual float getHeightScaling() const = 0;
  // The scale type of the renderer's frequency scale; -1 without one.
  virtual int getFreqScaleType() const = 0;
  virtual uint64_t getHistoryLength() const = 0;
  virtual float getSampleRate() const = 0;
  // Pairs of (x, y, z) window points; textured quads of four such points.
  virtual void drawAxisLines(GLuint buffer, int vertexCount) = 0;
  virtual void drawAxisLabels(GLuint buffer, const std::vector<GLuint>& textures) = 0;
};

class PerspectiveAxis {
 public:
  PerspectiveAxis(Window* owner, const GL::Functions* gl);
  virtual ~PerspectiveAxis();
  PerspectiveAxis(const PerspectiveAxis&) = delete;
  PerspectiveAxis& operator=(const PerspectiveAxis&) = delete;

  // Updates (rebuilding when needed) and draws lines, then labels.
  void draw(PerspectiveAxisHost& host);

  // What the last rebuild made, for inspection.
  int getRebuildCount() const { return rebuilds_; }
  const std::vector<String>& getLabelTexts() const { return labelTexts_; }
  int getLineVertexCount() const { return lineVertices_; }
  int getOrientation() const { return orientation_; }
  // The label corners and depths of the last rebuild, in order.
  struct Quad {
    float x, y, depth;
    int width, height;
  };
  const std::vector<Quad>& getLabelQuads() const { return quads_; }

 protected:
  struct Segment {
    float a[3], b[3];
  };
  virtual void update(PerspectiveAxisHost& host) = 0;
  // Projection with the record of the last rebuild.
  Perspective::WindowPoint projectPoint(float x, float y, float z) const;
  // Whether the two end points lie at least 4 pixels apart on screen.
  bool longEnough() const;
  float along(const Perspective::WindowPoint& p) const { return orientation_ == 1 ? p.y : p.x; }
  // Places a label from a projected anchor; kind 0 title, 1 frequency, 2 time.
  void place(OpenGLText& label, const Perspective::WindowPoint& anchor, int kind, bool hangingFromFloor) const;
  // Hands the labels' textures over and uploads labels and segments.
  void upload(std::vector<std::unique_ptr<OpenGLText>>& labels, const std::vector<Segment>& segments);
  void setEnds(const Perspective::WindowPoint& p0, const Perspective::WindowPoint& p1);
  Font* font() const;

  Window* owner_;
  const GL::Functions* gl_;
  Perspective::WindowPoint p0_, p1_;
  int orientation_ = 0;
  float cachedTransform_[16];
  std::pair<int, int> cachedViewport_{-1, -1};
  float cachedHeight_ = 1.0f;
  float record_[16];
  std::pair<int, int> recordViewport_{-1, -1};
  GLuint lineBuffer_ = 0, labelBuffer_ = 0;
  int lineVertices_ = 0;
  std::vector<GLuint> textures_;
  int rebuilds_ = 0;
  std::vector<String> labelTexts_;
  std::vector<Quad> quads_;
};

class PerspectiveFreqAxis : public PerspectiveAxis {
 public:
  PerspectiveFreqAxis(Window* owner, const GL::Functions* gl);
  ~PerspectiveFreqAxis() override;

  void setRange(float low, float high);
  // The frequency at model y, within the visible range.
  float frequencyAt(float modelY) const;
  FreqScale& getScale() const { return *scale_; }

 protected:
  void update(PerspectiveAxisHost& host) override;

 private:
  void rebuild(PerspectiveAxisHost& host);
  float modelY(double hz) const;

  std::unique_ptr<FreqScale> scale_;
};

class PerspectiveTimeAxis : public PerspectiveAxis {
 public:
  // Major ticks at most, however far the view stretches the axis.
  static constexpr int kMaxTicks = 2000;

  PerspectiveTimeAxis(Window* owner, const GL::Functions* gl);
  ~PerspectiveTimeAxis() override;

  // The sample at model x within the view: 0 at x = -1, the history length
  // at x = +1.
  float sampleAt(float modelX) const;
  TimeScale& getScale() const { return *scale_; }
  // Rebuilds whose 30-pixel step would have made more than kMaxTicks ticks
  // and so took a wider one.
  int getWidenedSteps() const { return widened_; }

 protected:
  void update(PerspectiveAxisHost& host) override;

 private:
  void rebuild(PerspectiveAxisHost& host);
  float modelX(double sample) const;

  std::unique_ptr<TimeScale> scale_;
  float sampleRate_ = 0;
  int widened_ = 0;
};

}  // namespace Varnel
}  // namespace UI
