#include <algorithm>

#include "ui/core/Canvas.h"
#include "ui/core/Window.h"

#include "ui/graphics/Font.h"
#include "ui/graphics/FreeTypeLibrary.h"
#include "ui/graphics/StringWidthCache.h"
#include "ui/graphics/TextBitmapCache.h"

namespace UI {

Font* Canvas::getFont(checked_value<unsigned int> index, bool bStrict) {
  if (m_fonts.empty()) return nullptr;
  auto it = m_fonts.find(index.valid() ? index.get() : 0u);
  if (it == m_fonts.end()) {
    if (bStrict) return nullptr;
    it = m_fonts.find(0u);
    if (it == m_fonts.end()) return nullptr;
  }
  return it->second.get();
}

void Canvas::setFont(unsigned int index, const std::shared_ptr<Font>& font) {
  m_fonts[index] = font;
  ++m_uFontGeneration;
}

Font* Canvas::getFallbackFont(checked_value<unsigned int> number) {
  makeFallbackFont(number.valid() ? number.get() : 0u);
  if (m_fallbackFonts.empty()) return nullptr;
  auto it = m_fallbackFonts.find(number.valid() ? number.get() : 0u);
  if (it == m_fallbackFonts.end()) it = m_fallbackFonts.find(0u);
  return it == m_fallbackFonts.end() ? nullptr : it->second.get();
}

void Canvas::setTextCacheRoot(Window* pWindow, bool bOn) {
  auto it = std::find(m_textCacheRoots.begin(), m_textCacheRoots.end(), pWindow);
  if (bOn) {
    if (it != m_textCacheRoots.end()) return;
    m_textCacheRoots.push_back(pWindow);
    getTextCache()->setOwner(pWindow, true);
  } else {
    if (it == m_textCacheRoots.end()) return;
    m_textCacheRoots.erase(it);
    getTextCache()->setOwner(pWindow, false);
  }
}

void Canvas::createFont(unsigned int index, const FontDescription& description) {
  m_fonts[index] = std::make_shared<Font>(this, description);
  ++m_uFontGeneration;
}

void Canvas::makeDefaultFrameFonts() {
  if (!m_fonts.empty()) return;
  FontDescription description;
  description.faceName = "Arial";
  description.size = 11.0f;
  auto font = std::make_shared<Font>(this, description);
  for (unsigned int i = 0; i < 3; ++i) m_fonts[i] = font;
  ++m_uFontGeneration;
}

void Canvas::setDefaultFonts(unsigned int family) {
  struct Entry {
    float size;
    float weight;
  };
  // Family 0: the frame's plain sizes; family 1: the application's sizes.
  static const Entry kFamilies[2][6] = {
      {{11.0f, 0.0f}, {11.0f, 0.0f}, {11.0f, 0.0f}, {10.0f, 0.0f}, {12.0f, 0.5f}, {9.0f, 0.0f}},
      {{11.0f, 0.0f}, {10.0f, 0.0f}, {9.0f, 0.0f}, {12.0f, 0.0f}, {11.0f, 0.5f}, {10.0f, 0.0f}},
  };
  const Entry* table = kFamilies[family == 1 ? 1 : 0];
  bool made = false;
  for (unsigned int i = 0; i < 6; ++i) {
    if (m_fonts.count(i)) continue;
    FontDescription description;
    description.faceName = "Arial";
    description.size = table[i].size;
    description.weight = table[i].weight;
    m_fonts[i] = std::make_shared<Font>(this, description);
    made = true;
  }
  if (made) ++m_uFontGeneration;
}

void Canvas::makeFallbackFont(unsigned int number) {
  if (number > 2 || m_bFallbackMade[number]) return;
  static const char* const kFaces[3] = {"Arial Unicode MS", "New Gulim", "Microsoft JhengHei"};
  FontDescription description;
  description.faceName = kFaces[number];
  description.fallbackFaceName = "Arial";
  description.size = 11.0f;
  description.antialias = 1;
  m_fallbackFonts[number] = std::make_shared<Font>(this, description);
  m_bFallbackMade[number] = true;
  ++m_uFontGeneration;
}

FreeTypeFontFaceCache* Canvas::getFontFaceCache() {
  if (!m_fontFaceCache) m_fontFaceCache = std::make_shared<FreeTypeFontFaceCache>();
  return m_fontFaceCache.get();
}

TextBitmapCache* Canvas::getTextCache() {
  if (!m_textCache) m_textCache = std::make_shared<TextBitmapCache>();
  return m_textCache.get();
}

void Canvas::makeStringWidthCache(const Options& options) {
  if (options.stringWidthCacheFolder.valid())
    m_stringWidthCache = std::make_shared<StringWidthCache>(this, options.stringWidthCacheFolder.get());
  else
    m_stringWidthCache = std::make_shared<StringWidthCache>(this);
}


}  // namespace UI
