#pragma once

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace UI {

class Font;
class FreeTypeFontFaceCache;
class StringWidthCache;
class TextBitmapCache;
class Window;
struct FontDescription;

// What a font uses of the user interface that owns it: the other fonts and
// the fallbacks, the face, width and rendered-text caches, the translation
// and the window being painted. The canvas is one. Main thread only.
class FontContext {
 public:
  virtual ~FontContext() = default;

  // Unset index: 0. An index without a font gives null in strict mode, else font 0.
  virtual Font* getFont(checked_value<unsigned int> index, bool bStrict) = 0;
  virtual void setFont(unsigned int index, const FontDescription& description) = 0;
  virtual Font* getFallbackFont(checked_value<unsigned int> number) = 0;
  virtual FreeTypeFontFaceCache* getFaceCache() = 0;
  virtual const std::shared_ptr<StringWidthCache>& getStringWidthCache() const = 0;
  virtual bool hasTranslator() const = 0;
  virtual String translate(const String& text) const = 0;
  virtual TextBitmapCache* getTextBitmapCache() = 0;
  // The innermost window being painted; null when none.
  virtual Window* getPaintingWindow() const = 0;
  virtual bool findTextCacheOwner(const Window* pWindow, Window*& pOwner) const = 0;
};

}  // namespace UI
