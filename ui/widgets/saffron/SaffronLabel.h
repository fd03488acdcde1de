#pragma once

#include "ui/widgets/Text.h"

namespace UI {

// The styled look's static label: a fitted text whose colour and opacity
// follow its enabled state, with a bold switch, a font chosen by name and a
// text colour taken from the palette by name. All of it lives in style
// properties:
//   "Text Color", "Text Color Disabled" (Color), "Text Alpha Enabled",
//   "Text Alpha Disabled" (UInt), "Bold Font" (Bool), "Text Font" (the
//   canvas fonts by name), "Color Palette ID" (String).
// Unlike a plain text window it starts enabled, so it shows its enabled look
// without its maker enabling it; a mouse press, double click or right press
// it takes only while something listens for it, and otherwise leaves to the
// window under it.
class SaffronLabel : public Text {
 public:
  SaffronLabel(Frame* frame, Window* parent, String name, String text, const checked_value<unsigned int>& font,
               DynamicLayout layout, const checked_value<Point>& position, const checked_value<unsigned int>& color,
               const checked_value<String>& paletteColorName);
  ~SaffronLabel() override;

  // Applies the state colour, then the state opacity.
  void onEnabledChanged(bool enabled) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;

 private:
  void applyStateColor();
  void applyStateAlpha();
  // On: the bold font; off: the "Text Font" choice.
  void applyBoldFont();
  // The "Text Font" choice, whatever "Bold Font" holds.
  void applyTextFont();
};

}  // namespace UI
