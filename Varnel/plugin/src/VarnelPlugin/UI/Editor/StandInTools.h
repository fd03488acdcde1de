#pragma once

// The least form of the metering editor's preset browser, with the signals
// and operations the main window uses and nothing inside. The preset window
// replaces it.
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

class Plugin;

namespace UI {

class PresetWindow : public Window {
 public:
  PresetWindow(Frame* frame, Window* parent, Plugin* plugin, unsigned helpTopic, checked_value<unsigned> placement,
               void* presetHub);
  void loadPresetList() { ++m_uListLoads; }
  // Compact as built; the full form is the larger one.
  void setCompact(bool compact) { m_bCompact = compact; }
  bool isCompact() const { return m_bCompact; }
  Size getSize() const { return m_bCompact ? Size(471, 349) : Size(722, 359); }
  void refresh() { ++m_uRefreshes; }
  void update() { ++m_uUpdates; }
  void setModified(bool modified) { m_bModified = modified; }
  bool isModified() const { return m_bModified; }
  void onPresetModified() { setModified(true); }
  unsigned getListLoadCount() const { return m_uListLoads; }
  unsigned getRefreshCount() const { return m_uRefreshes; }
  unsigned getUpdateCount() const { return m_uUpdates; }

  Signal<unsigned> helpRequested;
  Signal<> closeRequested;

 private:
  bool m_bCompact = true;
  bool m_bModified = false;
  unsigned m_uListLoads = 0, m_uRefreshes = 0, m_uUpdates = 0;
};

}  // namespace UI
