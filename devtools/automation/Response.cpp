/*
 * Keeps a request's inputs and a handler's answers in memory as append-only key and value lists. A
 * handler writes through the interface setters, which funnel into one tagged list, and a caller
 * reads the result back through typed getters or walks the raw values. Lookups scan from the
 * newest entry, so setting a key again hides the earlier value without erasing it.
 */
#include <cstdio>

#include "devtools/automation/TestAutomation.h"

namespace TestAutomation {

// Nine significant digits are enough to restore a 32-bit float exactly, so 0.1f becomes
// "0.100000001" and not "0.1".
std::string Response::Value::text() const {
  char buffer[64];
  switch (kind) {
    case Kind::Bool:
      return b ? "1" : "0";
    case Kind::Int:
      return std::to_string(i);
    case Kind::UInt:
      return std::to_string(u);
    case Kind::Float:
      std::snprintf(buffer, sizeof buffer, "%.9g", double(f));
      return buffer;
    case Kind::String:
      return s;
  }
  return std::string();
}

// A null key is stored as the empty key, because building a std::string from null is undefined.
void Response::add(const char* key, Value value) { values_.emplace_back(key ? key : "", std::move(value)); }

void Response::setBool(bool value, const char* key) {
  Value v;
  v.kind = Kind::Bool;
  v.b = value;
  add(key, std::move(v));
}
void Response::setInt(int value, const char* key) {
  Value v;
  v.kind = Kind::Int;
  v.i = value;
  add(key, std::move(v));
}
void Response::setUInt(unsigned value, const char* key) {
  Value v;
  v.kind = Kind::UInt;
  v.u = value;
  add(key, std::move(v));
}
void Response::setFloat(const char* key, float value) {
  Value v;
  v.kind = Kind::Float;
  v.f = value;
  add(key, std::move(v));
}
void Response::setString(const char* value, const char* key) {
  Value v;
  v.kind = Kind::String;
  v.s = value ? value : "";
  add(key, std::move(v));
}
void Response::setError(const char* message) {
  // The first error wins and later messages are dropped. The separate flag lets an empty message
  // still count as an error.
  if (!hasError_) error_ = message ? message : "";
  hasError_ = true;
}

// The newest entry under the key decides alone: after setInt(5, "x") and setString("y", "x"),
// getInt("x") gives its fallback, not 5.
const Response::Value* Response::find(const std::string& key, Kind kind) const {
  for (auto it = values_.rbegin(); it != values_.rend(); ++it)
    if (it->first == key) return it->second.kind == kind ? &it->second : nullptr;
  return nullptr;
}

bool Response::has(const std::string& key) const {
  for (const auto& entry : values_)
    if (entry.first == key) return true;
  return false;
}

bool Response::getBool(const std::string& key, bool fallback) const {
  const Value* v = find(key, Kind::Bool);
  return v ? v->b : fallback;
}
int Response::getInt(const std::string& key, int fallback) const {
  const Value* v = find(key, Kind::Int);
  return v ? v->i : fallback;
}
unsigned Response::getUInt(const std::string& key, unsigned fallback) const {
  const Value* v = find(key, Kind::UInt);
  return v ? v->u : fallback;
}
float Response::getFloat(const std::string& key, float fallback) const {
  const Value* v = find(key, Kind::Float);
  return v ? v->f : fallback;
}
std::string Response::getString(const std::string& key, const std::string& fallback) const {
  const Value* v = find(key, Kind::String);
  return v ? v->s : fallback;
}
// Unlike the single getters, this returns the repeated texts in the order they were set and skips
// values of other kinds.
std::vector<std::string> Response::getStrings(const std::string& key) const {
  std::vector<std::string> out;
  for (const auto& entry : values_)
    if (entry.first == key && entry.second.kind == Kind::String) out.push_back(entry.second.s);
  return out;
}

Request& Request::set(const std::string& key, const std::string& text) {
  texts_.emplace_back(key, text);
  return *this;
}
Request& Request::set(const std::string& key, bool flag) {
  flags_.emplace_back(key, flag);
  return *this;
}
// Flags and texts live in separate lists, so a key set as text is not found here. A null key
// matches nothing and gives false.
bool Request::getBool(const char* key) {
  for (auto it = flags_.rbegin(); it != flags_.rend(); ++it)
    if (key && it->first == key) return it->second;
  return false;
}
// The pointer refers to the stored string, so it is good only until the next text is set or the
// request is destroyed.
const char* Request::getString(const char* key) {
  for (auto it = texts_.rbegin(); it != texts_.rend(); ++it)
    if (key && it->first == key) return it->second.c_str();
  return "";
}

}  // namespace TestAutomation
