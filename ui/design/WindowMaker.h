#pragma once

#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace UI {

class ComboBox;
class DesignAid;
class ScrollView;
class SimpleEdit;
class SimplePushButton;
class Text;

namespace Native {
class HostWindow;
}

// One row of the window maker's example list: a live instance of a
// registered window type, right-aligned, beside the type's name.
class ExampleWindowItem : public Window {
 public:
  static constexpr unsigned kSelectedColor = 0xFFBBBBBB;
  static constexpr unsigned kColor = 0xFFFFFFFF;

  ExampleWindowItem(Frame* frame, Window* parent, String name, String typeName);
  ~ExampleWindowItem() override;

  Signal<ExampleWindowItem*> clicked;

  const String& getTypeName() const { return m_typeName; }
  bool isSelected() const { return m_bSelected; }
  void setSelected(bool selected) { m_bSelected = selected; }
  // Null when the factory made no window of the type.
  Window* getExample() const { return m_pExample; }

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;

 private:
  String m_typeName;
  bool m_bSelected = false;
  Window* m_pExample = nullptr;
  Text* m_pTypeText = nullptr;
};

// Lists the window types of the canvas's factory with a live example of
// each, takes a name and the parent from the design selection, and hands
// the placement to design mode; it never makes the new window itself.
class WindowMaker : public Window {
 public:
  static constexpr unsigned kBackgroundColor = 0xFFCCCCCD;

  // The root window of the frame; when a host window is given, it is opened
  // as the maker's panel ("Ravora Vaver"), made for that frame.
  WindowMaker(Frame* frame, DesignAid& designAid, Native::HostWindow* host = nullptr);
  ~WindowMaker() override;

  Text* getParentText() const { return m_pParentText; }
  ComboBox* getTypeComboBox() const { return m_pTypeComboBox; }
  SimpleEdit* getNameEdit() const { return m_pNameEdit; }
  SimplePushButton* getCreateButton() const { return m_pCreateButton; }
  ScrollView* getScrollView() const { return m_pScrollView; }
  Window* getChosenParent() const { return m_pChosenParent; }
  const std::vector<ExampleWindowItem*>& getExampleItems() const { return m_exampleItems; }
  const String& getSelectedType() const { return m_selectedType; }

  void layoutChildren() override;

 private:
  void onTypeComboChanged();
  void onExampleItemClicked(ExampleWindowItem* item);
  void updateTypeSelection();
  void onNameChanged();
  void updateParent();
  void onCreateClicked();
  void onPlacementEnded();
  void updateTabOrder();
  // Whether the factory made a window of the type (its example).
  bool canMake(const String& type) const;

  DesignAid* m_pDesignAid;
  // Ended before the base class deletes the children, whose removal the aid reports.
  std::vector<ScopedConnection> m_aidConnections;
  Text* m_pParentText = nullptr;
  ComboBox* m_pTypeComboBox = nullptr;
  SimpleEdit* m_pNameEdit = nullptr;
  SimplePushButton* m_pCreateButton = nullptr;
  Window* m_pChosenParent = nullptr;
  ScopedConnection m_parentGone;
  ScrollView* m_pScrollView = nullptr;
  std::vector<ExampleWindowItem*> m_exampleItems;
  String m_selectedType;
};

}  // namespace UI
