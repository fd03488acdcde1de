#pragma once

#include "TsBase/Util/String.h"
#include "ui/widgets/controls/PixmapButton.h"

namespace Controller {
class BoolParam;
}

namespace UI {

// The dialog's flat toggle: drawn as the dialog button, in the primary
// palette colour, its body stronger while the parameter is on.
class SaffronDialogOnOffButton : public OnOffButton {
 public:
  SaffronDialogOnOffButton(Frame* frame, Window* parent, String name, String caption, Controller::BoolParam* param);
  ~SaffronDialogOnOffButton() override;

  void draw(DrawContext& dc) override;
  void onPaletteChanged() override;

  unsigned getButtonColor() const { return m_color; }

 private:
  unsigned m_color = 0;
};

}  // namespace UI
