#pragma once

#include <memory>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Splitter.h"
#include "ui/core/Window.h"
#include "ui/widgets/CheckBox.h"

namespace Controller {
class BoolParamConfigFile;
}

namespace UI {

class Design;
class HorizontalPanes;
class ScrollView;
class Text;

namespace Native {
class HostWindow;
struct HostWindowStyle;
}  // namespace Native

namespace DesignPanel {

class LeftPane;
class Style;

// The panel's check box: a square outlined in the text colour, filled
// inside while checked; disabled, it draws 80 levels more opaque.
class CheckBox : public UI::CheckBox {
 public:
  CheckBox(Frame* frame, Window* parent, const String& name, const String& label, Controller::BoolParam* param,
           const Style* style);
  ~CheckBox() override;

  void draw(DrawContext& dc) override;
  String getTypeName() override;
  bool isAccessibilityIgnored() override;

 private:
  const Style* m_pStyle;
};

// The panel's divider: a grey line along its leading edge, reporting every
// move of a drag; a double click is its own signal, not a press.
class Splitter : public UI::Splitter {
 public:
  // Orientation 0: a vertical divider dragged left and right.
  Splitter(Frame* frame, Window* parent, const String& name, int orientation, const Style* style);
  ~Splitter() override;

  void draw(DrawContext& dc) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;

  Signal<> doubleClicked;

 private:
  const Style* m_pStyle;
};

// The developer's design panel: the name of design mode's first selected
// window, its properties as editable rows, the left pane (new windows and
// the window tree), and a check box that forces design mode of the
// inspected frame on while the panel's window is shown. It is the root
// window of a frame of its own; the windows it inspects belong to another
// frame, whose design mode outlives the panel.
class DesignPanel : public Window {
 public:
  static constexpr float kDefaultSplit = 0.618f;
  static constexpr unsigned kForceIntervalMs = 33;

  // The preferences store is not owned and outlives the panel.
  DesignPanel(Frame* frame, Window* parent, const String& name, Design* design, Util::ConfigFile* preferences);
  ~DesignPanel() override;

  void layoutChildren() override;
  void onTimer(unsigned timerId) override;

  // Rebuilds the name text and the property rows for the first selected window.
  void refreshProperties();
  // Forces design mode while the box is checked and the panel's window is shown.
  void updateForceDesign();

  Design* getDesign() const { return m_pDesign; }
  const Style* getStyle() const { return m_pStyle.get(); }
  CheckBox* getForceCheckBox() const { return m_pForceCheckBox; }
  Text* getTargetNameText() const { return m_pTargetNameText; }
  LeftPane* getLeftPane() const { return m_pLeftPane; }
  ScrollView* getPropertyList() const { return m_pPropertyList; }
  HorizontalPanes* getPanes() const { return m_pPanes; }
  float getStoredSplit() const { return m_splitterPosition.Get(); }

 private:
  Design* m_pDesign;
  std::unique_ptr<Style> m_pStyle;
  Util::ConfigFileFloat m_splitterPosition;
  Controller::BoolParamConfigFile* m_pForceParam = nullptr;
  CheckBox* m_pForceCheckBox = nullptr;
  Text* m_pTargetNameText = nullptr;
  LeftPane* m_pLeftPane = nullptr;
  ScrollView* m_pPropertyList = nullptr;
  HorizontalPanes* m_pPanes = nullptr;
  unsigned m_uTimer = 0;
};

// What the developer console's "design" command does: the first time, it
// makes a host window with a frame of its own and the panel as the frame's
// root window; then, and every later time, it closes the window when open
// and opens it when closed. The panel goes first when this goes, then the
// host window. The inspected frame and the store outlive it.
class DesignPanelCommand {
 public:
  static const char* const kHelp;

  DesignPanelCommand(Frame* inspectedFrame, Util::ConfigFile* preferences);
  ~DesignPanelCommand();
  DesignPanelCommand(const DesignPanelCommand&) = delete;
  DesignPanelCommand& operator=(const DesignPanelCommand&) = delete;

  void run();

  Native::HostWindow* getHostWindow() const { return m_pHost.get(); }
  DesignPanel* getPanel() const { return m_pPanel; }

 private:
  Frame* m_pInspectedFrame;
  Util::ConfigFile* m_pPreferences;
  std::unique_ptr<Native::HostWindowStyle> m_pStyle;
  std::unique_ptr<Native::HostWindow> m_pHost;
  DesignPanel* m_pPanel = nullptr;
};

}  // namespace DesignPanel
}  // namespace UI
