#pragma once

#include "TsBase/Util/Signal.h"
#include "ui/cocoa/Accessibility.h"

namespace UI {

class Button;
class ComboBox;
class ComboBoxPopup;

namespace Native {

// The accessibility node kinds of the basic widgets, so that clients are
// told buttons, check boxes, pop-up buttons, sliders, fields and tabs with
// their values, and can press, increment, decrement and choose.
namespace AxWidget {
extern const char* const ButtonRole;
extern const char* const CheckBoxRole;
extern const char* const RadioButtonRole;
extern const char* const PopUpButtonRole;
extern const char* const ListRole;
extern const char* const StaticTextRole;
extern const char* const SliderRole;
extern const char* const UnknownRole;
extern const char* const Title;
extern const char* const Selected;
extern const char* const VisibleChildren;
extern const char* const SelectedChildren;
extern const char* const Orientation;
extern const char* const MinValue;
extern const char* const MaxValue;
extern const char* const ValueDescription;
extern const char* const VerticalOrientation;
extern const char* const HorizontalOrientation;
extern const char* const UnknownOrientation;
extern const char* const Press;
extern const char* const ShowMenu;
extern const char* const Increment;
extern const char* const Decrement;
}  // namespace AxWidget

// The role description of a role: the words a client speaks for it.
String roleDescriptionOf(const char* role);
// A widget's description: its name without the trailing word of its kind
// (a radio button's caption, a slider group's label when it has one).
String describeWidget(Window* pWindow);

// A leaf node of one of the widget kinds: a role, its description, names
// appended to the base list and actions.
class AccessibleWidget : public AccessibleNode {
 public:
  using AccessibleNode::AccessibleNode;
  virtual const char* role() const = 0;
  virtual String roleDescription() const { return roleDescriptionOf(role()); }
  // Names added to the base list.
  virtual std::vector<String> extraNames() const { return {}; }
  std::vector<String> attributeNames() const override;
  AccessibleValue attributeValue(const String& name) const override;
};

class AccessibleButton : public AccessibleWidget {
 public:
  using AccessibleWidget::AccessibleWidget;
  const char* role() const override;
  std::vector<String> extraNames() const override;
  AccessibleValue attributeValue(const String& name) const override;
  std::vector<String> actionNames() const override;
  void performAction(const String& action) override;
  const char* className() const override { return "AccessibleButton"; }
};

// A button that toggles on press: a check box for clients, its pressed
// state an integer value.
class AccessibleToggleButton : public AccessibleButton {
 public:
  using AccessibleButton::AccessibleButton;
  const char* role() const override;
  std::vector<String> extraNames() const override;
  AccessibleValue attributeValue(const String& name) const override;
  const char* className() const override { return "AccessibleToggleButton"; }
};

class AccessibleCheckBox : public AccessibleButton {
 public:
  using AccessibleButton::AccessibleButton;
  std::vector<String> extraNames() const override;
  AccessibleValue attributeValue(const String& name) const override;
  const char* className() const override { return "AccessibleCheckBox"; }
};

class AccessibleRadioButton : public AccessibleButton {
 public:
  using AccessibleButton::AccessibleButton;
  std::vector<String> extraNames() const override;
  AccessibleValue attributeValue(const String& name) const override;
  const char* className() const override { return "AccessibleRadioButton"; }
};

// One item of an open combo box list; its window is the list.
class AccessibleComboBoxPopupItem : public AccessibleButton {
 public:
  AccessibleComboBoxPopupItem(Window* pWindow, AccessibleNode* pParent, const void* pView, unsigned int index);
  unsigned int getItemIndex() const { return m_uItemIndex; }
  void setItemIndex(unsigned int index) { m_uItemIndex = index; }
  Rect screenRect() const override;
  bool isIgnored() const override { return false; }
  String roleDescription() const override;
  std::vector<String> extraNames() const override;
  AccessibleValue attributeValue(const String& name) const override;
  void performAction(const String& action) override;
  const char* className() const override { return "AccessibleComboBoxPopupItem"; }

 private:
  ComboBoxPopup* popup() const;
  bool hasItem() const;
  unsigned int m_uItemIndex;
};

// A combo box: a pop-up button whose value is the selected item's text; it
// reports each user choice as a value change.
class AccessibleComboBox : public AccessibleWidget {
 public:
  AccessibleComboBox(Window* pWindow, AccessibleNode* pParent, const void* pView);
  const char* role() const override;
  std::vector<String> extraNames() const override;
  AccessibleValue attributeValue(const String& name) const override;
  std::vector<String> actionNames() const override;
  void performAction(const String& action) override;
  void detach() override;
  const char* className() const override { return "AccessibleComboBox"; }

 private:
  ScopedConnection m_valueChanged;
};

// The open list of a combo box: its item nodes, built once while it shows.
class AccessibleComboBoxPopup : public AccessibleWidget {
 public:
  using AccessibleWidget::AccessibleWidget;
  const char* role() const override;
  String roleDescription() const override;
  std::vector<String> extraNames() const override;
  AccessibleValue attributeValue(const String& name) const override;
  bool isIgnored() const override { return true; }
  const std::vector<AccessibleNodePtr>& children();
  AccessibleNode* hitTest(const Point& screenPoint) override;
  AccessibleNode* findNodeForWindow(Window* pWindow) override;
  void detach() override;
  const char* className() const override { return "AccessibleComboBoxPopup"; }

 private:
  std::vector<AccessibleNodePtr> m_children;
  bool m_bBuilt = false;
};

// A window stack: its pages do not appear as groups, so their controls
// are reported under the stack's nearest unignored ancestor.
class AccessibleWindowStack : public AccessibleGroup {
 public:
  using AccessibleGroup::AccessibleGroup;
  // Always ignored; each time it is asked the pages are forced ignored.
  bool isIgnored() const override;
  AccessibleValue attributeValue(const String& name) const override;
  // The group's children, each group among them forced ignored.
  const std::vector<AccessibleNodePtr>& stackChildren();
  const char* className() const override { return "AccessibleWindowStack"; }
};

class AccessibleStaticText : public AccessibleWidget {
 public:
  using AccessibleWidget::AccessibleWidget;
  const char* role() const override;
  std::vector<String> extraNames() const override;
  AccessibleValue attributeValue(const String& name) const override;
  const char* className() const override { return "AccessibleStaticText"; }
};

class AccessibleSlider : public AccessibleWidget {
 public:
  using AccessibleWidget::AccessibleWidget;
  const char* role() const override;
  std::vector<String> extraNames() const override;
  AccessibleValue attributeValue(const String& name) const override;
  std::vector<String> actionNames() const override;
  void performAction(const String& action) override;
  const char* className() const override { return "AccessibleSlider"; }
};

class AccessibleSliderGroup : public AccessibleSlider {
 public:
  using AccessibleSlider::AccessibleSlider;
  AccessibleValue attributeValue(const String& name) const override;
  void performAction(const String& action) override;
  const char* className() const override { return "AccessibleSliderGroup"; }
};

// An edit field: a button whose value is the field's text; any action
// starts the inline editor; text changes are reported.
class AccessibleEdit : public AccessibleWidget {
 public:
  AccessibleEdit(Window* pWindow, AccessibleNode* pParent, const void* pView);
  const char* role() const override;
  std::vector<String> extraNames() const override;
  AccessibleValue attributeValue(const String& name) const override;
  void performAction(const String& action) override;
  void detach() override;
  const char* className() const override { return "AccessibleEdit"; }

 private:
  ScopedConnection m_valueChanged;
};

class AccessibleKnob : public AccessibleWidget {
 public:
  using AccessibleWidget::AccessibleWidget;
  const char* role() const override;
  String roleDescription() const override;
  std::vector<String> extraNames() const override;
  AccessibleValue attributeValue(const String& name) const override;
  std::vector<String> actionNames() const override;
  void performAction(const String& action) override;
  const char* className() const override { return "AccessibleKnob"; }
};

class AccessibleTab : public AccessibleWidget {
 public:
  using AccessibleWidget::AccessibleWidget;
  const char* role() const override;
  std::vector<String> extraNames() const override;
  AccessibleValue attributeValue(const String& name) const override;
  std::vector<String> actionNames() const override;
  void performAction(const String& action) override;
  bool isIgnored() const override;
  const char* className() const override { return "AccessibleTab"; }
};

// A list box: its rows stand for it (the list box itself is ignored, as its
// window asks), and its Value is the selected rows. The rows come through
// the list's own scroll view, which is never a node of its own.
class AccessibleListBox : public AccessibleGroup {
 public:
  using AccessibleGroup::AccessibleGroup;
  bool isIgnored() const override;
  std::vector<String> attributeNames() const override;
  AccessibleValue attributeValue(const String& name) const override;
  std::vector<AccessibleNodePtr> rowNodes();
  std::vector<AccessibleNodePtr> visibleRowNodes();
  const char* className() const override { return "AccessibleListBox"; }
};

// One row of a list box: a radio button whose value is its selected state;
// pressing it scrolls to it and clicks it.
class AccessibleListBoxItem : public AccessibleWidget {
 public:
  using AccessibleWidget::AccessibleWidget;
  const char* role() const override;
  std::vector<String> extraNames() const override;
  AccessibleValue attributeValue(const String& name) const override;
  std::vector<String> actionNames() const override;
  void performAction(const String& action) override;
  void setAttributeValue(const String& name, const AccessibleValue& value) override;
  bool isIgnored() const override { return false; }
  const char* className() const override { return "AccessibleListBoxItem"; }
};

// The file browser: exposed with an unknown role and nothing more.
class AccessibleFileExplorer : public AccessibleWidget {
 public:
  using AccessibleWidget::AccessibleWidget;
  const char* role() const override;
  const char* className() const override { return "AccessibleFileExplorer"; }
};

// The node kind of a basic widget; null for other windows. Registered as
// this library's node provider when it is loaded.
AccessibleNodePtr widgetNodeForWindow(Window* pWindow, AccessibleNode* pParent, const void* pView);

}  // namespace Native
}  // namespace UI
