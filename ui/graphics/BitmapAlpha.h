#pragma once

#include <type_traits>
#include <utility>

#include "ui/graphics/DIBits.h"

namespace UI {

// The alpha flag of a bitmap: set, drawing composites it pixel by pixel;
// clear, drawing copies it. Bitmaps that carry the flag answer it; for
// others it is whether any pixel is not opaque.
namespace detail {
template <typename T, typename = void>
struct HasAlphaFlag : std::false_type {};
template <typename T>
struct HasAlphaFlag<T, std::void_t<decltype(std::declval<const T&>().hasAlpha()),
                                   decltype(std::declval<T&>().setAlpha(true))>> : std::true_type {};

template <typename T>
bool hasAlphaFlag(const T& bitmap) {
  if constexpr (HasAlphaFlag<T>::value) {
    return bitmap.hasAlpha();
  } else {
    if (bitmap.isEmpty()) return false;
    for (int y = 0; y < bitmap.getHeight(); ++y) {
      const auto* row = bitmap.getRow(y);
      for (int x = 0; x < bitmap.getWidth(); ++x)
        if ((row[x] >> 24) != 0xFF) return true;
    }
    return false;
  }
}

template <typename T>
void setAlphaFlag(T& bitmap, bool alpha) {
  if constexpr (HasAlphaFlag<T>::value)
    bitmap.setAlpha(alpha);
  else
    (void)bitmap, (void)alpha;
}
}  // namespace detail

// A bitmap's own alpha-blend setting comes first.
inline bool bitmapHasAlpha(const DIBits& bitmap) {
  if (bitmap.getAlphaBlend().valid()) return bitmap.getAlphaBlend().get();
  return detail::hasAlphaFlag(bitmap);
}
inline void setBitmapAlpha(DIBits& bitmap, bool alpha) { detail::setAlphaFlag(bitmap, alpha); }

}  // namespace UI
