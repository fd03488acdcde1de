#pragma once

#include <memory>

namespace UI {

class DIBits;

// A tinted copy of a shared image, remade only when the image or the colour
// changes. The cached image itself is shared with every other user of its
// name and is never recoloured.
class TintedImageCopy {
 public:
  // The image with every pixel's colour replaced by the colour's RGB, alpha
  // kept; null for a null image.
  DIBits* get(const std::shared_ptr<DIBits>& image, unsigned color);

 private:
  std::shared_ptr<DIBits> m_source;
  unsigned m_color = 0;
  std::shared_ptr<DIBits> m_copy;
};

}  // namespace UI
