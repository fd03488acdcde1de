#include "ui/widgets/StretchableBitmap.h"

#include <algorithm>

#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/graphics/StretchableBits.h"

namespace UI {

StretchableBitmap::StretchableBitmap(Frame* frame, Window* parent, String name, const String& imageName, int left,
                                     int right, int top, int bottom, DynamicLayout layout)
    : Window(frame, parent, std::move(name)), m_nLeft(left), m_nRight(right), m_nTop(top), m_nBottom(bottom) {
  setDynamicLayout(layout);
  m_pBits.reset(new StretchableBits(imageName, left, right, top, bottom));
  const Size size = m_pBits->getSize();
  setBounds(m_rect.left, m_rect.top, size.width, size.height);
}

StretchableBitmap::~StretchableBitmap() = default;

void StretchableBitmap::setScaleFactor(float) {
  const Size size = m_pBits->getSize();
  if (size.width > 0 && size.height > 0) m_pBits->stretch(size.width, size.height);
  invalidate();
}

void StretchableBitmap::setTintColor(const unsigned int& color) { m_pBits->tint(color, false); }

bool StretchableBitmap::isHollow() const { return m_pBits->isHollow(); }

void StretchableBitmap::setHollow(bool hollow) { m_pBits->setHollow(hollow); }

void StretchableBitmap::layoutChildren() { m_pBits->setSize(getWidth(), getHeight()); }

void StretchableBitmap::draw(DrawContext& dc) {
  DIBits* bits = m_pBits->getBits();
  if (bits && !bits->isEmpty()) {
    const unsigned char alpha = getEffectiveAlpha();
    if (!m_pBits->isHollow()) {
      dc.drawDIBits(bits, m_pBits->getRect(), Point(0, 0), alpha);
    } else {
      const int W = getWidth(), H = getHeight();
      const int L = m_nLeft, R = m_nRight, T = m_nTop, B = m_nBottom;
      dc.drawDIBits(bits, Rect(0, W - 1, 0, T - 1), Point(0, 0), alpha);
      dc.drawDIBits(bits, Rect(0, L - 1, T, H - 1 - B), Point(0, T), alpha);
      dc.drawDIBits(bits, Rect(W - R, W - 1, T, H - 1 - B), Point(W - R, T), alpha);
      dc.drawDIBits(bits, Rect(0, W - 1, H - B, H - 1), Point(0, H - B), alpha);
    }
  }
  Window::draw(dc);
}

// ---- Tiles ------------------------------------------------------------------------

TileBits::TileBits(const String& imageName) : m_source(loadEmbeddedImage(imageName)), m_tiled(m_source) {
  const Size s = getSourceSize();
  setSize(s.width, s.height);
}

TileBits::~TileBits() = default;

Size TileBits::getSourceSize() const {
  return m_source && !m_source->isEmpty() ? m_source->getSize() : Size(0, 0);
}

void TileBits::setSize(int width, int height) {
  if (m_bHasSize && width == m_nWidth && height == m_nHeight) return;
  m_nWidth = width;
  m_nHeight = height;
  m_bHasSize = true;
  m_tiled = DIBits::create(Size(width, height));
  if (width <= 0 || height <= 0) return;
  const Size s = getSourceSize();
  if (s.width <= 0 || s.height <= 0) return;
  m_tiled->setScaleFactor(m_source->getScaleFactor());
  for (int x = 0; x < width; x += s.width) {
    const int tw = std::min(width - x, s.width);
    for (int y = 0; y < height; y += s.height) {
      const int th = std::min(height - y, s.height);
      for (int row = 0; row < th; ++row)
        std::copy(m_source->getRow(row), m_source->getRow(row) + tw, m_tiled->getRow(y + row) + x);
    }
  }
}

}  // namespace UI
