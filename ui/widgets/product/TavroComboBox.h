#pragma once

#include "ui/widgets/saffron/SaffronProperComboBox.h"

namespace UI {

// The product's drop-down selector: a rounded box with a rounded outline
// around its button area, the dialog drop-down arrow in that area and its
// label to the left. Everything but the drawing is the styled base's; the
// selected text stays visible while the box is disabled.
class TavroComboBox : public SaffronProperComboBox {
 public:
  TavroComboBox(Frame* frame, Window* parent, const String& name, const String& label, Controller::EnumParam* param);
  TavroComboBox(Frame* frame, Window* parent, const String& name, const String& label, const String& keyPath);
  ~TavroComboBox() override;

  unsigned int getCornerRadius() const { return m_uCornerRadius; }
  const Point& getButtonOffset() const { return m_buttonOffset; }

  void draw(DrawContext& dc) override;
  // The base's edit area, ending short of the arrow: the arrow is drawn
  // left of the button area, and a press on it opens the list.
  Rect getEditArea() override;

 private:
  void init();

  unsigned int m_uCornerRadius = 2;
  Point m_buttonOffset{-6, 1};
};

}  // namespace UI
