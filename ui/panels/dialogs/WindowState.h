#pragma once

// Where windows stand on the screen and whether they are open, one record per
// window name, stored as a typed dictionary under "Window State".
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Dictionary.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"

namespace Tavro {

class UIState {
 public:
  static const char* const kWindowStateKey;  // "Window State"
  static const char* const kWindowNameKey;   // "Window Name"
  static const char* const kXPosKey;         // "XPos"
  static const char* const kYPosKey;         // "YPos"
  static const char* const kVisibleKey;      // "Visible"

  struct WindowState {
    String name;
    checked_value<int> x;
    checked_value<int> y;
    bool visible = true;
  };

  UIState() = default;
  UIState(const UIState&) = delete;
  UIState& operator=(const UIState&) = delete;
  virtual ~UIState() = default;

  virtual void addWindowState(const WindowState& state);
  // Removes the first state of that name.
  virtual void removeWindowState(const String& name);
  // The first state of that name, or null; valid until the list next changes.
  virtual WindowState* findWindowState(const String& name);
  virtual const std::vector<WindowState>& getWindowStates() const;
  // Does not emit loaded.
  virtual void clear();

  void write(Util::DictionaryWriter& writer) const;
  // Appends the states the reader replays (the list is not cleared first),
  // then emits loaded.
  void read(Util::DictionaryReader& reader);
  // As read, but an entry that does not convert to its type (a damaged
  // file's) adds nothing: false, and the list is as it was. Emits loaded
  // either way.
  bool readWhole(Util::DictionaryReader& reader);

  Signal<void> loaded;

 private:
  std::vector<WindowState> states_;
};

// Receives the top of the dictionary: the entries inside "Window State" come
// here, every other dictionary is one window's.
class UIStateLoadAction : public Util::DictionaryActions {
 public:
  explicit UIStateLoadAction(UIState* state) : state_(state) {}

  void OnFloat(const String&, float) override {}
  void OnBool(const String&, bool) override {}
  void OnUInt(const String&, unsigned int) override {}
  void OnInt(const String&, int) override {}
  void OnString(const String&, const String&) override {}
  void OnData(const String&, const std::vector<uint8_t>&) override {}
  std::shared_ptr<Util::DictionaryActions> BeginDictionary(const String& key) override;
  void EndDictionary(const String&) override {}
  void OnChildDictionary(std::shared_ptr<Util::DictionaryActions>) override {}

 private:
  UIState* state_;
};

// Reads one window's dictionary and adds the state at its end when it has a
// name. Dictionaries nested inside it are passed over, entries and all.
class LoadWindowStateAction : public Util::DictionaryActions {
 public:
  explicit LoadWindowStateAction(UIState* state) : state_(state) {}

  void OnFloat(const String&, float) override {}
  void OnBool(const String& key, bool value) override;
  void OnUInt(const String& key, unsigned int value) override;
  void OnInt(const String&, int) override {}
  void OnString(const String& key, const String& value) override;
  void OnData(const String&, const std::vector<uint8_t>&) override {}
  std::shared_ptr<Util::DictionaryActions> BeginDictionary(const String& key) override;
  void EndDictionary(const String& key) override;
  void OnChildDictionary(std::shared_ptr<Util::DictionaryActions>) override {}

 private:
  UIState* state_;
  UIState::WindowState window_;
  unsigned nested_ = 0;
};

}  // namespace Tavro
