/*
 * Keeps a set of buttons under numeric IDs and translates their different signals into one
 * selected signal with the member's ID. addButton picks the press mode and connections by the kind
 * of button, and the handlers lead to onMemberSelected, which settles the other members before it
 * notifies. Selection by code takes another path, through selectButton and setButtonOn, and does
 * not emit selected. The parameter view uses the parameter's values as IDs: a change of the
 * parameter selects a member, and a selected member sets the parameter. Members remove themselves
 * through their destroying signal, so the map holds only living buttons.
 */
#include "ui/widgets/ButtonGroup.h"

#include "controller/Param.h"
#include "ui/core/Window.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/controls/MouseOverPixmapButton.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/controls/RadioButton.h"

namespace UI {

ButtonGroup::ButtonGroup(Frame*, Window* owner, String name, bool exclusive)
    : Object(std::move(name)), m_bExclusive(exclusive) {
  // Without an owner nothing adopts the group, and whoever made it must delete it. The parameter
  // view passes none.
  if (owner) owner->adopt(this);
}

ButtonGroup::ButtonGroup(Window* owner, String name, bool exclusive) : ButtonGroup(nullptr, owner, std::move(name), exclusive) {}

ButtonGroup::~ButtonGroup() {
  // Members still in the map are alive here, since destroyed ones have left it. Their connections
  // are then ended because the handlers capture this group.
  releaseMembers();
  for (auto& entry : m_connections) entry.second.disconnect();
}

void ButtonGroup::onButtonAdded(Button*, unsigned int) {}
void ButtonGroup::onButtonRemoved(Button*) {}

void ButtonGroup::addButton(Button* button, checked_value<unsigned int> givenId) {
  if (!button) return;
  unsigned int id = 0;
  if (givenId.valid())
    id = givenId.get();
  else if (!m_buttons.empty())
    id = m_buttons.rbegin()->first + 1;
  // The test comes before any change to the button, so a refused one keeps its press mode as well.
  if (m_buttons.count(id)) {
    (void)String("ID %1 is not unique").Arg(id);
    return;
  }
  // The kind decides what a click means, so the tests run from the special classes to the general
  // case. A radio button reports a changed parameter without notification and a user's choice with
  // it; only the latter emits selected.
  if (RadioButton* radio = dynamic_cast<RadioButton*>(button)) {
    m_connections.emplace(button, radio->paramChanged.connect(this, [this, id, radio]() {
      if (radio->isSelected()) onMemberSelected(id, false);
    }));
    m_connections.emplace(button, radio->userSelected.connect(this, [this, id]() { onMemberSelected(id, true); }));
  } else if (OnOffButton* toggle = dynamic_cast<OnOffButton*>(button)) {
    button->setMode(Button::MODE_DEFAULT);
    // In an exclusive group a click must not switch off the member that is on, as that would leave
    // none selected. removeButton and releaseMembers undo this setting.
    toggle->setKeptOnWhenClicked(m_bExclusive);
    m_connections.emplace(button, button->clicked.connect(this, [this, id]() { onMemberSelected(id, true); }));
    m_connections.emplace(button, button->alternateClicked.connect(this, [this, id]() { alternateClicked(id); }));
  } else if (dynamic_cast<MouseOverPixmapButton*>(button)) {
    button->setMode(Button::MODE_TOGGLEONMOUSEPRESS);
    m_connections.emplace(button, button->clicked.connect(this, [this, id]() { onMemberSelected(id, true); }));
  } else {
    // A sticky member ignores a further press while pressed, so choosing the selected button again
    // emits nothing.
    button->setMode(Button::MODE_STICKY);
    m_connections.emplace(button, button->clicked.connect(this, [this, id]() { onMemberSelected(id, true); }));
    m_connections.emplace(button, button->alternateClicked.connect(this, [this, id]() { alternateClicked(id); }));
  }
  // A member destroyed before the group leaves it; its other classes are gone by then.
  m_connections.emplace(button, button->getDestroyingSignal().connect(this, [this, button]() { forgetButton(button); }));
  // The member is entered before the hook runs, so an override of onButtonAdded can already look
  // it up by ID.
  m_buttons.emplace(id, button);
  onButtonAdded(button, id);
}

void ButtonGroup::disconnectButton(Button* button) {
  // A button has several entries: a radio button has three, for its parameter, the user's choice
  // and its destruction. The whole range must go, or a handler would still act for a button that
  // has left.
  auto range = m_connections.equal_range(button);
  for (auto it = range.first; it != range.second; ++it) it->second.disconnect();
  m_connections.erase(range.first, range.second);
}

bool ButtonGroup::forgetButton(Button* button) {
  for (auto it = m_buttons.begin(); it != m_buttons.end(); ++it) {
    if (it->second != button) continue;
    // The hook runs while the button is still in the map, so getId works inside it. It may be
    // called while the button is being destroyed, when the parts of its derived classes no longer
    // exist.
    onButtonRemoved(button);
    // This invalidates the iterator, so the loop has to end with the return below.
    m_buttons.erase(it);
    disconnectButton(button);
    return true;
  }
  return false;
}

void ButtonGroup::removeButton(Button* button) {
  if (!forgetButton(button)) return;
  // The cast is possible here because the caller passes a living button; forgetButton leaves it
  // out since it also serves destruction.
  if (OnOffButton* toggle = dynamic_cast<OnOffButton*>(button)) toggle->setKeptOnWhenClicked(false);
}

void ButtonGroup::releaseMembers() {
  for (const auto& entry : m_buttons)
    if (OnOffButton* toggle = dynamic_cast<OnOffButton*>(entry.second)) toggle->setKeptOnWhenClicked(false);
}

void ButtonGroup::dropAllButtons() {
  // Needs the map, so it comes before the clearing. The buttons themselves are not deleted.
  releaseMembers();
  for (auto& entry : m_connections) entry.second.disconnect();
  m_connections.clear();
  m_buttons.clear();
}

Button* ButtonGroup::getButton(unsigned int id) const {
  auto it = m_buttons.find(id);
  return it == m_buttons.end() ? nullptr : it->second;
}

checked_value<unsigned int> ButtonGroup::getId(const Button* button) const {
  // The map is keyed by ID, so finding a button means walking it. A button that is no member gives
  // an invalid value.
  for (const auto& entry : m_buttons)
    if (entry.second == button) return checked_value<unsigned int>(entry.first);
  return checked_value<unsigned int>();
}

bool ButtonGroup::isButtonOn(Button* button) const {
  if (!button) return false;
  // Each kind keeps its on state in a different place; only the remaining buttons use the pressed
  // state for it. setButtonOn makes the same distinctions, and the two must agree for
  // getSelectedId to find what was set.
  if (RadioButton* radio = dynamic_cast<RadioButton*>(button)) return radio->isSelected();
  if (OnOffButton* toggle = dynamic_cast<OnOffButton*>(button)) return toggle->isOn();
  if (MouseOverPixmapButton* image = dynamic_cast<MouseOverPixmapButton*>(button)) return image->isOn();
  return button->isPressed();
}

void ButtonGroup::setButtonOn(Button* button, bool on) {
  if (RadioButton* radio = dynamic_cast<RadioButton*>(button)) {
    // A bound radio button follows its parameter, never the group; one whose
    // parameter holds its number already is left alone, so that a group
    // following the parameter opens no gesture of its own.
    if (!radio->isBound())
      radio->setSelected(on);
    else if (on && radio->getParam()->get() != radio->getButtonNumber())
      radio->setSelected(true);
    return;
  }
  if (OnOffButton* toggle = dynamic_cast<OnOffButton*>(button)) {
    toggle->setOn(on);
    return;
  }
  if (MouseOverPixmapButton* image = dynamic_cast<MouseOverPixmapButton*>(button)) {
    image->setOn(on);
    return;
  }
  button->setPressed(on);
}

checked_value<unsigned int> ButtonGroup::getSelectedId() const {
  for (const auto& entry : m_buttons)
    if (isButtonOn(entry.second)) return checked_value<unsigned int>(entry.first);
  return checked_value<unsigned int>();
}

Button* ButtonGroup::getSelectedButton() const {
  const checked_value<unsigned int> id = getSelectedId();
  return id.valid() ? getButton(id.get()) : nullptr;
}

void ButtonGroup::onMemberSelected(unsigned int id, bool notify) {
  // With members 1, 2 and 3 and a click on 2, members 1 and 3 are turned off, 2 is turned on and
  // selected(2) follows. The chosen member is set explicitly because its own click may have
  // changed its state: an image button inverts its pressed state on each press. A radio button is
  // left out, having selected itself already. A group that is not exclusive changes no member
  // here.
  if (m_bExclusive) {
    for (const auto& entry : m_buttons)
      if (entry.first != id) setButtonOn(entry.second, false);
    Button* member = getButton(id);
    if (member && (dynamic_cast<OnOffButton*>(member) || dynamic_cast<MouseOverPixmapButton*>(member)))
      setButtonOn(member, true);
    else if (member && dynamic_cast<PushButton*>(member))
      member->setPressed(true);
  }
  // Comes last, so that handlers find the group in its final state.
  if (notify) selected(id);
}

// An unknown ID becomes a null button. In an exclusive group this turns the members off, except
// for bound radio buttons, which follow their parameter; in another group it does nothing.
void ButtonGroup::select(unsigned int id) { selectButton(getButton(id)); }

void ButtonGroup::selectButton(Button* button) {
  // Here selecting only adds: the other members keep their state.
  if (!m_bExclusive) {
    if (button) setButtonOn(button, true);
    return;
  }
  for (const auto& entry : m_buttons) setButtonOn(entry.second, entry.second == button);
}

void ButtonGroup::setVisible(bool visible) {
  for (const auto& entry : m_buttons) entry.second->setVisible(visible);
}

void ButtonGroup::setEnabled(bool enabled) {
  for (const auto& entry : m_buttons) entry.second->setEnabled(enabled);
}

void ButtonGroup::setAlpha(unsigned char alpha) {
  for (const auto& entry : m_buttons) entry.second->setAlpha(alpha);
}

bool ButtonGroup::isAnyEnabled() const {
  // An empty group counts as not enabled.
  for (const auto& entry : m_buttons)
    if (entry.second->isEnabled()) return true;
  return false;
}

void ButtonGroup::setToolTips(const std::vector<String>& tips) {
  if (tips.empty() || tips.size() != m_buttons.size()) return;
  // Tips are matched by ID and not by position; an index that is no member's ID is skipped.
  for (unsigned int i = 0; i < tips.size(); ++i)
    if (Button* b = getButton(i)) b->setProperty<String>("ToolTip", tips[i]);
}

void ButtonGroup::appendButtons(std::vector<Window*>& out) const {
  for (const auto& entry : m_buttons) out.push_back(entry.second);
}

void ButtonGroup::getButtonsByIndex(std::vector<Window*>& out) const {
  // Entry i is the member with ID i, which fits groups numbered from 0 without gaps. An unused ID
  // gives a null entry.
  for (unsigned int i = 0; i < m_buttons.size(); ++i) out.push_back(getButton(i));
}

// ---- Parameter view ------------------------------------------------------------

ButtonGroupParamView::ButtonGroupParamView(Frame* frame, Window* parent, String name, Controller::EnumParam* param)
    : ButtonGroup(frame, nullptr, std::move(name), true), m_pFrame(frame), m_pParent(parent) {
  // The constructor only connects and binds. The buttons come from createButtons, which has to be
  // called after construction because it uses the pure virtual createButton.
  selected.connect(this, [this](unsigned int id) { onSelected(id); });
  setEnumParam(param);
}

ButtonGroupParamView::ButtonGroupParamView(Frame* frame, Window* parent, String name, Controller::BoolParam* param,
                                           String trueCaption, String falseCaption)
    : ButtonGroup(frame, nullptr, std::move(name), true),
      m_pFrame(frame),
      m_pParent(parent),
      m_falseCaption(std::move(falseCaption)),
      m_trueCaption(std::move(trueCaption)) {
  selected.connect(this, [this](unsigned int id) { onSelected(id); });
  setBoolParam(param);
}

ButtonGroupParamView::~ButtonGroupParamView() = default;

void ButtonGroupParamView::setBoolParam(Controller::BoolParam* param) {
  m_paramConnection.disconnect();
  m_paramGone.disconnect();
  // Binding alone selects nothing: the members show the value after createButtons or the next
  // change of the parameter.
  m_pBoolParam = param;
  if (!param) return;
  // False and true become the IDs 0 and 1, matching the order in which createButtons adds the two
  // buttons.
  m_paramConnection = param->valueChanged.connect(this, [this](const bool& v) { onParamValue(v ? 1u : 0u); });
  m_paramGone = param->getDestroyedSignal().connect(this, [this]() {
    m_paramConnection.disconnect();
    m_pBoolParam = nullptr;
  });
}

void ButtonGroupParamView::setEnumParam(Controller::EnumParam* param) {
  m_paramConnection.disconnect();
  m_paramGone.disconnect();
  m_pEnumParam = param;
  if (!param) return;
  m_paramConnection = param->valueChanged.connect(this, [this](const unsigned int& v) { onParamValue(v); });
  m_paramGone = param->getDestroyedSignal().connect(this, [this]() {
    m_paramConnection.disconnect();
    m_pEnumParam = nullptr;
  });
}

void ButtonGroupParamView::createButtons() {
  // Without a parameter the present members stay as they are.
  if (!m_pBoolParam && !m_pEnumParam) return;
  dropAllButtons();
  const String& name = getName();
  if (m_pBoolParam) {
    addButton(createButton(m_pFrame, m_pParent, name + String(" False Button"), m_falseCaption),
              checked_value<unsigned int>(0u));
    addButton(createButton(m_pFrame, m_pParent, name + String(" True Button"), m_trueCaption),
              checked_value<unsigned int>(1u));
    // This does not emit selected, so onSelected does not run and building the buttons opens no
    // gesture through it.
    select(m_pBoolParam->get() ? 1u : 0u);
    return;
  }
  const value_range<unsigned int> range = m_pEnumParam->getRange();
  // A range of 2 to 4 gives 4 - 2 + 1 = 3 buttons with the IDs 2, 3 and 4, while their names count
  // from 0. The ID must equal the parameter value, because onParamValue and onSelected use one as
  // the other. An inverted range gives no buttons, and the test also keeps the unsigned
  // subtraction from wrapping.
  if (range.max >= range.min) {
    for (unsigned int i = 0; i < range.max - range.min + 1; ++i) {
      const String buttonName = name + String(" %1 Button").Arg(i);
      addButton(createButton(m_pFrame, m_pParent, buttonName, m_pEnumParam->getItemName(range.min + i)),
                checked_value<unsigned int>(range.min + i));
    }
  }
  select(m_pEnumParam->get());
}

void ButtonGroupParamView::resetToDefault() {
  // A value the parameter holds already opens no gesture.
  if (m_pBoolParam) {
    if (m_pBoolParam->get() != m_pBoolParam->getDefault()) m_pBoolParam->setInOneGesture(m_pBoolParam->getDefault());
  } else if (m_pEnumParam) {
    if (m_pEnumParam->get() != m_pEnumParam->getDefault()) m_pEnumParam->setInOneGesture(m_pEnumParam->getDefault());
  }
}

void ButtonGroupParamView::onSelected(unsigned int id) {
  if (m_pBoolParam) {
    const bool old = m_pBoolParam->get();
    if (old != (id == 1)) m_pBoolParam->setInOneGesture(id == 1);
    // The value is read back, so the undo text depends on what the parameter now holds and not on
    // what was asked for. With the prefix "Mute" and a change to true it reads "Mute: On".
    const bool now = m_pBoolParam->get();
    if (now != old && !m_undoPrefix.IsEmpty())
      undoDescription(String("%1: %2").Arg(m_undoPrefix).Arg(now ? m_onText : m_offText));
    return;
  }
  if (!m_pEnumParam) return;
  const unsigned int old = m_pEnumParam->get();
  // A radio button member has set its value already.
  if (old != id) m_pEnumParam->setInOneGesture(id);
  const unsigned int now = m_pEnumParam->get();
  if (now != old && !m_undoPrefix.IsEmpty())
    undoDescription(String("%1: %2").Arg(m_undoPrefix).Arg(m_pEnumParam->getItemName(now)));
}

}  // namespace UI
