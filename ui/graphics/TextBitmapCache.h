#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace UI {

class Window;
class DIBits;

// Rendered texts of the windows registered as text-cache owners, kept per
// owner, font key and (text, colour). No eviction: a bitmap stays until its
// owner is unregistered. UI thread.
class TextBitmapCache : private noncopyable {
 public:
  TextBitmapCache() = default;

  void setOwner(const Window* pOwner, bool bRegistered);
  bool hasOwner(const Window* pOwner) const { return m_owners.count(pOwner) != 0; }
  std::shared_ptr<DIBits> find(const Window* pOwner, uint32_t fontKey, const String& text, uint32_t color) const;
  void insert(const Window* pOwner, uint32_t fontKey, const String& text, uint32_t color,
              const std::shared_ptr<DIBits>& bitmap);
  // Bitmaps held for an owner, over all its fonts.
  size_t getBitmapCount(const Window* pOwner) const;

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
  using TextMap = std::map<TextKey, std::shared_ptr<DIBits>>;
  using FontMap = std::map<uint32_t, TextMap>;
  std::map<const Window*, FontMap> m_owners;
};

}  // namespace UI
