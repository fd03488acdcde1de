/*
 * Projects the two axis lines, their ticks and label anchors to window coordinates on the CPU and
 * keeps the result in GL buffers between frames. draw() calls the subclass's update(), which
 * compares the host's camera, viewport, height scaling and scale with cached values and calls
 * rebuild() only on a difference. A rebuild collects segments and OpenGLText labels and passes
 * them to upload(), which takes over the textures and refills the buffers. setEnds(), record_ and
 * recordViewport_ must be set before rebuild(), since projectPoint(), along(), longEnough() and
 * place() read them.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/SpectrogramAxes3D.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "ui/core/Canvas.h"
#include "ui/core/Window.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/TimeScale.h"

namespace UI {
inline namespace Varnel {

namespace Perspective {

void multiply(const float a[16], const float b[16], float out[16]) {
  // Collecting the product in r lets out be the same array as a or b. Index [c * 4 + row] is
  // column-major, so the result applies b to a point first, then a.
  float r[16];
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = s;
    }
  std::copy(r, r + 16, out);
}

bool invert(const float m[16], float out[16]) {
  // Gauss-Jordan elimination on m extended by the identity: once the left half is reduced to the
  // identity, the right half holds the inverse. It works in double, and out is written only after
  // success, so out may be m itself.
  double a[4][8];
  for (int row = 0; row < 4; ++row)
    for (int c = 0; c < 4; ++c) {
      a[row][c] = m[c * 4 + row];
      a[row][c + 4] = row == c ? 1.0 : 0.0;
    }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int row = c + 1; row < 4; ++row)
      if (std::fabs(a[row][c]) > std::fabs(a[pivot][c])) pivot = row;
    // Written as a negated greater-than so that a NaN pivot is also rejected as singular.
    if (!(std::fabs(a[pivot][c]) > 1e-30)) return false;
    std::swap(a[c], a[pivot]);
    const double d = a[c][c];
    for (int k = 0; k < 8; ++k) a[c][k] /= d;
    for (int row = 0; row < 4; ++row) {
      if (row == c) continue;
      const double f = a[row][c];
      for (int k = 0; k < 8; ++k) a[row][k] -= f * a[c][k];
    }
  }
  for (int row = 0; row < 4; ++row)
    for (int c = 0; c < 4; ++c) out[c * 4 + row] = float(a[row][c + 4]);
  return true;
}

WindowPoint project(const float m[16], float x, float y, float z, int width, int height) {
  float clip[4];
  for (int row = 0; row < 4; ++row) clip[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
  WindowPoint p;
  p.w = clip[3];
  const float nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
  // Maps -1..1 to the viewport and adds the half pixel: at width 800, nx = 0 gives 400.5 and nx =
  // -1 gives 0.5.
  p.x = (nx + 1.0f) * float(width) / 2.0f + 0.5f;
  p.y = (ny + 1.0f) * float(height) / 2.0f + 0.5f;
  // Depth is negated here, so nz from -1 to 1 becomes 0 to -1.
  p.z = -(nz + 1.0f) / 2.0f;
  return p;
}

namespace {

// Zero yields a huge negative but finite exponent instead of minus infinity.
double log10Of(double v) { return std::fabs(v) < 1e-36 ? -1e35 : std::log10(v); }

}  // namespace

void timeStep(double v, double& step, int& decimals) {
  // p1 is the exponent of the next power of ten at or above v, and p2 does the same for 2v, so
  // that 0.5 × 10^p2 is the next 5 × 10^k. For v = 3 the candidates are 10 and 5, so the step is
  // 5; for v = 7 they are 10 and 50, so it is 10.
  const double p1 = std::ceil(log10Of(v)), p2 = std::ceil(log10Of(2.0 * v));
  const double ten = std::pow(10.0, p1);
  step = std::min(ten, 0.5 * std::pow(10.0, p2));
  // A step of the 5 × 10^k kind needs one decimal more than the power of ten above it. v = 0.03
  // gives p1 = p2 = -1, step 0.05 and 1 + 1 = 2 decimals; v = 0.07 gives step 0.1 and 1 decimal.
  decimals = p2 <= 0.0 ? int(std::max(-p1, -p2)) + (step != ten ? 1 : 0) : 0;
}

// The format follows end rather than x, so the labels of one axis share a layout: with end = 100,
// 5 s reads "0:05". With end = 4000 and one decimal, 3725.5 s splits into 1 h, 2 min and 5.5 s and
// reads "1:02:05.5".
String timeLabel(double x, double end, int decimals) {
  const auto seconds = [decimals](double s) {
    return String(s < 10.0 ? "0" : "") + String("%1").Arg(s, decimals, checked_value<char>('f'));
  };
  if (end >= 3600.0) {
    const double h = std::trunc(x / 3600.0);
    const double rest = x - 3600.0 * h;
    const long long m = static_cast<long long>(std::trunc(rest)) / 60;
    const double s = rest - 60.0 * double(m);
    return String("%1:").Arg(static_cast<long long>(h)) + String(m < 10 ? "0" : "") + String("%1:").Arg(m) +
           seconds(s);
  }
  if (end >= 60.0) {
    const double m = std::trunc(x / 60.0);
    const double s = x - 60.0 * m;
    return String("%1:").Arg(static_cast<long long>(m)) + seconds(s);
  }
  return String("%1").Arg(x, decimals, checked_value<char>('f'));
}

}  // namespace Perspective

using Perspective::WindowPoint;

namespace {

const unsigned kAxisColor = 0x57753Au;  // (87, 117, 58)

// Halves move away from zero on both sides: 2.5 becomes 3 and -2.5 becomes -3.
float roundHalfAway(float v) { return v < 0.0f ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f); }

}  // namespace

// ---- Labels ---------------------------------------------------------------------------------

OpenGLText::~OpenGLText() {
  // upload() zeroes the texture of a label it has taken over, so only a texture still owned here
  // is deleted.
  if (texture && gl_ && gl_->complete) gl_->DeleteTextures(1, &texture);
}

void OpenGLText::setText(const String& value, Font* font) {
  text = value;
  // Without usable GL functions the text is still stored, but width and height keep their previous
  // values and no texture is made.
  if (!gl_ || !gl_->complete) return;
  if (font && !text.IsEmpty()) {
    MemoryDrawContext dc(String("Pre-rendered Text"));
    const int w = font->getTextWidth(text), h = font->getLineHeight();
    if (w > 0 && h > 0) {
      dc.setSize(Size(w, h), 1.0f);
      dc.clear();
      dc.drawText(font, Point(0, 0), text, kAxisColor, 255);
      const std::shared_ptr<DIBits> bits = dc.snapshot();
      if (bits && !bits->isEmpty() && bits->getWidth() > 0 && bits->getHeight() > 0) {
        width = bits->getWidth();
        height = bits->getHeight();
        if (texture) gl_->DeleteTextures(1, &texture);
        gl_->GenTextures(1, &texture);
        gl_->BindTexture(GL_TEXTURE_2D, texture);
        // Nearest filtering keeps the rendered glyph pixels unblended, which goes with upload()
        // rounding label corners to whole pixels.
        gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // TexImage2D gets one block without gaps, so the bitmap is copied row by row instead of
        // relying on its rows being adjacent in memory.
        std::vector<uint32_t> rows(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y) std::copy_n(bits->getRow(y), width, rows.data() + size_t(y) * size_t(width));
        gl_->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        gl_->BindTexture(GL_TEXTURE_2D, 0);
        return;
      }
    }
  }
  // Reached when there is no font or text, or when measuring or rendering produced nothing: a
  // texture from an earlier call must not outlive its text.
  if (texture) gl_->DeleteTextures(1, &texture);
  texture = 0;
}

// ---- Common to both axes --------------------------------------------------------------------

PerspectiveAxis::PerspectiveAxis(Window* owner, const GL::Functions* gl) : owner_(owner), gl_(gl) {
  std::fill(cachedTransform_, cachedTransform_ + 16, 0.0f);
  std::fill(record_, record_ + 16, 0.0f);
}

PerspectiveAxis::~PerspectiveAxis() {
  if (!gl_ || !gl_->complete) return;
  if (lineBuffer_) gl_->DeleteBuffers(1, &lineBuffer_);
  if (labelBuffer_) gl_->DeleteBuffers(1, &labelBuffer_);
  if (!textures_.empty()) gl_->DeleteTextures(GLsizei(textures_.size()), textures_.data());
}

// Null without an owner or canvas; setText() then leaves the label without a texture.
Font* PerspectiveAxis::font() const {
  Canvas* canvas = owner_ ? owner_->getCanvas() : nullptr;
  return canvas ? canvas->getFont() : nullptr;
}

void PerspectiveAxis::draw(PerspectiveAxisHost& host) {
  // When nothing has changed this returns early, and the buffers and textures of the last rebuild
  // are drawn again.
  update(host);
  host.drawAxisLines(lineBuffer_, lineVertices_);
  host.drawAxisLabels(labelBuffer_, textures_);
}

WindowPoint PerspectiveAxis::projectPoint(float x, float y, float z) const {
  // Uses record_ and not cachedTransform_, because the latter also advances on updates that keep
  // the old geometry.
  return Perspective::project(record_, x, y, z, recordViewport_.first, recordViewport_.second);
}

bool PerspectiveAxis::longEnough() const {
  // Only the axis's main screen direction is measured, and the difference is rounded first: 3.5
  // pixels counts as 4 and passes, 3.4 does not.
  const float d = orientation_ == 1 ? p1_.y - p0_.y : p1_.x - p0_.x;
  return std::fabs(roundHalfAway(d)) >= 4.0f;
}

void PerspectiveAxis::setEnds(const WindowPoint& p0, const WindowPoint& p1) {
  // 1 means mostly vertical on screen, 0 mostly horizontal, with a tie counting as vertical. Ends
  // at (100, 50) and (300, 90) differ by 200 across and 40 up, giving 0.
  orientation_ = std::fabs(p1.y - p0.y) >= std::fabs(p1.x - p0.x) ? 1 : 0;
  p0_ = p0;
  p1_ = p1;
}

void PerspectiveAxis::place(OpenGLText& label, const WindowPoint& anchor, int kind, bool hangingFromFloor) const {
  const float x = std::floor(anchor.x), y = std::floor(anchor.y);
  const float w = float(label.width), halfH = float(label.height / 2);
  label.depth = anchor.z;
  label.orientation = orientation_;
  // Beside a vertical axis the text stays level and is centred on the anchor's height. Kinds 0 and
  // 1 start just right of the anchor, while kind 2 ends left of it: with w = 30 and anchor x =
  // 200.7, x is 200 - 33.5 = 166.5.
  if (orientation_ == 1) {
    label.y = y - halfH;
    label.x = kind == 0 ? x + 3.5f : (kind == 1 ? x + 3.0f : x - (w + 3.5f));
  } else {
    // Along a horizontal axis the text is turned and runs downwards from y, so its height is
    // centred across x. For kind 1 with w = 30 and an anchor at y = 100, the label spans 133 down
    // to 103 above the anchor, or starts at 97 when hanging.
    label.x = x - halfH;
    if (kind == 1)
      label.y = hangingFromFloor ? y - 3.0f : y + w + 3.0f;
    else
      label.y = y - 3.5f;
  }
}

void PerspectiveAxis::upload(std::vector<std::unique_ptr<OpenGLText>>& labels, const std::vector<Segment>& segments) {
  // The frequency axis also reads this count to tell whether it has been built at all.
  ++rebuilds_;
  if (!textures_.empty()) gl_->DeleteTextures(GLsizei(textures_.size()), textures_.data());
  textures_.clear();
  labelTexts_.clear();
  quads_.clear();
  std::vector<float> quads;
  quads.reserve(labels.size() * 12);
  for (auto& label : labels) {
    textures_.push_back(label->texture);
    // Ownership moves to textures_. Without this reset, labels.clear() at the end would delete the
    // texture through the label's destructor. A label with no texture still takes its slot, so
    // textures_, labelTexts_ and quads_ share one index.
    label->texture = 0;
    labelTexts_.push_back(label->text);
    const float x = roundHalfAway(label->x), y = roundHalfAway(label->y), z = label->depth;
    const float w = float(label->width), h = float(label->height);
    quads_.push_back(Quad{x, y, z, label->width, label->height});
    // Four corners, the first two along the text's direction and the last two along its opposite
    // edge. The other array is the same rectangle turned a quarter clockwise, with width running
    // down y and height along x.
    const float one[12] = {x, y, z, x + w, y, z, x, y + h, z, x + w, y + h, z};
    const float zero[12] = {x, y, z, x, y - w, z, x + h, y, z, x + h, y - w, z};
    const float* q = label->orientation == 1 ? one : zero;
    quads.insert(quads.end(), q, q + 12);
  }
  if (!labels.empty()) {
    if (!labelBuffer_) gl_->GenBuffers(1, &labelBuffer_);
    if (labelBuffer_) {
      gl_->BindBuffer(GL_ARRAY_BUFFER, labelBuffer_);
      gl_->BufferData(GL_ARRAY_BUFFER, GLsizeiptr(quads.size() * sizeof(float)), quads.data(), GL_STATIC_DRAW);
      gl_->BindBuffer(GL_ARRAY_BUFFER, 0);
    }
  }
  // Stays 0 when there are no segments or no buffer could be made, so drawAxisLines() is not given
  // a count from an earlier rebuild.
  lineVertices_ = 0;
  if (!segments.empty()) {
    if (!lineBuffer_) gl_->GenBuffers(1, &lineBuffer_);
    if (lineBuffer_) {
      gl_->BindBuffer(GL_ARRAY_BUFFER, lineBuffer_);
      gl_->BufferData(GL_ARRAY_BUFFER, GLsizeiptr(segments.size() * sizeof(Segment)), segments.data(),
                      GL_STATIC_DRAW);
      gl_->BindBuffer(GL_ARRAY_BUFFER, 0);
      // Each segment holds two end points of three floats, hence two vertices.
      lineVertices_ = int(segments.size() * 2);
    }
  }
  labels.clear();
}

// ---- Frequency axis -------------------------------------------------------------------------

PerspectiveFreqAxis::PerspectiveFreqAxis(Window* owner, const GL::Functions* gl)
    : PerspectiveAxis(owner, gl), scale_(new FreqScale(String("perspective freq scale"), false)) {
  scale_->laneCount = 1;
  // The length of 1000 ties in with the factor 500 in frequencyAt() and modelY(): positions
  // 0..1000 correspond to model y -1..1. Change them together.
  scale_->setLength(1000);
  setRange(0.0f, 22050.0f);
  scale_->setScaleType(FreqScaleType(1));
}

PerspectiveFreqAxis::~PerspectiveFreqAxis() = default;

void PerspectiveFreqAxis::setRange(float low, float high) {
  const value_range<float> range(low, high);
  scale_->setLimits(range);
  scale_->setRange(range, true);
}

float PerspectiveFreqAxis::frequencyAt(float y) const {
  const value_range<float> range = scale_->getRange();
  const double f = scale_->getFreqAtLanePosition(false, (double(y) + 1.0) * 500.0);
  // The clamp keeps a y outside -1..1 from giving a frequency beyond the visible range.
  return float(std::min(std::max(f, double(range.min)), double(range.max)));
}

float PerspectiveFreqAxis::modelY(double hz) const { return float(scale_->getLanePositionForFreq(hz) / 500.0 - 1.0); }

void PerspectiveFreqAxis::update(PerspectiveAxisHost& host) {
  float t[16];
  host.getTransform(t);
  const std::pair<int, int> viewport = host.getViewportSize();
  const float hs = host.getHeightScaling();
  const int type = host.getFreqScaleType();
  const bool sameType = type == int(scale_->scaleType);
  // First and cheapest test: identical inputs cannot move the axis, so nothing is even projected.
  if (std::equal(t, t + 16, cachedTransform_) && viewport == cachedViewport_ && hs == cachedHeight_ && sameType)
    return;
  // Stored before the end-point test, so that a camera change which leaves the ends in place is
  // compared only once.
  std::copy(t, t + 16, cachedTransform_);
  cachedViewport_ = viewport;
  const WindowPoint a = Perspective::project(t, 1.01f, -1.0f, 0.0f, viewport.first, viewport.second);
  const WindowPoint b = Perspective::project(t, 1.01f, 1.0f, 0.0f, viewport.first, viewport.second);
  // A different matrix can still put both ends on exactly the same window points, and then the old
  // geometry is kept. The rebuild count forces the first build, when p0_ and p1_ are only
  // defaults.
  if (a == p0_ && b == p1_ && hs == cachedHeight_ && sameType && rebuilds_ > 0) return;
  setEnds(a, b);
  cachedHeight_ = hs;
  std::copy(t, t + 16, record_);
  recordViewport_ = viewport;
  // A negative type means the host has no frequency scale; the axis then keeps the type it has.
  if (type >= 0) scale_->setScaleType(FreqScaleType(type));
  rebuild(host);
}

void PerspectiveFreqAxis::rebuild(PerspectiveAxisHost& host) {
  const float hs = cachedHeight_;
  std::vector<std::unique_ptr<OpenGLText>> labels;
  std::vector<Segment> segments;
  Font* f = font();
  // The title and the base line are made even when the axis is too short for ticks.
  labels.emplace_back(new OpenGLText(gl_));
  labels.back()->setText(String("Hz"), f);
  place(*labels.back(), p0_, 0, false);
  segments.push_back(Segment{{p0_.x, p0_.y, p0_.z}, {p1_.x, p1_.y, p1_.z}});

  const value_range<float> range = scale_->getRange();
  if (range.max >= range.min && longEnough()) {
    const auto inRange = [&range](double hz) { return hz >= double(range.min) && hz <= double(range.max); };
    const auto tick = [&](double hz, float top) {
      const float y = modelY(hz);
      const WindowPoint a = projectPoint(1.01f, y, 0.0f), b = projectPoint(1.01f, y, top);
      segments.push_back(Segment{{a.x, a.y, a.z}, {b.x, b.y, b.z}});
    };
    // Facing: whether the labels hang from the floor ends of the ticks.
    float mv[16];
    host.getModelView(mv);
    float e[3];
    for (int r = 0; r < 3; ++r) e[r] = mv[r] * 1.01f - mv[4 + r] + mv[12 + r];
    // e is the eye-space position of the axis's low end and mv[0..2] the eye-space direction of
    // model x. A negative dot product means model +x points back towards the viewer there, and the
    // labels then sit at floor level instead of at the tick tops.
    const bool hanging = e[0] * mv[0] + e[1] * mv[1] + e[2] * mv[2] < 0.0f;
    const float anchorZ = hanging ? 0.0f : 0.5f * hs;

    // Ordered from coarse to dense. A table is labelled as a whole or not at all, and the first
    // one that does not fit ends the labelling, so a denser set never appears without the ones
    // before it.
    static const std::vector<std::vector<double>> kTables = {
        {100, 1000, 10000, 100000},
        {500, 2000, 5000, 20000, 50000, 200000},
        {300, 700, 1500, 3000, 7000, 15000, 30000, 70000},
        {200, 400, 1200, 2500, 3500, 4000, 4500, 6000, 8000, 9000, 12000, 25000, 35000, 40000, 55000, 60000}};
    std::set<double> ticked;
    const auto anchor = [&](double hz) { return projectPoint(1.01f, modelY(hz), anchorZ); };
    for (const std::vector<double>& table : kTables) {
      bool rejected = false;
      for (double hz : table) {
        if (!inRange(hz)) continue;
        const float at = along(anchor(hz));
        // The set is sorted, so testing the nearest tick on either side is enough: with 100, 1000
        // and 10000 placed, 2000 is tested against 1000 and 10000. Distances are taken between
        // label anchors, and fewer than 12 pixels rejects the table.
        const auto above = ticked.upper_bound(hz);
        const auto near = [&](double other) { return inRange(other) && std::fabs(along(anchor(other)) - at) < 12.0f; };
        if (above != ticked.end() && near(*above)) rejected = true;
        if (above != ticked.begin() && near(*std::prev(above))) rejected = true;
        if (rejected) break;
      }
      if (rejected) break;
      // Inserting only after the whole table has passed keeps its own entries out of the test
      // above and leaves no partial table behind.
      for (double hz : table) {
        if (!inRange(hz)) continue;
        ticked.insert(hz);
        tick(hz, 0.5f * hs);
        labels.emplace_back(new OpenGLText(gl_));
        labels.back()->setText(String("%1").Arg(hz, 0, checked_value<char>('f')), f);
        place(*labels.back(), anchor(hz), 1, hanging);
      }
    }
    // In effect this adds the unlabelled 0 Hz tick: the first table meets an empty set and is
    // never rejected, so decades in range are already ticked.
    for (double hz : {0.0, 100.0, 1000.0, 10000.0, 100000.0}) {
      if (!inRange(hz) || ticked.count(hz)) continue;
      ticked.insert(hz);
      tick(hz, 0.5f * hs);
    }
    // Ten hertz just below 1 kHz must cover more than 3 pixels upwards before the tenfold denser
    // minor ticks are used.
    const bool fine = inRange(1000.0) && inRange(990.0) &&
                      projectPoint(1.01f, modelY(1000.0), 0.0f).y - projectPoint(1.01f, modelY(990.0), 0.0f).y > 3.0f;
    for (double base : {100.0, 1000.0, 10000.0}) {
      const auto minor = [&](double hz) {
        if (!inRange(hz) || ticked.count(hz)) return;
        ticked.insert(hz);
        tick(hz, 0.25f * hs);
      };
      if (fine)
        for (int j = 2; j <= 99; ++j) minor(base * j * 0.1);
      else
        for (int j = 2; j <= 9; ++j) minor(base * j);
      if (base != 100.0) minor(1.5 * base);
    }
  }
  upload(labels, segments);
}

// ---- Time axis ------------------------------------------------------------------------------

PerspectiveTimeAxis::PerspectiveTimeAxis(Window* owner, const GL::Functions* gl)
    : PerspectiveAxis(owner, gl), scale_(new TimeScale(String("perspective freq scale"), 0, 0, false)) {
  scale_->setPixelLength(1000);
}

PerspectiveTimeAxis::~PerspectiveTimeAxis() = default;

// Sample 0 lands at x = +1 and the end of the view at -1, the opposite direction to sampleAt(), so
// the two are not inverses. An empty view maps everything to +1.
float PerspectiveTimeAxis::modelX(double sample) const {
  const double length = double(scale_->view.max) - double(scale_->view.min);
  const double pos = length > 0.0 ? (sample - double(scale_->view.min)) * 1000.0 / length : 0.0;
  return float(1.0 - pos / 500.0);
}

float PerspectiveTimeAxis::sampleAt(float x) const {
  if (scale_->view.max < scale_->view.min) return 0.0f;
  const double lo = double(scale_->view.min), hi = double(scale_->view.max);
  // Model x -1..1 becomes 0..1000 and then a share of the view: x = 0 in a view of 0..48000 gives
  // 24000.
  const double s = lo + (double(x) + 1.0) * 500.0 * (hi - lo) / 1000.0;
  return float(std::min(std::max(s, lo), hi));
}

void PerspectiveTimeAxis::update(PerspectiveAxisHost& host) {
  float t[16];
  host.getTransform(t);
  const std::pair<int, int> viewport = host.getViewportSize();
  const float hs = host.getHeightScaling();
  const uint64_t length = host.getHistoryLength();
  bool forced = false;
  // A changed history length moves the ticks even under a still camera, so it bypasses both early
  // returns below.
  if (!(scale_->view.min == 0 && scale_->view.max == length)) {
    scale_->setLength(length + 1);
    scale_->setViewRange(TimeScale::SampleRange(0, length), true);
    sampleRate_ = host.getSampleRate();
    forced = true;
  }
  if (!forced && std::equal(t, t + 16, cachedTransform_) && viewport == cachedViewport_ && hs == cachedHeight_)
    return;
  std::copy(t, t + 16, cachedTransform_);
  cachedViewport_ = viewport;
  const WindowPoint a = Perspective::project(t, 1.0f, -1.01f, 0.0f, viewport.first, viewport.second);
  const WindowPoint b = Perspective::project(t, -1.0f, -1.01f, 0.0f, viewport.first, viewport.second);
  if (!forced && a == p0_ && b == p1_ && hs == cachedHeight_) return;
  setEnds(a, b);
  cachedHeight_ = hs;
  std::copy(t, t + 16, record_);
  recordViewport_ = viewport;
  rebuild(host);
}

void PerspectiveTimeAxis::rebuild(PerspectiveAxisHost&) {
  const float hs = cachedHeight_;
  std::vector<std::unique_ptr<OpenGLText>> labels;
  std::vector<Segment> segments;
  segments.push_back(Segment{{p0_.x, p0_.y, p0_.z}, {p1_.x, p1_.y, p1_.z}});
  const double rate = double(sampleRate_);
  const double length = double(scale_->view.max);
  const bool viewEmpty = scale_->view.max <= scale_->view.min;
  if (!viewEmpty && rate > 0.0 && longEnough()) {
    const double end = (length + 1.0) / rate;
    const auto at = [&](double seconds) { return along(projectPoint(modelX(seconds * rate), -1.01f, 0.0f)); };
    // Perspective makes a second cover different lengths along the axis, so the first and last
    // seconds are measured and the shorter one decides. With 12 and 20 pixels, v = 30 / 12 = 2.5
    // s, and timeStep() picks 5 s.
    const double a = std::fabs(at(1.0) - at(0.0)), e = std::fabs(at(end) - at(end - 1.0));
    double v = 30.0 / std::min(a, e);
    double step = 0;
    int decimals = 0;
    // A history under a second (or an axis seen end-on) has no finite step:
    // its ticks are left out.
    if (std::isfinite(v) && v > 0.0) {
      // A zoom far past the camera's range puts millions of 30-pixel steps
      // on the axis: the step widens to keep within kMaxTicks.
      const double widest = end / double(kMaxTicks);
      if (v < widest) {
        v = widest;
        ++widened_;
      }
      Perspective::timeStep(v, step, decimals);
    }
    if (step > 0.0 && std::isfinite(step)) {
      const String unit(end < 60.0 ? "s" : "hms");
      // Writes the tick into out and returns its outer end, where the label goes. These ticks run
      // outwards along the floor in y, while the frequency ticks rise in z.
      const auto base = [&](double seconds, float drop, Segment& out) {
        const float x = modelX(seconds * rate);
        const WindowPoint b = projectPoint(x, -1.01f, 0.0f), f = projectPoint(x, -1.01f - drop, 0.0f);
        out = Segment{{b.x, b.y, b.z}, {f.x, f.y, f.z}};
        return f;
      };
      const auto inView = [&](double seconds) { return seconds * rate >= 0.0 && seconds * rate <= length; };
      // The last index can fall exactly on end, which is one sample past the view; inView() drops
      // that tick.
      const long long last = static_cast<long long>(std::floor(end / step));
      Font* f = font();
      for (long long k = 0; k <= last; ++k) {
        const double x = double(k) * step;
        if (!inView(x)) continue;
        Segment s;
        const WindowPoint far = base(x, 0.5f * hs, s);
        segments.push_back(s);
        const float fx = std::floor(far.x), fy = std::floor(far.y);
        // Ticks outside the viewport keep their lines, but no text is rendered for them.
        if (fx >= 0.0f && fx <= float(recordViewport_.first - 1) && fy >= 0.0f &&
            fy <= float(recordViewport_.second - 1)) {
          const String text = Perspective::timeLabel(x, end, decimals);
          labels.emplace_back(new OpenGLText(gl_));
          // The label was added just above, so a size of 1 marks the first visible one, which
          // alone carries the unit. It need not be the tick at 0.
          labels.back()->setText(labels.size() == 1 ? String("%1 %2").Arg(text).Arg(unit) : text, f);
          place(*labels.back(), far, 2, false);
        }
        // Four half-length ticks divide each step into fifths; those after the last major tick
        // stop at the end of the history.
        for (int i = 1; i <= 4; ++i) {
          const double minor = x + double(i) * step / 5.0;
          if (!inView(minor)) continue;
          base(minor, 0.25f * hs, s);
          segments.push_back(s);
        }
      }
    }
  }
  // Also runs when the axis is too short or the view empty, which clears the former labels and
  // leaves just the base line.
  upload(labels, segments);
}

}  // namespace Varnel
}  // namespace UI
