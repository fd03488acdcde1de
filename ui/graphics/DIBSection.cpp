/*
 * Allocates and frees the zeroed pixel buffer; release() and a failed allocation both reset size
 * and stride, so no area is reported without memory.
 */
#include "ui/graphics/DIBSection.h"

#include <cstdlib>

namespace UI {
namespace Native {

DIBSection::DIBSection(const Size& pixelSize, float scale) : m_fScale(scale) {
  if (pixelSize.width < 0 || pixelSize.height < 0) return;
  m_iWidth = pixelSize.width;
  m_iHeight = pixelSize.height;
  // Width 17 gives 32 and width 16 stays 16.
  m_uStride = (static_cast<unsigned int>(m_iWidth) + 15u) & ~15u;
  const size_t words = static_cast<size_t>(m_uStride) * static_cast<size_t>(m_iHeight);
  if (words > 0) m_pPixels = static_cast<uint32_t*>(std::calloc(words, sizeof(uint32_t)));
  if (words > 0 && !m_pPixels) {
    m_iWidth = m_iHeight = 0;
    m_uStride = 0;
  }
}

DIBSection::~DIBSection() { release(); }

void DIBSection::release() {
  std::free(m_pPixels);
  m_pPixels = nullptr;
  m_iWidth = m_iHeight = 0;
  m_uStride = 0;
}

}  // namespace Native
}  // namespace UI
