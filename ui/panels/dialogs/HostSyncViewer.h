#pragma once

// The host sync viewer of the plug-in builds: shows, live, what the host
// tells the plug-in about its timeline and transport.
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Dialog.h"
#include "ui/panels/dialogs/DiagnosticDialogSupport.h"

class Plugin;

namespace UI {

class PushButton;
class Text;

namespace Dialog {

class HostSyncViewerBase : public DiagnosticDialog {
 public:
  HostSyncViewerBase(Frame* frame, Window* parent, int dialogStyle, Plugin* plugin, unsigned int helpId);
  ~HostSyncViewerBase() override;

  void createControls();

  void layoutChildren() override;
  void onTimer(unsigned int id) override;
  void collectTabOrder(std::vector<Window*>& order) override;

  virtual void onControlsCreated();
  virtual PushButton* createPushButton(Frame* frame, Window* parent, const String& name, const String& caption) = 0;

  // One refresh pass: all twelve lines from the plug-in's accessors.
  void refresh();

  Plugin* getPlugin() const { return m_pPlugin; }
  // In the order "Tempo Text" ... "Tick Position Text".
  const std::vector<Text*>& getTexts() const { return m_texts; }
  PushButton* getCloseButton() const { return m_pCloseButton; }
  PushButton* getHelpButton() const { return m_pHelpButton; }
  bool isTimerRegistered() const { return m_bTimerRegistered; }
  unsigned int getHelpId() const { return m_uHelpId; }

  Signal<unsigned int> helpRequested;

  static const char* const kTextNames[12];

 protected:
  void startRefreshTimer();
  void stopRefreshTimer();

  std::vector<Text*> m_texts;
  Plugin* m_pPlugin;
  unsigned int m_uTimerId = 0;
  bool m_bTimerRegistered = false;
  PushButton* m_pCloseButton = nullptr;
  PushButton* m_pHelpButton = nullptr;
  unsigned int m_uHelpId;
};

class HostSyncViewer : public HostSyncViewerBase {
 public:
  HostSyncViewer(Frame* frame, Window* parent, Plugin* plugin);
  ~HostSyncViewer() override;

  void onPaletteChanged() override;
  PushButton* createPushButton(Frame* frame, Window* parent, const String& name, const String& caption) override;

  void open();
  void close();
};

}  // namespace Dialog
}  // namespace UI
