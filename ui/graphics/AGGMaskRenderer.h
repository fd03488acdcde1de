#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/graphics/AGGRenderHelper.h"

namespace UI {

class DIBits;
class MemoryDrawContext;

// Draws anti-aliased shapes into an 8-bit coverage mask of its own, then
// turns the mask into colour: a new bitmap, or composited onto a bitmap or
// a memory draw context. Mask pixel (x, y) goes to bitmap pixel (x, y).
class AGGMaskRenderer {
 public:
  AGGMaskRenderer(const String& name, const Size& size);
  ~AGGMaskRenderer();
  AGGMaskRenderer(const AGGMaskRenderer&) = delete;
  AGGMaskRenderer& operator=(const AGGMaskRenderer&) = delete;

  void clear(const Rect& r);
  Size getSize() const;
  // Mask value at a pixel; 0 outside the mask.
  unsigned char valueAt(int x, int y) const;

  void drawLine(unsigned char value, float x1, float y1, float x2, float y2, float width);
  void fillRect(int x1, int y1, int x2, int y2);
  void fillRect(const Rect& r);
  void fillPolygons(const std::vector<float>& xs, const std::vector<float>& ys, const FloatPaths& further,
                    const Rect& area);
  void drawPolyline(const float* xs, const float* ys, unsigned int count, float width, float gamma);
  void drawDashedPolylines(const std::vector<float>& xs, const std::vector<float>& ys, const FloatPaths& further,
                           const Rect& area, float width, float dashLength, float gapLength, float dashStart,
                           float gamma, bool fitDashes);
  void fillPolygon(const float* xs, const float* ys, unsigned int count);
  void drawDashedPolyline(const float* xs, const float* ys, unsigned int count, bool fitDashes, float width,
                          float dashLength, float gapLength, float dashStart, float gamma);
  void drawCircle(float cx, float cy, float width, float radius, float gamma);
  void fillCircle(float cx, float cy, float radius);
  void drawArc(float cx, float cy, float width, float radius, float angle1, float angle2, float gamma);
  void fillPie(const checked_value<float>& apexX, const checked_value<float>& apexY, float cx, float cy,
               float radius, float angle1, float angle2);

  // Pixels of the area become (mask << 24) | colour's RGB; reuse is taken
  // when it has the mask's size and is left empty.
  std::shared_ptr<DIBits> toBitmap(unsigned int color, const checked_value<Rect>& area,
                                   std::shared_ptr<DIBits>& reuse);
  void compositeOntoBitmap(unsigned int color, const std::shared_ptr<DIBits>& bitmap,
                           const checked_value<Rect>& area);
  // The mask's top-left goes to the context's origin in buffer pixels.
  void compositeOntoContext(MemoryDrawContext& context, unsigned int color);
  void compositeOntoContextMax(MemoryDrawContext& context, unsigned int color);

 private:
  Rect areaRect(const checked_value<Rect>& area) const;
  template <typename PixelOp>
  void compositeRegion(uint32_t* pixels, unsigned int stride, const Rect& region, const Point& maskOffset, PixelOp op);

  String m_strName;
  std::unique_ptr<AGGRenderHelperGrey8> m_pHelper;
};

}  // namespace UI
