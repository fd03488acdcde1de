/*
 * Keeps an ordered list of window records and converts it to and from a dictionary. Writing nests
 * one dictionary per window inside an outer one; reading replays the dictionary into
 * UIStateLoadAction, which makes a LoadWindowStateAction per window, and that one calls
 * addWindowState when its dictionary ends.
 */
#include "ui/panels/dialogs/WindowState.h"

#include <algorithm>
#include <exception>

namespace Tavro {

const char* const UIState::kWindowStateKey = "Window State";
const char* const UIState::kWindowNameKey = "Window Name";
const char* const UIState::kXPosKey = "XPos";
const char* const UIState::kYPosKey = "YPos";
const char* const UIState::kVisibleKey = "Visible";

// Names are not checked for duplicates: of two equal ones findWindowState returns the older, and
// removing that uncovers the newer.
void UIState::addWindowState(const WindowState& state) { states_.push_back(state); }

void UIState::removeWindowState(const String& name) {
  auto it = std::find_if(states_.begin(), states_.end(), [&](const WindowState& s) { return s.name == name; });
  if (it != states_.end()) states_.erase(it);
}

UIState::WindowState* UIState::findWindowState(const String& name) {
  for (WindowState& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

const std::vector<UIState::WindowState>& UIState::getWindowStates() const { return states_; }

void UIState::clear() { states_.clear(); }

void UIState::write(Util::DictionaryWriter& writer) const {
  const std::vector<WindowState> states = states_;
  writer.BeginDictionary(kWindowStateKey);
  for (const WindowState& s : states) {
    writer.BeginDictionary(s.name);
    writer.WriteString(kWindowNameKey, s.name);
    // A negative position survives the round trip through unsigned: -8 is written as 4294967288
    // and cast back to -8 in OnUInt. An unset one is left out and stays unset on reading.
    if (s.x.valid()) writer.WriteUInt(kXPosKey, static_cast<unsigned int>(s.x.get()));
    if (s.y.valid()) writer.WriteUInt(kYPosKey, static_cast<unsigned int>(s.y.get()));
    writer.WriteBool(kVisibleKey, s.visible);
    writer.EndDictionary(s.name);
  }
  writer.EndDictionary(kWindowStateKey);
}

void UIState::read(Util::DictionaryReader& reader) {
  reader.Replay(std::make_shared<UIStateLoadAction>(this));
  loaded();
}

bool UIState::readWhole(Util::DictionaryReader& reader) {
  const size_t before = states_.size();
  bool whole = true;
  try {
    reader.Replay(std::make_shared<UIStateLoadAction>(this));
  } catch (const ::Exception::Base&) {
    whole = false;
  } catch (const std::exception&) {
    whole = false;
  }
  // The replay only appends records, so cutting back to the old length removes exactly the ones
  // added before the failure.
  if (!whole) states_.resize(before);
  loaded();
  return whole;
}

std::shared_ptr<Util::DictionaryActions> UIStateLoadAction::BeginDictionary(const String& key) {
  if (key == UIState::kWindowStateKey) return nullptr;
  return std::make_shared<LoadWindowStateAction>(state_);
}

void LoadWindowStateAction::OnBool(const String& key, bool value) {
  if (nested_ == 0 && key == UIState::kVisibleKey) window_.visible = value;
}

void LoadWindowStateAction::OnUInt(const String& key, unsigned int value) {
  if (nested_ != 0) return;
  if (key == UIState::kXPosKey)
    window_.x = static_cast<int>(value);
  else if (key == UIState::kYPosKey)
    window_.y = static_cast<int>(value);
}

void LoadWindowStateAction::OnString(const String& key, const String& value) {
  if (nested_ == 0 && key == UIState::kWindowNameKey) window_.name = value;
}

std::shared_ptr<Util::DictionaryActions> LoadWindowStateAction::BeginDictionary(const String&) {
  // Null keeps this object as the receiver, so the depth count tells a nested dictionary's entries
  // and end from the window's own.
  ++nested_;
  return nullptr;
}

void LoadWindowStateAction::EndDictionary(const String&) {
  if (nested_ != 0) {
    --nested_;
    return;
  }
  if (!window_.name.IsEmpty()) state_->addWindowState(window_);
}

}  // namespace Tavro
