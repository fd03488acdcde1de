#pragma once

#include <vector>

#include "TsBase/Util/UIGeometry.h"
#include "ui/core/Dialog.h"

namespace UI {
class PresetWindowBase;

namespace Dialog {

// The attached form of the preset manager: an in-canvas dialog of fixed
// size whose whole interior is the preset window while it is attached. It
// adds no controls; Tab goes through the window's controls and the
// window's Close dismisses it.
class Preset : public Base {
 public:
  // size: the dialog's fixed width and height.
  Preset(Frame* frame, Window* parent, PresetWindowBase* window, const Size& size);
  ~Preset() override;

  void layoutChildren() override;
  void collectTabOrder(std::vector<Window*>& order) override;

  // true: the window becomes the dialog's child filling it; false: it
  // leaves the dialog's content and the caller re-parents it.
  void setWindowAttached(bool attach);
  void dismissAnimated() { dismiss(true); }

  bool isWindowAttached() const { return m_bAttached; }
  PresetWindowBase* getPresetWindow() const { return m_pWindow; }

 private:
  PresetWindowBase* m_pWindow;
  bool m_bAttached = false;
};

}  // namespace Dialog
}  // namespace UI
