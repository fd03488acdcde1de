#pragma once

#include <cstdint>
#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/UIGeometry.h"

namespace UI {
namespace Native {

// The off-screen pixel buffer of a draw context: 32-bit words 0xAARRGGBB
// (blue, green, red, alpha in memory), zero-filled, rows of a stride that is
// the width rounded up to a multiple of 16 pixels. A negative width or
// height gives no pixels and stride 0.
class DIBSection : private noncopyable {
 public:
  DIBSection(const Size& pixelSize, float scale);
  ~DIBSection();

  static std::shared_ptr<DIBSection> create(const Size& pixelSize, float scale) {
    return std::make_shared<DIBSection>(pixelSize, scale);
  }

  float getScaleFactor() const { return m_fScale; }
  // Frees the pixels; the section then has no area.
  void release();

  int getWidth() const { return m_iWidth; }
  int getHeight() const { return m_iHeight; }
  Size getPixelSize() const { return Size(m_iWidth, m_iHeight); }
  uint32_t* getPixels() const { return m_pPixels; }
  unsigned int getStride() const { return m_uStride; }
  uint32_t* row(int y) const { return m_pPixels + static_cast<size_t>(y) * m_uStride; }

  int m_iWidth = 0;
  int m_iHeight = 0;
  float m_fScale = 1.0f;
  uint32_t* m_pPixels = nullptr;
  unsigned int m_uStride = 0;
};

}  // namespace Native
}  // namespace UI
