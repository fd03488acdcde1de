#pragma once

#include <vector>

#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace Controller {
class TavroEqualizerBandShapeGroupController;
}

namespace UI {

class Bitmap;
class SaffronProperRadioButton;

// The two-level shape selector of one equalizer band: a radio button per
// shape group showing the curve that the group stands for, with a label and
// a bracket, and under the current group a radio button per shape of that
// group. The buttons are bound to the group controller's group and shape
// parameters; the current group and shape are tinted in the band's colour.
// Surgical mode hides the shape buttons and the brackets. The view sets no
// geometry of its own windows; the layout places them by name.
class TavroEQBandShapeView : public Window {
 public:
  // The controller is not owned and must outlive the view.
  TavroEQBandShapeView(Frame* frame, Window* parent, const String& name,
                       Controller::TavroEqualizerBandShapeGroupController* controller);
  ~TavroEQBandShapeView() override;

  // Colours, group picture and label tints for the shape now selected.
  void updateShapeSelection(unsigned int shape);
  // Shows the current group's shape buttons and bracket, or hides them all.
  void setShapesVisible(bool show);
  // Re-applies the palette look of the buttons and the label tints.
  void refreshButtonColors();
  // Group by group: the group button, then all of its shape buttons.
  void appendFocusChain(std::vector<Window*>& chain);
  // Emits the undo text of the current shape, after "UndoPrefix".
  void emitUndoName();

  void onShow() override;
  void onEnabledChanged(bool enabled) override;

  const std::vector<SaffronProperRadioButton*>& getGroupButtons() const { return groupButtons; }
  const std::vector<std::vector<SaffronProperRadioButton*>>& getShapeButtons() const { return shapeButtons; }
  const std::vector<Bitmap*>& getGroupBrackets() const { return groupBrackets; }
  const std::vector<Bitmap*>& getGroupLabels() const { return groupLabels; }

 private:
  unsigned int neutralColor() const;

  Controller::TavroEqualizerBandShapeGroupController* controller;
  std::vector<SaffronProperRadioButton*> groupButtons;
  std::vector<std::vector<SaffronProperRadioButton*>> shapeButtons;
  std::vector<Bitmap*> groupBrackets;
  std::vector<Bitmap*> groupLabels;
};

}  // namespace UI
