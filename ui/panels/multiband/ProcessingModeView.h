#pragma once

// The channel-mode selector of a module panel: Stereo, Mid/Side or
// Left/Right, and in the two split modes each channel's power and solo, the
// channel whose controls the panel shows, and the link of the two channels'
// controls. The view makes its children itself, one set per mode, under
// fixed names; the layout that places it gives them images, positions and
// parameters. It draws nothing of its own.
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace Controller {
class EnumParam;
}

namespace UI {

class Bitmap;
class SaffronProperRadioButton;
class TavroOnOffButton;

class ProcessingModeView : public Window {
 public:
  enum Mode : unsigned int { Stereo = 0, MidSide = 1, LeftRight = 2, ModeCount = 3 };

  // The children of one mode; "%1" in their names is the mode's name.
  struct ModeWidgets {
    SaffronProperRadioButton* modeRadio = nullptr;    // "%1 Mode Selection"
    SaffronProperRadioButton* mainControl = nullptr;  // "%1 Main Control Button", number 0
    SaffronProperRadioButton* auxControl = nullptr;   // "%1 Aux Control Button", number 1
    TavroOnOffButton* mainPower = nullptr;            // "%1 Main Power Button", inverted
    TavroOnOffButton* auxPower = nullptr;             // "%1 Aux Power Button", inverted
    TavroOnOffButton* mainSolo = nullptr;             // "%1 Main Solo Button"
    TavroOnOffButton* auxSolo = nullptr;              // "%1 Aux Solo Button"
    TavroOnOffButton* linkControls = nullptr;         // "%1 Link Controls Button"
    Bitmap* icon = nullptr;                           // "%1 Icon"
  };

  // "Stereo", "Mid/Side", "Left/Right".
  static String modeName(unsigned int mode);

  ProcessingModeView(Frame* frame, Window* parent, const String& name);
  ~ProcessingModeView() override;

  // Shows the channel buttons and the icon of the mode (Stereo: the icon
  // only), brings the selected-channel parameter in line with it and marks
  // the session dirty.
  void setMode(unsigned int mode);
  // True for Stereo, for no selected mode, or when the first selected split
  // mode's Main Control radio is selected.
  bool isMainControlSelected() const;
  // The first mode whose radio is selected; 1 when none is.
  unsigned int getSelectedMode() const;
  // Invokes "Session.Update Global Dirty Flag" on the canvas's command manager.
  void markSessionDirty();
  // Names the children's undo steps after the module ("DYN"): "DYN Processing
  // Mode", "DYN Mid Power", "DYN Side Solo", "DYN Edited Channel", "DYN Link
  // Controls".
  void setModuleUndoPrefix(const String& module);

  const std::vector<ModeWidgets>& getModes() const { return modes; }
  // The parameter named by "Selected Mode Controller"; null until it resolves.
  Controller::EnumParam* getSelectedModeParam() const { return selectedModeParam; }
  // The parameter the split modes' Main and Aux Control radios are bound to
  // (it forces the selected channel to 0 in Stereo); null without one.
  Controller::EnumParam* getControlController() const;
  // How many "Selected Mode Controller" paths did not name an enumeration
  // parameter (each leaves the radios unbound).
  unsigned int getUnresolvedBindingCount() const { return unresolvedBindings; }

  // The panel is to show the main (mid, left) or the aux (side, right)
  // channel's controls.
  Signal<> mainControlSelected;
  Signal<> auxControlSelected;
  // The Link Controls button was clicked; its new state.
  Signal<bool> linkControlsToggled;
  // A mode radio was selected; the mode.
  Signal<unsigned int> modeChanged;

 private:
  class ControlController;

  void resolveSelectedModeController();
  void onModeRadioChanged(unsigned int mode);
  void unbindControlRadios();

  std::vector<ModeWidgets> modes;
  Controller::EnumParam* selectedModeParam = nullptr;
  ScopedConnection selectedModeGone;
  unsigned int unresolvedBindings = 0;
  std::unique_ptr<ControlController> controlController;
};

}  // namespace UI
