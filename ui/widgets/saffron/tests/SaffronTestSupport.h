/*
 * Records aligned text and round rectangles for later comparison, and gives a canvas palette
 * values that tests can tell apart. The palette has to be filled before drawing, because the
 * recorder keeps the colours and alphas it is handed and looks nothing up itself.
 */
#pragma once

// Helpers of the styled widget tests: a recorder that also keeps aligned
// texts, item lists and the palette entries the list widgets read.
#include <initializer_list>
#include <string>
#include <vector>

#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/String.h"
#include "tests/support/RecordingDrawContext.h"
#include "tests/support/GoldenImage.h"
#include "ui/core/Canvas.h"
#include "ui/core/Window.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace saffron_test {

class AlignedTextRecorder : public draw_test::RecordingDrawContext {
 public:
  struct Aligned {
    UI::Rect box;
    UI::Point at;
    std::string text;
    unsigned color, alpha;
    int hAlign, vAlign;
    UI::Rect clip;
  };
  // The box is moved by the current origin, while the point stays as passed. The base is not
  // called, so these texts appear only in aligned. The clip is the one in force at the call.
  void drawTextAligned(UI::Font*, const UI::Rect& box, const UI::Point& at, const String& text, unsigned int color,
                       unsigned char alpha, int hAlign, int vAlign) override {
    aligned.push_back(Aligned{box.offset(getOrigin()), at, text.StdString(), color, alpha, hAlign, vAlign, getClip()});
  }
  // The base records the shape and the radius is kept beside it, so radii holds one entry for each
  // call, in call order.
  void drawRoundRect(const UI::Rect& r, int radius, int style, unsigned int color, unsigned char alpha) override {
    RecordingDrawContext::drawRoundRect(r, radius, style, color, alpha);
    radii.push_back(radius);
  }
  std::vector<Aligned> aligned;
  std::vector<int> radii;
};

inline std::vector<String> texts(std::initializer_list<const char*> list) {
  std::vector<String> out;
  for (const char* t : list) out.push_back(String(t));
  return out;
}

// The window drawn alone over a background, at its own position (0, 0).
inline golden::Pixels render(UI::Window* window, unsigned background) {
  return widget_test::renderAlone(window, background);
}

// The product's resource archive, linked into the test program.
inline void loadResources() { Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder()); }

// Distinct values for every entry the combo box and its list read.
inline void setComboPalette(UI::Canvas& canvas) {
  // Loads the archive first, so a caller needs no loadResources of its own.
  loadResources();
  canvas.setPaletteColor("ComboBoxTextColor", 0xFF101010u);
  canvas.setPaletteColor("ComboBoxButtonMarkingColor", 0xFF00FF00u);
  canvas.setPaletteColor("ComboBoxLabelTextColor", 0xFF202020u);
  canvas.setPaletteColor("ComboBoxOutlineColor", 0x80303030u);
  canvas.setPaletteColor("ComboBoxFillColor", 0xFF404040u);
  canvas.setPaletteColor("ComboBoxButtonOutlineColor", 0xFF505050u);
  canvas.setPaletteColor("ComboBoxButtonFillColor", 0xC0606060u);
  // These alpha entries are separate from the alpha byte in a colour: the button fill above
  // carries 0xC0, or 192, while the two button states get 200 and 100.
  canvas.setPaletteAlpha("ComboBoxButtonPressedAlpha", 200);
  canvas.setPaletteAlpha("ComboBoxButtonUnpressedAlpha", 100);
  canvas.setPaletteColor("LabelTextColor", 0xFF777777u);
  canvas.setPaletteColor("ButtonOutlineColor", 0xFF666666u);
  canvas.setPaletteColor("ButtonFillColor", 0xFF888888u);
  canvas.setPaletteColor("ButtonTextColor", 0xFF123456u);
  canvas.setPaletteAlpha("ButtonPressedAlpha", 50);
  canvas.setPaletteAlpha("ButtonUnpressedAlpha", 40);
  // The red byte climbs from 0xA0 to 0xF0 through the six popup entries, so an opaque colour in a
  // result points to its entry; the selected background alone is half transparent, with 0x80 as
  // its alpha.
  canvas.setPaletteColor("ComboBoxPopupFrameColor", 0xFFA00000u);
  canvas.setPaletteColor("ComboBoxPopupTextColor", 0xFFB00000u);
  canvas.setPaletteColor("ComboBoxPopupSelectedTextColor", 0xFFC00000u);
  canvas.setPaletteColor("ComboBoxPopupSelectedColor", 0x80D00000u);
  canvas.setPaletteColor("ComboBoxPopupUnselectedColor", 0xFFE00000u);
  canvas.setPaletteColor("ComboBoxPopupSeparatorColor", 0xFFF00000u);
}

}  // namespace saffron_test
