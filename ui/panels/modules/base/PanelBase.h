#pragma once

// The two stacked bases of every module panel of the main window: the
// references each panel needs, the registries of controls that the reset
// button returns to their defaults, the header solo button, the reset button
// and the operations through which the main window drives a panel without
// knowing its type.
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace Util {
class ConfigFile;
}

namespace UI {

class ButtonGroupParamView;
class CheckBox;
class ComboBox;
class HistoryWindow;
class MultiMeterView;
class OnOffButton;
class PanelInactiveOverlay;
class PulseOverlayTimer;
class TavroPushButton;
template <typename T>
class ParamView;

// Sets the window's "UndoPrefix" and "UndoUnits", each only when the window
// has that property (as a String). A null window is ignored.
void setUndoPrefixAndUnits(Window* window, const String& prefix, const String& units);

namespace Panel {

// The short module label by panel index ("EQ", "POST EQ", "DYN", ...); the
// empty String for 7, 9 and every index above 14.
String getModuleShortName(unsigned int panelIndex);

class StudioPanelBase : public Window {
 public:
  // The window is named "Panel <name>"; the name itself is kept in panelName.
  StudioPanelBase(Frame* frame, Window* parent, const String& name, HistoryWindow* history,
                  PulseOverlayTimer* pulseTimer, Util::ConfigFile* configFile);
  ~StudioPanelBase() override;

  // ---- Panel operations, in slot order ---------------------------------------
  // At every tick of the main window's meter timer, on the visible panel.
  virtual void updateMeters();
  // The reset button's click: every registered control to its parameter's
  // default, each as one gesture; panels extend it to their whole module.
  virtual void resetToDefaults();
  // The reset button's double click: what the click resets, unless a panel
  // has a harder reset of its own.
  virtual void resetAllToDefaults();
  virtual void setBypass(bool on) = 0;
  virtual void setSoloMute(bool on) = 0;
  virtual bool isBypassed() = 0;
  virtual bool isSoloMuted() = 0;
  // Sets the solo button's parameter as one gesture; nothing without one.
  virtual void setSolo(bool on);
  virtual void appendFocusChain(std::vector<Window*>& chain) = 0;
  virtual void appendHeaderButtons(std::vector<Window*>& buttons) = 0;
  // Notes the frame's focused window in rememberedFocus and returns it.
  virtual Window* rememberFocusedWindow();
  virtual MultiMeterView* getMultiMeterView();
  virtual void getControlLabel(unsigned int index, String& label, String& unit);

  // Appends, in the order of the names, each direct child of the parent
  // that has one of them; names without a child are skipped. The names are
  // emptied in every case.
  static void appendChildrenByName(std::vector<String>& names, std::vector<Window*>& windows, const Window* parent);

  // ---- Data -----------------------------------------------------------------
  Util::ConfigFile* configFile;
  MultiMeterView* multiMeterView = nullptr;
  Window* rememberedFocus = nullptr;
  // Reset registries; entries are child windows owned by the window tree and
  // may be null (a registry sized before its layout windows were found).
  std::vector<ParamView<float>*> floatControls;
  std::vector<ParamView<float>*> floatControls2;
  std::vector<CheckBox*> checkBoxes;
  std::vector<ComboBox*> comboBoxes;
  std::vector<OnOffButton*> onOffButtons;
  // Assigned by the derived panel ("Solo OnOffButton").
  OnOffButton* soloButton = nullptr;
  // Made by Base.
  TavroPushButton* resetButton = nullptr;
  HistoryWindow* historyWindow;
  PulseOverlayTimer* pulseTimer;
  // Made by the derived panel, named "<panelName> Inactive Overlay".
  PanelInactiveOverlay* inactiveOverlay = nullptr;
  String panelName;

 protected:
  // The five registries above, in order.
  void resetRegisteredControls();
};

class Base : public StudioPanelBase {
 public:
  Base(Frame* frame, Window* parent, const String& name, unsigned int panelIndex, HistoryWindow* history,
       PulseOverlayTimer* pulseTimer, Util::ConfigFile* configFile);
  ~Base() override;

  // ---- Window operations ------------------------------------------------------
  // The divider lines only; a derived panel calls Window::draw for the children.
  void draw(DrawContext& dc) override;
  void onShow() override;
  // setSoloMute(false), then the solo button's pulse.
  void onHide() override;
  // The solo button's colours.
  void onPaletteChanged() override;

  // ---- Panel operations -------------------------------------------------------
  void resetToDefaults() override;
  // Appends soloButton when set.
  void appendHeaderButtons(std::vector<Window*>& buttons) override;
  virtual void onSampleRateChanged(float rate);
  // Derived panels clear their traces, spectra and meters here.
  virtual void resetMeters();
  // Calls resetMeters.
  virtual void onTrackChanged();
  // Builds the derived panel's windows; run by finishInit.
  virtual void onInit() = 0;

  // The last statement of a derived constructor that builds in onInit:
  // onInit, then the solo button's wiring and tool tip, then the colours.
  void finishInit();

  // ---- Data -----------------------------------------------------------------
  Signal<> focusChainChanged;
  // With an options-dialog tab index.
  Signal<unsigned int> optionsRequested;
  // Panel index and the solo button's new state.
  Signal<unsigned int, bool> soloChanged;
  unsigned int panelIndex;
  // Sixth reset registry.
  std::vector<ButtonGroupParamView*> buttonGroups;

 protected:
  void resetButtonGroups();
  void refreshSoloPulse();

 private:
  ScopedConnection soloConnection;
};

}  // namespace Panel
}  // namespace UI
