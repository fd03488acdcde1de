#pragma once

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "ui/core/Borders.h"
#include "ui/widgets/Edit.h"

namespace UI {

// The plain skin's single-line text field: a flat background and a frame
// drawn by borders in the border colour and type, black text on white by
// default. Nothing is drawn while the inline editor covers the field.
class SimpleEdit : public Edit {
 public:
  SimpleEdit(Frame* frame, Window* parent, const String& name, const String& text);
  ~SimpleEdit() override;

  // A set colour goes through "Border Color"; an unset one removes the frame.
  void setBorderColor(const checked_value<unsigned int>& color);
  void setTextColor(unsigned int color);
  void setTextBackgroundColor(unsigned int color);
  void setBorderType(Borders::BorderStyle style);

  const Borders& getBorders() const { return *m_borders; }
  // Pixels by which the text's clip is inset on every side.
  int getTextInset() const { return m_nTextInset; }

  void draw(DrawContext& dc) override;
  void onBorderColorChanged() override;
  void onBackgroundColorChanged() override;
  void onBorderTypeChanged() override;

 private:
  void updateTextInset();

  std::unique_ptr<Borders> m_borders;
  int m_nTextInset = 0;
};

}  // namespace UI
