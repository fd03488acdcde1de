#pragma once

// The delay compensation dialog of the plug-in builds: turns the plug-in's
// delay compensation on and off, freezes and unfreezes the delay it reports
// and shows that delay in samples and milliseconds.
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Dialog.h"
#include "ui/panels/dialogs/DiagnosticDialogSupport.h"

class Plugin;

namespace UI {

class CheckBox;
class PushButton;
class Text;

namespace Dialog {

class DelayCompensationBase : public DiagnosticDialog {
 public:
  DelayCompensationBase(Frame* frame, Window* parent, int dialogStyle, Plugin* plugin, unsigned int helpId);
  ~DelayCompensationBase() override;

  // Makes and connects the controls, sets their first state, loads the
  // layout, then onControlsCreated.
  void createControls();

  void onTimer(unsigned int id) override;
  void collectTabOrder(std::vector<Window*>& order) override;

  virtual void onControlsCreated();
  virtual CheckBox* createCheckBox(Frame* frame, Window* parent, const String& name, const String& label) = 0;
  virtual PushButton* createPushButton(Frame* frame, Window* parent, const String& name, const String& caption) = 0;

  void onEnableChanged();
  void updateControlStates();
  void freeze();
  void unfreeze();
  // One refresh pass of the readout.
  void refresh();

  // "%1 samples (%2 ms)"; without a sample rate the ms part is left out.
  static String readoutText(unsigned int delay, float sampleRate);

  Plugin* getPlugin() const { return m_pPlugin; }
  Text* getLabel() const { return m_pLabel; }
  Text* getReadout() const { return m_pReadout; }
  CheckBox* getCheckBox() const { return m_pCheckBox; }
  PushButton* getFreezeButton() const { return m_pFreezeButton; }
  PushButton* getUnfreezeButton() const { return m_pUnfreezeButton; }
  PushButton* getCloseButton() const { return m_pCloseButton; }
  PushButton* getHelpButton() const { return m_pHelpButton; }
  bool isTimerRegistered() const { return m_bTimerRegistered; }
  unsigned int getHelpId() const { return m_uHelpId; }
  // How often the readout text was set (it is set only on a change).
  unsigned int getReadoutUpdates() const { return m_uReadoutUpdates; }

  Signal<unsigned int> helpRequested;

 protected:
  void startRefreshTimer();
  void stopRefreshTimer();
  void updateFreezeButtons();

  Text* m_pLabel = nullptr;
  Text* m_pReadout = nullptr;
  CheckBox* m_pCheckBox = nullptr;
  PushButton* m_pFreezeButton = nullptr;
  PushButton* m_pUnfreezeButton = nullptr;
  PushButton* m_pCloseButton = nullptr;
  PushButton* m_pHelpButton = nullptr;
  Plugin* m_pPlugin;
  unsigned int m_uHelpId;
  unsigned int m_uTimerId = 0;
  bool m_bTimerRegistered = false;
  unsigned int m_uShownDelay = 0;
  bool m_bReadoutFilled = false;
  unsigned int m_uReadoutUpdates = 0;
};

class DelayCompensation : public DelayCompensationBase {
 public:
  DelayCompensation(Frame* frame, Window* parent, Plugin* plugin);
  ~DelayCompensation() override;

  void onPaletteChanged() override;
  CheckBox* createCheckBox(Frame* frame, Window* parent, const String& name, const String& label) override;
  PushButton* createPushButton(Frame* frame, Window* parent, const String& name, const String& caption) override;

  void open();
  void close();
};

}  // namespace Dialog
}  // namespace UI
