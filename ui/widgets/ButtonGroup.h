#pragma once

#include <map>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"

namespace Controller {
class BoolParam;
class EnumParam;
}  // namespace Controller

namespace UI {

class Button;
class Frame;
class Window;

// Buttons tied together under unsigned IDs. An exclusive group keeps one
// member on: when the user selects a member it turns the others off and
// reports the member's ID. The group owns neither its buttons nor their
// layout; an owner window adopts it and deletes it with itself.
class ButtonGroup : public Object {
 public:
  ButtonGroup(Frame* frame, Window* owner, String name, bool exclusive);
  ButtonGroup(Window* owner, String name, bool exclusive);
  ~ButtonGroup() override;

  virtual void onButtonAdded(Button* button, unsigned int id);
  virtual void onButtonRemoved(Button* button);

  // Without an ID: 0 for an empty group, else the largest ID + 1. A taken ID
  // is refused and the button is left unconnected.
  void addButton(Button* button, checked_value<unsigned int> id = checked_value<unsigned int>());
  // Forgets the button and ends its connections to the group.
  void removeButton(Button* button);
  Button* getButton(unsigned int id) const;
  checked_value<unsigned int> getId(const Button* button) const;
  bool isButtonOn(Button* button) const;
  // The lowest ID whose member is on.
  checked_value<unsigned int> getSelectedId() const;
  Button* getSelectedButton() const;
  // Programmatic selection; emits nothing.
  void select(unsigned int id);
  void selectButton(Button* button);
  void setVisible(bool visible);
  void setEnabled(bool enabled);
  void setAlpha(unsigned char alpha);
  bool isAnyEnabled() const;
  // Entry i is the tool tip of the member with ID i; only when there are as
  // many entries as members.
  void setToolTips(const std::vector<String>& tips);
  void appendButtons(std::vector<Window*>& out) const;
  void getButtonsByIndex(std::vector<Window*>& out) const;
  size_t getButtonCount() const { return m_buttons.size(); }
  bool isExclusive() const { return m_bExclusive; }

  // A member was selected by the user.
  Signal<unsigned int> selected;
  // A member's alternate click, with its ID.
  Signal<unsigned int> alternateClicked;

 protected:
  // Forgets every member and ends their connections, without the hook.
  void dropAllButtons();
  // After a user selection of the member with the ID.
  void onMemberSelected(unsigned int id, bool notify);

 private:
  void setButtonOn(Button* button, bool on);
  void disconnectButton(Button* button);
  // Erases the member and its connections without touching the button; false when absent.
  bool forgetButton(Button* button);
  // Gives the on/off members back their own click handling.
  void releaseMembers();

  std::map<unsigned int, Button*> m_buttons;
  std::multimap<Button*, SignalConnection> m_connections;
  bool m_bExclusive;
};

// An exclusive group whose buttons are made from a bound boolean or
// enumeration parameter and follow it; a user selection sets the parameter
// as one gesture and names the undo step.
class ButtonGroupParamView : public ButtonGroup {
 public:
  ButtonGroupParamView(Frame* frame, Window* parent, String name, Controller::EnumParam* param);
  ButtonGroupParamView(Frame* frame, Window* parent, String name, Controller::BoolParam* param, String trueCaption,
                       String falseCaption);
  ~ButtonGroupParamView() override;

  // Makes one button of the subclass's kind.
  virtual Button* createButton(Frame* frame, Window* parent, const String& name, const String& caption) = 0;

  // Binding another parameter ends the connection to the one bound before;
  // a bound parameter that dies is forgotten and the members stay.
  void setBoolParam(Controller::BoolParam* param);
  void setEnumParam(Controller::EnumParam* param);
  Controller::BoolParam* getBoolParam() const { return m_pBoolParam; }
  Controller::EnumParam* getEnumParam() const { return m_pEnumParam; }
  // Drops the members (ending their connections) and makes new ones from the
  // bound parameter, then selects its value.
  void createButtons();
  // Sets the parameter to its default as one gesture; no signal, no undo step.
  void resetToDefault();
  void setUndoPrefix(const String& prefix) { m_undoPrefix = prefix; }

  Signal<String> undoDescription;

 private:
  void onParamValue(unsigned int value) { select(value); }
  void onSelected(unsigned int id);

  Frame* m_pFrame;
  Window* m_pParent;
  Controller::BoolParam* m_pBoolParam = nullptr;
  Controller::EnumParam* m_pEnumParam = nullptr;
  ScopedConnection m_paramConnection;
  ScopedConnection m_paramGone;
  String m_falseCaption;
  String m_trueCaption;
  String m_undoPrefix;
  String m_onText{"On"};
  String m_offText{"Off"};
};

}  // namespace UI
