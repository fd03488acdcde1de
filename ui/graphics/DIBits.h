#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"

namespace UI {

// A 32-bit pixel bitmap: 0xAARRGGBB words with straight alpha, bytes B, G, R,
// A in memory, row after row from the top. Row r starts at pixel r * stride.
// An empty bitmap has width and height -1.
class DIBits {
 public:
  // A bitmap of the given size, stride = width, scale 1. Every pixel is set
  // to the fill colour when one is given; otherwise the contents are
  // unspecified. A negative width or height gives an empty bitmap.
  static std::shared_ptr<DIBits> create(Size size, checked_value<unsigned> fill = checked_value<unsigned>());

  // An empty bitmap.
  DIBits();
  // A deep copy: new pixels, same stride, size and scale factor.
  DIBits(const DIBits& other);
  DIBits& operator=(const DIBits& other);
  ~DIBits();

  std::shared_ptr<DIBits> clone() const;
  // The part inside r (clipped to the bitmap), in new pixels; empty when
  // nothing of r lies inside.
  std::shared_ptr<DIBits> crop(const Rect& r) const;

  // The non-const accessors count as writes: they drop the kept stretch.
  uint32_t* getPixels() {
    ++m_uVersion;
    return m_spPixels.get();
  }
  const uint32_t* getPixels() const { return m_spPixels.get(); }
  uint32_t* getRow(int y) {
    ++m_uVersion;
    return m_spPixels.get() + static_cast<size_t>(y) * m_nStride;
  }
  const uint32_t* getRow(int y) const { return m_spPixels.get() + static_cast<size_t>(y) * m_nStride; }
  // No bounds check: (x, y) must lie inside the bitmap.
  uint32_t getPixel(int x, int y) const { return getRow(y)[x]; }
  void setPixel(int x, int y, uint32_t argb) { getRow(y)[x] = argb; }

  // sourceRect (inside the bitmap) stretched by area average to width x
  // height, as the blended stretch samples it. The last one asked for is
  // kept until the pixels are written, so a picture drawn at another
  // backing scale is stretched once and not at every paint. Null for an
  // empty bitmap or size.
  const DIBits* keptStretch(const Rect& sourceRect, int width, int height) const;
  // How often keptStretch had to stretch.
  unsigned getStretchBuildCount() const { return m_uStretchBuilds; }

  uint32_t getStride() const { return m_nStride; }
  int getWidth() const { return m_nWidth; }
  int getHeight() const { return m_nHeight; }
  Size getSize() const { return Size(m_nWidth, m_nHeight); }
  bool isEmpty() const { return m_nWidth < 0 || m_nHeight < 0 || !m_spPixels; }

  // (0, width - 1, 0, height - 1).
  Rect getRect() const;
  // The rectangle in layout units: pixel size / scale, rounded half away
  // from zero.
  Rect getLogicalRect() const;
  float getLogicalWidth() const;
  float getLogicalHeight() const;

  float getScaleFactor() const { return m_fScaleFactor; }
  void setScaleFactor(float scale) { m_fScaleFactor = scale; }

  // Whether drawing composites the bitmap (set) or, at full opacity, copies
  // its pixels as they are (clear). Unset, drawing decides from the pixels.
  const checked_value<bool>& getAlphaBlend() const { return m_alphaBlend; }
  void setAlphaBlend(bool blend) { m_alphaBlend = blend; }

  // Replaces every pixel's colour by the colour's red, green and blue,
  // keeping the pixel's alpha, or scaling it by the colour's alpha when
  // applyColorAlpha is set.
  void tint(unsigned color, bool applyColorAlpha);
  std::shared_ptr<DIBits> tinted(unsigned color, bool applyColorAlpha) const;

  // Scales a rectangle of the source onto a rectangle of the destination,
  // opaque, both clipped to their bitmaps; the destination takes the
  // source's scale factor. Mode 0 gives each destination pixel the source
  // pixel that covers most of it (a whole-number enlargement gives exact
  // squares), mode 1 interpolates bilinearly. A null bitmap does nothing.
  static void stretchCopy(const DIBits* source, const Rect& sourceRect, DIBits* destination, const Rect& destRect,
                          int mode);

 private:
  void allocate(uint32_t stride, int width, int height);

  std::shared_ptr<uint32_t> m_spPixels;
  uint32_t m_nStride = 0;
  int m_nWidth = -1;
  int m_nHeight = -1;
  float m_fScaleFactor = 1.0f;
  checked_value<bool> m_alphaBlend;
  uint64_t m_uVersion = 0;
  struct KeptStretch {
    std::shared_ptr<DIBits> pixels;
    Rect source;
    uint64_t version = 0;
  };
  mutable KeptStretch m_kept;
  mutable unsigned m_uStretchBuilds = 0;
};

using DIBitsPtr = std::shared_ptr<DIBits>;

// A named image with resolution variants: the base image (scale 1) and the
// files named with "@<scale>x" before the extension, each loaded once on
// first request and kept for the image's life, optionally tinted.
class Image {
 public:
  // Loads an embedded image file: (name, report a missing file, decode
  // parameter) -> bitmap or null. Shared bitmaps may come back for equal
  // names; images never modify them.
  using Loader = std::function<DIBitsPtr(const String& name, bool reportMissing, float decodeParameter)>;

  // The size of the base image: (-1, -1) when missing. An embedded PNG's
  // comes from its header and the picture is decoded at the first request
  // for scale 1; else the base is loaded at once. The base is kept, so that
  // images of one name share one decoded bitmap.
  explicit Image(const String& name);
  // An unnamed image of one bitmap, held under the bitmap's scale factor.
  explicit Image(const DIBitsPtr& bits);

  static std::shared_ptr<Image> create(const String& name);

  const String& getName() const { return m_sName; }
  Size getSize() const { return m_size; }
  int getWidth() const { return m_size.width; }
  int getHeight() const { return m_size.height; }
  Rect getRect() const { return Rect(0, m_size.width - 1, 0, m_size.height - 1); }

  // The file name of the variant for a scale: the name itself at 1, else
  // "@<scale>x" inserted before the last dot; empty when the name has no
  // dot after its first byte.
  String getVariantName(float scale) const;
  // The variant for a scale, loaded on first request; null when it does
  // not exist (asked of the loader once per scale).
  DIBitsPtr getBits(float scale);
  // Tints the image's own copies of its variants, and every variant loaded
  // later, with the colour's red, green and blue.
  void setTint(unsigned color);
  bool isTinted() const { return m_bTinted; }
  unsigned getTintColor() const { return m_uTintColor; }

  // Replaces the loader of named images (an empty one restores the
  // default, the embedded resources) and returns the previous one.
  static Loader setLoader(Loader loader);

 private:
  String m_sName;
  Size m_size;
  std::unordered_map<float, DIBitsPtr> m_variants;
  DIBitsPtr m_base;
  unsigned m_uTintColor = 0;
  bool m_bTinted = false;
};

using ImagePtr = std::shared_ptr<Image>;

}  // namespace UI
