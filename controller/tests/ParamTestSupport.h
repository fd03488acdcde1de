#pragma once

#include <string>
#include <vector>

#include "TsBase/Util/Trackable.h"
#include "controller/ParamMemory.h"

namespace ControllerTest {

// Shared event log: "name:begin", "name:set=<v>", "name:end". Each event also
// records whether the parameter read as grabbed at that moment ("*" suffix).
struct CallLog {
  std::vector<std::string> events;
  void add(const std::string& e) { events.push_back(e); }
  void clear() { events.clear(); }
};

template <typename T>
std::string logValue(const T& v) {
  return std::to_string(v);
}
inline std::string logValue(const bool& v) { return v ? "true" : "false"; }
inline std::string logValue(const float& v) {
  std::string s = std::to_string(v);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// A memory parameter that writes every grab and set to a log.
template <typename Base>
class Logged : public Base {
 public:
  template <typename... A>
  Logged(CallLog& log, std::string name, A&&... args)
      : Base(std::forward<A>(args)...), log_(log), name_(std::move(name)) {}

  void set(const typename Base::ValueType& v) override {
    log_.add(name_ + ":set=" + logValue(v) + mark());
    Base::set(v);
  }
  void beginGrab() override { log_.add(name_ + ":begin" + mark()); }
  void endGrab() override { log_.add(name_ + ":end" + mark()); }

 private:
  std::string mark() const { return this->grabbed ? "*" : ""; }
  CallLog& log_;
  std::string name_;
};

typedef Logged<Controller::FloatParamMemory> LoggedFloat;
typedef Logged<Controller::BoolParamMemory> LoggedBool;
typedef Logged<Controller::EnumParamMemory> LoggedEnum;

// Records every value a signal carries.
template <typename T>
class Recorder : public Trackable {
 public:
  template <typename S>
  void listen(S& signal) {
    signal.connect(this, [this](const T& v) { values.push_back(v); });
  }
  std::vector<T> values;
};

}  // namespace ControllerTest
