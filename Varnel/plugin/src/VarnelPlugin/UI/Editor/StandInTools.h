#pragma once

// Least forms of the metering editor's preset browser and corner button,
// each with the signals and operations the main window uses and nothing
// inside. The preset window and the resize button replace them.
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

// The editor's corner handle: a drag reports the pointer's offset from the
// press point.
class ResizeButton : public Window {
 public:
  ResizeButton(Frame* frame, Window* parent, String name);
  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  // Repaints only on a change.
  void setEditorHovered(bool hovered);
  bool isEditorHovered() const { return m_bHovered; }
  unsigned getHoverRepaintCount() const { return m_uHoverRepaints; }

  Signal<Point> dragged;
  Signal<> released;

 private:
  checked_value<Point> m_press;  // the pointer's last place, in frame coordinates
  bool m_bHovered = false;
  unsigned m_uHoverRepaints = 0;
};

}  // namespace UI
