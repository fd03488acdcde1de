#include "ui/graphics/TextBitmapCache.h"

#include "ui/graphics/DIBits.h"

namespace UI {

namespace {
size_t bytesOf(const DIBits& bitmap) {
  return size_t(bitmap.getStride()) * size_t(bitmap.getHeight() > 0 ? bitmap.getHeight() : 0) * sizeof(uint32_t);
}
}  // namespace

TextBitmapCache::TextBitmapCache(size_t maxBitmaps, size_t maxBytes)
    : m_uMaxBitmaps(maxBitmaps ? maxBitmaps : 1), m_uMaxBytes(maxBytes) {}

void TextBitmapCache::setOwner(const Window* pOwner, bool bRegistered) {
  if (bRegistered) {
    m_owners.emplace(pOwner, FontMap());
    return;
  }
  auto owner = m_owners.find(pOwner);
  if (owner == m_owners.end()) return;
  for (auto& font : owner->second)
    for (auto& entry : font.second) {
      m_uBytes -= entry.second.bytes;
      m_lru.erase(entry.second.use);
    }
  m_owners.erase(owner);
}

std::shared_ptr<DIBits> TextBitmapCache::find(const Window* pOwner, uint32_t fontKey, const String& text,
                                              uint32_t color) const {
  auto owner = m_owners.find(pOwner);
  if (owner == m_owners.end()) return std::shared_ptr<DIBits>();
  auto font = owner->second.find(fontKey);
  if (font == owner->second.end()) return std::shared_ptr<DIBits>();
  auto entry = font->second.find(TextKey{text, color});
  if (entry == font->second.end()) return std::shared_ptr<DIBits>();
  m_lru.splice(m_lru.begin(), m_lru, entry->second.use);
  return entry->second.bitmap;
}

void TextBitmapCache::insert(const Window* pOwner, uint32_t fontKey, const String& text, uint32_t color,
                             const std::shared_ptr<DIBits>& bitmap) {
  if (!bitmap) return;
  auto owner = m_owners.find(pOwner);
  if (owner == m_owners.end()) return;
  const TextKey key{text, color};
  TextMap& texts = owner->second[fontKey];
  auto it = texts.find(key);
  const size_t bytes = bytesOf(*bitmap);
  if (it != texts.end()) {
    m_uBytes -= it->second.bytes;
    it->second.bitmap = bitmap;
    it->second.bytes = bytes;
    m_lru.splice(m_lru.begin(), m_lru, it->second.use);
  } else {
    m_lru.push_front(Use{pOwner, fontKey, key});
    texts.emplace(key, Entry{bitmap, bytes, m_lru.begin()});
  }
  m_uBytes += bytes;
  evict();
}

void TextBitmapCache::evict() {
  // The newest bitmap stays even when it alone is over the byte bound.
  while (m_lru.size() > 1 && (m_lru.size() > m_uMaxBitmaps || m_uBytes > m_uMaxBytes)) {
    const Use& oldest = m_lru.back();
    FontMap& fonts = m_owners[oldest.owner];
    auto font = fonts.find(oldest.fontKey);
    auto entry = font->second.find(oldest.key);
    m_uBytes -= entry->second.bytes;
    font->second.erase(entry);
    if (font->second.empty()) fonts.erase(font);
    m_lru.pop_back();
    ++m_uEvictions;
  }
}

size_t TextBitmapCache::getBitmapCount(const Window* pOwner) const {
  auto owner = m_owners.find(pOwner);
  if (owner == m_owners.end()) return 0;
  size_t n = 0;
  for (const auto& font : owner->second) n += font.second.size();
  return n;
}

}  // namespace UI
