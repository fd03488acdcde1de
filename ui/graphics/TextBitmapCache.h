#pragma once

#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace UI {

class Window;
class DIBits;

// Rendered texts of the windows registered as text-cache owners, kept per
// owner, font key and (text, colour). Bounded in bitmaps and in pixel bytes
// over all owners: past either bound the least recently used bitmaps go
// (find and insert count as use). Unregistering an owner drops its bitmaps.
// UI thread.
class TextBitmapCache : private noncopyable {
 public:
  static constexpr size_t kDefaultMaxBitmaps = 4096;
  static constexpr size_t kDefaultMaxBytes = 16u * 1024u * 1024u;

  explicit TextBitmapCache(size_t maxBitmaps = kDefaultMaxBitmaps, size_t maxBytes = kDefaultMaxBytes);

  void setOwner(const Window* pOwner, bool bRegistered);
  bool hasOwner(const Window* pOwner) const { return m_owners.count(pOwner) != 0; }
  std::shared_ptr<DIBits> find(const Window* pOwner, uint32_t fontKey, const String& text, uint32_t color) const;
  void insert(const Window* pOwner, uint32_t fontKey, const String& text, uint32_t color,
              const std::shared_ptr<DIBits>& bitmap);
  // Bitmaps held for an owner, over all its fonts.
  size_t getBitmapCount(const Window* pOwner) const;
  // Over all owners.
  size_t getTotalBitmapCount() const { return m_lru.size(); }
  size_t getTotalBytes() const { return m_uBytes; }
  // Bitmaps dropped to keep within the bounds so far.
  size_t getEvictionCount() const { return m_uEvictions; }

 private:
  struct TextKey {
    String text;
    uint32_t color;
    bool operator<(const TextKey& o) const {
      int c = std::strcmp(text.CStr(), o.text.CStr());
      if (c != 0) return c < 0;
      return color < o.color;
    }
  };
  struct Use {
    const Window* owner;
    uint32_t fontKey;
    TextKey key;
  };
  using UseList = std::list<Use>;
  struct Entry {
    std::shared_ptr<DIBits> bitmap;
    size_t bytes;
    UseList::iterator use;
  };
  using TextMap = std::map<TextKey, Entry>;
  using FontMap = std::map<uint32_t, TextMap>;

  void evict();

  size_t m_uMaxBitmaps;
  size_t m_uMaxBytes;
  size_t m_uBytes = 0;
  size_t m_uEvictions = 0;
  std::map<const Window*, FontMap> m_owners;
  // Most recently used first.
  mutable UseList m_lru;
};

}  // namespace UI
