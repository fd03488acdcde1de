#pragma once

#include <boost/any.hpp>
#include <memory>
#include <vector>

#include "ui/graphics/DrawContext.h"

namespace UI {

namespace Native {
class DIBSection;
}

// Called after a text was drawn: (context value, 0, length in bytes, text).
typedef int (*TextDrawnHookFunction)(void* context, int reserved, unsigned int length, const String& text);
struct TextDrawnHook {
  TextDrawnHookFunction function = nullptr;
  void* context = nullptr;
};
// Process-wide; main thread only.
extern TextDrawnHook textDrawnHook;

// The draw context over an off-screen 32-bit buffer of the logical size
// times the backing scale factor.
class MemoryDrawContext : public DrawContext {
 public:
  explicit MemoryDrawContext(const String& name);
  ~MemoryDrawContext() override;

  std::shared_ptr<Native::DIBSection> getDIBSection() const { return m_spBuffer; }
  // A copy of the buffer's words at its pixel size (stride = width, alpha
  // flag clear), with this context's scale factor; null without a buffer.
  std::shared_ptr<DIBits> snapshot();
  boost::any getCachedObject() const { return m_cachedObject; }
  void setCachedObject(const boost::any& value) { m_cachedObject = value; }
  Size getSize() const { return m_size; }

  void setSize(const Size& size, float scale) override;
  void present(const std::vector<Rect>& dirty, void* platformA, void* platformB) override;
  void presentRect(const Rect& r, void* platformA, void* platformB) override;
  void clear() override;
  Point getPresentPoint() override { return m_presentPoint; }
  void setPresentPoint(const Point& p) override { m_presentPoint = p; }
  Rect getClip() override { return m_clip; }
  void setClip(const Rect& r) override;
  Rect getPresentRect() override { return m_presentRect; }
  void setPresentRect(const Rect& r) override { m_presentRect = r; }
  Point getOrigin() override { return m_origin; }
  void setOrigin(const Point& p) override { m_origin = p; }
  float getScaleFactor() override;

  void fillRect(const Rect& r, int style, unsigned int color, unsigned char alpha) override;
  void drawRoundRect(const Rect& r, int radius, int style, unsigned int color, unsigned char alpha) override;
  void drawRoundFrame(const Rect& r, int radius, int thickness, unsigned int color, unsigned char alpha) override;
  void drawLine(const Point& from, const Point& to, unsigned int color, bool antialias, unsigned char alpha) override;
  void drawDottedLine(bool vertical, int position, int from, int to, unsigned int color,
                      unsigned char alpha) override;
  void setPixel(const Point& p, unsigned int color, unsigned char alpha) override;

  void drawText(Font* font, const Point& at, const String& text, unsigned int color, unsigned char alpha) override;
  void drawTextAligned(Font* font, const Rect& box, const Point& at, const String& text, unsigned int color,
                       unsigned char alpha, int hAlign, int vAlign) override;

  void drawDIBits(DIBits* bitmap, const Rect& source, const Point& at, unsigned char alpha) override;
  void drawDIBSection(const std::shared_ptr<Native::DIBSection>& buffer, const Rect& source, const Point& at,
                      bool blend, unsigned char alpha) override;
  void drawContext(MemoryDrawContext* other, const Rect& source, const Point& at, bool blend,
                   unsigned char alpha) override;
  void drawContextUnscaled(MemoryDrawContext* other, const Rect& source, const Point& at, bool blend,
                           unsigned char alpha) override;
  void drawDIBitsUnscaled(DIBits* bitmap, const Rect& source, const Point& at, unsigned char alpha) override;
  void stretchDIBits(DIBits* bitmap, const Rect& source, const Rect& destination, unsigned char alpha) override;
  void stretchDIBitsWithFilter(DIBits* bitmap, const Rect& source, const Rect& destination, unsigned char alpha,
                               int filter) override;
  void drawBitmap(Image* image, const Point& at, unsigned char alpha) override;

  using DrawContext::drawBitmap;
  using DrawContext::stretchDIBits;
  using DrawContext::stretchDIBitsWithFilter;

  // Makes a new buffer of the size at the scale (opaque black).
  virtual void rebuild(const Size& size, float scale);

 private:
  Rect deviceClip() const;
  void pixelRule(int x, int y, unsigned int color, unsigned char alpha);
  void afterText(const Rect& drawn, const String& text);
  // keep: the stretched pixels are the bitmap's kept stretch (a picture at
  // another scale), blended from there.
  void stretchInto(const DIBits& bitmap, const Rect& sourcePixels, const Rect& destination, unsigned char alpha,
                   int filter, bool keep = false);

  std::shared_ptr<Native::DIBSection> m_spBuffer;
  Size m_size{-1, -1};
  Rect m_clip{0, -1, 0, -1};
  Rect m_presentRect{0, -1, 0, -1};
  Point m_origin{0, 0};
  Point m_presentPoint{0, 0};
  boost::any m_cachedObject;
};

}  // namespace UI
