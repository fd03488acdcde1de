#pragma once

// The base of a page of the options dialog. The dialog builds the Tab order
// from appendFocusChain, saves the parameters of getParams and calls
// snapshot when it is initialised, puts those parameters back and calls
// restoreSnapshot on every tab on Cancel, and on Reset sets the current
// tab's parameters to their defaults and calls its resetDefaults.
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

namespace UI {

class ButtonGroup;
class CheckBox;
class ComboBox;
class PushButton;

namespace Dialog {
namespace OptionTab {

// One parameter of a tab, tagged by its kind.
using OptionParam = std::variant<Controller::FloatParam*, Controller::BoolParam*, Controller::EnumParam*>;
using ParamList = std::vector<OptionParam>;

class Base : public Window {
 public:
  // The window is named "Option Tab <tabName>"; each slot list holds its
  // count of nulls for the tab to fill by index.
  Base(Frame* frame, Window* parent, const String& tabName, unsigned helpTopic, unsigned numDialogButtons,
       unsigned numSliderGroups, unsigned numCheckBoxes, unsigned numComboBoxes, unsigned numButtonGroups);
  ~Base() override;

  // ---- Tab operations, in slot order after the window's ---------------------------
  // Appends the tab's controls to the dialog's Tab order.
  virtual void appendFocusChain(std::vector<Window*>& chain) = 0;
  // The parameters that the dialog saves, restores and resets for the tab.
  virtual ParamList getParams() = 0;
  virtual void onTabShown();
  // The dialog was initialised: remember what Cancel puts back.
  virtual void snapshot();
  // Cancel: put back what snapshot remembered.
  virtual void restoreSnapshot();
  // Reset while this tab shows, after its parameters were reset.
  virtual void resetDefaults();

  const String& getTabName() const { return tabName; }
  unsigned getHelpTopic() const { return helpTopic; }

  // Sets every parameter of the list to its default, in list order, each as
  // one complete change.
  static void resetParamsToDefaults(const ParamList& params);

  Signal<int> helpRequested;

 protected:
  String tabName;
  unsigned helpTopic;

 public:
  std::vector<PushButton*> dialogButtons;
  std::vector<Window*> sliderGroups;
  std::vector<CheckBox*> checkBoxes;
  std::vector<ComboBox*> comboBoxes;
  std::vector<ButtonGroup*> buttonGroups;
};

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
