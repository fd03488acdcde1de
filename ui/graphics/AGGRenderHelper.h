#pragma once

#include <agg_arc.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_ellipse.h>
#include <agg_gamma_functions.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_gray.h>
#include <agg_pixfmt_rgba.h>
#include "ui/graphics/AGGRasterizer.h"
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_gradient.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <type_traits>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/graphics/CompositingOps.h"
#include "ui/graphics/RectMath.h"

namespace UI {

enum GradientMode { Horizontal = 0, Vertical = 1 };

// Further paths of the multi-path operations: x values and y values.
using FloatPath = std::pair<std::vector<float>, std::vector<float>>;
using FloatPaths = std::list<FloatPath>;

// AGG blender that dispatches the toolkit's compositing modes.
struct CompositingBlender {
  typedef agg::rgba8 color_type;
  typedef agg::order_bgra order_type;
  typedef color_type::value_type value_type;
  typedef color_type::calc_type calc_type;
  typedef color_type::long_type long_type;
  static void blend_pix(unsigned op, value_type* p, value_type r, value_type g, value_type b, value_type a,
                        agg::cover_type cover) {
    compositePixel(static_cast<int>(op), p, r, g, b, a, cover);
  }
};

using PixFmtRGBA = agg::pixfmt_alpha_blend_rgba<agg::blender_rgba<agg::rgba8, agg::order_bgra>, agg::rendering_buffer>;
using PixFmtGrey8 = agg::pixfmt_alpha_blend_gray<agg::blender_gray<agg::gray8>, agg::rendering_buffer, 1u, 0u>;

// The anti-aliased drawing engine over one block of pixels. Coordinates,
// widths and radii are logical units, mapped to device pixels by the scale
// factor and shifted by the origin provider; the clip provider limits every
// path operation (device pixels, inclusive).
template <class PixFmt>
class AGGRenderHelper {
 public:
  typedef typename PixFmt::color_type color_type;
  typedef std::function<Rect()> ClipProvider;
  typedef std::function<Point()> OriginProvider;
  typedef std::function<float(float)> GradientShape;

  // RGBA: draws into pixels the caller owns (stride in pixels).
  AGGRenderHelper(unsigned int* pixels, const Size& size, unsigned int stride, float scale)
      : m_iWidth(std::max(size.width, 0)),
        m_iHeight(std::max(size.height, 0)),
        m_pixelFormat(m_renderingBuffer),
        m_fScaleFactor(scale) {
    attach(reinterpret_cast<agg::int8u*>(pixels), static_cast<int>(stride * sizeof(unsigned int)));
  }
  // Grey: allocates its own mask of one byte a pixel.
  AGGRenderHelper(const Size& size, float scale)
      : m_iWidth(std::max(size.width, 0)),
        m_iHeight(std::max(size.height, 0)),
        m_pixelFormat(m_renderingBuffer),
        m_fScaleFactor(scale) {
    const size_t bytes = static_cast<size_t>(m_iWidth) * static_cast<size_t>(m_iHeight);
    if (size.width >= 0 && size.height >= 0 && bytes > 0) m_pOwnBuffer.reset(new agg::int8u[bytes]());
    attach(m_pOwnBuffer.get(), m_iWidth);
  }
  virtual ~AGGRenderHelper() = default;
  AGGRenderHelper(const AGGRenderHelper&) = delete;
  AGGRenderHelper& operator=(const AGGRenderHelper&) = delete;

  int getWidth() const { return m_iWidth; }
  int getHeight() const { return m_iHeight; }
  Size getSize() const { return Size(m_iWidth, m_iHeight); }
  float getScaleFactor() const { return m_fScaleFactor; }
  agg::int8u* getOwnBuffer() const { return m_pOwnBuffer.get(); }
  agg::rendering_buffer& getRenderingBuffer() { return m_renderingBuffer; }
  agg::rasterizer_scanline_aa<>& getRasterizer() { return m_rasterizer; }

  void setClipProvider(ClipProvider p) { m_clipProvider = std::move(p); }
  void setOriginProvider(OriginProvider p) { m_originProvider = std::move(p); }
  Rect getClipRect() const { return m_clipProvider(); }
  Point getOrigin() const { return m_originProvider(); }

  int getCompOp() const { return m_iCompOp; }
  void setCompOp(int mode) { m_iCompOp = mode; }
  float getCurrentGamma() const { return m_fCurrentGamma; }
  // Back to source-over and the identity coverage table.
  void resetDrawingState() {
    m_iCompOp = CompOpSrcOver;
    m_rasterizer.gamma(agg::gamma_none());
    m_fCurrentGamma = 1.0f;
  }
  void restoreDrawingState(int compOp, float gamma) {
    m_iCompOp = compOp;
    gammaStep(gamma);
  }

  // Rasterizer set-up shared by the path operations: reset, clip (area in
  // logical units when given). False when the clip is empty.
  bool prepare(const Rect* area = nullptr) {
    m_rasterizer.reset();
    Rect r = m_clipProvider();
    if (area) r = Gfx::intersect(Gfx::offset(Gfx::scaled(*area, m_fScaleFactor), m_originProvider()), r);
    if (Gfx::isEmpty(r)) {
      m_rasterizer.clip_box(0, 0, 0, 0);
      return false;
    }
    m_rasterizer.clip_box(r.left, r.top, static_cast<double>(r.right) + 1.0, static_cast<double>(r.bottom) + 1.0);
    return true;
  }

  // Rebuilds the coverage table when the exponent changes.
  void gammaStep(float gamma) {
    if (!(gamma == m_fCurrentGamma)) {
      m_rasterizer.gamma(agg::gamma_power(gamma));
      m_fCurrentGamma = gamma;
    }
  }

  agg::trans_affine MakeTransform() const {
    agg::trans_affine t;
    t *= agg::trans_affine_scaling(m_fScaleFactor, m_fScaleFactor);
    const Point o = m_originProvider();
    t *= agg::trans_affine_translation(o.x, o.y);
    return t;
  }

  template <class VertexSource>
  void addTransformed(VertexSource& vs) {
    agg::trans_affine t = MakeTransform();
    agg::conv_transform<VertexSource> transformed(vs, t);
    agg::conv_safe_coordinates<agg::conv_transform<VertexSource>> safe(transformed);
    m_rasterizer.add_path(safe);
  }

  // Not anti-aliased, device pixels: an empty r blackens the whole buffer.
  void Clear(const Rect& r) {
    Rect area = Gfx::sizeRect(m_iWidth, m_iHeight);
    if (!Gfx::isEmpty(r)) area = Gfx::intersect(r, area);
    if (Gfx::isEmpty(area)) return;
    for (int y = area.top; y <= area.bottom; ++y) clearRow(y, area.left, Gfx::width(area));
  }

  void DrawLine(const color_type& c, float x1, float y1, float x2, float y2, float width) {
    if (!prepare()) return;
    agg::path_storage path;
    path.move_to(x1, y1);
    path.line_to(x2, y2);
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(width);
    addTransformed(stroke);
    RenderSolid(c);
  }

  void DrawDashedPoly(const float* xs, const float* ys, unsigned int count, bool fitDashes, const color_type& c,
                      float width, float dashLength, float gapLength, float dashStart, float gamma) {
    if (!prepare() || !xs || !ys || count == 0) return;
    agg::path_storage path = makePath(xs, ys, count);
    if (fitDashes) fitDashLengths(xs, ys, count, dashLength, gapLength);
    renderDashed(path, c, width, dashLength, gapLength, dashStart, gamma);
  }

  void DrawDashedPolys(const std::vector<float>& xs, const std::vector<float>& ys, const FloatPaths& further,
                       const Rect& area, float width, float dashLength, float gapLength, float dashStart, float gamma,
                       bool fitDashes, const color_type& c) {
    const bool visible = prepare(&area);
    if (!visible || xs.size() != ys.size() || xs.empty()) return;
    agg::path_storage path = makePath(xs.data(), ys.data(), static_cast<unsigned>(xs.size()));
    addFurther(path, further);
    if (fitDashes) fitDashLengths(xs.data(), ys.data(), static_cast<unsigned>(xs.size()), dashLength, gapLength);
    renderDashed(path, c, width, dashLength, gapLength, dashStart, gamma);
  }

  // Prepares a stroked polyline for RenderSolid or RenderGradient.
  bool AddStrokedPoly(const float* xs, const float* ys, unsigned int count, float width, float gamma) {
    if (!prepare() || !xs || !ys || count == 0) return false;
    agg::path_storage path = makePath(xs, ys, count);
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(width);
    stroke.line_join(agg::miter_join_round);
    gammaStep(gamma);
    addTransformed(stroke);
    return true;
  }

  bool AddFilledPoly(const float* xs, const float* ys, unsigned int count) {
    if (!prepare() || !xs || !ys || count == 0) return false;
    agg::path_storage path = makePath(xs, ys, count);
    addTransformed(path);
    return true;
  }

  // Renders what the rasterizer holds with the compositing mode (RGBA) or
  // the solid renderer (grey).
  void RenderSolid(const color_type& c) {
    if (!m_renderingBuffer.buf()) return;
    if constexpr (std::is_same<PixFmt, PixFmtGrey8>::value) {
      agg::scanline_p8 sl;
      m_solidRenderer.color(c);
      agg::render_scanlines(m_rasterizer, sl, m_solidRenderer);
    } else {
      agg::pixfmt_custom_blend_rgba<CompositingBlender, agg::rendering_buffer> pf(m_renderingBuffer,
                                                                                   static_cast<unsigned>(m_iCompOp));
      agg::renderer_base<decltype(pf)> base(pf);
      agg::renderer_scanline_aa_solid<agg::renderer_base<decltype(pf)>> solid(base);
      solid.color(c);
      agg::scanline_p8 sl;
      agg::render_scanlines(m_rasterizer, sl, solid);
    }
  }

  void RenderGradient(const color_type& c1, const color_type& c2, int mode, const GradientShape& shape, double start,
                      double end) {
    if (!m_renderingBuffer.buf() || (mode != Horizontal && mode != Vertical)) return;
    GradientTable table;
    for (int i = 0; i < 256; ++i) {
      const float t = static_cast<float>(i) * 100.0f / 255.0f;
      const float v = shape ? shape(t) : t * 0.01f;
      double kd = static_cast<double>(v) * 256.0;
      kd = std::isnan(kd) ? 0.0 : std::clamp(kd, -1.0e9, 1.0e9);
      const long long k = static_cast<long long>(kd);
      auto channel = [k](int a, int b) {
        const long long diff = static_cast<long long>(b) - a;
        return static_cast<agg::int8u>((a + static_cast<long long>(std::floor(static_cast<double>(k * diff) / 256.0))) &
                                       0xFF);
      };
      table.colors[i] = color_type(channel(c1.r, c2.r), channel(c1.g, c2.g), channel(c1.b, c2.b), channel(c1.a, c2.a));
    }
    const Point o = m_originProvider();
    const double originAxis = mode == Horizontal ? o.x : o.y;
    const int d1 = static_cast<int>((originAxis + m_fScaleFactor * start) * 16.0);
    const int d2 = static_cast<int>((originAxis + m_fScaleFactor * end) * 16.0);
    agg::trans_affine identity;
    typedef agg::span_interpolator_linear<> Interpolator;
    Interpolator interpolator(identity);
    agg::span_allocator<color_type> allocator;
    PixFmt pf(m_renderingBuffer);
    agg::renderer_base<PixFmt> base(pf);
    agg::scanline_u8 sl;
    if (mode == Horizontal) {
      agg::gradient_x fn;
      agg::span_gradient<color_type, Interpolator, agg::gradient_x, GradientTable> span(interpolator, fn, table, 0, 1);
      span.d1(d1 / 16.0);
      span.d2(d2 / 16.0);
      agg::render_scanlines_aa(m_rasterizer, sl, base, allocator, span);
    } else {
      agg::gradient_y fn;
      agg::span_gradient<color_type, Interpolator, agg::gradient_y, GradientTable> span(interpolator, fn, table, 0, 1);
      span.d1(d1 / 16.0);
      span.d2(d2 / 16.0);
      agg::render_scanlines_aa(m_rasterizer, sl, base, allocator, span);
    }
  }

  void DrawPolyWithGradient(const float* xs, const float* ys, unsigned int count, const color_type& c1,
                            const color_type& c2, float width, float gamma, int mode) {
    if (!AddStrokedPoly(xs, ys, count, width, gamma)) return;
    renderLinearGradient(xs, ys, count, c1, c2, mode, GradientShape());
  }

  void DrawPolyWithGradientFn(const float* xs, const float* ys, unsigned int count, const color_type& c1,
                              const color_type& c2, float width, float gamma, double start, double end, int mode,
                              const GradientShape& shape) {
    if (!AddStrokedPoly(xs, ys, count, width, gamma)) return;
    RenderGradient(c1, c2, mode, shape ? shape : GradientShape(linearShape), start, end);
  }

  void FillPolyWithGradient(const float* xs, const float* ys, unsigned int count, const color_type& c1,
                            const color_type& c2, int mode) {
    if (!AddFilledPoly(xs, ys, count)) return;
    renderLinearGradient(xs, ys, count, c1, c2, mode, GradientShape());
  }

  // The gradient table is read from gradient[0 .. gradientCount - 1] only.
  void FillPolyWithGradientArray(const float* xs, const float* ys, unsigned int count, const color_type& c1,
                                 const color_type& c2, const float* gradient, unsigned int gradientCount, int mode) {
    if (!AddFilledPoly(xs, ys, count)) return;
    GradientShape shape = [gradient, gradientCount](float t) -> float {
      const float pos = t / 100.0f * 255.0f;
      const long n = std::lround(pos);
      if (!gradient || n < 0 || static_cast<unsigned long>(n) >= gradientCount) return 0.0f;
      return gradient[n];
    };
    renderLinearGradient(xs, ys, count, c1, c2, mode, shape);
  }

  void FillPolys(const std::vector<float>& xs, const std::vector<float>& ys, const FloatPaths& further,
                 const Rect& area, const color_type& c) {
    const bool visible = prepare(&area);
    if (!visible || xs.size() != ys.size() || xs.empty()) return;
    agg::path_storage path = makePath(xs.data(), ys.data(), static_cast<unsigned>(xs.size()));
    addFurther(path, further);
    addTransformed(path);
    RenderSolid(c);
  }

  // Not anti-aliased: the scaled rectangle at full coverage.
  void FillRect(int x1, int y1, int x2, int y2, const color_type& c) {
    if (!m_renderingBuffer.buf()) return;
    Rect r(std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2));
    r = Gfx::intersect(Gfx::offset(Gfx::scaled(r, m_fScaleFactor), m_originProvider()), m_clipProvider());
    r = Gfx::intersect(r, Gfx::sizeRect(m_iWidth, m_iHeight));
    if (Gfx::isEmpty(r)) return;
    PixFmt pf(m_renderingBuffer);
    for (int y = r.top; y <= r.bottom; ++y) pf.blend_hline(r.left, y, static_cast<unsigned>(Gfx::width(r)), c, 255);
  }

  void DrawCircle(const color_type& c, float cx, float cy, float width, float radius, float gamma) {
    if (!prepare()) return;
    agg::ellipse e(cx, cy, radius, radius, circleSteps(radius));
    agg::conv_stroke<agg::ellipse> stroke(e);
    stroke.width(width);
    gammaStep(gamma);
    addTransformed(stroke);
    RenderSolid(c);
  }

  void FillCircle(const color_type& c, float cx, float cy, float radius) {
    if (!prepare()) return;
    agg::ellipse e(cx, cy, radius, radius, circleSteps(radius));
    addTransformed(e);
    RenderSolid(c);
  }

  void DrawArc(const color_type& c, float cx, float cy, float width, float radius, float angle1, float angle2,
               float gamma) {
    if (!prepare()) return;
    agg::arc a(cx, cy, radius, radius, -static_cast<double>(angle1), -static_cast<double>(angle2), false);
    agg::conv_stroke<agg::arc> stroke(a);
    stroke.width(width);
    gammaStep(gamma);
    addTransformed(stroke);
    RenderSolid(c);
  }

  void FillPie(const color_type& c, const checked_value<float>& apexX, const checked_value<float>& apexY, float cx,
               float cy, float radius, float angle1, float angle2) {
    if (!prepare()) return;
    const double twoPi = 2.0 * agg::pi;
    agg::arc a(cx, cy, radius, radius, twoPi - angle2, twoPi - angle1, true);
    agg::path_storage path;
    path.join_path(a);
    if (apexX.valid() && apexY.valid())
      path.line_to(apexX.get(), apexY.get());
    else
      path.line_to(cx, cy);
    addTransformed(path);
    RenderSolid(c);
  }

  void DrawRoundRect(const Rect& r, const color_type& c, float radius, float width) {
    if (!prepare()) return;
    const float h = width / 2.0f;
    const float e = radius - h;
    const float x0 = static_cast<float>(r.left) + 0.5f - h, y0 = static_cast<float>(r.top) + 0.5f - h;
    const float x1 = static_cast<float>(r.right) + 0.5f - h, y1 = static_cast<float>(r.bottom) + 0.5f - h;
    agg::path_storage path = roundRectPath(x0, y0, x1, y1, e);
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(width);
    addTransformed(stroke);
    RenderSolid(c);
  }

  void FillRoundRect(const Rect& r, const color_type& c, float radius) {
    if (!prepare()) return;
    agg::path_storage path =
        roundRectPath(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right) + 1.0f,
                      static_cast<float>(r.bottom) + 1.0f, radius);
    addTransformed(path);
    RenderSolid(c);
  }

  static unsigned circleSteps(float radius) {
    const float root = std::sqrt(std::max(radius, 0.0f));
    return static_cast<unsigned>(Gfx::roundHalfAway(root)) + 32u;
  }

  // Stretches dash and gap so that whole periods cover the polyline.
  static void fitDashLengths(const float* xs, const float* ys, unsigned int count, float& dashLength,
                             float& gapLength) {
    double length = 0.0;
    for (unsigned i = 1; i < count; ++i) {
      const float dx = xs[i] - xs[i - 1], dy = ys[i] - ys[i - 1];
      length += static_cast<double>(std::sqrt(dx * dx + dy * dy));
    }
    const float period = dashLength + gapLength;
    if (!(period > 0.0f)) return;
    float k = static_cast<float>(length / period);
    if (k < 1.0f) k = 1.0f;
    k = k / std::floor(k + 0.5f);
    dashLength *= k;
    gapLength *= k;
  }

 protected:
  struct GradientTable {
    std::array<color_type, 256> colors;
    unsigned size() const { return 256; }
    const color_type& operator[](unsigned i) const { return colors[std::min(i, 255u)]; }
  };

  static float linearShape(float t) { return t * 0.01f; }

  void attach(agg::int8u* bytes, int strideBytes) {
    if (bytes && m_iWidth > 0 && m_iHeight > 0) m_renderingBuffer.attach(bytes, m_iWidth, m_iHeight, strideBytes);
    m_pixelFormat.attach(m_renderingBuffer);
    m_baseRenderer.attach(m_pixelFormat);
    m_solidRenderer.attach(m_baseRenderer);
    if constexpr (std::is_same<PixFmt, PixFmtGrey8>::value)
      m_solidRenderer.color(agg::gray8(255, 255));
    else
      m_solidRenderer.color(agg::rgba8(0, 0, 0, 255));
    const int w = m_iWidth, h = m_iHeight;
    m_clipProvider = [w, h]() { return Rect(0, w - 1, 0, h - 1); };
    m_originProvider = []() { return Point(0, 0); };
    m_rasterizer.filling_rule(agg::fill_non_zero);
    m_rasterizer.gamma(agg::gamma_none());
  }

  void clearRow(int y, int x, int len) {
    agg::int8u* row = m_renderingBuffer.row_ptr(y);
    if (!row) return;
    if constexpr (std::is_same<PixFmt, PixFmtGrey8>::value) {
      std::fill_n(row + x, len, agg::int8u(0));
    } else {
      std::fill_n(reinterpret_cast<uint32_t*>(row) + x, len, 0xFF000000u);
    }
  }

  static agg::path_storage makePath(const float* xs, const float* ys, unsigned int count) {
    agg::path_storage path;
    path.move_to(xs[0], ys[0]);
    for (unsigned i = 1; i < count; ++i) path.line_to(xs[i], ys[i]);
    return path;
  }

  static void addFurther(agg::path_storage& path, const FloatPaths& further) {
    for (const FloatPath& p : further) {
      if (p.first.size() != p.second.size() || p.first.empty()) continue;
      path.move_to(p.first[0], p.second[0]);
      for (size_t i = 1; i < p.first.size(); ++i) path.line_to(p.first[i], p.second[i]);
    }
  }

  void renderDashed(agg::path_storage& path, const color_type& c, float width, float dashLength, float gapLength,
                    float dashStart, float gamma) {
    agg::conv_dash<agg::path_storage> dash(path);
    dash.add_dash(dashLength, gapLength);
    dash.dash_start(dashStart);
    agg::conv_stroke<agg::conv_dash<agg::path_storage>> stroke(dash);
    stroke.width(width);
    stroke.line_join(agg::miter_join_round);
    gammaStep(gamma);
    addTransformed(stroke);
    RenderSolid(c);
  }

  void renderLinearGradient(const float* xs, const float* ys, unsigned int count, const color_type& c1,
                            const color_type& c2, int mode, const GradientShape& shape) {
    const float* axis = mode == Horizontal ? xs : ys;
    const auto range = std::minmax_element(axis, axis + count);
    RenderGradient(c1, c2, mode, shape ? shape : GradientShape(linearShape), *range.first, *range.second);
  }

  static agg::path_storage roundRectPath(float x0, float y0, float x1, float y1, float e) {
    const double pi = agg::pi;
    agg::path_storage path;
    path.move_to(x0, y0 + e);
    agg::arc a1(x0 + e, y0 + e, e, e, -pi, -pi / 2, true);
    path.join_path(a1);
    path.line_to(x1 - e, y0);
    agg::arc a2(x1 - e, y0 + e, e, e, -pi / 2, 0, true);
    path.join_path(a2);
    path.line_to(x1, y1 - e);
    agg::arc a3(x1 - e, y1 - e, e, e, 0, pi / 2, true);
    path.join_path(a3);
    path.line_to(x0 + e, y1);
    agg::arc a4(x0 + e, y1 - e, e, e, pi / 2, pi, true);
    path.join_path(a4);
    path.close_polygon();
    return path;
  }

  int m_iWidth = 0;
  int m_iHeight = 0;
  std::unique_ptr<agg::int8u[]> m_pOwnBuffer;
  agg::rendering_buffer m_renderingBuffer;
  PixFmt m_pixelFormat;
  agg::renderer_base<PixFmt> m_baseRenderer;
  agg::renderer_scanline_aa_solid<agg::renderer_base<PixFmt>> m_solidRenderer;
  agg::rasterizer_scanline_aa<> m_rasterizer;
  float m_fCurrentGamma = 1.0f;
  int m_iCompOp = CompOpSrcOver;
  float m_fScaleFactor = 1.0f;
  ClipProvider m_clipProvider;
  OriginProvider m_originProvider;
};

class AGGRenderHelperRGBA : public AGGRenderHelper<PixFmtRGBA> {
 public:
  using AGGRenderHelper<PixFmtRGBA>::AGGRenderHelper;
  ~AGGRenderHelperRGBA() override;
};

class AGGRenderHelperGrey8 : public AGGRenderHelper<PixFmtGrey8> {
 public:
  AGGRenderHelperGrey8(const Size& size, float scale) : AGGRenderHelper<PixFmtGrey8>(size, scale) {}
  ~AGGRenderHelperGrey8() override;
};

// 0xAARRGGBB to AGG's colour.
inline agg::rgba8 toAggColor(uint32_t argb) {
  return agg::rgba8((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF);
}

}  // namespace UI
