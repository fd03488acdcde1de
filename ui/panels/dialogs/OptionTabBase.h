#pragma once

// The base of a page of the options dialog. Besides being a window it names
// the parameters that the page edits (getParams), so that the dialog can
// snapshot their values whenever it is shown, put the snapshot back on
// Cancel and set the parameters to their defaults on Reset. A page that keeps
// state outside parameters saves, restores and resets it in the hooks.
#include <memory>
#include <variant>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace Controller {
class BoolParam;
class EnumParam;
class FloatParam;
}  // namespace Controller

namespace Util {
class ByteStream;
}

namespace UI {

class CheckBox;
class ComboBox;
class PushButton;
class SliderGroup;

namespace Dialog {
namespace OptionTab {

class Base : public Window {
 public:
  // One parameter of a tab, tagged by its kind; not owned.
  using ParamRef = std::variant<Controller::FloatParam*, Controller::BoolParam*, Controller::EnumParam*>;
  using ParamList = std::vector<ParamRef>;

  // The window is named "Option Tab <tabName>"; each widget list starts with
  // its count of nulls for the tab to fill by index.
  Base(Frame* frame, Window* parent, const String& tabName, unsigned int helpId, unsigned int numButtons,
       unsigned int numSliderGroups, unsigned int numCheckBoxes, unsigned int numComboBoxes,
       unsigned int numOtherWidgets);
  // Deletes the snapshot, then the window.
  ~Base() override;

  // ---- Tab operations, in slot order after the window's ---------------------------
  // Appends the tab's own controls to the dialog's Tab order.
  virtual void appendFocusChain(std::vector<Window*>& chain) = 0;
  // The parameters covered by snapshot, Cancel and Reset; the same ones in the
  // same order every time.
  virtual ParamList getParams() = 0;
  // Windows that fade with the dialog.
  virtual void collectAnimatedWindows(std::vector<Window*>& windows);
  virtual void onSnapshotSaved(Util::ByteStream& stream);
  virtual void onSnapshotRestored(Util::ByteStream& stream);
  virtual void onResetToDefaults();
  virtual void onDialogShowStarted();
  virtual void onDialogHideStarted();
  virtual void onDialogHidden();

  // Takes a new snapshot of getParams' values, then onSnapshotSaved.
  void saveSnapshot();
  // Puts the snapshot back, each parameter as one gesture, then
  // onSnapshotRestored; nothing without a snapshot.
  void restoreSnapshot();
  // Sets getParams' parameters to their defaults, then onResetToDefaults.
  void resetToDefaults();

  const String& getTabName() const { return tabName; }
  unsigned int getHelpId() const { return helpId; }
  // Null when none was taken or the last one failed.
  Util::ByteStream* getSnapshot() const { return snapshot.get(); }
  // How many snapshots every tab has dropped because a stream operation
  // failed (a parameter list that changed between snapshot and restore).
  static unsigned int getDroppedSnapshotCount() { return droppedSnapshots; }

  // Sets every parameter of the list to its default, in list order, each as
  // one gesture (only the value when the parameter is grabbed already).
  static void resetParamsToDefaults(const ParamList& params);

  Signal<unsigned int> helpRequested;

  String tabName;
  unsigned int helpId;
  std::vector<PushButton*> buttons;
  std::vector<SliderGroup*> sliderGroups;
  std::vector<CheckBox*> checkBoxes;
  std::vector<ComboBox*> comboBoxes;
  std::vector<Window*> otherWidgets;

 private:
  void dropSnapshot();

  std::unique_ptr<Util::ByteStream> snapshot;
  static unsigned int droppedSnapshots;
};

using ParamRef = Base::ParamRef;
using ParamList = Base::ParamList;

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
