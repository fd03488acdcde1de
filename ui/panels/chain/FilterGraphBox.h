#pragma once

// One element of the signal-chain lane: a rounded field in the selected or
// unselected fill colour, grip dots while hovered, a label, and optionally a
// small power button that switches the element on and off.
#include <memory>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/core/Window.h"
#include "ui/widgets/saffron/SaffronProperCheckBox.h"

namespace Controller {
class BoolParam;
}

namespace UI {

class DIBits;
class MouseProxyWindow;
class Text;

// The power switch of a box: its on image while checked and enabled, else
// its off image. A proxy window beside it widens the clickable area by 4
// pixels on every side.
class FilterGraphPowerButton : public SaffronProperCheckBox {
 public:
  // A null parameter gives the button a value of its own.
  FilterGraphPowerButton(Frame* frame, Window* parent, String name, Controller::BoolParam* param);
  ~FilterGraphPowerButton() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  void onUserToggled() override;

  // The checked state after a user toggle.
  Signal<bool> powerToggled;
  std::shared_ptr<DIBits> onImage;
  std::shared_ptr<DIBits> offImage;
  // A sibling under the same parent, owned by the window tree.
  MouseProxyWindow* mouseProxy = nullptr;
};

class FilterGraphBox : public Window {
 public:
  FilterGraphBox(Frame* frame, Window* parent, String name, String labelText, bool hasPowerButton);
  ~FilterGraphBox() override;

  // ---- Window operations -------------------------------------------------
  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  void onPaletteChanged() override;

  // ---- Box operations ------------------------------------------------------
  // Stores the flag; repainting is the caller's.
  virtual void setSelected(bool selected);

  // Each does nothing without a power button.
  void setPowerButtonChecked(bool checked);
  void setPowerButtonEnabled(bool enabled);
  // Also invalidates the whole box.
  void setPowerButtonVisible(bool visible);

  // The box in its parent (inclusive edges).
  Rect getBounds() const;
  // The power button in the box; (0, -1, 0, -1) without one.
  Rect getPowerButtonBounds() const;
  String getLabelText() const;

  // ---- State ---------------------------------------------------------------
  Signal<bool> powerToggled;
  Signal<> powerAltClicked;
  // Written by the lane, which repaints the box with it.
  bool hovered = false;
  FilterGraphPowerButton* powerButton = nullptr;
  // "Label Text", owned by the window tree.
  Text* label = nullptr;
  bool selected = false;
};

}  // namespace UI
