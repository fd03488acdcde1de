#pragma once

// The buffer-size viewer of the plug-in builds: starts and stops the
// plug-in's block-size log, lists what it recorded, clears it and copies it
// to the clipboard. The base holds the logic and asks for its widgets; the
// product class supplies the product's widgets and colours.
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Dialog.h"
#include "ui/panels/dialogs/DiagnosticDialogSupport.h"

class Plugin;

namespace UI {

class ListBox;
class PushButton;
class Text;

namespace Dialog {

class BufferSizeBase : public DiagnosticDialog {
 public:
  BufferSizeBase(Frame* frame, Window* parent, int dialogStyle, Plugin* plugin, unsigned int helpId);
  ~BufferSizeBase() override;

  // Makes and connects the controls, loads the layout, then onControlsCreated.
  void createControls();

  void layoutChildren() override;
  void onTimer(unsigned int id) override;
  void collectTabOrder(std::vector<Window*>& order) override;
  // A dismissal through the base ended: the capture stops.
  void didDismiss() override;

  virtual void onControlsCreated();
  virtual ListBox* createListBox(Frame* frame, Window* parent, const String& name) = 0;
  virtual PushButton* createPushButton(Frame* frame, Window* parent, const String& name, const String& caption) = 0;

  // Click actions.
  void toggleCapture();
  void clear();
  void copy();
  // One refresh pass: caption follows the flag, list follows the log.
  void refresh();

  Plugin* getPlugin() const { return m_pPlugin; }
  ListBox* getListBox() const { return m_pListBox; }
  Text* getLabel() const { return m_pLabel; }
  const std::vector<PushButton*>& getButtons() const { return m_buttons; }
  bool isTimerRegistered() const { return m_bTimerRegistered; }
  unsigned int getTimerId() const { return m_uTimerId; }
  bool getShownCaptureState() const { return m_bShownCapture; }
  unsigned int getHelpId() const { return m_uHelpId; }

  // The "?" button, with the help id.
  Signal<unsigned int> helpRequested;

 protected:
  void startRefreshTimer();
  void stopRefreshTimer();
  void showCaptureState(bool capturing);

  Text* m_pLabel = nullptr;
  Plugin* m_pPlugin;
  unsigned int m_uTimerId = 0;
  bool m_bTimerRegistered = false;
  ListBox* m_pListBox = nullptr;
  // "Start/Stop Button", "Clear Button", "Copy Button", "Close Button", "Help Button".
  std::vector<PushButton*> m_buttons;
  bool m_bShownCapture = false;
  unsigned int m_uHelpId;
};

class BufferSize : public BufferSizeBase {
 public:
  BufferSize(Frame* frame, Window* parent, Plugin* plugin);
  ~BufferSize() override;

  void onPaletteChanged() override;
  ListBox* createListBox(Frame* frame, Window* parent, const String& name) override;
  PushButton* createPushButton(Frame* frame, Window* parent, const String& name, const String& caption) override;

  // Shows the dialog without the base's entrance; nothing while showing.
  void open();
  // Hides at once; the capture goes on. Nothing while hidden.
  void close();
};

}  // namespace Dialog
}  // namespace UI
