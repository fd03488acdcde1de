#include "ui/widgets/AccessibleNodes.h"

#include <algorithm>
#include <cmath>

#include "controller/Param.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/controls/Knob.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/controls/RadioButton.h"
#include "ui/widgets/sliders/RGBASlider.h"
#include "ui/widgets/Tab.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/WindowStack.h"
#include "ui/core/ScrollView.h"
#include "ui/widgets/controls/FileExplorerView.h"
#include "ui/widgets/controls/ListBox.h"

namespace UI {
namespace Native {

namespace AxWidget {
const char* const ButtonRole = "AXButton";
const char* const CheckBoxRole = "AXCheckBox";
const char* const RadioButtonRole = "AXRadioButton";
const char* const PopUpButtonRole = "AXPopUpButton";
const char* const ListRole = "AXList";
const char* const StaticTextRole = "AXStaticText";
const char* const SliderRole = "AXSlider";
const char* const UnknownRole = "AXUnknown";
const char* const Title = "AXTitle";
const char* const Selected = "AXSelected";
const char* const VisibleChildren = "AXVisibleChildren";
const char* const SelectedChildren = "AXSelectedChildren";
const char* const Orientation = "AXOrientation";
const char* const MinValue = "AXMinValue";
const char* const MaxValue = "AXMaxValue";
const char* const ValueDescription = "AXValueDescription";
const char* const VerticalOrientation = "AXVerticalOrientation";
const char* const HorizontalOrientation = "AXHorizontalOrientation";
const char* const UnknownOrientation = "AXUnknownOrientation";
const char* const Press = "AXPress";
const char* const ShowMenu = "AXShowMenu";
const char* const Increment = "AXIncrement";
const char* const Decrement = "AXDecrement";
}  // namespace AxWidget

namespace {

template <typename T>
T* as(Window* w) {
  return dynamic_cast<T*>(w);
}

AccessibleValue ofNumberText(double v) { return AccessibleValue::ofText(String("%1").Arg(v)); }

String withoutSuffix(const String& text, const char* suffix) {
  const String s(suffix);
  if (text.Length() >= s.Length() && text.EndsWith(s, false)) return text.Left(text.Length() - s.Length());
  return text;
}

void postValueChanged(AccessibleNode* node) {
  Window* w = node->getWindow();
  Frame* frame = w ? w->getFrame() : nullptr;
  if (frame && frame->hasAccessibilityRoot()) frame->getAccessibilityRoot()->post(node, Ax::ValueChanged);
}

}  // namespace

String roleDescriptionOf(const char* role) {
  const String r(role);
  if (r == AxWidget::ButtonRole) return String("button");
  if (r == AxWidget::CheckBoxRole) return String("check box");
  if (r == AxWidget::RadioButtonRole) return String("radio button");
  if (r == AxWidget::PopUpButtonRole) return String("pop up button");
  if (r == AxWidget::ListRole) return String("list");
  if (r == AxWidget::StaticTextRole) return String("text");
  if (r == AxWidget::SliderRole) return String("slider");
  return String("unknown");
}

String describeWidget(Window* w) {
  if (!w) return String("");
  const String name = w->getName();
  if (as<PushButton>(w)) return withoutSuffix(withoutSuffix(name, " PushButton"), " Button");
  if (RadioButton* radio = as<RadioButton>(w)) return radio->getText();
  if (as<Button>(w)) return withoutSuffix(name, " Button");
  if (SliderGroupBase* group = as<SliderGroupBase>(w)) {
    const String label = group->getLabelText();
    if (!label.IsEmpty()) return label;
    return withoutSuffix(withoutSuffix(name, " Slider"), " SliderGroup");
  }
  if (as<Slider>(w)) return withoutSuffix(withoutSuffix(name, " Slider"), " SliderGroup");
  if (as<Edit>(w)) return withoutSuffix(withoutSuffix(name, " Edit"), " Text");
  if (as<Text>(w)) return withoutSuffix(name, " Label");
  if (as<ComboBox>(w)) return withoutSuffix(name, " ComboBox");
  if (as<Knob>(w)) return withoutSuffix(name, " Knob");
  return getAccessibilityDescription(w);
}

// ---- Common leaf ---------------------------------------------------------------------

std::vector<String> AccessibleWidget::attributeNames() const {
  std::vector<String> names = AccessibleNode::attributeNames();
  for (const String& n : extraNames()) names.push_back(n);
  return names;
}

AccessibleValue AccessibleWidget::attributeValue(const String& name) const {
  if (name == Ax::Description) return AccessibleValue::ofText(describeWidget(m_pWindow));
  if (!m_pWindow) return AccessibleValue();
  if (name == Ax::Role) return AccessibleValue::ofText(role());
  if (name == Ax::RoleDescription) return AccessibleValue::ofText(roleDescription());
  return AccessibleNode::attributeValue(name);
}

// ---- Buttons ----------------------------------------------------------------------------

const char* AccessibleButton::role() const { return AxWidget::ButtonRole; }
std::vector<String> AccessibleButton::extraNames() const { return {Ax::Enabled}; }
std::vector<String> AccessibleButton::actionNames() const { return {AxWidget::Press}; }

AccessibleValue AccessibleButton::attributeValue(const String& name) const {
  Button* b = as<Button>(m_pWindow);
  if (b && name == Ax::Value) return AccessibleValue::ofFlag(b->isPressed());
  if (name == AxWidget::Title) return AccessibleValue();
  return AccessibleWidget::attributeValue(name);
}

void AccessibleButton::performAction(const String&) {
  if (Button* b = as<Button>(m_pWindow)) b->click();
}

const char* AccessibleToggleButton::role() const { return AxWidget::CheckBoxRole; }
std::vector<String> AccessibleToggleButton::extraNames() const { return {Ax::Enabled, Ax::Value}; }

AccessibleValue AccessibleToggleButton::attributeValue(const String& name) const {
  Button* b = as<Button>(m_pWindow);
  if (b && name == Ax::Value) return AccessibleValue::ofNumber(b->isPressed() ? 1 : 0);
  return AccessibleButton::attributeValue(name);
}

std::vector<String> AccessibleCheckBox::extraNames() const { return {Ax::Enabled, Ax::Value}; }

AccessibleValue AccessibleCheckBox::attributeValue(const String& name) const {
  CheckBox* c = as<CheckBox>(m_pWindow);
  if (c && name == Ax::Value) return AccessibleValue::ofNumber(c->isChecked() ? 1.0 : 0.0);
  return AccessibleButton::attributeValue(name);
}

std::vector<String> AccessibleRadioButton::extraNames() const { return {Ax::Enabled, Ax::Value}; }

AccessibleValue AccessibleRadioButton::attributeValue(const String& name) const {
  RadioButton* r = as<RadioButton>(m_pWindow);
  if (r && name == Ax::Value) return AccessibleValue::ofNumber(r->isSelected() ? 1.0 : 0.0);
  return AccessibleButton::attributeValue(name);
}

// ---- Combo box list items ------------------------------------------------------------------

AccessibleComboBoxPopupItem::AccessibleComboBoxPopupItem(Window* pWindow, AccessibleNode* pParent, const void* pView,
                                                         unsigned int index)
    : AccessibleButton(pWindow, pParent, pView), m_uItemIndex(index) {}

ComboBoxPopup* AccessibleComboBoxPopupItem::popup() const { return as<ComboBoxPopup>(m_pWindow); }

bool AccessibleComboBoxPopupItem::hasItem() const {
  ComboBoxPopup* p = popup();
  return p && m_uItemIndex < p->getComboBox()->getItemCount();
}

String AccessibleComboBoxPopupItem::roleDescription() const { return String("menu item"); }
std::vector<String> AccessibleComboBoxPopupItem::extraNames() const { return {Ax::Enabled, AxWidget::Selected}; }

Rect AccessibleComboBoxPopupItem::screenRect() const {
  ComboBoxPopup* p = popup();
  if (!p) return Rect(0, -1, 0, -1);
  const Rect list = m_pParent ? m_pParent->screenRect() : getScreenRect(p);
  return p->getRowRect(m_uItemIndex).offset(list.left, list.top);
}

AccessibleValue AccessibleComboBoxPopupItem::attributeValue(const String& name) const {
  ComboBoxPopup* p = popup();
  if (!p) return AccessibleValue();
  ComboBox* box = p->getComboBox();
  if (name == Ax::Role) return AccessibleValue::ofText(AxWidget::ButtonRole);
  if (name == Ax::RoleDescription) return AccessibleValue::ofText(roleDescription());
  if (name == Ax::Help) return AccessibleValue::ofText(p->getToolTipText());
  if (name == Ax::Enabled) return AccessibleValue::ofFlag(true);
  if (name == AxWidget::Selected)
    return AccessibleValue::ofFlag(hasItem() && box->getSelection().valid() && box->getSelection().get() == m_uItemIndex);
  if (name == Ax::WindowAttr || name == Ax::TopLevelUIElement) return AccessibleValue::ofView(m_pView);
  if (name == Ax::Parent) {
    AccessibleNode* ancestor = m_pParent ? (m_pParent->isIgnored() ? m_pParent->unignoredAncestor() : m_pParent)
                                         : nullptr;
    return ancestor ? AccessibleValue::ofNode(ancestor->shared_from_this()) : AccessibleValue::ofView(m_pView);
  }
  if (name == Ax::Focused) return AccessibleValue::ofFlag(getFocusedAccessibleWindow(p->getFrame()) == p);
  if (!hasItem()) return AccessibleValue();
  if (name == AxWidget::Title || name == Ax::Description)
    return AccessibleValue::ofText(box->getItems()[m_uItemIndex]);
  if (name == Ax::Size || name == Ax::Position) {
    const Rect r = screenRect();
    AccessibleValue v;
    if (name == Ax::Size) {
      v.kind = AccessibleValue::SizeValue;
      v.size = UI::Size(r.width(), r.height());
    } else {
      v.kind = AccessibleValue::PointValue;
      v.point = Point(r.left, r.top);
    }
    return v;
  }
  return AccessibleValue();
}

void AccessibleComboBoxPopupItem::performAction(const String&) {
  ComboBoxPopup* p = popup();
  if (!p || !hasItem()) return;
  p->chooseRow(m_uItemIndex);
  p->closePopup();
}

// ---- Combo box ----------------------------------------------------------------------------------

AccessibleComboBox::AccessibleComboBox(Window* pWindow, AccessibleNode* pParent, const void* pView)
    : AccessibleWidget(pWindow, pParent, pView) {
  if (ComboBox* box = as<ComboBox>(pWindow))
    m_valueChanged = box->userSelected.connect([this]() { postValueChanged(this); });
}

void AccessibleComboBox::detach() {
  m_valueChanged.disconnect();
  AccessibleWidget::detach();
}

const char* AccessibleComboBox::role() const { return AxWidget::PopUpButtonRole; }
std::vector<String> AccessibleComboBox::extraNames() const { return {Ax::Enabled, Ax::Value, Ax::Children}; }
std::vector<String> AccessibleComboBox::actionNames() const { return {AxWidget::Press, AxWidget::ShowMenu}; }

AccessibleValue AccessibleComboBox::attributeValue(const String& name) const {
  ComboBox* box = as<ComboBox>(m_pWindow);
  if (box) {
    if (name == Ax::Value)
      return AccessibleValue::ofText(box->getSelection().valid() ? box->getSelectedText() : String("No selection"));
    if (name == Ax::Children) return AccessibleValue::ofNodes({});
    if (name == AxWidget::Title) return AccessibleValue::ofText(box->getLabelText());
    if (name == Ax::Enabled && box->getItemCount() == 0) return AccessibleValue::ofFlag(false);
  }
  return AccessibleWidget::attributeValue(name);
}

void AccessibleComboBox::performAction(const String&) {
  if (ComboBox* box = as<ComboBox>(m_pWindow)) box->accessibilityPress();
}

// ---- Combo box list ------------------------------------------------------------------------------

const char* AccessibleComboBoxPopup::role() const { return AxWidget::ListRole; }
String AccessibleComboBoxPopup::roleDescription() const { return String("popup menu"); }
std::vector<String> AccessibleComboBoxPopup::extraNames() const {
  return {Ax::Enabled, Ax::Children, AxWidget::VisibleChildren, AxWidget::SelectedChildren};
}

const std::vector<AccessibleNodePtr>& AccessibleComboBoxPopup::children() {
  static const std::vector<AccessibleNodePtr> none;
  ComboBoxPopup* popup = as<ComboBoxPopup>(m_pWindow);
  if (!popup || !popup->isShown()) return none;
  if (!m_bBuilt) {
    m_bBuilt = true;
    for (unsigned int i = 0; i < popup->getComboBox()->getItemCount(); ++i)
      m_children.push_back(std::make_shared<AccessibleComboBoxPopupItem>(m_pWindow, this, m_pView, i));
  }
  return m_children;
}

AccessibleValue AccessibleComboBoxPopup::attributeValue(const String& name) const {
  if (m_pWindow && (name == Ax::Children || name == AxWidget::VisibleChildren || name == AxWidget::SelectedChildren))
    return AccessibleValue::ofNodes(unignoredChildren(const_cast<AccessibleComboBoxPopup*>(this)->children()));
  return AccessibleWidget::attributeValue(name);
}

AccessibleNode* AccessibleComboBoxPopup::hitTest(const Point& p) {
  for (const AccessibleNodePtr& item : children())
    if (item->screenRect().contains(p)) return item.get();
  return this;
}

AccessibleNode* AccessibleComboBoxPopup::findNodeForWindow(Window* pWindow) {
  return pWindow && pWindow == m_pWindow ? this : nullptr;
}

void AccessibleComboBoxPopup::detach() {
  for (const AccessibleNodePtr& item : m_children) item->detach();
  m_children.clear();
  m_bBuilt = false;
  AccessibleWidget::detach();
}

// ---- Window stack --------------------------------------------------------------------------------

const std::vector<AccessibleNodePtr>& AccessibleWindowStack::stackChildren() {
  const std::vector<AccessibleNodePtr>& nodes = children();
  for (const AccessibleNodePtr& n : nodes)
    if (auto* group = dynamic_cast<AccessibleGroup*>(n.get())) group->setForceIgnored(true);
  return nodes;
}

bool AccessibleWindowStack::isIgnored() const {
  const_cast<AccessibleWindowStack*>(this)->stackChildren();
  return true;
}

AccessibleValue AccessibleWindowStack::attributeValue(const String& name) const {
  if (name == Ax::Children) const_cast<AccessibleWindowStack*>(this)->stackChildren();
  return AccessibleGroup::attributeValue(name);
}

// ---- Text, sliders, fields, knobs, tabs ----------------------------------------------------------

const char* AccessibleStaticText::role() const { return AxWidget::StaticTextRole; }
std::vector<String> AccessibleStaticText::extraNames() const { return {Ax::Enabled, Ax::Value}; }

AccessibleValue AccessibleStaticText::attributeValue(const String& name) const {
  Text* t = as<Text>(m_pWindow);
  if (t && name == Ax::Value) return AccessibleValue::ofText(t->getText());
  return AccessibleWidget::attributeValue(name);
}

const char* AccessibleSlider::role() const { return AxWidget::SliderRole; }
std::vector<String> AccessibleSlider::extraNames() const {
  return {AxWidget::Orientation, Ax::Enabled, Ax::Value, AxWidget::MinValue, AxWidget::MaxValue,
          AxWidget::ValueDescription};
}
std::vector<String> AccessibleSlider::actionNames() const { return {AxWidget::Increment, AxWidget::Decrement}; }

AccessibleValue AccessibleSlider::attributeValue(const String& name) const {
  Slider* s = as<Slider>(m_pWindow);
  if (s) {
    if (name == AxWidget::Orientation)
      return AccessibleValue::ofText(s->isVertical() ? AxWidget::VerticalOrientation : AxWidget::HorizontalOrientation);
    if (name == AxWidget::MinValue) return AccessibleValue::ofNumber(0.0);
    if (name == AxWidget::MaxValue) return AccessibleValue::ofNumber(static_cast<float>(s->getTrackLength()));
    if (name == Ax::Value) return AccessibleValue::ofNumber(static_cast<float>(s->getPosition()));
    if (name == AxWidget::ValueDescription) return ofNumberText(static_cast<float>(s->getPosition()));
  }
  return AccessibleWidget::attributeValue(name);
}

void AccessibleSlider::performAction(const String& action) {
  Slider* s = as<Slider>(m_pWindow);
  if (!s) return;
  const long long next = static_cast<long long>(s->getPosition()) + (action == AxWidget::Increment ? 1 : -1);
  const unsigned int clamped =
      static_cast<unsigned int>(std::max(0LL, std::min(next, static_cast<long long>(s->getTrackLength()))));
  s->setPositionFromUser(clamped);
}

AccessibleValue AccessibleSliderGroup::attributeValue(const String& name) const {
  SliderGroupBase* g = as<SliderGroupBase>(m_pWindow);
  if (g) {
    const value_range<float> range = g->getParam()->getRange();
    const float value = g->getParam()->get();
    if (name == AxWidget::Orientation) return AccessibleValue::ofText(AxWidget::HorizontalOrientation);
    if (name == AxWidget::MinValue) return AccessibleValue::ofNumber(range.min);
    if (name == AxWidget::MaxValue) return AccessibleValue::ofNumber(range.max);
    if (name == Ax::Value) return AccessibleValue::ofNumber(value);
    if (name == AxWidget::ValueDescription) return ofNumberText(value);
  }
  return AccessibleWidget::attributeValue(name);
}

void AccessibleSliderGroup::performAction(const String& action) {
  SliderGroupBase* g = as<SliderGroupBase>(m_pWindow);
  if (!g) return;
  const value_range<float> range = g->getParam()->getRange();
  const double span = range.max >= range.min ? static_cast<double>(range.max) - range.min : 0.0;
  const double step = span / 100.0;
  const double v = g->getParam()->get();
  float next = static_cast<float>(action == AxWidget::Increment ? v + step : v - step);
  next = std::max(range.min, std::min(next, range.max));
  g->setParamValue(next);
}

AccessibleEdit::AccessibleEdit(Window* pWindow, AccessibleNode* pParent, const void* pView)
    : AccessibleWidget(pWindow, pParent, pView) {
  if (Edit* e = as<Edit>(pWindow)) m_valueChanged = e->textChanged.connect([this]() { postValueChanged(this); });
}

void AccessibleEdit::detach() {
  m_valueChanged.disconnect();
  AccessibleWidget::detach();
}

const char* AccessibleEdit::role() const { return AxWidget::ButtonRole; }
std::vector<String> AccessibleEdit::extraNames() const { return {Ax::Value}; }

AccessibleValue AccessibleEdit::attributeValue(const String& name) const {
  Edit* e = as<Edit>(m_pWindow);
  if (e && name == Ax::Value) return AccessibleValue::ofText(e->getText());
  return AccessibleWidget::attributeValue(name);
}

void AccessibleEdit::performAction(const String&) {
  Edit* e = as<Edit>(m_pWindow);
  if (e && !e->isEditing()) e->beginInlineEdit();
}

const char* AccessibleKnob::role() const { return AxWidget::SliderRole; }
String AccessibleKnob::roleDescription() const { return String("knob"); }
std::vector<String> AccessibleKnob::extraNames() const {
  return {AxWidget::Orientation, Ax::Enabled, Ax::Value, AxWidget::MinValue, AxWidget::MaxValue};
}
std::vector<String> AccessibleKnob::actionNames() const { return {AxWidget::Increment, AxWidget::Decrement}; }

AccessibleValue AccessibleKnob::attributeValue(const String& name) const {
  Knob* k = as<Knob>(m_pWindow);
  if (k) {
    if (name == AxWidget::Orientation) return AccessibleValue::ofText(AxWidget::UnknownOrientation);
    if (name == AxWidget::MinValue) return AccessibleValue::ofNumber(k->getPositionRange().min);
    if (name == AxWidget::MaxValue) return AccessibleValue::ofNumber(k->getPositionRange().max);
    if (name == Ax::Value) return AccessibleValue::ofNumber(k->getPosition());
  }
  return AccessibleWidget::attributeValue(name);
}

void AccessibleKnob::performAction(const String& action) {
  Knob* k = as<Knob>(m_pWindow);
  if (!k) return;
  // A range narrower than a hundred steps still moves one position.
  const value_range<int>& range = k->getPositionRange();
  const int step = std::max(1, (range.max - range.min) / 100);
  k->changePositionBy(static_cast<float>(action == AxWidget::Increment ? step : -step));
}

const char* AccessibleTab::role() const { return AxWidget::RadioButtonRole; }
std::vector<String> AccessibleTab::extraNames() const { return {Ax::Enabled, AxWidget::Title, Ax::Value}; }
std::vector<String> AccessibleTab::actionNames() const { return {AxWidget::Press}; }

AccessibleValue AccessibleTab::attributeValue(const String& name) const {
  Tab* t = as<Tab>(m_pWindow);
  if (t && name == AxWidget::Title) return AccessibleValue::ofText(t->getCaption());
  if (t && name == Ax::Value) return AccessibleValue::ofFlag(t->isSelected());
  return AccessibleWidget::attributeValue(name);
}

void AccessibleTab::performAction(const String&) {
  if (Tab* t = as<Tab>(m_pWindow)) t->click();
}

bool AccessibleTab::isIgnored() const { return !m_pWindow || !m_pWindow->isVisible(); }

// ---- List box, its rows, the file browser -------------------------------------------------------

bool AccessibleListBox::isIgnored() const {
  return !m_pWindow || !m_pWindow->isVisible() || m_pWindow->isAccessibilityIgnored();
}

std::vector<String> AccessibleListBox::attributeNames() const {
  std::vector<String> names = AccessibleNode::attributeNames();
  for (const char* n : {Ax::Enabled, Ax::Children, AxWidget::VisibleChildren, AxWidget::Orientation})
    names.push_back(n);
  return names;
}

std::vector<AccessibleNodePtr> AccessibleListBox::rowNodes() {
  std::vector<AccessibleNodePtr> rows;
  for (const AccessibleNodePtr& n : unignoredChildren(children()))
    if (dynamic_cast<AccessibleListBoxItem*>(n.get())) rows.push_back(n);
  return rows;
}

std::vector<AccessibleNodePtr> AccessibleListBox::visibleRowNodes() {
  std::vector<AccessibleNodePtr> rows;
  for (const AccessibleNodePtr& n : rowNodes())
    if (n->getWindow() && n->getWindow()->isVisible()) rows.push_back(n);
  return rows;
}

AccessibleValue AccessibleListBox::attributeValue(const String& name) const {
  auto* self = const_cast<AccessibleListBox*>(this);
  if (!m_pWindow) return AccessibleGroup::attributeValue(name);
  if (name == Ax::Role) return AccessibleValue::ofText(AxWidget::ListRole);
  if (name == Ax::RoleDescription) return AccessibleValue::ofText(roleDescriptionOf(AxWidget::ListRole));
  if (name == Ax::Children) return AccessibleValue::ofNodes(self->rowNodes());
  if (name == AxWidget::VisibleChildren) return AccessibleValue::ofNodes(self->visibleRowNodes());
  if (name == AxWidget::Orientation) return AccessibleValue::ofText(AxWidget::VerticalOrientation);
  if (name == Ax::Value) {
    std::vector<AccessibleNodePtr> selected;
    for (const AccessibleNodePtr& n : self->rowNodes()) {
      const AccessibleValue v = n->attributeValue(Ax::Value);
      if (v.kind == AccessibleValue::Flag && v.flag) selected.push_back(n);
    }
    if (selected.empty()) return AccessibleValue();
    if (selected.size() == 1) return AccessibleValue::ofNode(selected.front());
    return AccessibleValue::ofNodes(selected);
  }
  return AccessibleGroup::attributeValue(name);
}

namespace {

// The list box of a row window (the parent of its scroll view) and the row's index in it.
ListBox* listOfRow(Window* row, unsigned& index) {
  ListBox* list = row && row->getParent() ? as<ListBox>(row->getParent()->getParent()) : nullptr;
  if (!list) return nullptr;
  for (unsigned i = 0; i < list->getItemCount(); ++i)
    if (list->getItem(i) == row) {
      index = i;
      return list;
    }
  return nullptr;
}

}  // namespace

const char* AccessibleListBoxItem::role() const { return AxWidget::RadioButtonRole; }
std::vector<String> AccessibleListBoxItem::extraNames() const { return {Ax::Value, Ax::Enabled, AxWidget::Title}; }
std::vector<String> AccessibleListBoxItem::actionNames() const { return {AxWidget::Press}; }

AccessibleValue AccessibleListBoxItem::attributeValue(const String& name) const {
  ListBoxItem* row = as<ListBoxItem>(m_pWindow);
  if (row && name == Ax::Value) return AccessibleValue::ofFlag(row->isSelected());
  if (row && (name == AxWidget::Title || name == Ax::Description)) return AccessibleValue::ofText(row->getText());
  return AccessibleWidget::attributeValue(name);
}

void AccessibleListBoxItem::performAction(const String&) {
  unsigned index = 0;
  if (ListBox* list = listOfRow(m_pWindow, index)) {
    list->scrollToItem(index);
    list->clickItem(index);
  }
}

void AccessibleListBoxItem::setAttributeValue(const String& name, const AccessibleValue& value) {
  if (name == Ax::Focused && value.kind == AccessibleValue::Flag && value.flag) {
    unsigned index = 0;
    if (ListBox* list = listOfRow(m_pWindow, index)) list->scrollToItem(index);
  }
  AccessibleWidget::setAttributeValue(name, value);
}

const char* AccessibleFileExplorer::role() const { return AxWidget::UnknownRole; }

// ---- Kind of a window ----------------------------------------------------------------------------

AccessibleNodePtr widgetNodeForWindow(Window* w, AccessibleNode* parent, const void* view) {
  if (!w) return nullptr;
  if (as<ComboBoxPopup>(w)) return std::make_shared<AccessibleComboBoxPopup>(w, parent, view);
  if (as<CheckBox>(w)) return std::make_shared<AccessibleCheckBox>(w, parent, view);
  if (as<RadioButton>(w)) return std::make_shared<AccessibleRadioButton>(w, parent, view);
  if (Button* b = as<Button>(w)) {
    if (b->getMode() == Button::MODE_TOGGLEONMOUSEPRESS) return std::make_shared<AccessibleToggleButton>(w, parent, view);
    return std::make_shared<AccessibleButton>(w, parent, view);
  }
  if (as<ComboBox>(w)) return std::make_shared<AccessibleComboBox>(w, parent, view);
  if (as<WindowStack>(w)) return std::make_shared<AccessibleWindowStack>(w, parent, view);
  if (as<Text>(w)) return std::make_shared<AccessibleStaticText>(w, parent, view);
  if (as<SliderGroupBase>(w)) return std::make_shared<AccessibleSliderGroup>(w, parent, view);
  if (as<Slider>(w)) return std::make_shared<AccessibleSlider>(w, parent, view);
  if (as<Edit>(w)) return std::make_shared<AccessibleEdit>(w, parent, view);
  if (as<Knob>(w)) return std::make_shared<AccessibleKnob>(w, parent, view);
  if (as<Tab>(w)) return std::make_shared<AccessibleTab>(w, parent, view);
  if (as<ListBoxItem>(w)) return std::make_shared<AccessibleListBoxItem>(w, parent, view);
  if (as<ListBox>(w)) return std::make_shared<AccessibleListBox>(w, parent, view);
  if (as<FileExplorerView>(w)) return std::make_shared<AccessibleFileExplorer>(w, parent, view);
  // A list box's own scroll view stands for nothing: its rows reach the list.
  if (as<ScrollView>(w) && as<ListBox>(w->getParent())) {
    auto group = std::make_shared<AccessibleGroup>(w, parent, view);
    group->setForceIgnored(true);
    return group;
  }
  return nullptr;
}

}  // namespace Native
}  // namespace UI
