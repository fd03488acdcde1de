#include "ui/graphics/TintedImageCopy.h"

#include "ui/graphics/DIBits.h"

namespace UI {

DIBits* TintedImageCopy::get(const std::shared_ptr<DIBits>& image, unsigned color) {
  if (!image) {
    m_source.reset();
    m_copy.reset();
    return nullptr;
  }
  if (m_source != image || m_color != color || !m_copy) {
    m_source = image;
    m_color = color;
    m_copy = image->tinted(color, false);
  }
  return m_copy.get();
}

}  // namespace UI
