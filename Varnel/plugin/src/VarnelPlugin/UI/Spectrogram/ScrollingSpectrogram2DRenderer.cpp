/*
 * Draws the planes' spectra as flat textured quads, either laid over one another or in a grid or
 * stack, and takes a readout under the mouse. A spectrum is reduced to one value per texture row
 * through a table built from the frequency scale, the FFT size and the sample rate, then uploaded
 * as one column of its plane's texture. Adding or removing a plane, or a new view mode, recomputes
 * the cells and starts an animation from the old layout. Rendering advances that animation, draws
 * the planes and stores the readout for later queries. Construction, destruction, uploads and
 * drawing make GL calls, so they need the context current.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogram2DRenderer.h"

#include <algorithm>
#include <cmath>

#include "ui/core/UIClock.h"
#include "ui/views/audio-canvas/FreqScale.h"

namespace UI {
inline namespace Varnel {

namespace Spectrogram2D {

// Tests the present flags rather than the rows, because view mode 0 returns one row even when no
// slot is occupied.
bool Layout::empty() const {
  return std::none_of(present.begin(), present.end(), [](bool p) { return p; });
}

// Cells are in clip coordinates, -1 to 1 on both axes, so row 0 lies at the bottom. Mode 0 gives
// every occupied slot the full area, mode 1 makes a near-square grid, and other modes stack one
// plane per row. Slot order decides the cell order.
Layout computeLayout(unsigned viewMode, const std::array<bool, ScrollingSpectrogramRenderer::kPlaneSlots>& occupied) {
  Layout layout;
  if (viewMode == 0) {
    for (unsigned i = 0; i < occupied.size(); ++i) {
      if (!occupied[i]) continue;
      layout.present[i] = true;
      layout.cells[i] = Cell{-1.0f, -1.0f, 2.0f, 2.0f};
    }
    layout.rows.emplace_back(-1.0f, 2.0f);
    return layout;
  }
  std::vector<unsigned> planes;
  for (unsigned i = 0; i < occupied.size(); ++i)
    if (occupied[i]) planes.push_back(i);
  const unsigned n = unsigned(planes.size());
  if (n == 0) return layout;
  unsigned rowCount, perRow, extra;
  if (viewMode == 1) {
    // With 5 planes this gives 3 rows, 1 plane per row and 2 extra: rows 0 and 1 hold two planes
    // and row 2 holds one.
    rowCount = unsigned(std::ceil(std::sqrt(double(n))));
    perRow = n / rowCount;
    extra = n % rowCount;
  } else {
    rowCount = n;
    perRow = 1;
    extra = 0;
  }
  const float g = 2.0f / float(rowCount);
  const float d = extra ? 2.0f / float(perRow + 1) : 2.0f / float(perRow);
  unsigned next = 0;
  for (unsigned k = 0; k < rowCount; ++k) {
    const unsigned inRow = k < extra ? perRow + 1 : perRow;
    for (unsigned e = 0; e < inRow && next < n; ++e, ++next) {
      Cell cell;
      // When rows differ in length, the shorter ones move right by half a cell to stay centred.
      // With 5 planes d is 1, so the single cell of row 2 runs from -0.5 to 0.5.
      cell.x = float(e) * d - 1.0f + (extra && k >= extra ? d / 2.0f : 0.0f);
      cell.y = float(k) * g - 1.0f;
      cell.width = d;
      cell.height = g;
      layout.present[planes[next]] = true;
      layout.cells[planes[next]] = cell;
    }
    layout.rows.emplace_back(float(k) * g - 1.0f, g);
  }
  return layout;
}

// Takes the peak over the frequency span of each row, not the mean, so a narrow peak survives
// where many bins share a row.
void reduceColumn(const std::vector<RowBins>& rows, unsigned binCount, const std::vector<float>& mag,
                  std::vector<float>& out) {
  const unsigned n = unsigned(mag.size());
  out.resize(rows.size());
  // Interpolation needs two neighbouring bins; without them the column is zero.
  if (n < 2) {
    std::fill(out.begin(), out.end(), 0.0f);
    return;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const RowBins& r = rows[i];
    float m = 0.0f;
    for (unsigned j = r.lo + 1; j <= r.hi && j < n; ++j) m = std::max(m, mag[j]);
    // Capped at n - 2 so that the reads of lo + 1 and hi + 1 stay inside the spectrum.
    const unsigned lo = std::min(r.lo, n - 2), hi = std::min(r.hi, n - 2);
    // The two span edges are interpolated, which matters where a row is narrower than a bin. For
    // lo = hi = 10, edges 10.25 and 10.75 and magnitudes 0.2 and 0.6, the loop finds nothing, the
    // lower edge gives 0.3 and the upper edge 0.5, so the row gets 0.5.
    if (mag[lo] > m) m = std::max(m, mag[lo] + (mag[lo + 1] - mag[lo]) * (r.loF - float(lo)));
    if (hi + 1 < binCount && mag[hi + 1] > m) m = std::max(m, mag[hi] + (mag[hi + 1] - mag[hi]) * (r.hiF - float(hi)));
    out[i] = std::min(std::max(m, 0.0f), 0.99f);
  }
}

}  // namespace Spectrogram2D

using Spectrogram2D::Cell;

namespace {

const char* const kVertexShader = "UI/Shaders/ScrollingSpectrogram_2d.vert";
const char* const kFragmentShader = "UI/Shaders/ScrollingSpectrogram_2d.frag";
// Corners in triangle-strip order, covering all of clip space; the matrix from placement shrinks
// and moves them into a cell.
const float kQuad[8] = {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1.0f};
const double kAnimationSeconds = 0.3;

double uiSeconds() { return double(getUITimeMs()) * 0.001; }

// Column-major scale and translation.
void placement(float sx, float sy, float tx, float ty, float m[16]) {
  std::fill(m, m + 16, 0.0f);
  m[0] = sx;
  m[5] = sy;
  m[10] = 1.0f;
  m[12] = tx;
  m[13] = ty;
  m[15] = 1.0f;
}

bool isEmptyCell(const Cell& c) { return c.width == 0.0f && c.height == 0.0f; }

}  // namespace

// The textures and scroll state of one plane, plus its row table. binCount stays 0 until
// buildMapping has run, and writeColumn drops spectra until then.
struct ScrollingSpectrogram2DRenderer::PerPlane : SpectrogramGL::PlaneTextures {
  using PlaneTextures::PlaneTextures;
  unsigned binCount = 0;
  // One entry per texture row; its length must match the texture height when a column is uploaded.
  std::vector<Spectrogram2D::RowBins> rows;
  std::vector<float> column;
};

ScrollingSpectrogram2DRenderer::ScrollingSpectrogram2DRenderer(double (*clock)())
    : gl_(GL::load()), clock_(clock ? clock : &uiSeconds) {
  // Without the complete set of GL functions nothing is created, and the drawing calls return
  // early.
  if (!gl_.complete) return;
  program_ = SpectrogramGL::linkProgram(gl_, kVertexShader, kFragmentShader);
  scale_.reset(new FreqScale(String("Spectrogram Renderer Frequency Scale"), true));
  if (program_) {
    uTransform_ = gl_.GetUniformLocation(program_, "transformMatrix");
    uOffset_ = gl_.GetUniformLocation(program_, "texOffsetS");
    uValid_ = gl_.GetUniformLocation(program_, "validTxRange");
    uTexture_ = gl_.GetUniformLocation(program_, "texture");
    uColorMap_ = gl_.GetUniformLocation(program_, "colorMap");
  }
  gl_.GenBuffers(1, &quad_);
  gl_.BindBuffer(GL_ARRAY_BUFFER, quad_);
  gl_.BufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
  gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
  gl_.Enable(GL_DEPTH_TEST);
  gl_.DepthMask(GL_TRUE);
  // The readout takes 1 - depth as the magnitude, so where planes overlap, keeping the smaller
  // depth keeps the larger magnitude.
  gl_.DepthFunc(GL_LEQUAL);
  gl_.DepthRange(0.0, 1.0);
  gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

ScrollingSpectrogram2DRenderer::~ScrollingSpectrogram2DRenderer() {
  if (!gl_.complete) return;
  if (program_) gl_.DeleteProgram(program_);
  if (quad_) gl_.DeleteBuffers(1, &quad_);
  probe_.release(gl_);
  // The planes were built with a pointer to gl_, so they are dropped here while it still exists
  // and the context can free their textures.
  for (auto& slot : slots_) slot.reset();
}

double ScrollingSpectrogram2DRenderer::now() const { return clock_(); }

// Precomputes which FFT bins each texture row covers. The caller must have checked that the rate
// and FFT size are above zero and have set up the scale, including its length.
void ScrollingSpectrogram2DRenderer::buildMapping(PerPlane& plane) {
  const int rows = std::max(0, size_.second);
  // Bins per hertz: at 48000 Hz and an FFT size of 4096, 1000 Hz falls at bin 85.33.
  const double k = double(fftSize_) / double(sampleRate_);
  plane.binCount = fftSize_ / 2 + 1;
  plane.rows.assign(size_t(rows), Spectrogram2D::RowBins());
  const auto f = [this](double p) { return scale_->getFreqAtLanePosition(false, p); };
  for (int i = 0; i < rows; ++i) {
    Spectrogram2D::RowBins& r = plane.rows[size_t(i)];
    // Edges lie half a row either side of the centre, so neighbouring rows share an edge and no
    // bin is lost between them.
    const double lo = f(i - 0.5) * k, hi = f(i + 0.5) * k;
    r.loF = float(lo);
    r.hiF = float(hi);
    r.lo = std::min(unsigned(std::max(0.0, std::trunc(lo))), plane.binCount - 1);
    r.hi = std::min(unsigned(std::max(0.0, std::trunc(hi))), plane.binCount - 1);
  }
  plane.column.resize(size_t(rows), 0.0f);
  // An empty range keeps render from drawing columns made with the old mapping until setValidRange
  // is called again.
  plane.validFirst = plane.validLast = 0.0f;
}

void ScrollingSpectrogram2DRenderer::makeTexture(PerPlane& plane) {
  if (!gl_.complete || size_.first < 0 || size_.second < 0) return;
  GLint viewport[4] = {0, 0, 0, 0};
  gl_.GetIntegerv(GL_VIEWPORT, viewport);
  // Nearest filtering is used when one texel matches one viewport pixel, otherwise linear. The
  // viewport is read at creation, so the choice holds until the texture is made again.
  const GLint filter = size_.first == viewport[2] && size_.second == viewport[3] ? GL_NEAREST : GL_LINEAR;
  // Alpha 0 marks columns never written; a luminance upload sets it to 1.
  plane.texture = SpectrogramGL::makeRingTexture(gl_, size_.first, size_.second, filter, GL_LUMINANCE_ALPHA, GL_BGRA, 4);
}

// The scale must be fully set before the mappings are rebuilt, since buildMapping reads
// frequencies from it. The third argument picks the scale type and the second is ignored. A rate
// or FFT size of zero is stored, but leaves the mappings as they are.
void ScrollingSpectrogram2DRenderer::setSpectrumFormat(uint32_t fftSize, uint64_t, uint32_t freqScaleType,
                                                       float sampleRate) {
  sampleRate_ = sampleRate;
  fftSize_ = fftSize;
  scale_->laneCount = 1;
  if (size_.second > 0) scale_->setLength(size_.second);
  const value_range<float> range(20.0f, sampleRate / 2.0f);
  scale_->setLimits(range);
  scale_->setRange(range, false);
  scale_->setScaleType(FreqScaleType(freqScaleType));
  if (sampleRate_ <= 0.0f || fftSize_ == 0) return;
  for (auto& slot : slots_)
    if (slot) buildMapping(*slot);
}

void ScrollingSpectrogram2DRenderer::writeColumn(unsigned plane, uint32_t column, const std::vector<float>& mags) {
  if (plane >= kPlaneSlots || !slots_[plane]) return;
  PerPlane& p = *slots_[plane];
  if (mags.size() != p.binCount || p.binCount == 0 || !p.texture) return;
  // The upload reads size_.second floats from the column, so a table of any other length must be
  // refused.
  if (size_.first <= 0 || column >= uint32_t(size_.first) || p.rows.size() != size_t(size_.second)) return;
  Spectrogram2D::reduceColumn(p.rows, p.binCount, mags, p.column);
  gl_.BindTexture(GL_TEXTURE_2D, p.texture);
  gl_.TexSubImage2D(GL_TEXTURE_2D, 0, GLint(column), 0, 1, size_.second, GL_LUMINANCE, GL_FLOAT, p.column.data());
  gl_.BindTexture(GL_TEXTURE_2D, 0);
}

// An occupied slot gets a fresh plane. The mapping and texture are made now if the format and size
// are known; otherwise setSpectrumFormat and setTextureSize supply them later.
void ScrollingSpectrogram2DRenderer::addPlane(unsigned plane) {
  if (plane >= kPlaneSlots) return;
  std::shared_ptr<PerPlane> p = std::make_shared<PerPlane>(&gl_);
  if (sampleRate_ > 0.0f && fftSize_ > 0) buildMapping(*p);
  if (size_.first >= 0 && size_.second >= 0) makeTexture(*p);
  slots_[plane] = p;
  // Must come before recomputeLayout: it saves target_ as the starting layout, which
  // recomputeLayout then overwrites.
  startAnimation();
  recomputeLayout();
}

void ScrollingSpectrogram2DRenderer::removePlane(unsigned plane) {
  if (plane >= kPlaneSlots) return;
  slots_[plane].reset();
  startAnimation();
  recomputeLayout();
}

void ScrollingSpectrogram2DRenderer::setTextureSize(TextureSize size) {
  if (size_.first >= 0 && size_.second >= 0 && size == size_) return;
  if (size.second > 0) scale_->setLength(size.second);
  size_ = size;
  for (auto& slot : slots_) {
    if (!slot) continue;
    if (slot->texture) gl_.DeleteTextures(1, &slot->texture);
    // Cleared first because makeTexture may return without creating a texture, and the deleted
    // name must not remain.
    slot->texture = 0;
    makeTexture(*slot);
    if (sampleRate_ > 0.0f && fftSize_ > 0) buildMapping(*slot);
  }
}

float ScrollingSpectrogram2DRenderer::getScrollPosition(unsigned plane) const {
  return plane < kPlaneSlots && slots_[plane] ? slots_[plane]->scroll : 0.0f;
}

void ScrollingSpectrogram2DRenderer::setScrollPosition(unsigned plane, float position) {
  if (plane < kPlaneSlots && slots_[plane]) slots_[plane]->scroll = position;
}

void ScrollingSpectrogram2DRenderer::setValidRange(unsigned plane, float first, float last) {
  if (plane >= kPlaneSlots || !slots_[plane]) return;
  slots_[plane]->validFirst = first;
  slots_[plane]->validLast = last;
}

// A map for an empty slot is dropped, so it has to be set after addPlane.
void ScrollingSpectrogram2DRenderer::setColorMap(unsigned plane, const std::vector<uint32_t>& colors) {
  if (plane >= kPlaneSlots || !slots_[plane] || !gl_.complete) return;
  PerPlane& p = *slots_[plane];
  SpectrogramGL::loadColorMap(gl_, p.colorTexture, p.colorWidth, colors);
}

void ScrollingSpectrogram2DRenderer::getReadout(checked_value<float>& frequency, checked_value<float>& position,
                                                checked_value<float>& magnitude) const {
  frequency = frequency_;
  position = position_;
  magnitude = magnitude_;
}

bool ScrollingSpectrogram2DRenderer::isLayoutAnimating() {
  if (animating_) return true;
  // The first call after the end still returns true and clears the flag, so the caller gets one
  // more pass with the final layout.
  if (animationEnded_) {
    animationEnded_ = false;
    return true;
  }
  return false;
}

void ScrollingSpectrogram2DRenderer::startAnimation() {
  if (target_.empty()) return;
  const double t = now();
  start_ = target_;
  if (animating_) {
    // Progress is measured as value_ - animationTarget_ + 1, so raising the target to value_ + 1
    // restarts it at 0 without resetting value_.
    animationTarget_ = value_ + 1.0;
  } else {
    startTime_ = t;
    animating_ = true;
    value_ = 0.0;
    animationTarget_ = 1.0;
  }
  endTime_ = t + kAnimationSeconds;
}

void ScrollingSpectrogram2DRenderer::recomputeLayout() {
  std::array<bool, kPlaneSlots> occupied{};
  for (unsigned i = 0; i < kPlaneSlots; ++i) occupied[i] = slots_[i] != nullptr;
  target_ = Spectrogram2D::computeLayout(viewMode_, occupied);
}

void ScrollingSpectrogram2DRenderer::render(const SpectrogramRenderTarget& target, const SpectrogramMousePoint& mouse) {
  if (!gl_.complete) return;
  const unsigned mode = target.get2DViewMode();
  if (mode != viewMode_) {
    viewMode_ = mode;
    startAnimation();
    recomputeLayout();
  }
  gl_.ClearColor(3.0f / 255.0f, 6.0f / 255.0f, 0.0f, 1.0f);
  gl_.ClearDepth(1.0);
  gl_.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!program_) return;

  const double t = now();
  if (animating_) {
    const double d = endTime_ - t;
    if (d <= 0.0) {
      animating_ = false;
      animationEnded_ = true;
      value_ = animationTarget_;
    } else if (d < 0.15) {
      // Eases out over the last 0.15 s: with 0.075 s left, a single run stands at about 0.854.
      value_ = animationTarget_ - (0.5 - 0.5 * std::cos(M_PI * d / kAnimationSeconds));
    } else if (t - startTime_ < 0.15) {
      value_ = 0.5 - 0.5 * std::cos(M_PI * (t - startTime_) / kAnimationSeconds);
    } else {
      // Linear middle part, which matters when a restart has moved endTime_; in a single run the
      // two eased halves meet at 0.5.
      value_ = animationTarget_ - d / kAnimationSeconds;
    }
  }

  gl_.UseProgram(program_);
  gl_.EnableClientState(GL_VERTEX_ARRAY);
  float matrix[16];
  if (viewMode_ == 0) {
    placement(1.0f, 1.0f, 0.0f, 0.0f, matrix);
    gl_.UniformMatrix4fv(uTransform_, 1, GL_FALSE, matrix);
  }
  bool hit = false;
  const bool sondrels = target.isShowingSondrels();
  for (unsigned i = 0; i < kPlaneSlots; ++i) {
    const std::shared_ptr<PerPlane> plane = slots_[i];
    // Equal ends mean that no valid column exists yet.
    if (!plane || plane->validFirst == plane->validLast || !plane->texture) continue;
    if (sondrels && i < 8 && !target.isPlaneVisible(i)) continue;
    if (viewMode_ != 0 || animating_) {
      const Cell& to = target_.cells[i];
      Cell c = to;
      if (animating_) {
        const Cell from = start_.present[i] ? start_.cells[i] : Cell();
        const double tt = std::min(1.0, std::max(0.0, value_ - animationTarget_ + 1.0));
        // A plane new to the layout has an empty starting cell, so it keeps zero size until the
        // animation ends, while the others glide.
        const double f = isEmptyCell(to) ? 1.0 : (isEmptyCell(from) ? 0.0 : tt);
        const auto mix = [f](float a, float b) { return float(a + (b - a) * f); };
        const float hw = mix(from.width / 2, to.width / 2), hh = mix(from.height / 2, to.height / 2);
        const float cx = mix(from.x + from.width / 2, to.x + to.width / 2);
        const float cy = mix(from.y + from.height / 2, to.y + to.height / 2);
        c = Cell{cx - hw, cy - hh, 2 * hw, 2 * hh};
      }
      placement(c.width / 2, c.height / 2, c.x + c.width / 2, c.y + c.height / 2, matrix);
      gl_.UniformMatrix4fv(uTransform_, 1, GL_FALSE, matrix);
    }
    const float columns = size_.first > 0 ? float(size_.first) : 1.0f;
    gl_.Uniform1f(uOffset_, plane->scroll);
    // Column numbers become texture coordinates: column 250 of 1000 is 0.25.
    gl_.Uniform2f(uValid_, plane->validFirst / columns, plane->validLast / columns);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, plane->texture);
    gl_.Uniform1i(uTexture_, 0);
    gl_.ActiveTexture(GL_TEXTURE1);
    gl_.BindTexture(GL_TEXTURE_1D, plane->colorTexture);
    gl_.Uniform1i(uColorMap_, 1);
    gl_.BindBuffer(GL_ARRAY_BUFFER, quad_);
    gl_.VertexPointer(2, GL_FLOAT, 0, nullptr);
    gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
  }

  float u = 0, v = 0, depth = 1;
  if (!animating_ && mouse.inside) {
    const Rect area = target.getDrawingRect();
    const int width = area.right - area.left + 1, height = area.bottom - area.top + 1;
    if (width > 0 && height > 0) {
      const float X = 2.0f * float(mouse.x) / float(width) - 1.0f;
      // Mouse y counts downwards and clip y upwards, hence the flip: in a height of 400, y = 100
      // gives 0.5.
      const float Y = 2.0f * float(height - mouse.y) / float(height) - 1.0f;
      for (unsigned i = 0; i < kPlaneSlots && !hit; ++i) {
        if (!target_.present[i]) continue;
        const Cell& c = target_.cells[i];
        if (!(c.x < X && X < c.x + c.width && c.y < Y && Y < c.y + c.height)) continue;
        // Reads back the depth just drawn, so it has to follow the draw calls and precede the next
        // clear.
        const float z = probe_.read(gl_, mouse.x, height - 1 - mouse.y, width, height);
        const float uu = (X - (c.x + c.width / 2)) / (c.width / 2);
        const float vv = (Y - (c.y + c.height / 2)) / (c.height / 2);
        if (uu >= -1.0f && uu <= 1.0f && vv >= -1.0f && vv <= 1.0f) {
          hit = true;
          u = uu;
          v = vv;
          depth = z;
        }
      }
    }
  }
  gl_.ActiveTexture(GL_TEXTURE1);
  gl_.BindTexture(GL_TEXTURE_1D, 0);
  gl_.ActiveTexture(GL_TEXTURE0);
  gl_.BindTexture(GL_TEXTURE_2D, 0);
  gl_.DisableClientState(GL_VERTEX_ARRAY);
  gl_.UseProgram(0);

  // Emptied first, so a frame without a hit reports no reading instead of the last one.
  frequency_ = position_ = magnitude_ = checked_value<float>();
  if (!hit) return;
  const double rows = double(std::max(0, size_.second));
  const float frequency = float(scale_->getFreqAtLanePosition(false, rows * (v / 2.0 + 0.5)));
  // A position in samples from the left edge: u = 0.5 with 4 s of history at 48000 Hz gives 0.75 *
  // 4 * 48000 = 144000.
  const float position = float((u / 2.0 + 0.5) * double(target.getHistorySeconds()) * double(sampleRate_));
  // Where nothing was drawn the depth is still the cleared 1, which reads as magnitude 0.
  const float magnitude = 1.0f - depth;
  // A rate or history that is not finite gives no reading, never "nan".
  if (!std::isfinite(frequency) || !std::isfinite(position) || !std::isfinite(magnitude)) return;
  frequency_ = frequency;
  position_ = position;
  magnitude_ = magnitude;
}

}  // namespace Varnel
}  // namespace UI
