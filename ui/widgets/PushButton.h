#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "ui/widgets/Button.h"

namespace UI {

class Text;

// A button with a caption, optionally with a label beside it: a filled box
// with a one-pixel outline and the caption centred. Clicked on release
// inside (the default mode); emits mouseDown and mouseUp.
class PushButton : public Button {
 public:
  // Unset texts are empty; the colours default to 0xFFFFFFFF (caption and
  // outline) and 0xFF000000 (fill).
  PushButton(Frame* frame, Window* parent, String name, const checked_value<String>& caption,
             const checked_value<String>& label, const checked_value<unsigned int>& captionColor = checked_value<unsigned int>(),
             const checked_value<unsigned int>& fillColor = checked_value<unsigned int>());
  ~PushButton() override;

  String getCaptionText() const;
  void setCaptionText(const String& caption);
  Text* getLabelWindow() const { return m_pLabel; }

  // The text that follows the prefix in an undo step name; empty here.
  virtual String getUndoValueText();
  // "%1: %2%3" with the "UndoPrefix", the undo value text and the "UndoUnits";
  // nothing without a prefix.
  void emitUndoDescription();

  void draw(DrawContext& dc) override;
  String getTypeName() override;
  String getAccessibilityText() override;
  void onPaletteChanged() override;
  void layoutChildren() override;

 private:
  Text* m_pLabel = nullptr;
  unsigned int m_uCaptionColor;
  unsigned int m_uFillColor;
};

// The plain-skin push button.
class SimplePushButton : public PushButton {
 public:
  SimplePushButton(Frame* frame, Window* parent, String name, const checked_value<String>& caption,
                   const checked_value<String>& label);
};

}  // namespace UI
