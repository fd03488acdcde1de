#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"

namespace UI {

class Font;
class DIBits;
class Image;
class MemoryDrawContext;
namespace Native {
class DIBSection;
}

// The drawing interface of the widget toolkit. Coordinates are logical
// units; the origin is added to every point and rectangle of a drawing call,
// the clip is kept in context coordinates (origin already applied). Colours
// are 0xAARRGGBB; operations that take a colour also take an opacity byte and
// ignore the colour's own top byte.
class DrawContext : private noncopyable {
 public:
  explicit DrawContext(const String& name) : m_strName(name) {}

  virtual void setSize(const Size& size, float scale) = 0;
  virtual void present(const std::vector<Rect>& dirty, void* platformA, void* platformB) = 0;
  virtual void presentRect(const Rect& r, void* platformA, void* platformB) = 0;
  virtual void clear() = 0;
  virtual Point getPresentPoint() = 0;
  virtual void setPresentPoint(const Point& p) = 0;
  virtual Rect getClip() = 0;
  virtual void setClip(const Rect& r) = 0;
  virtual Rect getPresentRect() = 0;
  virtual void setPresentRect(const Rect& r) = 0;
  virtual Point getOrigin() = 0;
  virtual void setOrigin(const Point& p) = 0;
  virtual float getScaleFactor() = 0;

  // style 0: one-device-pixel frame; style 1: filled; others draw nothing.
  virtual void fillRect(const Rect& r, int style, unsigned int color, unsigned char alpha) = 0;
  virtual void drawRoundRect(const Rect& r, int radius, int style, unsigned int color, unsigned char alpha) = 0;
  virtual void drawRoundFrame(const Rect& r, int radius, int thickness, unsigned int color,
                              unsigned char alpha) = 0;
  virtual void drawLine(const Point& from, const Point& to, unsigned int color, bool antialias,
                        unsigned char alpha) = 0;
  // Every second pixel from `from` to `to` of the line x = position
  // (vertical) or y = position.
  virtual void drawDottedLine(bool vertical, int position, int from, int to, unsigned int color,
                              unsigned char alpha);
  virtual void setPixel(const Point& p, unsigned int color, unsigned char alpha) = 0;

  virtual void drawText(Font* font, const Point& at, const String& text, unsigned int color,
                        unsigned char alpha) = 0;
  virtual void drawTextAligned(Font* font, const Rect& box, const Point& at, const String& text,
                               unsigned int color, unsigned char alpha, int hAlign, int vAlign) = 0;

  virtual void drawDIBits(DIBits* bitmap, const Rect& source, const Point& at, unsigned char alpha) = 0;
  virtual void drawDIBSection(const std::shared_ptr<Native::DIBSection>& buffer, const Rect& source,
                              const Point& at, bool blend, unsigned char alpha) = 0;
  virtual void drawContext(MemoryDrawContext* other, const Rect& source, const Point& at, bool blend,
                           unsigned char alpha) = 0;
  virtual void drawContextUnscaled(MemoryDrawContext* other, const Rect& source, const Point& at, bool blend,
                                   unsigned char alpha) = 0;
  // Device pixels throughout; alpha 0 selects dithered per-pixel compositing.
  virtual void drawDIBitsUnscaled(DIBits* bitmap, const Rect& source, const Point& at, unsigned char alpha) = 0;
  // Source in the bitmap's pixels, destination logical.
  virtual void stretchDIBits(DIBits* bitmap, const Rect& source, const Rect& destination,
                             unsigned char alpha) = 0;
  // filter 0 area average, 1 bilinear.
  virtual void stretchDIBitsWithFilter(DIBits* bitmap, const Rect& source, const Rect& destination,
                                       unsigned char alpha, int filter) = 0;
  virtual void drawBitmap(Image* image, const Point& at, unsigned char alpha) = 0;

  virtual ~DrawContext() = default;

  void drawBitmap(const std::shared_ptr<Image>& image, const Point& at, unsigned char alpha) {
    if (image) drawBitmap(image.get(), at, alpha);
  }
  void stretchDIBits(const std::shared_ptr<DIBits>& bitmap, const Rect& source, const Rect& destination,
                     unsigned char alpha) {
    if (bitmap) stretchDIBits(bitmap.get(), source, destination, alpha);
  }
  void stretchDIBitsWithFilter(const std::shared_ptr<DIBits>& bitmap, const Rect& source,
                               const Rect& destination, unsigned char alpha, int filter) {
    if (bitmap) stretchDIBitsWithFilter(bitmap.get(), source, destination, alpha, filter);
  }

 private:
  String m_strName;
};

// Gamma exponents for anti-aliased coverage tables.
float strokeGamma(bool thicken, float width);
float contrastGamma(int contrast, float size);

}  // namespace UI
