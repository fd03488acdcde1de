#pragma once

// What the plug-in's diagnostic dialogs share: their frame colours and the
// way they are shown and hidden without the dialog base's entrance.
#include <charconv>
#include <vector>

#include "ui/core/Dialog.h"
#include "TsBase/Util/String.h"
#include "ui/core/Frame.h"

namespace UI {
namespace Dialog {

// The colour of the dialogs' own texts.
constexpr unsigned int kDialogTextColor = 0xFF484C50u;

// Border, top box, caption and rule in "DialogForegroundColor"; the
// interior in "DialogBackgroundColor" made opaque, at that colour's alpha.
// A colour the palette lacks leaves its parts as they are.
inline void paintDialogFrame(Base& dialog) {
  const checked_value<unsigned int> foreground = dialog.getPaletteColor("DialogForegroundColor");
  const checked_value<unsigned int> background = dialog.getPaletteColor("DialogBackgroundColor");
  if (foreground.valid())
    for (Window* w : {dialog.getBorderBox(), dialog.getTopBox(), dialog.getCaptionText(), dialog.getCaptionLine()})
      if (w) w->setProperty<unsigned int>("Color", foreground.get());
  if (Window* interior = dialog.getInteriorBox(); interior && background.valid()) {
    interior->setProperty<unsigned int>("Color", background.get() | 0xFF000000u);
    interior->setAlpha(static_cast<unsigned char>(background.get() >> 24));
  }
}

// A number in fixed-point notation with `decimals` places and "." as the
// separator, whatever the process's locale.
inline String fixedText(double value, int decimals) {
  char text[400];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return String("");
  return String(std::string(text, r.ptr).c_str());
}

// Shows, raises, clears the focus, installs the dialog's Tab order and
// emits shown; nothing while the dialog shows.
inline void openDialog(Base& dialog) {
  if (dialog.isVisible()) return;
  dialog.show();
  dialog.raise();
  Frame* frame = dialog.getFrame();
  if (frame) {
    frame->setFocus(nullptr);
    std::vector<Window*> order;
    dialog.collectTabOrder(order);
    frame->setTabOrder(order);
  }
  dialog.shown();
}

// The base of the diagnostic dialogs. A dialog that openDialog showed is not
// presented: accepting it hides it, runs didDismiss and emits hidden at once.
// A presented one goes through the base's dismissal.
class DiagnosticDialog : public Base {
 public:
  using Base::Base;

  void accept() override {
    if (getState() != FullyHidden) {
      Base::accept();
      return;
    }
    hide();
    didDismiss();
    hidden();
  }
};

// Hides at once and emits hidden, without the base's dismissal hooks;
// nothing while the dialog is hidden.
inline void closeDialog(Base& dialog) {
  if (!dialog.isVisible()) return;
  dialog.hide();
  dialog.hidden();
}

}  // namespace Dialog
}  // namespace UI
