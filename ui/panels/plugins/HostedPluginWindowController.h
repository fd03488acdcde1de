#pragma once
// The editor window of one hosted plug-in, as the suite main window keeps
// it per hosted element. This form only tracks whether the window is open;
// it closes itself when the host element goes.
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/Trackable.h"

namespace Tavro {
class TavroPluginHost;
class UIState;
}  // namespace Tavro

namespace UI {

class Canvas;

class HostedPluginWindowController : public Trackable {
 public:
  HostedPluginWindowController(Tavro::TavroPluginHost* pluginHost, Canvas* canvas, Tavro::UIState* uiState);
  ~HostedPluginWindowController();
  HostedPluginWindowController(const HostedPluginWindowController&) = delete;
  HostedPluginWindowController& operator=(const HostedPluginWindowController&) = delete;

  bool isOpen() const { return m_open; }
  // Opens the editor window while the host has a plug-in loaded.
  void open();
  // Closes the editor window when there is one.
  void close();

  Tavro::TavroPluginHost* getPluginHost() const { return m_pluginHost; }
  Canvas* getCanvas() const { return m_canvas; }
  Tavro::UIState* getUIState() const { return m_uiState; }

  Signal<> opened;
  Signal<> closed;

 private:
  Tavro::TavroPluginHost* m_pluginHost;
  Canvas* m_canvas;
  Tavro::UIState* m_uiState;
  bool m_open = false;
  ScopedConnection m_hostGone;
};

}  // namespace UI
