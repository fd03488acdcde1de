#include "ui/graphics/TextBitmapCache.h"

#include "ui/core/DIBits.h"

namespace UI {

void TextBitmapCache::setOwner(const Window* pOwner, bool bRegistered) {
  if (bRegistered)
    m_owners.emplace(pOwner, FontMap());
  else
    m_owners.erase(pOwner);
}

std::shared_ptr<DIBits> TextBitmapCache::find(const Window* pOwner, uint32_t fontKey, const String& text,
                                              uint32_t color) const {
  auto owner = m_owners.find(pOwner);
  if (owner == m_owners.end()) return std::shared_ptr<DIBits>();
  auto font = owner->second.find(fontKey);
  if (font == owner->second.end()) return std::shared_ptr<DIBits>();
  auto entry = font->second.find(TextKey{text, color});
  if (entry == font->second.end()) return std::shared_ptr<DIBits>();
  return entry->second;
}

void TextBitmapCache::insert(const Window* pOwner, uint32_t fontKey, const String& text, uint32_t color,
                             const std::shared_ptr<DIBits>& bitmap) {
  if (!bitmap) return;
  auto owner = m_owners.find(pOwner);
  if (owner == m_owners.end()) return;
  owner->second[fontKey][TextKey{text, color}] = bitmap;
}

size_t TextBitmapCache::getBitmapCount(const Window* pOwner) const {
  auto owner = m_owners.find(pOwner);
  if (owner == m_owners.end()) return 0;
  size_t n = 0;
  for (const auto& font : owner->second) n += font.second.size();
  return n;
}

}  // namespace UI
