#pragma once

#include <cstdint>
#include <memory>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/graphics/FreeTypeLibrary.h"

namespace UI {

struct FontDescription;

// A system font: a face that fontconfig knows, opened at a point size (one
// point is one pixel). Its face is its own, used under the FreeType lock.
struct NativeFont {
  String name;    // PostScript name
  String family;  // first family name
  Util::FilePath file;
  int faceIndex = 0;
  float pointSize = 12.0f;
  FreeTypeFacePtr face;
  // Pixels at the point size; the descender is negative.
  double ascender = 0.0;
  double descender = 0.0;
  double leading = 0.0;

  // Width of the text's device (ink) extent: ceil of its right edge, or of
  // the pen advance when nothing is inked. 0 for empty or invalid UTF-8.
  int measure(const String& text, bool antialias) const;
  // Draws the text with its baseline origin at (x, baseline), blending the
  // colour's red, green and blue at `opacity` (0..1) into the pixels inside
  // clip (target pixels, inclusive); the target's alpha bytes stay.
  void draw(const String& text, bool antialias, bool underline, int x, int baseline, uint32_t color,
            float opacity, const Rect& clip, uint32_t* pixels, int width, int height, int stride) const;
};

// A font of this PostScript name, or the regular face of the family whose
// name without blanks is this name (letter case ignored); null when unknown.
std::shared_ptr<NativeFont> findNativeFont(const String& name, float size);
// The font fontconfig picks for "sans-serif"; null when there is none.
std::shared_ptr<NativeFont> systemNativeFont(float size);
// Makes the fonts of a file known to this process; false when it has none.
bool registerFontFile(const Util::FilePath& file);

// The platform font for a description: styled names, face name, fallback
// face, then the system font.
std::shared_ptr<NativeFont> createNativeFont(const FontDescription& description);
// The file behind a platform font (empty when it does not exist); name gets
// the font's PostScript name.
Util::FilePath findFontFileOfPlatformFont(const std::shared_ptr<NativeFont>& font, String& name);

}  // namespace UI
