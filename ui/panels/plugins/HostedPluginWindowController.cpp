/*
 * Tracks one editor window's open state and signals real changes only: a repeated open or close
 * emits nothing, and the host's destroyed signal forces a close.
 */
#include "ui/panels/plugins/HostedPluginWindowController.h"

#include "dsp/chain/TavroPluginHost.h"

namespace UI {

HostedPluginWindowController::HostedPluginWindowController(Tavro::TavroPluginHost* pluginHost, Canvas* canvas,
                                                           Tavro::UIState* uiState)
    : m_pluginHost(pluginHost), m_canvas(canvas), m_uiState(uiState) {
  if (m_pluginHost)
    m_hostGone = m_pluginHost->GetDestroyedSignal().connect(this, [this]() {
      // Cleared before close(), so listeners of closed already read a null host and a later open()
      // is refused.
      m_pluginHost = nullptr;
      close();
    });
}

HostedPluginWindowController::~HostedPluginWindowController() = default;

void HostedPluginWindowController::open() {
  if (m_open || !m_pluginHost || !m_pluginHost->HasPluginInstance()) return;
  m_open = true;
  opened();
}

void HostedPluginWindowController::close() {
  if (!m_open) return;
  m_open = false;
  closed();
}

}  // namespace UI
