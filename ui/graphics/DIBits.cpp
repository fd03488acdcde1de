/*
 * Owns bitmaps as arrays of 32-bit words and manages named images that exist in several scales.
 * Pixel arrays come from allocate, which raises a version number, and keptStretch compares that
 * number to tell whether its single stored stretch is still current. Image maps a scale to a
 * bitmap and fills the map on demand through a replaceable loader, or from the embedded images
 * when none is set. It tints its own copies, so bitmaps obtained from a loader or a caller keep
 * their colours.
 */
#include "ui/graphics/DIBits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "math/IPPMemory.h"
#include "ui/graphics/Blitters.h"
#include "ui/graphics/RectMath.h"
#include "ui/graphics/EmbeddedImages.h"

namespace UI {

namespace {

// Rounded half away from zero and kept in int range (a scale of 0 gives an
// infinite quotient).
int roundHalfAway(float v) {
  // NaN would fail both range tests below and reach the integer cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  const double r = std::round(static_cast<double>(v));
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(r);
}

}  // namespace

std::shared_ptr<DIBits> DIBits::create(Size size, checked_value<unsigned> fill) {
  auto bits = std::make_shared<DIBits>();
  if (size.width < 0 || size.height < 0) return bits;
  bits->allocate(static_cast<uint32_t>(size.width), size.width, size.height);
  // Stride equals width here, so a single run covers all rows. Without a fill the words stay
  // uninitialised.
  if (fill.valid())
    IPP::Set_32u(static_cast<uint32_t>(size.width) * static_cast<uint32_t>(size.height), bits->getPixels(),
                 fill.get());
  return bits;
}

DIBits::DIBits() = default;

DIBits::DIBits(const DIBits& other) { *this = other; }

// Deep copy: the new array has the same stride, so one block copy suffices. The self-assignment
// test is essential because the own pixels are dropped before the copy. A kept stretch is not
// taken over, and raising the version makes an existing one stale.
DIBits& DIBits::operator=(const DIBits& other) {
  if (this == &other) return *this;
  ++m_uVersion;
  m_spPixels.reset();
  m_nStride = 0;
  m_nWidth = other.m_nWidth;
  m_nHeight = other.m_nHeight;
  m_fScaleFactor = other.m_fScaleFactor;
  m_alphaBlend = other.m_alphaBlend;
  if (other.m_spPixels && other.m_nHeight >= 0) {
    allocate(other.m_nStride, other.m_nWidth, other.m_nHeight);
    const size_t count = static_cast<size_t>(other.m_nStride) * static_cast<size_t>(other.m_nHeight);
    if (count) std::memcpy(m_spPixels.get(), other.m_spPixels.get(), count * sizeof(uint32_t));
  }
  return *this;
}

DIBits::~DIBits() = default;

// Returns this bitmap's area-averaged stretch, rebuilding it only when the version, source
// rectangle or size differs. There is one slot, so alternating between two sizes rebuilds each
// time. The bitmap owns the result: the pointer must not be used after a later call has replaced
// it. sourceRect must lie inside this bitmap, as stretchPixels requires.
const DIBits* DIBits::keptStretch(const Rect& sourceRect, int width, int height) const {
  if (isEmpty() || width <= 0 || height <= 0 || Gfx::isEmpty(sourceRect)) return nullptr;
  const KeptStretch& k = m_kept;
  if (k.pixels && k.version == m_uVersion && k.source == sourceRect && k.pixels->m_nWidth == width &&
      k.pixels->m_nHeight == height)
    return k.pixels.get();
  auto pixels = std::make_shared<DIBits>();
  pixels->allocate(static_cast<uint32_t>(width), width, height);
  stretchPixels(m_spPixels.get(), m_nStride, sourceRect, pixels->m_spPixels.get(), pixels->m_nStride,
                Rect(0, width - 1, 0, height - 1), checked_value<Rect>(), false, 255, 0);
  m_kept = KeptStretch{std::move(pixels), sourceRect, m_uVersion};
  ++m_uStretchBuilds;
  return m_kept.pixels.get();
}

// Replaces the array without keeping or clearing contents; scale factor and alpha flag are left
// alone. The stride counts pixels, not bytes.
void DIBits::allocate(uint32_t stride, int width, int height) {
  ++m_uVersion;
  const size_t count = static_cast<size_t>(stride) * static_cast<size_t>(std::max(height, 0));
  // One word at least, so that a 0 x n bitmap still owns a pixel array.
  m_spPixels = std::shared_ptr<uint32_t>(new uint32_t[std::max<size_t>(count, 1)], std::default_delete<uint32_t[]>());
  m_nStride = stride;
  m_nWidth = width;
  m_nHeight = height;
}

std::shared_ptr<DIBits> DIBits::clone() const { return std::make_shared<DIBits>(*this); }

std::shared_ptr<DIBits> DIBits::crop(const Rect& r) const {
  auto out = std::make_shared<DIBits>();
  if (isEmpty()) return out;
  const int left = std::max(r.left, 0);
  const int top = std::max(r.top, 0);
  const int right = std::min(r.right, m_nWidth - 1);
  const int bottom = std::min(r.bottom, m_nHeight - 1);
  // No overlap returns the empty bitmap, before a negative width could reach allocate.
  if (right < left || bottom < top) return out;
  // Edges are inclusive: left 2 and right 5 make 4 columns.
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  out->allocate(static_cast<uint32_t>(width), width, height);
  // Copied row by row, since the source stride generally differs from the cropped width.
  for (int y = 0; y < height; ++y)
    std::memcpy(out->getRow(y), getRow(top + y) + left, static_cast<size_t>(width) * sizeof(uint32_t));
  out->m_fScaleFactor = m_fScaleFactor;
  return out;
}

Rect DIBits::getRect() const { return Rect(0, m_nWidth - 1, 0, m_nHeight - 1); }

Rect DIBits::getLogicalRect() const {
  // The size is rounded before 1 is taken off for the inclusive edge: 101 pixels at scale 2 give
  // 50.5, then 51, so right is 50.
  const float inverse = 1.0f / m_fScaleFactor;
  return Rect(0, roundHalfAway(static_cast<float>(m_nWidth) * inverse) - 1, 0,
              roundHalfAway(static_cast<float>(m_nHeight) * inverse) - 1);
}

float DIBits::getLogicalWidth() const { return static_cast<float>(m_nWidth) / m_fScaleFactor; }

float DIBits::getLogicalHeight() const { return static_cast<float>(m_nHeight) / m_fScaleFactor; }

void DIBits::tint(unsigned color, bool applyColorAlpha) {
  if (isEmpty()) return;
  const uint32_t rgb = color & 0x00FFFFFFu;
  const float alphaScale = static_cast<float>(color >> 24) * 0.003921569f;
  for (int y = 0; y < m_nHeight; ++y) {
    uint32_t* row = getRow(y);
    for (int x = 0; x < m_nWidth; ++x) {
      uint32_t a = row[x] >> 24;
      // The product is truncated: a pixel alpha of 100 under a colour alpha of 128 gives 50.196,
      // stored as 50. Without applyColorAlpha the pixel's own alpha is kept.
      if (applyColorAlpha) a = std::min<uint32_t>(static_cast<uint32_t>(static_cast<float>(a) * alphaScale), 255u);
      row[x] = rgb | (a << 24);
    }
  }
}

void DIBits::stretchCopy(const DIBits* source, const Rect& sourceRect, DIBits* destination, const Rect& destRect,
                         int mode) {
  if (!source || !destination || source->isEmpty() || destination->isEmpty()) return;
  // Each rectangle is clipped on its own and the scale is taken from what remains, so clipping one
  // side alters the stretch ratio.
  const Rect src = Rect::intersect(sourceRect, source->getRect());
  const Rect dst = Rect::intersect(destRect, destination->getRect());
  if (src.isEmpty() || dst.isEmpty()) return;
  destination->setScaleFactor(source->getScaleFactor());
  const int sw = src.width(), sh = src.height(), dw = dst.width(), dh = dst.height();
  if (mode == 0) {
    // The source pixel under each destination pixel's centre.
    std::vector<int> columns(static_cast<size_t>(dw));
    // The column map is the same for each row, so it is built once. Shrinking 4 columns to 2 picks
    // columns 1 and 3; enlarging 2 to 4 picks 0, 0, 1, 1. The 64-bit arithmetic keeps the product
    // from overflowing.
    for (int x = 0; x < dw; ++x)
      columns[static_cast<size_t>(x)] =
          src.left + std::min(sw - 1, static_cast<int>((2 * static_cast<long long>(x) + 1) * sw / (2LL * dw)));
    for (int y = 0; y < dh; ++y) {
      const int sy = src.top + std::min(sh - 1, static_cast<int>((2 * static_cast<long long>(y) + 1) * sh / (2LL * dh)));
      const uint32_t* in = source->getRow(sy);
      uint32_t* out = destination->getRow(dst.top + y) + dst.left;
      // The output is made opaque whatever the source alpha; the bilinear branch does the same
      // through its starting value.
      for (int x = 0; x < dw; ++x) out[x] = in[columns[static_cast<size_t>(x)]] | 0xFF000000u;
    }
    return;
  }
  for (int y = 0; y < dh; ++y) {
    // Maps pixel centre to pixel centre and clamps at the borders, so edge pixels repeat.
    // Enlarging 2 rows to 4 gives positions 0, 0.25, 0.75 and 1.
    const float fy = std::max(0.0f, std::min(static_cast<float>(sh - 1), (y + 0.5f) * sh / dh - 0.5f));
    // On the last row y1 equals y0, which avoids reading beyond the source rectangle.
    const int y0 = static_cast<int>(fy), y1 = std::min(sh - 1, y0 + 1);
    const float ty = fy - static_cast<float>(y0);
    uint32_t* out = destination->getRow(dst.top + y) + dst.left;
    for (int x = 0; x < dw; ++x) {
      const float fx = std::max(0.0f, std::min(static_cast<float>(sw - 1), (x + 0.5f) * sw / dw - 0.5f));
      const int x0 = static_cast<int>(fx), x1 = std::min(sw - 1, x0 + 1);
      const float tx = fx - static_cast<float>(x0);
      const uint32_t p00 = source->getPixel(src.left + x0, src.top + y0), p01 = source->getPixel(src.left + x1, src.top + y0);
      const uint32_t p10 = source->getPixel(src.left + x0, src.top + y1), p11 = source->getPixel(src.left + x1, src.top + y1);
      uint32_t result = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const float top = ((p00 >> shift) & 0xFF) * (1 - tx) + ((p01 >> shift) & 0xFF) * tx;
        const float bottom = ((p10 >> shift) & 0xFF) * (1 - tx) + ((p11 >> shift) & 0xFF) * tx;
        result |= static_cast<uint32_t>(std::lround(top * (1 - ty) + bottom * ty)) << shift;
      }
      out[x] = result;
    }
  }
}

std::shared_ptr<DIBits> DIBits::tinted(unsigned color, bool applyColorAlpha) const {
  auto copy = clone();
  copy->tint(color, applyColorAlpha);
  return copy;
}

}  // namespace UI

namespace UI {

namespace {

// A function-local static is built on first use, so images created during static initialisation
// can rely on it.
Image::Loader& imageLoader() {
  static Image::Loader loader;
  return loader;
}

DIBitsPtr loadImageFile(const String& name, bool reportMissing) {
  const Image::Loader& loader = imageLoader();
  return loader ? loader(name, reportMissing, 0.0f) : loadEmbeddedImage(name, reportMissing, 0.0f);
}

}  // namespace

// Returns the replaced loader so that a caller can put it back later. Bitmaps an image already
// holds are not reloaded.
Image::Loader Image::setLoader(Loader loader) {
  Loader previous = std::move(imageLoader());
  imageLoader() = std::move(loader);
  return previous;
}

Image::Image(const String& name) : m_sName(name), m_size(-1, -1) {
  // An embedded PNG tells its size in its header: it is decoded when first
  // drawn, and an image that is never drawn is never decoded.
  int width = 0, height = 0;
  // The header shortcut applies only without a custom loader, since a loader may supply a
  // different bitmap for the same name. If loading fails below, the size stays (-1, -1).
  if (!imageLoader() && readEmbeddedImageSize(name, width, height)) {
    m_size = Size(width, height);
    return;
  }
  m_base = loadImageFile(name, true);
  if (m_base && !m_base->isEmpty()) m_size = m_base->getSize();
}

Image::Image(const DIBitsPtr& bits) : m_size(-1, -1) {
  if (!bits) return;
  m_size = bits->getSize();
  // The bitmap is stored without a copy and remains shared with the caller until setTint clones
  // it. With no name set, getBits can serve only the scales held in the map.
  m_variants[bits->getScaleFactor() == 0.0f ? 0.0f : bits->getScaleFactor()] = bits;
}

std::shared_ptr<Image> Image::create(const String& name) { return std::make_shared<Image>(name); }

String Image::getVariantName(float scale) const {
  if (scale == 1.0f) return m_sName;
  checked_value<unsigned> dot = m_sName.FindLast('.');
  if (!dot.valid() || dot.get() == 0) return String();
  return m_sName.Left(dot.get()) + String("@%1x").Arg(scale, -1, checked_value<char>('g')) + m_sName.Mid(dot.get());
}

DIBitsPtr Image::getBits(float scale) {
  if (std::isnan(scale)) return nullptr;  // a key that no lookup would find again
  const float key = scale == 0.0f ? 0.0f : scale;  // -0 and +0 are one key
  auto it = m_variants.find(key);
  // A stored null counts as a hit, so a missing variant is searched for only once.
  if (it != m_variants.end()) return it->second;
  if (m_sName.IsEmpty()) return nullptr;
  DIBitsPtr bits;
  const String variant = getVariantName(scale);
  // Needed when the constructor read only the header. m_base itself stays untinted, as the variant
  // made from it is a copy.
  if (key == 1.0f && !m_base) m_base = loadImageFile(variant, false);
  if (key == 1.0f)
    bits = m_base;
  else if (!variant.IsEmpty())
    bits = loadImageFile(variant, false);
  if (bits) {
    // The loaded bitmap may be shared with other images: work on a copy
    // whenever it is changed.
    bits = m_bTinted ? bits->tinted(m_uTintColor, false) : bits->clone();
    bits->setScaleFactor(scale);
  }
  m_variants[key] = bits;
  return bits;
}

void Image::setTint(unsigned color) {
  // Before the first tint a variant may be shared with the caller that supplied it, so each is
  // cloned. Later tints change these copies in place, which also shows through pointers that
  // getBits has handed out since.
  if (!m_bTinted)
    for (auto& variant : m_variants)
      if (variant.second) variant.second = variant.second->clone();
  // Stored as well as applied, so that variants loaded later get the same colour.
  m_uTintColor = color;
  m_bTinted = true;
  for (auto& variant : m_variants)
    if (variant.second) variant.second->tint(color, false);
}

}  // namespace UI
