#pragma once
// The editor window of one hosted plug-in, as the suite main window keeps it
// per hosted element: a utility panel at the editor's own size whose
// position and visibility live in the UI state under the window's name.
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "TsBase/Util/UIGeometry.h"
#include "Vodove/PluginWindow/GenericPluginEditor.h"

namespace Tavro {
class UIState;
}  // namespace Tavro

namespace Vodove {
class Plugin;
class PluginHost;
}  // namespace Vodove

namespace UI {

class Canvas;
class SimpleTimer;

namespace Native {
class HostWindow;
}  // namespace Native

class HostedPluginWindowController : public Trackable {
 public:
  // uiState may be null: then nothing is saved or restored.
  HostedPluginWindowController(Vodove::PluginHost* pluginHost, Canvas* canvas, Tavro::UIState* uiState);
  virtual ~HostedPluginWindowController();
  HostedPluginWindowController(const HostedPluginWindowController&) = delete;
  HostedPluginWindowController& operator=(const HostedPluginWindowController&) = delete;

  // Brings an open window to the front; otherwise opens it with the editor.
  void show();
  void close();
  bool isOpen() const;
  // The position stored for this window; unset without a record.
  checked_value<Point> savedPosition() const;
  void restoreFromUIState();

  const String& getWindowName() const { return windowName; }
  // The name (and record key) of the window a controller made now for that
  // host would have.
  static String windowNameFor(Vodove::PluginHost* pluginHost);
  Native::HostWindow* getHostWindow() const { return hostWindow.get(); }
  Vodove::PluginHost* getPluginHost() const { return pluginHost; }
  // The editor in the open window: the plug-in's own UI, or the generic
  // editor (null while none shows).
  bool showsOwnUI() const { return ownUI; }
  GenericPluginEditor* getGenericEditor() const { return genericEditor.get(); }
  // Why the generic editor shows instead of the plug-in's own UI (the
  // application's log says it too); empty when the own UI opened or the
  // plug-in is not an LV2 plug-in.
  const String& getFallbackReason() const { return fallbackReason; }
  // One turn of the editor's idle step (the timer's work).
  void idleEditor();
  // A control the plug-in's own UI wrote that is not yet a step (its writes
  // have not paused long enough) becomes one now; nothing when none waits.
  void recordPendingStep();

  // A control moved in the editor: the undo step's name, "<plug-in>
  // <control>: <value>", once per gesture (a press to its release, or a
  // pause in the writes of the plug-in's own UI).
  Signal<String> undoStep;
  // How long the plug-in's own UI must leave a control alone before its
  // writes make a step.
  static const unsigned kUIWritePauseMs = 400;

 private:
  void onHostWindowClosed();
  void onHostDestroyed();
  void onMoved();
  void onStateLoaded();
  void openEditorView(Vodove::Plugin* plugin);
  // Puts the whole window on the display, centred first when asked.
  void placeWindow(bool centre);
  void closeEditorView();

  Vodove::PluginHost* pluginHost;
  Canvas* canvas;
  Tavro::UIState* uiState;
  std::unique_ptr<Native::HostWindow> hostWindow;
  String windowName;
  std::vector<ScopedConnection> connections;
  std::unique_ptr<GenericPluginEditor> genericEditor;
  std::unique_ptr<SimpleTimer> idleTimer;
  bool ownUI = false;
  Size ownUISize;
  // The editor's controls as the steps name them, and their ports.
  std::vector<GenericEditorControl> controls;
  std::vector<uint32_t> controlPorts;
  // A control the plug-in's own UI wrote, not yet a step; when it last did.
  checked_value<uint32_t> pendingPort;
  uint64_t pendingSince = 0;
  void addUndoStep(size_t row);
  String fallbackReason;
};

}  // namespace UI
