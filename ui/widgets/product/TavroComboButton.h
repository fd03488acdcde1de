#pragma once

#include <memory>

#include "TsBase/Util/String.h"
#include "ui/widgets/saffron/SaffronProperComboButton.h"

namespace UI {

class DIBits;

// The product combo button: a rounded fill in the styled button's normal or
// pressed colour, the caption, and an ellipsis mark at the bottom right in
// place of the outline, cycle arrows and label.
class TavroComboButton : public SaffronProperComboButton {
 public:
  TavroComboButton(Frame* frame, Window* parent, String name, Controller::EnumParam* param);
  ~TavroComboButton() override;

  const std::shared_ptr<DIBits>& getEllipsisImage() const { return m_ellipsis; }

  void draw(DrawContext& dc) override;

 private:
  std::shared_ptr<DIBits> m_ellipsis;
};

}  // namespace UI
