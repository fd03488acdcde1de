#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogram3DRenderer.h"

#include <algorithm>
#include <cmath>

#include "ui/core/OpenGLWindow.h"
#include "ui/core/Window.h"
#include "ui/views/audio-canvas/FreqScale.h"

namespace UI {
inline namespace Varnel {

namespace Spectrogram3D {

float bandPeak(const Band& band, const float* x, unsigned n) {
  const unsigned s = band.lo, e = band.hi;
  float m = 0.0f;
  for (unsigned k = s + 1; k <= e; ++k) m = std::max(m, x[k]);
  // The slope towards the next bin; the top bin has none.
  const float next = s + 1 < n ? x[s + 1] : x[s];
  if (x[s] > m) m = std::max(m, x[s] + (next - x[s]) * (band.loF - float(s)));
  if (e + 1 < n && x[e + 1] > m) m = std::max(m, x[e] + (x[e + 1] - x[e]) * (band.hiF - float(e)));
  return m < 0.0f ? 0.0f : std::min(m, 0.99f);
}

int toMesh(int a, int w, int c) {
  if (w == c) return a;
  return std::min(c - 1, int(std::lround((double(a) + 0.4999) / double(w) * double(c))));
}

int toTexture(int m, int w, int c) {
  if (w == c) return m;
  return std::min(w, int(std::floor(double(w) * double(m) / double(c))));
}

}  // namespace Spectrogram3D

using Spectrogram3D::Band;

namespace {

const float kLineColor[4] = {87.0f / 255.0f, 117.0f / 255.0f, 58.0f / 255.0f, 1.0f};
const float kTexcoords[8] = {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};

float fraction(float v) { return v - std::floor(v); }

void makeBand(const FreqScale& scale, double lowPosition, double highPosition, double binsPerHz, unsigned bins,
              Band& band) {
  const value_range<float> range = scale.getRange();
  const auto freq = [&](double p) {
    const double f = scale.getFreqAtLanePosition(false, p);
    return std::min(std::max(f, double(range.min)), double(range.max));
  };
  const double lo = freq(lowPosition) * binsPerHz, hi = freq(highPosition) * binsPerHz;
  band.loF = float(lo);
  band.hiF = float(hi);
  band.lo = std::min(unsigned(std::max(0.0, std::trunc(lo))), bins - 1);
  band.hi = std::min(unsigned(std::max(0.0, std::trunc(hi))), bins - 1);
}

}  // namespace

struct ScrollingSpectrogram3DRenderer::PerPlane : SpectrogramGL::PlaneTextures {
  using PlaneTextures::PlaneTextures;
  ~PerPlane() {
    if (heights && gl->complete) gl->DeleteBuffers(1, &heights);
  }

  GLuint heights = 0;
  size_t heightFloats = 0;
  float xOffset = 0.0f;
  unsigned binCount = 0;
  std::vector<float> accumulator;
  std::vector<Band> textureRows, meshRows;
  std::vector<std::vector<float>> ring;
  size_t writeIndex = 0;
  std::vector<float> column;  // one mesh column of heights
};

ScrollingSpectrogram3DRenderer::ScrollingSpectrogram3DRenderer(Window* owner) : gl_(GL::load()), owner_(owner) {
  if (!gl_.complete || !gl_.hasPerspective) {
    gl_.complete = false;
    return;
  }
  const NativeOpenGLWindow* window = dynamic_cast<const NativeOpenGLWindow*>(owner);
  multisample_ = window && window->isMultisample();
  freqAxis_.reset(new PerspectiveFreqAxis(owner, &gl_));
  timeAxis_.reset(new PerspectiveTimeAxis(owner, &gl_));
  gl_.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  gl_.ClearDepth(1.0);
  surface_ = link("UI/Shaders/ScrollingSpectrogram_3d.vert", "UI/Shaders/ScrollingSpectrogram_3d.frag");
  lines_ = link("UI/Shaders/ScrollingSpectrogram_lines.vert", "UI/Shaders/ScrollingSpectrogram_lines.frag");
  text_ = link("UI/Shaders/ScrollingSpectrogram_text.vert", "UI/Shaders/ScrollingSpectrogram_text.frag");
  gl_.Enable(GL_DEPTH_TEST);
  gl_.DepthMask(GL_TRUE);
  gl_.DepthFunc(GL_LEQUAL);
  gl_.DepthRange(0.0, 1.0);
  gl_.Enable(GL_BLEND);
  gl_.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // A renderer before this one in the context may have left it off.
  if (multisample_)
    gl_.Enable(GL_MULTISAMPLE);
  else
    gl_.Disable(GL_MULTISAMPLE);
}

ScrollingSpectrogram3DRenderer::~ScrollingSpectrogram3DRenderer() {
  if (gl_.complete) {
    if (current_ != Current::None) gl_.UseProgram(0);
    if (strips_) gl_.DeleteBuffers(1, &strips_);
    if (grid_) gl_.DeleteBuffers(1, &grid_);
    probe_.release(gl_);
    for (Program* p : {&surface_, &lines_, &text_})
      if (p->program) gl_.DeleteProgram(p->program);
  }
  timeAxis_.reset();
  freqAxis_.reset();
  scale_.reset();
  for (auto& slot : slots_) slot.reset();
}

ScrollingSpectrogram3DRenderer::Program ScrollingSpectrogram3DRenderer::link(const char* vertexName,
                                                                             const char* fragmentName) {
  Program p;
  const GLuint program = SpectrogramGL::linkProgram(gl_, vertexName, fragmentName);
  if (!program) return p;
  p.program = program;
  p.uTransform = gl_.GetUniformLocation(program, "transformMatrix");
  p.uTexOffset = gl_.GetUniformLocation(program, "texOffsetS");
  p.uTexture = gl_.GetUniformLocation(program, "texture");
  p.uColorMap = gl_.GetUniformLocation(program, "colorMap");
  p.uXOffset = gl_.GetUniformLocation(program, "xOffset");
  p.uHeight = gl_.GetUniformLocation(program, "heightScaling");
  p.uValid = gl_.GetUniformLocation(program, "validTxRange");
  p.uLineColor = gl_.GetUniformLocation(program, "lineColor");
  p.aPosition = gl_.GetAttribLocation(program, "position");
  p.aDepth = gl_.GetAttribLocation(program, "depth");
  p.aTexcoord = gl_.GetAttribLocation(program, "texcoord");
  return p;
}

// ---- Format and planes ----------------------------------------------------------------------

void ScrollingSpectrogram3DRenderer::setTextureSize(TextureSize size) {
  if (!gl_.complete || size.first <= 0 || size.second <= 0 || size == size_) return;
  const int c = std::min(size.first, kMaxMeshColumns), m = std::min(size.second, kMaxMeshRows);
  mesh_ = TextureSize(c, m);
  size_ = size;
  for (auto& slot : slots_) {
    if (!slot) continue;
    if (slot->texture) gl_.DeleteTextures(1, &slot->texture);
    slot->texture = 0;
    makeMagnitudeTexture(*slot);
  }
  std::vector<float> grid(size_t(c) * size_t(m) * 2);
  for (int i = 0; i < c; ++i)
    for (int j = 0; j < m; ++j) {
      float* v = &grid[(size_t(i) * size_t(m) + size_t(j)) * 2];
      v[0] = 2.0f * float(i) / float(c) - 1.0f;
      v[1] = 2.0f * float(j) / float(m) - 1.0f;
    }
  std::vector<uint32_t> indices(size_t(std::max(0, c - 1)) * size_t(m) * 2);
  for (int k = 0; k + 1 < c; ++k)
    for (int j = 0; j < m; ++j) {
      const uint32_t first = uint32_t(m * k + j);
      indices[(size_t(k) * size_t(m) + size_t(j)) * 2] = first;
      indices[(size_t(k) * size_t(m) + size_t(j)) * 2 + 1] = first + uint32_t(m);
    }
  if (!grid_) gl_.GenBuffers(1, &grid_);
  if (grid_) {
    gl_.BindBuffer(GL_ARRAY_BUFFER, grid_);
    gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(grid.size() * sizeof(float)), grid.data(), GL_STATIC_DRAW);
    gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
  }
  if (!strips_) gl_.GenBuffers(1, &strips_);
  if (strips_) {
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, strips_);
    gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)),
                   indices.empty() ? nullptr : indices.data(), GL_STATIC_DRAW);
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  }
  counts_.assign(size_t(std::max(0, c - 1)), 0);
  offsets_.assign(size_t(std::max(0, c - 1)), nullptr);
}

void ScrollingSpectrogram3DRenderer::makeMagnitudeTexture(PerPlane& plane) {
  plane.texture = SpectrogramGL::makeRingTexture(gl_, size_.first, size_.second, GL_LINEAR, GL_LUMINANCE, GL_LUMINANCE, 1);
}

void ScrollingSpectrogram3DRenderer::setSpectrumFormat(uint32_t fftSize, uint64_t historySamples,
                                                       uint32_t freqScaleType, float sampleRate) {
  if (!gl_.complete) return;
  fftSize_ = fftSize;
  history_ = historySamples;
  sampleRate_ = std::isfinite(sampleRate) && sampleRate > 0.0f ? sampleRate : 0.0f;
  scale_.reset(new FreqScale(String("Spectrogram Renderer Frequency Scale"), false));
  scale_->laneCount = 1;
  scale_->setLength(mesh_.second);
  const value_range<float> range(20.0f, sampleRate_ / 2.0f);
  scale_->setLimits(range);
  scale_->setRange(range, true);
  scale_->setScaleType(FreqScaleType(freqScaleType));
  freqAxis_->setRange(range.min, range.max);
  for (auto& slot : slots_)
    if (slot) buildBands(*slot);
}

void ScrollingSpectrogram3DRenderer::buildBands(PerPlane& p) {
  if (sampleRate_ <= 0.0f || fftSize_ == 0 || !scale_) return;
  const int c = mesh_.first, m = mesh_.second;
  const int w = std::max(0, size_.first), h = std::max(0, size_.second);
  const double b = double(fftSize_) / double(sampleRate_);
  p.binCount = fftSize_ / 2 + 1;
  p.meshRows.assign(size_t(m), Band());
  for (int j = 0; j < m; ++j) makeBand(*scale_, j - 1.5, j + 0.5, b, p.binCount, p.meshRows[size_t(j)]);
  p.textureRows.assign(size_t(h), Band());
  for (int r = 0; r < h; ++r)
    makeBand(*scale_, (r - 0.5) * m / h, (r + 0.5) * m / h, b, p.binCount, p.textureRows[size_t(r)]);
  const size_t ringLength = size_t(std::max(1L, std::lround(double(w) / double(c))));
  p.ring.assign(ringLength, std::vector<float>(size_t(h), 0.0f));
  p.writeIndex = 0;
  p.accumulator.assign(p.binCount, 0.0f);
  p.column.assign(size_t(m), 0.0f);
  const size_t floats = size_t(2) * size_t(c) * size_t(m);
  if (!p.heights) gl_.GenBuffers(1, &p.heights);
  if (p.heights && p.heightFloats != floats) {
    const std::vector<float> zeros(floats, 0.0f);
    gl_.BindBuffer(GL_ARRAY_BUFFER, p.heights);
    gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(floats * sizeof(float)), zeros.data(), GL_STREAM_DRAW);
    gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
    p.heightFloats = floats;
  }
}

void ScrollingSpectrogram3DRenderer::addPlane(unsigned plane) {
  if (plane >= kPlaneSlots || !gl_.complete) return;
  if (slots_[plane]) removePlane(plane);
  std::shared_ptr<PerPlane> p = std::make_shared<PerPlane>(&gl_);
  if (sampleRate_ > 0.0f) buildBands(*p);
  if (size_.first >= 0 && size_.second >= 0) makeMagnitudeTexture(*p);
  slots_[plane] = p;
}

void ScrollingSpectrogram3DRenderer::removePlane(unsigned plane) {
  if (plane < kPlaneSlots) slots_[plane].reset();
}

int ScrollingSpectrogram3DRenderer::getRingLength(unsigned plane) const {
  return plane < kPlaneSlots && slots_[plane] ? int(slots_[plane]->ring.size()) : 0;
}

GLuint ScrollingSpectrogram3DRenderer::getMagnitudeTexture(unsigned plane) const {
  return plane < kPlaneSlots && slots_[plane] ? slots_[plane]->texture : 0;
}

std::vector<float> ScrollingSpectrogram3DRenderer::readHeights(unsigned plane, int meshColumn) const {
  std::vector<float> out;
  if (plane >= kPlaneSlots || !slots_[plane] || !slots_[plane]->heights || !gl_.complete) return out;
  const auto getSubData =
      reinterpret_cast<PFNGLGETBUFFERSUBDATAPROC>(Native::getOpenGLFunction("glGetBufferSubData"));
  if (!getSubData || meshColumn < 0 || meshColumn >= 2 * mesh_.first) return out;
  out.resize(size_t(mesh_.second));
  gl_.BindBuffer(GL_ARRAY_BUFFER, slots_[plane]->heights);
  getSubData(GL_ARRAY_BUFFER, GLintptr(size_t(meshColumn) * out.size() * sizeof(float)),
             GLsizeiptr(out.size() * sizeof(float)), out.data());
  gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
  return out;
}

// ---- Columns --------------------------------------------------------------------------------

void ScrollingSpectrogram3DRenderer::writeColumn(unsigned plane, uint32_t column, const std::vector<float>& v) {
  if (plane >= kPlaneSlots || !slots_[plane]) return;
  PerPlane& p = *slots_[plane];
  if (p.binCount == 0 || v.size() != p.binCount || p.ring.empty()) return;
  // A column past the texture would address texels that do not exist.
  if (size_.first <= 0 || column >= uint32_t(size_.first)) return;
  std::vector<float>& slot = p.ring[p.writeIndex];
  for (size_t r = 0; r < p.textureRows.size(); ++r) slot[r] = Spectrogram3D::bandPeak(p.textureRows[r], v.data(), p.binCount);
  p.writeIndex = (p.writeIndex + 1) % p.ring.size();
  if (p.texture) {
    gl_.BindTexture(GL_TEXTURE_2D, p.texture);
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, GLint(column), 0, 1, size_.second, GL_LUMINANCE, GL_FLOAT,
                      p.ring[p.writeIndex].data());
    gl_.BindTexture(GL_TEXTURE_2D, 0);
  }
  for (size_t k = 0; k < p.binCount; ++k) p.accumulator[k] = std::max(p.accumulator[k], v[k]);
  updateMesh(p, int(column));
}

void ScrollingSpectrogram3DRenderer::updateMesh(PerPlane& p, int a) {
  const int w = size_.first, c = mesh_.first, m = mesh_.second;
  const int mc = Spectrogram3D::toMesh(a, w, c);
  if (Spectrogram3D::toTexture(mc, w, c) != a) return;
  const auto wrap = [c](int n) { return ((n % c) + c) % c; };
  int first = mc;
  for (int steps = 0; steps < c && Spectrogram3D::toTexture(wrap(first - 1), w, c) == a; ++steps)
    first = wrap(first - 1);
  int end = mc;
  for (int steps = 0; steps < c; ++steps) {
    end = wrap(end + 1);
    if (Spectrogram3D::toTexture(end, w, c) != a) break;
  }
  for (int j = 0; j < m; ++j)
    p.column[size_t(j)] = Spectrogram3D::bandPeak(p.meshRows[size_t(j)], p.accumulator.data(), p.binCount);
  if (p.heights && p.heightFloats == size_t(2) * size_t(c) * size_t(m)) {
    gl_.BindBuffer(GL_ARRAY_BUFFER, p.heights);
    int col = first;
    for (int steps = 0; steps < c; ++steps) {
      const GLsizeiptr bytes = GLsizeiptr(size_t(m) * sizeof(float));
      gl_.BufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(col) * size_t(bytes)), bytes, p.column.data());
      gl_.BufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(col + c) * size_t(bytes)), bytes, p.column.data());
      col = wrap(col + 1);
      if (col == end) break;
    }
    gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
  }
  std::fill(p.accumulator.begin(), p.accumulator.end(), 0.0f);
}

float ScrollingSpectrogram3DRenderer::getScrollPosition(unsigned plane) const {
  return plane < kPlaneSlots && slots_[plane] ? slots_[plane]->scroll : 0.0f;
}

void ScrollingSpectrogram3DRenderer::setScrollPosition(unsigned plane, float position) {
  if (plane >= kPlaneSlots || !slots_[plane]) return;
  if (!std::isfinite(position)) {
    ++refused_;
    return;
  }
  PerPlane& p = *slots_[plane];
  const float c = float(mesh_.first);
  p.scroll = position;
  p.xOffset = (std::ceil(position * c) - position * c) * 2.0f / c;
}

void ScrollingSpectrogram3DRenderer::setValidRange(unsigned plane, float first, float last) {
  if (plane >= kPlaneSlots || !slots_[plane]) return;
  const float w = float(size_.first);
  if (!(first < w && last < w)) return;
  slots_[plane]->validFirst = first;
  slots_[plane]->validLast = last;
}

void ScrollingSpectrogram3DRenderer::setColorMap(unsigned plane, const std::vector<uint32_t>& colors) {
  if (plane >= kPlaneSlots || !slots_[plane] || !gl_.complete) return;
  PerPlane& p = *slots_[plane];
  SpectrogramGL::loadColorMap(gl_, p.colorTexture, p.colorWidth, colors);
}

// ---- Camera ---------------------------------------------------------------------------------

void ScrollingSpectrogram3DRenderer::setRotation(const float q[4]) {
  if (!(std::isfinite(q[0]) && std::isfinite(q[1]) && std::isfinite(q[2]) && std::isfinite(q[3]))) {
    ++refused_;
    return;
  }
  const double length = std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2] + double(q[3]) * q[3]);
  // A zero-length quaternion is no rotation.
  if (!(length > 0.0) || !std::isfinite(length)) {
    rotation_ = {{0.0f, 0.0f, 0.0f, 1.0f}};
    return;
  }
  for (int i = 0; i < 4; ++i) rotation_[size_t(i)] = float(q[i] / length);
}

void ScrollingSpectrogram3DRenderer::setTranslation(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) {
    ++refused_;
    return;
  }
  translation_ = {x, y};
}

void ScrollingSpectrogram3DRenderer::setZoom(float zoom) {
  if (!std::isfinite(zoom)) {
    ++refused_;
    return;
  }
  zoom_ = zoom;
}

void ScrollingSpectrogram3DRenderer::setHeight(float height) {
  if (!std::isfinite(height)) {
    ++refused_;
    return;
  }
  height_ = height;
}

void ScrollingSpectrogram3DRenderer::modelView(float m[16]) const {
  const float x = rotation_[0], y = rotation_[1], z = rotation_[2], w = rotation_[3];
  const float r[16] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                       2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                       2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                       0, 0, 0, 1};
  const float t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, translation_.first, translation_.second, -4, 1};
  const float s[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float rs[16];
  Perspective::multiply(r, s, rs);
  Perspective::multiply(t, rs, m);
}

void ScrollingSpectrogram3DRenderer::projection(int width, int height, float m[16]) const {
  const float w = float(std::max(1, width)), h = float(std::max(1, height));
  std::fill(m, m + 16, 0.0f);
  m[0] = zoom_ * h / w;
  m[5] = zoom_;
  m[10] = -1.0003f;
  m[11] = -1.0f;
  m[14] = -0.300045f;
}

void ScrollingSpectrogram3DRenderer::ortho(float m[16]) const {
  const float w = float(std::max(1, viewport_.first)), h = float(std::max(1, viewport_.second));
  std::fill(m, m + 16, 0.0f);
  m[0] = 2.0f / w;
  m[5] = 2.0f / h;
  m[10] = -2.0f;
  m[12] = -1.0f;
  m[13] = -1.0f;
  m[14] = -1.0f;
  m[15] = 1.0f;
}

void ScrollingSpectrogram3DRenderer::getTransform(float m[16]) const {
  float p[16], mv[16];
  projection(viewport_.first, viewport_.second, p);
  modelView(mv);
  Perspective::multiply(p, mv, m);
}

int ScrollingSpectrogram3DRenderer::getFreqScaleType() const { return scale_ ? int(scale_->scaleType) : -1; }

std::pair<ScrollingSpectrogramRenderer::PixelRange, ScrollingSpectrogramRenderer::PixelRange>
ScrollingSpectrogram3DRenderer::getTrackballRect(int width, int height) const {
  float p[16];
  projection(width, height, p);
  const float ts[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, translation_.first, translation_.second, -4, 1};
  float m[16];
  Perspective::multiply(p, ts, m);
  const float r = float(M_SQRT2);
  const auto at = [&](float x, float y) { return Perspective::project(m, x, y, 0.0f, width, height); };
  int x0 = int(at(-r, 0).x), x1 = int(at(r, 0).x), y0 = int(at(0, -r).y), y1 = int(at(0, r).y);
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  const int spanX = x1 - x0 + 1, spanY = y1 - y0 + 1;
  if (spanX < spanY) {
    const int d = (spanY - spanX) / 2;
    x0 -= d;
    x1 += d;
  } else if (spanY < spanX) {
    const int d = (spanX - spanY) / 2;
    y0 -= d;
    y1 += d;
  }
  return {PixelRange(x0, x1), PixelRange(y0, y1)};
}

void ScrollingSpectrogram3DRenderer::getReadout(checked_value<float>& frequency, checked_value<float>& position,
                                                checked_value<float>& magnitude) const {
  frequency = frequency_;
  position = position_;
  magnitude = magnitude_;
}

// ---- Drawing --------------------------------------------------------------------------------

void ScrollingSpectrogram3DRenderer::setMultisample(bool on) {
  if (on == multisample_) return;
  multisample_ = on;
  if (on)
    gl_.Enable(GL_MULTISAMPLE);
  else
    gl_.Disable(GL_MULTISAMPLE);
}

bool ScrollingSpectrogram3DRenderer::use(Current which) {
  const Program& p = which == Current::Surface ? surface_ : (which == Current::Lines ? lines_ : text_);
  if (!p.program) return false;
  if (current_ == which) return true;
  gl_.UseProgram(p.program);
  current_ = which;
  float m[16];
  if (which == Current::Surface) {
    gl_.Uniform1f(p.uHeight, height_);
  } else {
    ortho(m);
    gl_.UniformMatrix4fv(p.uTransform, 1, GL_FALSE, m);
    if (which == Current::Lines) gl_.Uniform4f(p.uLineColor, kLineColor[0], kLineColor[1], kLineColor[2], kLineColor[3]);
  }
  return true;
}

void ScrollingSpectrogram3DRenderer::render(const SpectrogramRenderTarget& target, const SpectrogramMousePoint& mouse) {
  if (!gl_.complete) return;
  gl_.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const Rect area = target.getDrawingRect();
  viewport_ = {area.right - area.left + 1, area.bottom - area.top + 1};
  hover_ = false;
  frequency_ = position_ = magnitude_ = checked_value<float>();
  if (!surface_.program) return;
  // Programs switch once per frame at most; the uniforms of the lines and
  // text programs follow the viewport.
  current_ = Current::None;
  use(Current::Surface);
  const NativeOpenGLWindow* window = dynamic_cast<const NativeOpenGLWindow*>(owner_);
  setMultisample(window && window->isMultisample());
  float transform[16];
  getTransform(transform);
  const int c = mesh_.first, m = mesh_.second, w = size_.first;
  if (strips_ && grid_ && c > 1 && w > 0) {
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, strips_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, grid_);
    gl_.VertexAttribPointer(GLuint(surface_.aPosition), 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    gl_.EnableVertexAttribArray(GLuint(surface_.aPosition));
    gl_.UniformMatrix4fv(surface_.uTransform, 1, GL_FALSE, transform);
    const bool sondrels = target.isShowingSondrels();
    for (unsigned i = 0; i < kPlaneSlots; ++i) {
      const std::shared_ptr<PerPlane>& plane = slots_[i];
      if (!plane || plane->validFirst == plane->validLast || !plane->heights || !plane->texture) continue;
      if (sondrels && !(i <= 7 && target.isPlaneVisible(i))) continue;
      const float lo = plane->validFirst / float(w), hi = plane->validLast / float(w);
      gl_.Uniform1f(surface_.uXOffset, plane->xOffset);
      gl_.Uniform1f(surface_.uTexOffset, plane->scroll);
      gl_.Uniform2f(surface_.uValid, lo, hi);
      gl_.ActiveTexture(GL_TEXTURE0);
      gl_.BindTexture(GL_TEXTURE_2D, plane->texture);
      gl_.Uniform1i(surface_.uTexture, 0);
      gl_.ActiveTexture(GL_TEXTURE1);
      gl_.BindTexture(GL_TEXTURE_1D, plane->colorTexture);
      gl_.Uniform1i(surface_.uColorMap, 1);
      gl_.ActiveTexture(GL_TEXTURE0);
      int s0 = int(std::ceil(float(c) * plane->scroll)) % c;
      if (s0 < 0) s0 += c;
      gl_.BindBuffer(GL_ARRAY_BUFFER, plane->heights);
      gl_.VertexAttribPointer(GLuint(surface_.aDepth), 1, GL_FLOAT, GL_FALSE, 0,
                              reinterpret_cast<const GLvoid*>(size_t(s0) * size_t(m) * sizeof(float)));
      gl_.EnableVertexAttribArray(GLuint(surface_.aDepth));
      gl_.BindBuffer(GL_ARRAY_BUFFER, grid_);
      const auto inside = [&](float x) {
        const float s = fraction((x + plane->xOffset) / 2.0f + 0.5f + plane->scroll);
        return lo <= hi ? (lo < s && s < hi) : (s < hi || s > lo);
      };
      GLsizei drawn = 0;
      for (int k = 0; k + 1 < c; ++k) {
        if (!inside(2.0f * float(k) / float(c) - 1.0f) || !inside(2.0f * float(k + 1) / float(c) - 1.0f)) continue;
        counts_[size_t(drawn)] = GLsizei(2 * m);
        offsets_[size_t(drawn)] = reinterpret_cast<const GLvoid*>(size_t(2) * size_t(m) * size_t(k) * sizeof(uint32_t));
        ++drawn;
      }
      if (drawn) gl_.MultiDrawElements(GL_TRIANGLE_STRIP, counts_.data(), GL_UNSIGNED_INT, offsets_.data(), drawn);
      gl_.DisableVertexAttribArray(GLuint(surface_.aDepth));
    }
    gl_.DisableVertexAttribArray(GLuint(surface_.aPosition));
  }

  if (mouse.inside && viewport_.first > 0 && viewport_.second > 0) {
    // The pixel under the pointer (row h - 1 - y from the bottom); the point
    // where its depth was sampled is unprojected.
    const int row = viewport_.second - 1 - mouse.y;
    float sx = 0.5f, sy = 0.5f;
    const float depth = probe_.read(gl_, mouse.x, row, viewport_.first, viewport_.second, &sx, &sy);
    float inverse[16];
    if (depth != 1.0f && Perspective::invert(transform, inverse)) {
      const float n[4] = {2.0f * (float(mouse.x) + sx) / float(viewport_.first) - 1.0f,
                          2.0f * (float(row) + sy) / float(viewport_.second) - 1.0f,
                          2.0f * depth - 1.0f, 1.0f};
      float o[4];
      for (int r = 0; r < 4; ++r) o[r] = inverse[r] * n[0] + inverse[4 + r] * n[1] + inverse[8 + r] * n[2] + inverse[12 + r] * n[3];
      const float x = o[0] / o[3], y = o[1] / o[3], z = o[2] / o[3];
      const auto unit = [](float v) { return v >= -1.0f && v <= 1.0f; };
      if (unit(x) && unit(y) && unit(z)) {
        hover_ = true;
        hoverPoint_[0] = x;
        hoverPoint_[1] = y;
        hoverPoint_[2] = z;
      }
    }
  }

  gl_.ActiveTexture(GL_TEXTURE1);
  gl_.BindTexture(GL_TEXTURE_1D, 0);
  gl_.ActiveTexture(GL_TEXTURE0);
  gl_.BindTexture(GL_TEXTURE_2D, 0);
  gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
  gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  freqAxis_->draw(*this);
  timeAxis_->draw(*this);
  gl_.UseProgram(0);
  current_ = Current::None;

  if (mouse.inside && hover_) {
    frequency_ = freqAxis_->frequencyAt(hoverPoint_[1]);
    position_ = timeAxis_->sampleAt(hoverPoint_[0]);
    if (height_ != 0.0f) magnitude_ = hoverPoint_[2] / height_;
    if (!magnitude_.valid()) frequency_ = position_ = checked_value<float>();
  }
}

void ScrollingSpectrogram3DRenderer::drawAxisLines(GLuint buffer, int count) {
  if (!buffer || viewport_.first < 0 || viewport_.second < 0 || count <= 0) return;
  if (!use(Current::Lines)) return;
  setMultisample(false);
  if (!smoothLines_) {
    gl_.Enable(GL_LINE_SMOOTH);
    gl_.Hint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
    gl_.LineWidth(1.5f);
    smoothLines_ = true;
  }
  gl_.BindBuffer(GL_ARRAY_BUFFER, buffer);
  gl_.VertexAttribPointer(GLuint(lines_.aPosition), 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  gl_.EnableVertexAttribArray(GLuint(lines_.aPosition));
  gl_.DrawArrays(GL_LINES, 0, count);
  gl_.DisableVertexAttribArray(GLuint(lines_.aPosition));
  gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
}

void ScrollingSpectrogram3DRenderer::drawAxisLabels(GLuint buffer, const std::vector<GLuint>& textures) {
  if (!buffer || viewport_.first < 0 || viewport_.second < 0 || textures.empty()) return;
  if (!use(Current::Text)) return;
  setMultisample(false);
  gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
  gl_.VertexAttribPointer(GLuint(text_.aTexcoord), 2, GL_FLOAT, GL_FALSE, 0, kTexcoords);
  gl_.EnableVertexAttribArray(GLuint(text_.aTexcoord));
  gl_.Uniform1i(text_.uTexture, 0);
  gl_.ActiveTexture(GL_TEXTURE0);
  gl_.BindBuffer(GL_ARRAY_BUFFER, buffer);
  gl_.EnableVertexAttribArray(GLuint(text_.aPosition));
  for (size_t i = 0; i < textures.size(); ++i) {
    if (!textures[i]) continue;
    gl_.BindTexture(GL_TEXTURE_2D, textures[i]);
    gl_.VertexAttribPointer(GLuint(text_.aPosition), 3, GL_FLOAT, GL_FALSE, 0,
                            reinterpret_cast<const GLvoid*>(48 * i));
    gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  gl_.DisableVertexAttribArray(GLuint(text_.aPosition));
  gl_.DisableVertexAttribArray(GLuint(text_.aTexcoord));
  gl_.BindTexture(GL_TEXTURE_2D, 0);
  gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace Varnel
}  // namespace UI
