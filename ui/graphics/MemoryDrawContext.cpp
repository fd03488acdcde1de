/*
 * Draws shapes, text and bitmaps into an off-screen pixel buffer. Callers usually give logical
 * coordinates, to which the origin is added before scaling to buffer pixels; the clip is logical
 * too but does not move with the origin. A frame runs from setSize, which makes the buffer when
 * needed and opens the clip, through setClip, setOrigin and the drawing calls, to present, which
 * voids the logical size. At scale 1 lines and rounded rectangles use integer pixel routines, at
 * other scales an AGG renderer made for this context. The unscaled variants take buffer pixels
 * directly.
 */
#include "ui/graphics/MemoryDrawContext.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "TsBase/Util/Random.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/Blitters.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/HotDraw.h"
#include "ui/graphics/PixelShapes.h"
#include "ui/graphics/RectMath.h"

namespace UI {

TextDrawnHook textDrawnHook;

namespace {

// Halves go away from zero: 5 at scale 1.5 is 7.5 and gives 8, and -5 gives -8.
inline int scaleCoord(int v, float s) { return Gfx::roundHalfAway(static_cast<float>(v) * s); }

// Replaces the top byte: 0xFF102030 with alpha 128 becomes 0x80102030. The AGG calls below take
// their opacity this way, while the pixel routines get it as a separate argument.
inline unsigned int withAlpha(unsigned int color, unsigned char alpha) {
  return (color & 0x00FFFFFFu) | (static_cast<unsigned int>(alpha) << 24);
}

// Cuts a stretch's source rectangle to its bitmap and the destination by
// the same proportion, so that no pixel outside the bitmap is read.
bool clipStretch(Rect& source, const Rect& bounds, Rect& destination) {
  const Rect s = Gfx::intersect(source, bounds);
  if (Gfx::isEmpty(s) || Gfx::isEmpty(destination)) return false;
  if (s == source) return true;
  // The factors come from the uncut rectangles, whose edges are inclusive. Source columns -2 to 7
  // onto destination 0 to 19, with a bitmap starting at 0, give fx = 2: two columns are lost on
  // the left, so source 0 to 7 goes to destination 4 to 19.
  const double fx = static_cast<double>(Gfx::width(destination)) / Gfx::width(source);
  const double fy = static_cast<double>(Gfx::height(destination)) / Gfx::height(source);
  Rect d;
  d.left = destination.left + static_cast<int>(std::lround((s.left - source.left) * fx));
  d.right = destination.right - static_cast<int>(std::lround((source.right - s.right) * fx));
  d.top = destination.top + static_cast<int>(std::lround((s.top - source.top) * fy));
  d.bottom = destination.bottom - static_cast<int>(std::lround((source.bottom - s.bottom) * fy));
  // When shrinking, the part that is left can round to nothing. Both rectangles are written after
  // this test, so a false result leaves the caller's values as they were.
  if (Gfx::isEmpty(d)) return false;
  source = s;
  destination = d;
  return true;
}

}  // namespace

MemoryDrawContext::MemoryDrawContext(const String& name) : DrawContext(name) {}

MemoryDrawContext::~MemoryDrawContext() {
  // The cached value goes first, so one that refers to the buffer is dropped while this context
  // still holds the buffer.
  m_cachedObject = boost::any();
  m_spBuffer.reset();
}

std::shared_ptr<DIBits> MemoryDrawContext::snapshot() {
  if (!m_spBuffer) return nullptr;
  std::shared_ptr<DIBits> bitmap = DIBits::create(m_spBuffer->getPixelSize());
  if (!bitmap) return nullptr;
  bitmap->setScaleFactor(getScaleFactor());
  // A buffer without pixels gives an empty bitmap, not null; null means there is no buffer or no
  // bitmap could be made.
  if (!bitmap->isEmpty())
    copyDIBSectionToDIBits(m_spBuffer, Gfx::sizeRect(m_spBuffer->getWidth(), m_spBuffer->getHeight()), bitmap,
                           Point(0, 0), false, 255, checked_value<Rect>());
  return bitmap;
}

void MemoryDrawContext::setSize(const Size& size, float scale) {
  const int pw = scaleCoord(size.width, scale), ph = scaleCoord(size.height, scale);
  // The scale is compared as well as the pixel size, because two scales can round to the same
  // pixel size while the buffer carries its own factor. A matching buffer is kept with its old
  // contents.
  if (!m_spBuffer || pw != m_spBuffer->getWidth() || ph != m_spBuffer->getHeight() || getScaleFactor() != scale)
    rebuild(size, scale);
  // The clip opens to the whole logical area on each call, even when the buffer is kept, so a clip
  // from the previous frame does not carry over.
  m_clip = Rect(0, size.width - 1, 0, size.height - 1);
  m_size = size;
}

void MemoryDrawContext::rebuild(const Size& size, float scale) {
  const Size pixels(scaleCoord(size.width, scale), scaleCoord(size.height, scale));
  m_spBuffer = Native::DIBSection::create(pixels, scale);
  // A value cached for the old buffer must not be found beside the new one.
  m_cachedObject = boost::any();
  if (m_spBuffer->getPixels())
    fillPixels(m_spBuffer->getPixels(), m_spBuffer->getStride(),
               Gfx::sizeRect(m_spBuffer->getWidth(), m_spBuffer->getHeight()),
               Gfx::sizeRect(m_spBuffer->getWidth(), m_spBuffer->getHeight()), 0xFF000000u, 255);
}

void MemoryDrawContext::present(const std::vector<Rect>& dirty, void* platformA, void* platformB) {
  for (const Rect& r : dirty) presentRect(r, platformA, platformB);
  // Ends the frame. With this size setClip yields an empty clip, so setSize has to run again
  // before the next frame sets one; the buffer and its pixels stay.
  m_size = Size(-1, -1);
}

void MemoryDrawContext::presentRect(const Rect&, void*, void*) {
  // The native view draws the buffer itself; the platform's present
  // operation has nothing to do here.
}

// Ignores the clip and zeroes the alpha byte too, unlike rebuild, which leaves opaque black. It
// goes row by row over the width, because the stride may be larger.
void MemoryDrawContext::clear() {
  if (!m_spBuffer || !m_spBuffer->getPixels() || m_spBuffer->getWidth() <= 0 || m_spBuffer->getHeight() <= 0) return;
  for (int y = 0; y < m_spBuffer->getHeight(); ++y) std::fill_n(m_spBuffer->row(y), m_spBuffer->getWidth(), 0u);
}

// The rectangle is in logical canvas coordinates, without the origin. It replaces the former clip
// and is not intersected with it, so a caller can widen the clip again up to the logical size.
void MemoryDrawContext::setClip(const Rect& r) {
  m_clip = Gfx::intersect(r, Rect(0, m_size.width - 1, 0, m_size.height - 1));
}

float MemoryDrawContext::getScaleFactor() { return m_spBuffer ? m_spBuffer->getScaleFactor() : 1.0f; }

Rect MemoryDrawContext::deviceClip() const {
  if (!m_spBuffer) return Rect(0, -1, 0, -1);
  // Cutting to the buffer matters because pixelRule does no bounds check and scaling can round an
  // edge past the last pixel.
  return Gfx::intersect(Gfx::scaled(m_clip, m_spBuffer->getScaleFactor()),
                        Gfx::sizeRect(m_spBuffer->getWidth(), m_spBuffer->getHeight()));
}

void MemoryDrawContext::fillRect(const Rect& r, int style, unsigned int color, unsigned char alpha) {
  if (!m_spBuffer || !m_spBuffer->getPixels()) return;
  const float s = getScaleFactor();
  const Rect device = Gfx::scaled(Gfx::offset(r, m_origin), s);
  // Opacity comes from the alpha argument alone; the top byte of the colour is overwritten. Note
  // the argument order below: framePixels takes the clip before the rectangle, fillPixels after
  // it.
  const unsigned int c = color | 0xFF000000u;
  if (style == 0)
    framePixels(m_spBuffer->getPixels(), m_spBuffer->getStride(), deviceClip(), device, c, alpha);
  else if (style == 1)
    fillPixels(m_spBuffer->getPixels(), m_spBuffer->getStride(), device, deviceClip(), c, alpha);
}

void MemoryDrawContext::drawRoundRect(const Rect& r, int radius, int style, unsigned int color, unsigned char alpha) {
  if (!m_spBuffer || !m_spBuffer->getPixels() || (style != 0 && style != 1)) return;
  // The integer routine needs the origin added here. The AGG renderer is handed this context and
  // gets the rectangle without the origin, so adding it before those calls would change what they
  // receive.
  if (getScaleFactor() == 1.0f) {
    roundRectPixels(m_spBuffer->getPixels(), m_spBuffer->getStride(), deviceClip(), Gfx::offset(r, m_origin), radius,
                    style == 1, color | 0xFF000000u, alpha);
    return;
  }
  AGGInlineRenderer renderer(String(), this);
  if (style == 0)
    renderer.drawRoundRect(r, withAlpha(color, alpha), static_cast<float>(radius), 1.0f);
  else
    renderer.fillRoundRect(r, withAlpha(color, alpha), static_cast<float>(radius));
}

void MemoryDrawContext::drawRoundFrame(const Rect& r, int radius, int thickness, unsigned int color,
                                       unsigned char alpha) {
  if (!m_spBuffer || !m_spBuffer->getPixels()) return;
  roundFramePixels(m_spBuffer->getPixels(), m_spBuffer->getStride(), deviceClip(),
                   Gfx::scaled(Gfx::offset(r, m_origin), getScaleFactor()), radius, thickness, color | 0xFF000000u,
                   alpha);
}

void MemoryDrawContext::drawLine(const Point& from, const Point& to, unsigned int color, bool antialias,
                                 unsigned char alpha) {
  if (!m_spBuffer || !m_spBuffer->getPixels()) return;
  if (getScaleFactor() == 1.0f) {
    // Both end points are moved by the origin in whole pixels; the AGG call further down gets them
    // without it.
    const Point a(from.x + m_origin.x, from.y + m_origin.y), b(to.x + m_origin.x, to.y + m_origin.y);
    if (antialias)
      drawLinePixelsAntialiased(m_spBuffer->getPixels(), m_spBuffer->getStride(), deviceClip(), a.x, a.y, b.x, b.y,
                                color | 0xFF000000u, alpha);
    else
      drawLinePixels(m_spBuffer->getPixels(), m_spBuffer->getStride(), deviceClip(), a.x, a.y, b.x, b.y,
                     color | 0xFF000000u, alpha);
    return;
  }
  AGGInlineRenderer renderer(String(), this);
  // Half a unit moves each end from the corner to the middle of its logical pixel, so a line of
  // width 1 covers that pixel and does not straddle two.
  renderer.drawLine(withAlpha(color, alpha), from.x + 0.5f, from.y + 0.5f, to.x + 0.5f, to.y + 0.5f, 1.0f);
}

// Writes one buffer pixel without checking the buffer or the bounds, so callers clip to deviceClip
// first. The result is opaque whatever the alpha, and alpha 0 leaves the word untouched.
void MemoryDrawContext::pixelRule(int x, int y, unsigned int color, unsigned char alpha) {
  uint32_t& d = m_spBuffer->row(y)[x];
  if (alpha == 255) {
    d = color | 0xFF000000u;
  } else if (alpha != 0) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
      const unsigned dc = (d >> shift) & 0xFF, cc = (color >> shift) & 0xFF;
      // Adds 128 to round and divides by 256. Old 200 and new 100 at alpha 128 give 25400 + 12800
      // + 128 = 38328, and so 149. The largest sum, 255 * 255 + 128, gives 254, so no channel
      // spills into the next.
      out |= ((dc * (255u - alpha) + cc * alpha + 128) >> 8) << shift;
    }
    d = out;
  }
}

void MemoryDrawContext::drawDottedLine(bool vertical, int position, int from, int to, unsigned int color,
                                       unsigned char alpha) {
  if (!m_spBuffer || !m_spBuffer->getPixels()) return;
  if (getScaleFactor() != 1.0f) {
    const float p = static_cast<float>(position);
    // The fixed position is repeated for both ends on one axis, and the range runs along the
    // other.
    const float xs[2] = {vertical ? p : static_cast<float>(from), vertical ? p : static_cast<float>(to)};
    const float ys[2] = {vertical ? static_cast<float>(from) : p, vertical ? static_cast<float>(to) : p};
    AGGInlineRenderer renderer(String(), this);
    renderer.drawDashedPolyline(xs, ys, 2, withAlpha(color, alpha), false, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f);
    return;
  }
  const Rect clip = deviceClip();
  const int fixed = position + (vertical ? m_origin.x : m_origin.y);
  const int lo = vertical ? clip.left : clip.top, hi = vertical ? clip.right : clip.bottom;
  // Tests the axis across the line. An empty clip has lo above hi and so stops here, or leaves the
  // loop below without a step.
  if (fixed < lo || fixed > hi) return;
  const int f = from + (vertical ? m_origin.y : m_origin.x);
  long long first = std::max(f, vertical ? clip.top : clip.left);
  // The 64-bit sum keeps a very large end from overflowing, and the loop variable can then step
  // past the last pixel without wrapping.
  const long long last = std::min(static_cast<long long>(to) + (vertical ? m_origin.y : m_origin.x),
                                  static_cast<long long>(vertical ? clip.bottom : clip.right));
  // Keeps the dots in step with the line's own start, not with the clip. A line from 3 clipped at
  // 10 has an odd sum, so it begins at 11, one of 3, 5, 7, 9, 11; otherwise partial repaints would
  // shift the pattern.
  first += (f + first) & 1;
  for (long long v = first; v <= last; v += 2) {
    if (vertical)
      pixelRule(fixed, static_cast<int>(v), color, alpha);
    else
      pixelRule(static_cast<int>(v), fixed, color, alpha);
  }
}

void MemoryDrawContext::setPixel(const Point& p, unsigned int color, unsigned char alpha) {
  if (!m_spBuffer || !m_spBuffer->getPixels()) return;
  const float s = getScaleFactor();
  // One logical pixel becomes a square of n by n buffer pixels: at scale 2, x = 5 fills columns 10
  // and 11.
  const int n = Gfx::roundHalfAway(s);
  const int x0 = scaleCoord(p.x + m_origin.x, s), y0 = scaleCoord(p.y + m_origin.y, s);
  const Rect block = Gfx::intersect(Rect(x0, x0 + n - 1, y0, y0 + n - 1), deviceClip());
  for (int y = block.top; y <= block.bottom; ++y)
    for (int x = block.left; x <= block.right; ++x) pixelRule(x, y, color, alpha);
}

void MemoryDrawContext::afterText(const Rect& drawn, const String& text) {
  // Text that touched no pixels neither reaches the hook nor flashes.
  if (Gfx::isEmpty(drawn)) return;
  if (textDrawnHook.function) textDrawnHook.function(textDrawnHook.context, 0, text.Length(), text);
  if (hotDrawTextOnly && hotDrawModePermitsFlash(hotDrawMode)) {
    static std::unique_ptr<Util::Random> flashRandom;
    if (!flashRandom) flashRandom = std::make_unique<Util::Random>();
    const unsigned r = flashRandom->NextInt();
    setClip(drawn);
    // The drawn rectangle already includes the origin, and fillRect adds the origin again, so it
    // has to be zero here.
    setOrigin(Point(0, 0));
    // Bits 16 to 23 get a value from 50 to 254: r = 1000 leaves 180, plus 50 is 230, giving
    // 0xFFE60000. The fill is opaque and covers the text.
    fillRect(drawn, 1, 0xFF000000u | ((50u + r % 205u) << 16), 255);
  }
}

void MemoryDrawContext::drawText(Font* font, const Point& at, const String& text, unsigned int color,
                                 unsigned char alpha) {
  if (!m_spBuffer || !font) return;
  // The font gets logical coordinates and the logical clip, not deviceClip, together with the
  // buffer. The box is empty because both alignments are 0.
  const Rect drawn = font->drawText(Point(at.x + m_origin.x, at.y + m_origin.y), text, color | 0xFF000000u, alpha,
                                    m_clip, *m_spBuffer, 0, 0, Rect(0, -1, 0, -1));
  afterText(drawn, text);
}

void MemoryDrawContext::drawTextAligned(Font* font, const Rect& box, const Point& at, const String& text,
                                        unsigned int color, unsigned char alpha, int hAlign, int vAlign) {
  if (!m_spBuffer || !font) return;
  // On an axis with alignment 1 the origin is left out of the point, since the box passed below
  // already carries it. With origin x 100 and at.x 5, the font gets 105 for other alignments and 5
  // for alignment 1.
  const Point p(hAlign == 1 ? at.x : at.x + m_origin.x, vAlign == 1 ? at.y : at.y + m_origin.y);
  const Rect drawn = font->drawText(p, text, color | 0xFF000000u, alpha, m_clip, *m_spBuffer, hAlign, vAlign,
                                    Gfx::offset(box, m_origin));
  afterText(drawn, text);
}

void MemoryDrawContext::stretchInto(const DIBits& bitmap, const Rect& sourcePixels, const Rect& destination,
                                    unsigned char alpha, int filter, bool keep) {
  if (!m_spBuffer || !m_spBuffer->getPixels() || bitmap.isEmpty()) return;
  // Working copies, because clipStretch narrows both rectangles. The source is in bitmap pixels,
  // the destination in buffer pixels with the origin already added.
  Rect source = sourcePixels, dest = destination;
  if (!clipStretch(source, bitmap.getRect(), dest)) return;
  // The kept stretch samples as the stretch below does where the stretch
  // neither copies 1:1 nor moves a destination edge that leaves the buffer.
  const int w = Gfx::width(dest), h = Gfx::height(dest);
  if (keep && filter == 0 && (Gfx::width(source) != w || Gfx::height(source) != h) && dest.left >= 0 &&
      dest.top >= 0 && dest.right < static_cast<int>(m_spBuffer->getStride())) {
    const Rect drawn = Gfx::intersect(dest, deviceClip());
    if (Gfx::isEmpty(drawn)) return;
    // The kept picture has the size of the whole destination, not of the clipped part, so repaints
    // with different clips ask for the same stretch.
    const DIBits* kept = bitmap.keptStretch(source, w, h);
    if (!kept) return;
    // Rows and columns of the kept picture count from the destination's corner: with dest.left 10
    // and a clip starting at 14, reading begins at column 4.
    for (int y = drawn.top; y <= drawn.bottom; ++y)
      Blend::overRow(kept->getRow(y - dest.top) + (drawn.left - dest.left),
                     m_spBuffer->getPixels() + static_cast<size_t>(y) * m_spBuffer->getStride() + drawn.left,
                     Gfx::width(drawn), alpha);
    return;
  }
  stretchPixelsBlended(bitmap.getPixels(), bitmap.getStride(), source, m_spBuffer->getPixels(),
                       m_spBuffer->getStride(), dest, checked_value<Rect>(deviceClip()), alpha, filter);
}

void MemoryDrawContext::drawDIBits(DIBits* bitmap, const Rect& source, const Point& at, unsigned char alpha) {
  if (!m_spBuffer || !bitmap || bitmap->isEmpty()) return;
  const float s = getScaleFactor();
  const Point p(at.x + m_origin.x, at.y + m_origin.y);
  // With equal scales the pixels are copied one to one, with no resampling.
  if (bitmap->getScaleFactor() == s) {
    copyDIBitsToDIBSection(*bitmap, Gfx::scaled(source, s), *m_spBuffer, Point(scaleCoord(p.x, s), scaleCoord(p.y, s)),
                           alpha, checked_value<Rect>(deviceClip()));
    return;
  }
  // The logical source is turned into bitmap pixels with the bitmap's own factor, while the
  // destination keeps the source's logical size and uses this context's factor. A source 16 wide
  // placed at 20 covers logical 20 to 35, whatever the bitmap's scale.
  const Rect sourcePixels = Gfx::scaled(source, bitmap->getScaleFactor());
  const Rect dest =
      Gfx::scaled(Rect(p.x, p.x + Gfx::width(source) - 1, p.y, p.y + Gfx::height(source) - 1), s);
  stretchInto(*bitmap, sourcePixels, dest, alpha, 0, true);
}

void MemoryDrawContext::drawDIBSection(const std::shared_ptr<Native::DIBSection>& buffer, const Rect& source,
                                       const Point& at, bool blend, unsigned char alpha) {
  if (!m_spBuffer || !buffer) return;
  const float s = getScaleFactor();
  // The buffer's own factor is not consulted: the source is scaled by this context's factor and
  // copied without stretching, so the buffer has to be at the same scale.
  const Point topLeft(scaleCoord(source.left, s), scaleCoord(source.top, s));
  const Size size(scaleCoord(Gfx::width(source), s), scaleCoord(Gfx::height(source), s));
  copyDIBSectionRect(*buffer, topLeft, size, m_spBuffer,
                     Point(scaleCoord(at.x + m_origin.x, s), scaleCoord(at.y + m_origin.y, s)), blend, alpha,
                     checked_value<Rect>(deviceClip()));
}

void MemoryDrawContext::drawContext(MemoryDrawContext* other, const Rect& source, const Point& at, bool blend,
                                    unsigned char alpha) {
  if (!m_spBuffer || !other || !other->m_spBuffer) return;
  const float s = getScaleFactor();
  const std::shared_ptr<Native::DIBSection>& src = other->m_spBuffer;
  const Point p(at.x + m_origin.x, at.y + m_origin.y);
  if (other->getScaleFactor() == s) {
    const Rect device = Gfx::scaled(source, s);
    copyDIBSectionRect(*src, Point(device.left, device.top), Size(Gfx::width(device), Gfx::height(device)), m_spBuffer,
                       Point(scaleCoord(p.x, s), scaleCoord(p.y, s)), blend, alpha, checked_value<Rect>(deviceClip()));
    return;
  }
  if (!src->getPixels() || !m_spBuffer->getPixels()) return;
  // Each side uses its own scale. The source is then cut to the other context's buffer, so that
  // the stretch reads no pixel beyond it.
  Rect sourcePixels = Gfx::scaled(source, other->getScaleFactor());
  Rect dest = Gfx::scaled(Rect(p.x, p.x + Gfx::width(source) - 1, p.y, p.y + Gfx::height(source) - 1), s);
  if (!clipStretch(sourcePixels, Gfx::sizeRect(src->getWidth(), src->getHeight()), dest)) return;
  stretchPixelsBlended(src->getPixels(), src->getStride(), sourcePixels, m_spBuffer->getPixels(),
                       m_spBuffer->getStride(), dest, checked_value<Rect>(deviceClip()), alpha, 0);
}

void MemoryDrawContext::drawContextUnscaled(MemoryDrawContext* other, const Rect& source, const Point& at, bool blend,
                                            unsigned char alpha) {
  if (!m_spBuffer || !other || !other->m_spBuffer) return;
  // Source, position, origin and clip are passed on as they stand, as buffer pixels. That is why
  // m_clip is used here and not deviceClip, which would scale it.
  copyDIBSectionRectLayered(*other->m_spBuffer, Point(source.left, source.top),
                            Size(Gfx::width(source), Gfx::height(source)), m_spBuffer,
                            Point(at.x + m_origin.x, at.y + m_origin.y), blend, alpha, checked_value<Rect>(m_clip));
}

void MemoryDrawContext::drawDIBitsUnscaled(DIBits* bitmap, const Rect& source, const Point& at, unsigned char alpha) {
  if (!m_spBuffer || !bitmap) return;
  copyDIBitsToDIBSectionDithered(*bitmap, source, *m_spBuffer, Point(at.x + m_origin.x, at.y + m_origin.y), alpha,
                                 checked_value<Rect>(m_clip));
}

void MemoryDrawContext::stretchDIBits(DIBits* bitmap, const Rect& source, const Rect& destination,
                                      unsigned char alpha) {
  stretchDIBitsWithFilter(bitmap, source, destination, alpha, 0);
}

void MemoryDrawContext::stretchDIBitsWithFilter(DIBits* bitmap, const Rect& source, const Rect& destination,
                                                unsigned char alpha, int filter) {
  if (!bitmap) return;
  // The source stays in bitmap pixels and only the destination is logical, unlike drawDIBits,
  // where the source is logical too. The keep flag stays false, so the bitmap's kept stretch is
  // not used.
  stretchInto(*bitmap, source, Gfx::scaled(Gfx::offset(destination, m_origin), getScaleFactor()), alpha, filter);
}

void MemoryDrawContext::drawBitmap(Image* image, const Point& at, unsigned char alpha) {
  if (!image) return;
  std::shared_ptr<DIBits> bitmap = image->getBits(getScaleFactor());
  // Without a picture for this scale the one for scale 1 serves, and drawDIBits stretches it.
  if (!bitmap) bitmap = image->getBits(1.0f);
  if (!bitmap || bitmap->isEmpty()) return;
  const float scale = bitmap->getScaleFactor();
  // The logical size follows from the bitmap actually found: 32 pixels at scale 2 give 16, so the
  // source is 0 to 15 and the picture takes the same logical room at either scale.
  const int w = Gfx::roundHalfAway(static_cast<float>(bitmap->getWidth()) / scale);
  const int h = Gfx::roundHalfAway(static_cast<float>(bitmap->getHeight()) / scale);
  drawDIBits(bitmap.get(), Rect(0, w - 1, 0, h - 1), at, alpha);
}

}  // namespace UI
