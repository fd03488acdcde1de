/*
 * Passes drawing calls on to an AGGRenderHelperRGBA, converting colours with toAggColor and
 * drawing nothing when there is no helper. The helper either comes from a memory draw context,
 * where it is cached and shared, or is made for one bitmap. For a shared helper, binding saves the
 * compositing mode and gamma and resets the state; the destructor or the next successful binding
 * puts them back. Renderers nested on one context must therefore end in reverse order of binding,
 * as stack objects do.
 */
#include "ui/graphics/AGGInlineRenderer.h"

#include "ui/graphics/DIBSection.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/graphics/RectMath.h"
#include "ui/graphics/SVGImage.h"

namespace UI {

AGGInlineRenderer::AGGInlineRenderer(const String& name, DrawContext* context) : m_strName(name) {
  bindDrawContext(context);
}

// Only the area's left and top are used; the helper then reaches to the bitmap's right and bottom
// edges. In a 100 by 50 bitmap an area starting at (20, 10) gives 80 by 40 pixels. The helper is
// not shared, so m_bRestore stays false, and the bitmap's pixels have to outlive it.
AGGInlineRenderer::AGGInlineRenderer(const String&, DIBits& bitmap, const checked_value<Rect>& area) {
  if (bitmap.isEmpty()) return;
  int left = 0, top = 0;
  if (area.valid()) {
    left = area->left;
    top = area->top;
  }
  const int w = bitmap.getWidth() - left, h = bitmap.getHeight() - top;
  // Checked before the pointer is formed: a left of -5 would make w 5 wider than the bitmap and
  // start ahead of its row.
  if (left < 0 || top < 0 || w <= 0 || h <= 0) return;
  uint32_t* start = bitmap.getPixels() + static_cast<size_t>(top) * bitmap.getStride() + left;
  m_spHelper = std::make_shared<AGGRenderHelperRGBA>(start, Size(w, h), bitmap.getStride(), bitmap.getScaleFactor());
}

AGGInlineRenderer::~AGGInlineRenderer() { release(); }

// Clearing the flag makes a second call do nothing. m_spHelper is kept, so the renderer still
// counts as bound.
void AGGInlineRenderer::release() {
  if (m_spHelper && m_bRestore) m_spHelper->restoreDrawingState(m_iSavedCompOp, m_fSavedGamma);
  m_bRestore = false;
}

void AGGInlineRenderer::bindDrawContext(DrawContext* context) {
  auto* memory = dynamic_cast<MemoryDrawContext*>(context);
  // A null or other kind of context ends here, with any earlier binding left in force.
  if (!memory) return;
  std::shared_ptr<AGGRenderHelperRGBA> helper = findOrMakeCachedRenderHelper(memory);
  if (!helper) return;
  // Must come before the settings are read. Rebinding to the same context finds the same helper,
  // so with a gamma of 1.8 saved and 1.0 in use, reading first would save 1.0 and lose the 1.8.
  release();
  m_iSavedCompOp = helper->getCompOp();
  m_fSavedGamma = helper->getCurrentGamma();
  m_bRestore = true;
  helper->resetDrawingState();
  m_spHelper = std::move(helper);
}

std::shared_ptr<AGGRenderHelperRGBA> AGGInlineRenderer::findOrMakeCachedRenderHelper(MemoryDrawContext* context) {
  if (!context) return nullptr;
  const boost::any cached = context->getCachedObject();
  // The pointer form of any_cast gives null for an empty cache or another type instead of
  // throwing. An empty shared_ptr in the cache also falls through to building a new helper.
  if (const auto* held = boost::any_cast<std::shared_ptr<AGGRenderHelperRGBA>>(&cached)) {
    if (*held) return *held;
  }
  const std::shared_ptr<Native::DIBSection> buffer = context->getDIBSection();
  if (!buffer) return nullptr;
  auto helper = std::make_shared<AGGRenderHelperRGBA>(buffer->getPixels(), buffer->getPixelSize(),
                                                      buffer->getStride(), buffer->getScaleFactor());
  const Rect bufferRect = Gfx::sizeRect(buffer->getWidth(), buffer->getHeight());
  // Both callbacks ask the context at the time of use, so later clip and origin changes count
  // without a new helper. They hold a plain pointer, which avoids an ownership cycle but means the
  // helper must not draw once the context is gone.
  helper->setClipProvider([context, bufferRect]() {
    return Gfx::intersect(Gfx::scaled(context->getClip(), context->getScaleFactor()), bufferRect);
  });
  helper->setOriginProvider([context]() {
    const Point o = context->getOrigin();
    const float s = context->getScaleFactor();
    // Scaling comes before rounding: an origin of 5 at scale 1.25 is 6.25 and becomes pixel 6.
    return Point(Gfx::roundHalfAway(static_cast<float>(o.x) * s), Gfx::roundHalfAway(static_cast<float>(o.y) * s));
  });
  // The stored type has to be exactly this shared_ptr type, or the any_cast above would miss on
  // each call.
  context->setCachedObject(boost::any(helper));
  return helper;
}

void AGGInlineRenderer::clear(const Rect& r) {
  if (m_spHelper) m_spHelper->Clear(r);
}

void AGGInlineRenderer::renderSVG(SVGImage& image) {
  if (m_spHelper) image.draw(*this);
}

Size AGGInlineRenderer::getSize() const { return m_spHelper ? m_spHelper->getSize() : Size(0, 0); }

void AGGInlineRenderer::drawLine(unsigned int color, float x1, float y1, float x2, float y2, float width) {
  if (m_spHelper) m_spHelper->DrawLine(toAggColor(color), x1, y1, x2, y2, width);
}

void AGGInlineRenderer::drawDashedPolyline(const float* xs, const float* ys, unsigned int count, unsigned int color,
                                           bool fitDashes, float width, float dashLength, float gapLength,
                                           float dashStart, float gamma) {
  if (m_spHelper)
    m_spHelper->DrawDashedPoly(xs, ys, count, fitDashes, toAggColor(color), width, dashLength, gapLength, dashStart,
                               gamma);
}

void AGGInlineRenderer::drawDashedPolylines(const std::vector<float>& xs, const std::vector<float>& ys,
                                            FloatPaths further, const Rect& area, float width, float dashLength,
                                            float gapLength, float dashStart, float gamma, unsigned int color,
                                            bool fitDashes) {
  // Tests the alpha byte: 0x00FF0000 >> 24 is 0 and returns, 0x01FF0000 gives 1 and draws. The
  // other methods pass a fully transparent colour on.
  if (!m_spHelper || (color >> 24) == 0) return;
  m_spHelper->DrawDashedPolys(xs, ys, further, area, width, dashLength, gapLength, dashStart, gamma, fitDashes,
                              toAggColor(color));
}

void AGGInlineRenderer::drawPolyline(const float* xs, const float* ys, unsigned int count, unsigned int color,
                                     float width, float gamma) {
  // AddStrokedPoly sets up the shape and RenderSolid paints it, so a false result leaves nothing
  // to paint. xs and ys must each hold count floats.
  if (m_spHelper && m_spHelper->AddStrokedPoly(xs, ys, count, width, gamma)) m_spHelper->RenderSolid(toAggColor(color));
}

void AGGInlineRenderer::drawPolylineWithGradient(const float* xs, const float* ys, unsigned int count,
                                                 unsigned int color1, unsigned int color2, float width, float gamma,
                                                 GradientMode mode) {
  if (m_spHelper)
    m_spHelper->DrawPolyWithGradient(xs, ys, count, toAggColor(color1), toAggColor(color2), width, gamma, mode);
}

void AGGInlineRenderer::drawPolylineWithGradientRange(const float* xs, const float* ys, unsigned int count,
                                                      unsigned int color1, unsigned int color2, float width,
                                                      double start, double end, float gamma, GradientMode mode) {
  if (m_spHelper && m_spHelper->AddStrokedPoly(xs, ys, count, width, gamma))
    m_spHelper->RenderGradient(toAggColor(color1), toAggColor(color2), mode, [](float t) { return t * 0.01f; },
                               start, end);
}

void AGGInlineRenderer::drawPolylineWithGradientFn(const float* xs, const float* ys, unsigned int count,
                                                   unsigned int color1, unsigned int color2, float width,
                                                   double start, double end, float gamma, GradientMode mode,
                                                   std::function<float(float)> shape) {
  // The helper takes gamma ahead of start and end, unlike this signature; all three are numbers,
  // so a mix-up would still compile.
  if (m_spHelper)
    m_spHelper->DrawPolyWithGradientFn(xs, ys, count, toAggColor(color1), toAggColor(color2), width, gamma, start,
                                       end, mode, shape);
}

void AGGInlineRenderer::fillPolygon(const float* xs, const float* ys, unsigned int count, unsigned int color) {
  if (m_spHelper && m_spHelper->AddFilledPoly(xs, ys, count)) m_spHelper->RenderSolid(toAggColor(color));
}

void AGGInlineRenderer::fillPolygonWithGradient(const float* xs, const float* ys, unsigned int count,
                                                unsigned int color1, unsigned int color2, GradientMode mode) {
  if (m_spHelper) m_spHelper->FillPolyWithGradient(xs, ys, count, toAggColor(color1), toAggColor(color2), mode);
}

void AGGInlineRenderer::fillPolygonWithGradientArray(const float* xs, const float* ys, unsigned int count,
                                                     unsigned int color1, unsigned int color2, const float* gradient,
                                                     unsigned int gradientCount, GradientMode mode) {
  if (m_spHelper)
    m_spHelper->FillPolyWithGradientArray(xs, ys, count, toAggColor(color1), toAggColor(color2), gradient,
                                          gradientCount, mode);
}

void AGGInlineRenderer::fillPolygons(const std::vector<float>& xs, const std::vector<float>& ys, FloatPaths further,
                                     const Rect& area, unsigned int color) {
  if (m_spHelper) m_spHelper->FillPolys(xs, ys, further, area, toAggColor(color));
}

void AGGInlineRenderer::fillRect(int x1, int y1, int x2, int y2, unsigned int color) {
  if (m_spHelper) m_spHelper->FillRect(x1, y1, x2, y2, toAggColor(color));
}

void AGGInlineRenderer::fillRect(const Rect& r, unsigned int color) { fillRect(r.left, r.top, r.right, r.bottom, color); }

// width precedes radius here and in drawArc, while drawRoundRect takes radius first; both are
// floats, so swapped arguments compile.
void AGGInlineRenderer::drawCircle(unsigned int color, float cx, float cy, float width, float radius, float gamma) {
  if (m_spHelper) m_spHelper->DrawCircle(toAggColor(color), cx, cy, width, radius, gamma);
}

void AGGInlineRenderer::fillCircle(unsigned int color, float cx, float cy, float radius) {
  if (m_spHelper) m_spHelper->FillCircle(toAggColor(color), cx, cy, radius);
}

void AGGInlineRenderer::drawArc(unsigned int color, float cx, float cy, float width, float radius, float angle1,
                                float angle2, float gamma) {
  if (m_spHelper) m_spHelper->DrawArc(toAggColor(color), cx, cy, width, radius, angle1, angle2, gamma);
}

void AGGInlineRenderer::fillPie(unsigned int color, const checked_value<float>& apexX,
                                const checked_value<float>& apexY, float cx, float cy, float radius, float angle1,
                                float angle2) {
  if (m_spHelper) m_spHelper->FillPie(toAggColor(color), apexX, apexY, cx, cy, radius, angle1, angle2);
}

void AGGInlineRenderer::drawRoundRect(const Rect& r, unsigned int color, float radius, float width) {
  if (m_spHelper) m_spHelper->DrawRoundRect(r, toAggColor(color), radius, width);
}

void AGGInlineRenderer::fillRoundRect(const Rect& r, unsigned int color, float radius) {
  if (m_spHelper) m_spHelper->FillRoundRect(r, toAggColor(color), radius);
}

int AGGInlineRenderer::getCompOp() const { return m_spHelper ? m_spHelper->getCompOp() : CompOpSrcOver; }

// Holds for later drawing through the same helper until the saved mode is restored. A mode set
// before binding is lost, because binding resets the helper.
void AGGInlineRenderer::setCompOp(int mode) {
  if (m_spHelper) m_spHelper->setCompOp(mode);
}

}  // namespace UI
