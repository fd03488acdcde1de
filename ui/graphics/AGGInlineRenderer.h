#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/graphics/AGGRenderHelper.h"

namespace UI {

class DrawContext;
class MemoryDrawContext;
class DIBits;
class SVGImage;

// The widgets' anti-aliased drawing object, made on the stack in a draw
// operation. Bound to a memory draw context it shares the context's cached
// render helper; each binding starts from source-over compositing and a
// linear coverage table and gives the helper back as it found it, so one
// widget's settings never reach the next, nor a renderer it draws around.
// Colours are 0xAARRGGBB; coordinates are logical, relative to the context's
// origin. An unbound renderer ignores every call.
class AGGInlineRenderer {
 public:
  AGGInlineRenderer() = default;
  AGGInlineRenderer(const String& name, DrawContext* context);
  // A private helper over the bitmap from the area's top-left corner.
  AGGInlineRenderer(const String& name, DIBits& bitmap, const checked_value<Rect>& area);
  ~AGGInlineRenderer();
  AGGInlineRenderer(const AGGInlineRenderer&) = delete;
  AGGInlineRenderer& operator=(const AGGInlineRenderer&) = delete;

  void bindDrawContext(DrawContext* context);
  static std::shared_ptr<AGGRenderHelperRGBA> findOrMakeCachedRenderHelper(MemoryDrawContext* context);

  bool isBound() const { return static_cast<bool>(m_spHelper); }
  const std::shared_ptr<AGGRenderHelperRGBA>& getHelper() const { return m_spHelper; }

  void clear(const Rect& r);
  // The picture's paths through this renderer's helper.
  void renderSVG(SVGImage& image);
  Size getSize() const;
  void drawLine(unsigned int color, float x1, float y1, float x2, float y2, float width);
  void drawDashedPolyline(const float* xs, const float* ys, unsigned int count, unsigned int color, bool fitDashes,
                          float width, float dashLength, float gapLength, float dashStart, float gamma);
  void drawDashedPolylines(const std::vector<float>& xs, const std::vector<float>& ys, FloatPaths further,
                           const Rect& area, float width, float dashLength, float gapLength, float dashStart,
                           float gamma, unsigned int color, bool fitDashes);
  void drawPolyline(const float* xs, const float* ys, unsigned int count, unsigned int color, float width,
                    float gamma);
  void drawPolylineWithGradient(const float* xs, const float* ys, unsigned int count, unsigned int color1,
                                unsigned int color2, float width, float gamma, GradientMode mode);
  void drawPolylineWithGradientRange(const float* xs, const float* ys, unsigned int count, unsigned int color1,
                                     unsigned int color2, float width, double start, double end, float gamma,
                                     GradientMode mode);
  void drawPolylineWithGradientFn(const float* xs, const float* ys, unsigned int count, unsigned int color1,
                                  unsigned int color2, float width, double start, double end, float gamma,
                                  GradientMode mode, std::function<float(float)> shape);
  void fillPolygon(const float* xs, const float* ys, unsigned int count, unsigned int color);
  void fillPolygonWithGradient(const float* xs, const float* ys, unsigned int count, unsigned int color1,
                               unsigned int color2, GradientMode mode);
  // gradient holds gradientCount shape values (0 to 1) over the extent.
  void fillPolygonWithGradientArray(const float* xs, const float* ys, unsigned int count, unsigned int color1,
                                    unsigned int color2, const float* gradient, unsigned int gradientCount,
                                    GradientMode mode);
  void fillPolygons(const std::vector<float>& xs, const std::vector<float>& ys, FloatPaths further, const Rect& area,
                    unsigned int color);
  void fillRect(int x1, int y1, int x2, int y2, unsigned int color);
  void fillRect(const Rect& r, unsigned int color);
  void drawCircle(unsigned int color, float cx, float cy, float width, float radius, float gamma);
  void fillCircle(unsigned int color, float cx, float cy, float radius);
  void drawArc(unsigned int color, float cx, float cy, float width, float radius, float angle1, float angle2,
               float gamma);
  void fillPie(unsigned int color, const checked_value<float>& apexX, const checked_value<float>& apexY, float cx,
               float cy, float radius, float angle1, float angle2);
  void drawRoundRect(const Rect& r, unsigned int color, float radius, float width);
  void fillRoundRect(const Rect& r, unsigned int color, float radius);
  int getCompOp() const;
  void setCompOp(int mode);

 private:
  void release();

  String m_strName;
  std::shared_ptr<AGGRenderHelperRGBA> m_spHelper;
  // The shared helper's settings when this renderer was bound.
  bool m_bRestore = false;
  int m_iSavedCompOp = CompOpSrcOver;
  float m_fSavedGamma = 1.0f;
};

}  // namespace UI
