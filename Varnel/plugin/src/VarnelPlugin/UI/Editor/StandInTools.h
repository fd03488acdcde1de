#pragma once

// Least forms of the metering editor's tool windows and corner button: the
// options dialog, the preset browser, the frame around either and the
// resize button, each with the signals and operations the main window uses
// and nothing inside. The options and preset windows replace them.
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/VarnelFrame.h"
#include "ui/core/Window.h"

class Plugin;

namespace UI {

class OptionWindow : public Window {
 public:
  OptionWindow(Frame* frame, Window* parent);
  Signal<unsigned> helpRequested;
  Signal<> closeRequested;
};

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

// The framed panel around one tool window's content.
class PresetFrame : public VarnelFrame {
 public:
  PresetFrame(Frame* frame, Window* parent, String name, Window* content, int flag);
  // Raises and shows the content.
  void showContent();
  void layoutChildren() override;
  Window* getContent() const { return m_pContent; }

 private:
  Window* m_pContent;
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
