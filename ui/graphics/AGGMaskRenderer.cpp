#include "ui/graphics/AGGMaskRenderer.h"

#include <algorithm>
#include <cmath>

#include "ui/graphics/BitmapAlpha.h"
#include "ui/graphics/Blitters.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/graphics/RectMath.h"

namespace UI {

namespace {
const agg::gray8 kFull(255, 255);

// One mask value onto a pixel: the straight-alpha over with the mask scaled
// by the colour's alpha.
uint32_t maskOver(uint32_t d, unsigned m, uint32_t color) {
  const unsigned A = color >> 24;
  const unsigned s = A == 255 ? m : static_cast<unsigned>(std::nearbyint(static_cast<float>(m * A) / 255.0f));
  if (s == 0) return d;
  if (s == 255) return (m << 24) | (color & 0x00FFFFFFu);
  const unsigned da = d >> 24;
  const unsigned l = ((255 - s) * da + 127) / 255;
  const float q = 255.0f / static_cast<float>(s + l);
  const unsigned ws = static_cast<unsigned>(std::nearbyint(static_cast<float>(s) * q)) & 0xFF;
  const unsigned wd = static_cast<unsigned>(std::nearbyint(static_cast<float>(l) * q)) & 0xFF;
  uint32_t out = (255 - ((255 - da) * (255 - s) + 127) / 255) << 24;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned dc = (d >> shift) & 0xFF, sc = (color >> shift) & 0xFF;
    out |= (((sc * ws + dc * wd + 128) >> 8) & 0xFF) << shift;
  }
  return out;
}

uint32_t maskMax(uint32_t d, unsigned m, uint32_t color) {
  if (m == 0) return d;
  const unsigned da = d >> 24;
  const unsigned top = std::max(m, da);
  if (m >= 128) return (top << 24) | (color & 0x00FFFFFFu);
  const unsigned w = 2 * m;
  uint32_t out = top << 24;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned dc = (d >> shift) & 0xFF, sc = (color >> shift) & 0xFF;
    out |= ((sc * w + dc * (255 - w) + 128) >> 8) << shift;
  }
  return out;
}
}  // namespace

AGGMaskRenderer::AGGMaskRenderer(const String& name, const Size& size)
    : m_strName(name), m_pHelper(std::make_unique<AGGRenderHelperGrey8>(size, 1.0f)) {
  m_pHelper->Clear(Rect(0, -1, 0, -1));
}

AGGMaskRenderer::~AGGMaskRenderer() = default;

void AGGMaskRenderer::clear(const Rect& r) { m_pHelper->Clear(r); }

Size AGGMaskRenderer::getSize() const { return m_pHelper->getSize(); }

unsigned char AGGMaskRenderer::valueAt(int x, int y) const {
  const Size s = getSize();
  if (!m_pHelper->getOwnBuffer() || x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
  return m_pHelper->getOwnBuffer()[static_cast<size_t>(y) * s.width + x];
}

void AGGMaskRenderer::drawLine(unsigned char value, float x1, float y1, float x2, float y2, float width) {
  m_pHelper->DrawLine(agg::gray8(value, 255), x1, y1, x2, y2, width);
}

void AGGMaskRenderer::fillRect(int x1, int y1, int x2, int y2) { m_pHelper->FillRect(x1, y1, x2, y2, kFull); }

void AGGMaskRenderer::fillRect(const Rect& r) { fillRect(r.left, r.top, r.right, r.bottom); }

void AGGMaskRenderer::fillPolygons(const std::vector<float>& xs, const std::vector<float>& ys,
                                   const FloatPaths& further, const Rect& area) {
  m_pHelper->FillPolys(xs, ys, further, area, kFull);
}

void AGGMaskRenderer::drawPolyline(const float* xs, const float* ys, unsigned int count, float width, float gamma) {
  if (m_pHelper->AddStrokedPoly(xs, ys, count, width, gamma)) m_pHelper->RenderSolid(kFull);
}

void AGGMaskRenderer::drawDashedPolylines(const std::vector<float>& xs, const std::vector<float>& ys,
                                          const FloatPaths& further, const Rect& area, float width, float dashLength,
                                          float gapLength, float dashStart, float gamma, bool fitDashes) {
  m_pHelper->DrawDashedPolys(xs, ys, further, area, width, dashLength, gapLength, dashStart, gamma, fitDashes, kFull);
}

void AGGMaskRenderer::fillPolygon(const float* xs, const float* ys, unsigned int count) {
  if (m_pHelper->AddFilledPoly(xs, ys, count)) m_pHelper->RenderSolid(kFull);
}

void AGGMaskRenderer::drawDashedPolyline(const float* xs, const float* ys, unsigned int count, bool fitDashes,
                                         float width, float dashLength, float gapLength, float dashStart,
                                         float gamma) {
  m_pHelper->DrawDashedPoly(xs, ys, count, fitDashes, kFull, width, dashLength, gapLength, dashStart, gamma);
}

void AGGMaskRenderer::drawCircle(float cx, float cy, float width, float radius, float gamma) {
  m_pHelper->DrawCircle(kFull, cx, cy, width, radius, gamma);
}

void AGGMaskRenderer::fillCircle(float cx, float cy, float radius) { m_pHelper->FillCircle(kFull, cx, cy, radius); }

void AGGMaskRenderer::drawArc(float cx, float cy, float width, float radius, float angle1, float angle2,
                              float gamma) {
  m_pHelper->DrawArc(kFull, cx, cy, width, radius, angle1, angle2, gamma);
}

void AGGMaskRenderer::fillPie(const checked_value<float>& apexX, const checked_value<float>& apexY, float cx,
                              float cy, float radius, float angle1, float angle2) {
  m_pHelper->FillPie(kFull, apexX, apexY, cx, cy, radius, angle1, angle2);
}

Rect AGGMaskRenderer::areaRect(const checked_value<Rect>& area) const {
  const Size s = getSize();
  const Rect whole = Gfx::sizeRect(s.width, s.height);
  return area.valid() ? Gfx::intersect(area.get(), whole) : whole;
}

template <typename PixelOp>
void AGGMaskRenderer::compositeRegion(uint32_t* pixels, unsigned int stride, const Rect& region,
                                      const Point& maskOffset, PixelOp op) {
  const agg::int8u* mask = m_pHelper->getOwnBuffer();
  if (!pixels || !mask || Gfx::isEmpty(region)) return;
  const int mw = getSize().width;
  for (int y = region.top; y <= region.bottom; ++y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * stride;
    const agg::int8u* m = mask + static_cast<size_t>(y - maskOffset.y) * mw;
    for (int x = region.left; x <= region.right; ++x) row[x] = op(row[x], m[x - maskOffset.x]);
  }
}

std::shared_ptr<DIBits> AGGMaskRenderer::toBitmap(unsigned int color, const checked_value<Rect>& area,
                                                  std::shared_ptr<DIBits>& reuse) {
  const Size s = getSize();
  std::shared_ptr<DIBits> bitmap = std::move(reuse);
  reuse.reset();
  if (!bitmap || bitmap->getWidth() != s.width || bitmap->getHeight() != s.height) bitmap = DIBits::create(s);
  if (!bitmap || bitmap->isEmpty()) return bitmap;
  setBitmapAlpha(*bitmap, true);
  const uint32_t rgb = color & 0x00FFFFFFu;
  compositeRegion(bitmap->getPixels(), bitmap->getStride(), areaRect(area), Point(0, 0),
                  [rgb](uint32_t, unsigned m) { return (static_cast<uint32_t>(m) << 24) | rgb; });
  return bitmap;
}

void AGGMaskRenderer::compositeOntoBitmap(unsigned int color, const std::shared_ptr<DIBits>& bitmap,
                                          const checked_value<Rect>& area) {
  if (!bitmap || bitmap->isEmpty()) return;
  setBitmapAlpha(*bitmap, true);
  const Rect region = Gfx::intersect(areaRect(area), bitmap->getRect());
  compositeRegion(bitmap->getPixels(), bitmap->getStride(), region, Point(0, 0),
                  [color](uint32_t d, unsigned m) { return maskOver(d, m, color); });
}

void AGGMaskRenderer::compositeOntoContext(MemoryDrawContext& context, unsigned int color) {
  const std::shared_ptr<Native::DIBSection> buffer = context.getDIBSection();
  if (!buffer) return;
  const Point o = context.getOrigin();
  const Size s = getSize();
  const Rect region = Gfx::intersect(Rect(o.x, o.x + s.width - 1, o.y, o.y + s.height - 1),
                                     Gfx::sizeRect(buffer->getWidth(), buffer->getHeight()));
  compositeRegion(buffer->getPixels(), buffer->getStride(), region, o,
                  [color](uint32_t d, unsigned m) { return maskOver(d, m, color); });
}

void AGGMaskRenderer::compositeOntoContextMax(MemoryDrawContext& context, unsigned int color) {
  const std::shared_ptr<Native::DIBSection> buffer = context.getDIBSection();
  if (!buffer) return;
  const Point o = context.getOrigin();
  const Size s = getSize();
  const Rect region = Gfx::intersect(Rect(o.x, o.x + s.width - 1, o.y, o.y + s.height - 1),
                                     Gfx::sizeRect(buffer->getWidth(), buffer->getHeight()));
  compositeRegion(buffer->getPixels(), buffer->getStride(), region, o,
                  [color](uint32_t d, unsigned m) { return maskMax(d, m, color); });
}

}  // namespace UI
