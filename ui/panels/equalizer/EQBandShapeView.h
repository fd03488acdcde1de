#pragma once

#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/LayoutFile.h"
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
//
// A panel holds a view per band but shows one at a time, so the view makes
// its windows when it is first shown (or drawn, or asked for them) and the
// layout read before then places them at that time.
class TavroEQBandShapeView : public Window, public LayoutDeferredChildren {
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
  // Group by group: the group button, then all of its shape buttons. A
  // hidden view that has not made its windows adds none (they could not take
  // the focus); windowsMade tells when they come.
  void appendFocusChain(std::vector<Window*>& chain);
  // Emits the undo text of the current shape, after "UndoPrefix".
  void emitUndoName();

  void onShow() override;
  void onEnabledChanged(bool enabled) override;
  void draw(DrawContext& dc) override;
  void makeDeferredChildren() override { makeWindows(); }

  // The view's windows, made first if they are not yet.
  const std::vector<SaffronProperRadioButton*>& getGroupButtons() {
    makeWindows();
    return groupButtons;
  }
  const std::vector<std::vector<SaffronProperRadioButton*>>& getShapeButtons() {
    makeWindows();
    return shapeButtons;
  }
  const std::vector<Bitmap*>& getGroupBrackets() {
    makeWindows();
    return groupBrackets;
  }
  const std::vector<Bitmap*>& getGroupLabels() {
    makeWindows();
    return groupLabels;
  }
  bool hasMadeWindows() const { return windowsMade_; }

  // Emitted when the view has made its windows.
  Signal<> windowsMade;

 private:
  // The group buttons not current.
  unsigned int neutralColor() const;
  // The labels and shape names not current, as the page's captions beside them.
  unsigned int captionColor() const;
  // The buttons, brackets and labels in the state that they would have
  // reached had they been made with the view; then the kept layout.
  void makeWindows();
  void applyEnabledState();

  Controller::TavroEqualizerBandShapeGroupController* controller;
  std::vector<SaffronProperRadioButton*> groupButtons;
  std::vector<std::vector<SaffronProperRadioButton*>> shapeButtons;
  std::vector<Bitmap*> groupBrackets;
  std::vector<Bitmap*> groupLabels;
  bool windowsMade_ = false;
  bool makingWindows_ = false;
};

}  // namespace UI
