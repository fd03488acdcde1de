#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"
#include "ui/widgets/ComboBox.h"

namespace UI {

class Design;
class WindowTreeView;

namespace DesignPanel {

class Style;

// The design panel's combo box: a grey outline and the selected entry in
// the panel's normal font; disabled, it draws 100 levels more transparent.
// Its list is the panel's own (ComboBoxPopup below).
class ComboBox : public UI::ComboBox {
 public:
  ComboBox(Frame* frame, Window* parent, const String& name, const Style* style, const String& label);
  ~ComboBox() override;

  void draw(DrawContext& dc) override;
  void onEnabledChanged(bool enabled) override;

  const Style* getStyle() const { return m_pStyle; }

 private:
  const Style* m_pStyle;
};

// The list of the panel's combo box: white rows as high as the box, the
// entry under the pointer highlighted in light green, opening directly
// below the box.
class ComboBoxPopup : public UI::ComboBoxPopup {
 public:
  ComboBoxPopup(Native::HostWindow* host, UI::ComboBox* comboBox, const Style* style);
  ~ComboBoxPopup() override;

  Size getPreferredSize() override;
  Point getPopupOffset() override;
  checked_value<unsigned int> getHoverIndex() override;
  void setHoverIndex(checked_value<unsigned int> index) override;
  Rect getRowRect(unsigned int row) override;
  checked_value<unsigned int> getRowAt(const Point& point) override;

  void draw(DrawContext& dc) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;

 private:
  // The alpha the list draws with: its own, 100 less while the box is disabled.
  unsigned char drawingAlpha() const;

  const Style* m_pStyle;
  checked_value<unsigned int> m_highlighted;
};

// The left half of the design panel: "New Window: " with a combo box of the
// window factory's types, which makes a child of that type under design
// mode's one selected window, and below it the window tree around the
// selection. The pane lives in the panel's frame; the windows it makes
// belong to the inspected frame.
class LeftPane : public Window {
 public:
  // The first entry of the combo box, which makes nothing.
  static const char* const kSelectTypeEntry;

  LeftPane(Frame* frame, Window* parent, const String& name, Design* design, const Style* style);
  ~LeftPane() override;

  void layoutChildren() override;

  // An entry of the combo box was chosen (also the one it already shows).
  void onNewWindowTypeChosen(unsigned int index);
  // Design mode's selection changed: the combo box is enabled for exactly
  // one selected window, and the tree follows the first one.
  void onSelectionChanged();

  ComboBox* getComboBox() const { return m_pNewWindowComboBox; }
  WindowTreeView* getWindowTreeView() const { return m_pWindowTreeView; }

 private:
  Design* m_pDesign;
  ComboBox* m_pNewWindowComboBox = nullptr;
  WindowTreeView* m_pWindowTreeView = nullptr;
};

}  // namespace DesignPanel
}  // namespace UI
