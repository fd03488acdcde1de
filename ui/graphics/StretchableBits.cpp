#include "ui/graphics/StretchableBits.h"

#include "ui/graphics/Blitters.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"

namespace UI {

StretchableBits::StretchableBits(const String& name, int left, int right, int top, int bottom)
    : m_spSource(loadEmbeddedImage(name)),
      m_spStretched(loadEmbeddedImage(name)),
      m_strName(name),
      m_iLeft(left),
      m_iRight(right),
      m_iTop(top),
      m_iBottom(bottom) {
  if (!m_spSource || m_spSource->isEmpty()) return;
  const int w = m_spSource->getWidth(), h = m_spSource->getHeight();
  if (w >= left + right && h >= top + bottom) {
    m_iWidth = w;
    m_iHeight = h;
    m_bSized = true;
    stretch(w, h);
  }
}

StretchableBits::~StretchableBits() = default;

void StretchableBits::setSize(int width, int height) {
  if (width < m_iLeft + m_iRight || height < m_iTop + m_iBottom) return;
  if (m_bSized && width == m_iWidth && height == m_iHeight) return;
  m_iWidth = width;
  m_iHeight = height;
  m_bSized = true;
  stretch(width, height);
}

void StretchableBits::setWidth(int width) { setSize(width, getHeight()); }

void StretchableBits::setBrightness(float brightness) {
  m_spSource = loadEmbeddedImage(m_strName, true, brightness);
  m_bOwnSource = false;
  if (m_spStretched && !m_spStretched->isEmpty()) stretch(m_spStretched->getWidth(), m_spStretched->getHeight());
}

void StretchableBits::tint(unsigned int color, bool multiplyAlpha) {
  if (!m_spSource) return;
  // The loaded picture is shared through the image cache: tint a copy of
  // our own.
  if (!m_bOwnSource) {
    std::shared_ptr<DIBits> own = m_spSource->clone();
    if (!own) return;
    if (m_spStretched == m_spSource) m_spStretched = own;
    m_spSource = own;
    m_bOwnSource = true;
  }
  m_spSource->tint(color, multiplyAlpha);
  if (m_spStretched && m_spStretched != m_spSource) m_spStretched->tint(color, multiplyAlpha);
}

void StretchableBits::stretch(int w, int h) {
  if (!m_spSource || m_spSource->isEmpty() || w < 0 || h < 0) return;
  std::shared_ptr<DIBits> out = DIBits::create(Size(w, h));
  if (!out) return;
  m_spStretched = out;
  const int sw = m_spSource->getWidth(), sh = m_spSource->getHeight();
  const int L = m_iLeft, R = m_iRight, T = m_iTop, B = m_iBottom;
  struct Slice {
    Rect source, destination;
    bool copied;
  };
  const Slice slices[9] = {
      {Rect(0, L - 1, 0, T - 1), Rect(0, L - 1, 0, T - 1), L > 0 && T > 0},
      {Rect(sw - R, sw - 1, 0, T - 1), Rect(w - R, w - 1, 0, T - 1), R > 0 && T > 0},
      {Rect(0, L - 1, sh - B, sh - 1), Rect(0, L - 1, h - B, h - 1), L > 0 && B > 0},
      {Rect(sw - R, sw - 1, sh - B, sh - 1), Rect(w - R, w - 1, h - B, h - 1), R > 0 && B > 0},
      {Rect(0, L - 1, T, sh - 1 - B), Rect(0, L - 1, T, h - 1 - B), L > 0},
      {Rect(sw - R, sw - 1, T, sh - 1 - B), Rect(w - R, w - 1, T, h - 1 - B), R > 0},
      {Rect(L, sw - 1 - R, 0, T - 1), Rect(L, w - 1 - R, 0, T - 1), T > 0},
      {Rect(L, sw - 1 - R, sh - B, sh - 1), Rect(L, w - 1 - R, h - B, h - 1), B > 0},
      {Rect(L, sw - 1 - R, T, sh - 1 - B), Rect(L, w - 1 - R, T, h - 1 - B), !m_bHollow},
  };
  for (const Slice& p : slices)
    if (p.copied) stretchDIBitsToDIBits(m_spSource.get(), p.source, out.get(), p.destination, 0);
}

Rect StretchableBits::getRect() const { return Rect(0, getWidth() - 1, 0, getHeight() - 1); }

Size StretchableBits::getSize() const { return Size(getWidth(), getHeight()); }

int StretchableBits::getWidth() const { return m_spStretched ? m_spStretched->getWidth() : 0; }

int StretchableBits::getHeight() const { return m_spStretched ? m_spStretched->getHeight() : 0; }

Size StretchableBits::getSourceSize() const {
  return m_spSource ? Size(m_spSource->getWidth(), m_spSource->getHeight()) : Size(0, 0);
}

}  // namespace UI
