#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <string>

// The typed text is defined by the classic reader and styled writer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <json/json.h>

#include "TsBase/Util/Base64.h"
#include "TsBase/Util/Dictionary.h"

namespace Util {

namespace Exception {

String DictionaryJSON::getDescription() const {
  String d = ::Exception::Base::getDescription();
  d += String("\nDictionaryJSON\n");
  return d;
}

}  // namespace Exception

namespace {

const char* const kSource = "TsBase/Util/DictionaryJSON";

[[noreturn]] void Raise(const String& message, int line) {
  throw Exception::DictionaryJSON(message, String(kSource), line);
}

std::string Key(const String& key) { return std::string(key.CStr(), key.Length()); }

Json::Value Entry(const char* type, Json::Value value) {
  Json::Value e(Json::objectValue);
  e["Type"] = type;
  e["Value"] = std::move(value);
  return e;
}

// The styled writer prints infinities as 1e+9999 and -1e+9999 and a NaN as
// null; the reader takes 1e+9999 back as the infinity.
Json::Value FloatValue(float f) { return Json::Value(static_cast<double>(f)); }

bool Digit(char c) { return c >= '0' && c <= '9'; }

// The styled writer's text with numbers as printf "%.17g" writes them: the
// library appends ".0" to a real without a point or an exponent (1.0 becomes
// "1.0"), which "%.17g" never writes itself, so that suffix is dropped.
// Strings and comments pass unchanged.
std::string Styled(const Json::Value& v) {
  const std::string text = Json::StyledWriter().write(v);
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const char c = text[i];
    size_t j = i + 1;
    if (c == '"') {
      while (j < n && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
      j = std::min(j + 1, n);
    } else if (c == '/' && j < n && (text[j] == '/' || text[j] == '*')) {
      const bool line = text[j] == '/';
      j = text.find(line ? "\n" : "*/", j + 1);
      j = j == std::string::npos ? n : j + (line ? 0 : 2);
    } else if (c == '-' || Digit(c)) {
      while (j < n && (Digit(text[j]) || text[j] == '.' || text[j] == 'e' || text[j] == 'E' || text[j] == '+' ||
                       text[j] == '-'))
        ++j;
      const std::string token = text.substr(i, j - i);
      const bool appended = token.size() > 2 && token.compare(token.size() - 2, 2, ".0") == 0 &&
                            token.find_first_of("eE") == std::string::npos;
      out.append(token, 0, appended ? token.size() - 2 : token.size());
      i = j;
      continue;
    }
    out.append(text, i, j - i);
    i = j;
  }
  return out;
}

// A decimal number as digits times a power of ten, with no decimal point:
// the JSON library converts fractions through the global C++ locale, which
// may not use '.', while such a form reads the same everywhere. Numbers
// beyond the double range (older writers put 1e+9999 for infinities) become
// the largest double, which narrows to the same infinity.
std::string PointFreeNumber(bool negative, const std::string& digits, long long exponent) {
  size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return negative ? "-0e0" : "0e0";
  std::string d = digits.substr(first);
  const size_t last = d.find_last_not_of('0');
  exponent += static_cast<long long>(d.size() - 1 - last);
  d.erase(last + 1);
  const std::string sign = negative ? "-" : "";
  const long long magnitude = static_cast<long long>(d.size()) + exponent - 1;  // value ~ 10^magnitude
  if (magnitude < -400) return sign + "0e0";
  std::string form = d + "e" + std::to_string(exponent);
  if (magnitude > 300) {
    errno = 0;
    const double v = std::strtod(form.c_str(), nullptr);  // no decimal point: locale plays no part
    if (std::isinf(v) || errno == ERANGE) return sign + "17976931348623157e292";
  }
  return sign + form;
}

// Rewrites the number tokens outside strings and comments into point-free form.
std::string LocaleFreeNumbers(const char* text, size_t length) {
  std::string out;
  out.reserve(length + length / 8);
  size_t i = 0;
  while (i < length) {
    const char c = text[i];
    if (c == '"') {
      size_t j = i + 1;
      while (j < length && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
      j = std::min(j + 1, length);
      out.append(text + i, j - i);
      i = j;
      continue;
    }
    if (c == '/' && i + 1 < length && (text[i + 1] == '/' || text[i + 1] == '*')) {
      size_t j;
      if (text[i + 1] == '/') {
        j = i + 2;
        while (j < length && text[j] != '\n') ++j;
      } else {
        j = i + 2;
        while (j + 1 < length && !(text[j] == '*' && text[j + 1] == '/')) ++j;
        j = std::min(j + 2, length);
      }
      out.append(text + i, j - i);
      i = j;
      continue;
    }
    if (c == '-' || Digit(c)) {
      size_t j = i + (c == '-' ? 1 : 0);
      const size_t intStart = j;
      while (j < length && Digit(text[j])) ++j;
      std::string digits(text + intStart, j - intStart);
      bool point = false;
      long long exponent = 0;
      if (j < length && text[j] == '.') {
        point = true;
        const size_t fracStart = ++j;
        while (j < length && Digit(text[j])) ++j;
        digits.append(text + fracStart, j - fracStart);
        exponent -= static_cast<long long>(j - fracStart);
      }
      bool hasExponent = false;
      if (j < length && (text[j] == 'e' || text[j] == 'E')) {
        size_t k = j + 1;
        bool negativeExponent = false;
        if (k < length && (text[k] == '+' || text[k] == '-')) negativeExponent = text[k++] == '-';
        long long e = 0;
        const size_t expStart = k;
        while (k < length && Digit(text[k])) {
          if (e < 100000000) e = e * 10 + (text[k] - '0');
          ++k;
        }
        if (k > expStart) {
          hasExponent = true;
          exponent += negativeExponent ? -e : e;
          j = k;
        }
      }
      if (c == '-' && !point && !hasExponent && !digits.empty() &&
          digits.find_first_not_of('0') == std::string::npos) {
        out += "-0e0";  // a negative zero, which as an integer would lose its sign
      } else if (digits.empty() || (!point && !hasExponent) || intStart == j) {
        out.append(text + i, j - i);  // integers (and malformed tokens) go as they are
      } else {
        out += PointFreeNumber(c == '-', digits, exponent);
      }
      i = std::max(j, i + 1);
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// Parses the whole text (trailing zero bytes ignored); false when it is not JSON.
bool Parse(const uint8_t* bytes, size_t length, Json::Value& root, std::string* error) {
  while (length > 0 && bytes[length - 1] == 0) --length;
  if (length == 0) return false;
  const std::string text = LocaleFreeNumbers(reinterpret_cast<const char*>(bytes), length);
  Json::Reader reader;
  try {
    if (!reader.parse(text.data(), text.data() + text.size(), root, true)) {
      if (error) *error = reader.getFormattedErrorMessages();
      root = Json::Value();
      return false;
    }
  } catch (const Json::Exception& e) {
    if (error) *error = e.what();
    root = Json::Value();
    return false;
  }
  return true;
}

float ToFloat(double d) {
  if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
  if (d > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (d < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

enum class Kind { Float, Bool, UInt, Int, Text, Data, Begin, End, Skip };

Kind KindOf(const std::string& type) {
  if (type == "Float") return Kind::Float;
  if (type == "Bool") return Kind::Bool;
  if (type == "UInt") return Kind::UInt;
  if (type == "Int") return Kind::Int;
  if (type == "String") return Kind::Text;
  if (type == "Base64") return Kind::Data;
  if (type == "Dictionary") return Kind::Begin;
  return Kind::Skip;
}

// Conversions of an entry's "Value" to its declared type; each returns false
// when the value does not convert.
bool AsFloat(const Json::Value& v, float& out) {
  if (v.isString()) {
    // Machine-written numbers use '.', but ',' is accepted too.
    const checked_value<double> d = String(v.asString()).Trimmed().ToDouble();
    if (!d.valid()) return false;
    out = ToFloat(d.get());
    return true;
  }
  if (!(v.isNull() || v.isBool() || v.isNumeric())) return false;
  out = v.isNull() ? 0.0f : (v.isBool() ? (v.asBool() ? 1.0f : 0.0f) : ToFloat(v.asDouble()));
  return true;
}

template <typename T, typename F>
bool Library(F convert, T& out) {
  try {
    out = convert();
    return true;
  } catch (const Json::Exception&) {
    return false;
  }
}

bool IsEntry(const Json::Value& v) { return v.isObject() && v.isMember("Type") && v.isMember("Value"); }

// One step of a replay, converted and checked before anything is delivered.
struct Event {
  Event(Kind k, const String& name) : kind(k), key(name) {}
  Kind kind;
  String key;
  float f = 0;
  bool b = false;
  unsigned u = 0;
  int i = 0;
  String text;
  std::vector<uint8_t> data;
};

void Collect(const Json::Value& object, const String& path, std::vector<Event>& events) {
  for (const std::string& name : object.getMemberNames()) {
    const Json::Value& entry = object[name];
    if (!IsEntry(entry)) continue;
    const Json::Value& type = entry["Type"];
    const Json::Value& v = entry["Value"];
    Kind kind = type.isString() ? KindOf(type.asString()) : Kind::Skip;
    Event e(kind, String(name));
    bool ok = true;
    switch (kind) {
      case Kind::Float:
        ok = AsFloat(v, e.f);
        break;
      case Kind::Bool:
        ok = Library([&] { return v.asBool(); }, e.b);
        break;
      case Kind::UInt:
        ok = Library([&] { return v.asUInt(); }, e.u);
        break;
      case Kind::Int:
        ok = Library([&] { return v.asInt(); }, e.i);
        break;
      case Kind::Text: {
        std::string s;
        ok = Library([&] { return v.asString(); }, s);
        e.text = String(s);
        break;
      }
      case Kind::Data:
        if (!v.isString()) continue;
        Base64Decode(String(v.asString()), e.data);
        break;
      case Kind::Begin:
        if (!(v.isObject() || v.isNull())) {
          ok = false;
          break;
        }
        events.push_back(std::move(e));
        Collect(v, path + String(name) + String("/"), events);
        events.emplace_back(Kind::End, String(name));
        continue;
      case Kind::End:
      case Kind::Skip:
        continue;
    }
    if (!ok) {
      Raise(String("Value of %1%2 does not convert to %3").Arg(path).Arg(String(name)).Arg(String(type.asString())),
            __LINE__);
    }
    events.push_back(std::move(e));
  }
}

bool ToDictionary(const Json::Value& object, Dictionary& out) {
  if (object.isNull()) return true;
  if (!object.isObject()) return false;
  for (const std::string& name : object.getMemberNames()) {
    const Json::Value& entry = object[name];
    if (!IsEntry(entry) || !entry["Type"].isString()) return false;
    const Json::Value& v = entry["Value"];
    const String key(name);
    bool ok = true;
    switch (KindOf(entry["Type"].asString())) {
      case Kind::Float: {
        float f = 0;
        ok = AsFloat(v, f);
        out[key] = f;
        break;
      }
      case Kind::Bool: {
        bool b = false;
        ok = Library([&] { return v.asBool(); }, b);
        out[key] = b;
        break;
      }
      case Kind::UInt: {
        unsigned u = 0;
        ok = Library([&] { return v.asUInt(); }, u);
        out[key] = u;
        break;
      }
      case Kind::Int: {
        int i = 0;
        ok = Library([&] { return v.asInt(); }, i);
        out[key] = i;
        break;
      }
      case Kind::Text: {
        std::string s;
        ok = Library([&] { return v.asString(); }, s);
        out[key] = String(s);
        break;
      }
      case Kind::Data: {
        if (!v.isString()) return false;
        std::vector<uint8_t> bytes;
        Base64Decode(String(v.asString()), bytes);
        out[key] = std::move(bytes);
        break;
      }
      case Kind::Begin: {
        Dictionary nested;
        ok = ToDictionary(v, nested);
        out[key] = std::move(nested);
        break;
      }
      default:
        return false;
    }
    if (!ok) return false;
  }
  return true;
}

struct ToJsonVisitor : boost::static_visitor<Json::Value> {
  Json::Value operator()(unsigned u) const { return Entry("UInt", Json::Value(u)); }
  Json::Value operator()(int i) const { return Entry("Int", Json::Value(i)); }
  Json::Value operator()(float f) const { return Entry("Float", FloatValue(f)); }
  Json::Value operator()(bool b) const { return Entry("Bool", Json::Value(b)); }
  Json::Value operator()(const String& s) const { return Entry("String", Json::Value(Key(s))); }
  Json::Value operator()(const std::vector<uint8_t>& bytes) const {
    return Entry("Base64", Json::Value(Key(Base64Encode(bytes))));
  }
  Json::Value operator()(const Dictionary& d) const;
};

Json::Value ObjectOf(const Dictionary& d) {
  Json::Value object(Json::objectValue);
  for (const auto& [key, value] : d) object[Key(key)] = boost::apply_visitor(ToJsonVisitor(), value);
  return object;
}

Json::Value ToJsonVisitor::operator()(const Dictionary& d) const { return Entry("Dictionary", ObjectOf(d)); }

}  // namespace

// Writer

JSONDictionaryWriter::JSONDictionaryWriter() : root_(new Json::Value()) { stack_.push_back(Open{String(), root_.get()}); }

JSONDictionaryWriter::~JSONDictionaryWriter() = default;

Json::Value& JSONDictionaryWriter::Target() { return stack_.empty() ? *root_ : *stack_.back().target; }

void JSONDictionaryWriter::WriteBool(const String& key, bool value) { Target()[Key(key)] = Entry("Bool", Json::Value(value)); }

void JSONDictionaryWriter::WriteFloat(const String& key, float value) {
  Target()[Key(key)] = Entry("Float", FloatValue(value));
}

void JSONDictionaryWriter::WriteUInt(const String& key, unsigned int value) {
  Target()[Key(key)] = Entry("UInt", Json::Value(value));
}

void JSONDictionaryWriter::WriteInt(const String& key, int value) { Target()[Key(key)] = Entry("Int", Json::Value(value)); }

void JSONDictionaryWriter::WriteString(const String& key, const String& value) {
  Target()[Key(key)] = Entry("String", Json::Value(Key(value)));
}

void JSONDictionaryWriter::WriteData(const String& key, array_ref<const uint8_t> bytes) {
  const String text =
      bytes.size() > 0 && bytes.data ? Base64Encode(static_cast<unsigned>(bytes.size()), bytes.data) : String("");
  Target()[Key(key)] = Entry("Base64", Json::Value(Key(text)));
}

void JSONDictionaryWriter::BeginDictionary(const String& key) {
  Json::Value& entry = Target()[Key(key)];
  entry = Entry("Dictionary", Json::Value(Json::objectValue));
  stack_.push_back(Open{key, &entry["Value"]});
}

void JSONDictionaryWriter::EndDictionary(const String&) {
  if (!stack_.empty()) stack_.pop_back();
}

std::string JSONDictionaryWriter::GetText() { return Styled(*root_); }

Json::Value JSONDictionaryWriter::GetValue() const { return *root_; }

// Reader

DictionaryReaderJSON::DictionaryReaderJSON() : root_(new Json::Value()) {}

DictionaryReaderJSON::DictionaryReaderJSON(const Json::Value& document) : root_(new Json::Value(document)) {}

DictionaryReaderJSON::~DictionaryReaderJSON() = default;

void DictionaryReaderJSON::Read(const std::shared_ptr<DictionaryActions>& actions, const std::vector<uint8_t>& text) {
  *root_ = Json::Value();
  size_t length = text.size();
  while (length > 0 && text[length - 1] == 0) --length;
  if (length == 0) return;
  std::string error;
  if (!Parse(text.data(), length, *root_, &error)) Raise(String("Malformed JSON: %1").Arg(String(error)), __LINE__);
  Replay(actions);
}

void DictionaryReaderJSON::Replay(std::shared_ptr<DictionaryActions> actions) {
  if (!root_->isObject() || !actions) return;
  std::vector<Event> events;
  Collect(*root_, String(), events);

  const size_t depth = handlers_.size();
  try {
    Push(actions);
    std::vector<std::shared_ptr<DictionaryActions>> children;
    for (const Event& e : events) {
      DictionaryActions* current = Current();
      switch (e.kind) {
        case Kind::Float:
          current->OnFloat(e.key, e.f);
          break;
        case Kind::Bool:
          current->OnBool(e.key, e.b);
          break;
        case Kind::UInt:
          current->OnUInt(e.key, e.u);
          break;
        case Kind::Int:
          current->OnInt(e.key, e.i);
          break;
        case Kind::Text:
          current->OnString(e.key, e.text);
          break;
        case Kind::Data:
          current->OnData(e.key, e.data);
          break;
        case Kind::Begin: {
          std::shared_ptr<DictionaryActions> child = current->BeginDictionary(e.key);
          children.push_back(child);
          if (child) Push(child);
          break;
        }
        case Kind::End: {
          current->EndDictionary(e.key);
          std::shared_ptr<DictionaryActions> child = std::move(children.back());
          children.pop_back();
          if (child) {
            if (DictionaryActions* parent = Parent()) parent->OnChildDictionary(child);
            Pop();
          }
          break;
        }
        case Kind::Skip:
          break;
      }
    }
    Pop();
  } catch (...) {
    handlers_.resize(depth);
    throw;
  }
}

void DictionaryReaderJSON::Push(std::shared_ptr<DictionaryActions> actions) { handlers_.push_back(std::move(actions)); }

void DictionaryReaderJSON::Pop() {
  if (!handlers_.empty()) handlers_.pop_back();
}

DictionaryActions* DictionaryReaderJSON::Current() { return handlers_.empty() ? nullptr : handlers_.back().get(); }

DictionaryActions* DictionaryReaderJSON::Parent() {
  return handlers_.size() < 2 ? nullptr : handlers_[handlers_.size() - 2].get();
}

// In-memory form

std::string DictionaryToJSON(const Dictionary& dictionary) { return Styled(ObjectOf(dictionary)); }

checked_value<Dictionary> DictionaryFromJSON(array_ref<const uint8_t> range) {
  const uint8_t* bytes = range.data;
  size_t length = range.size();
  while (length > 0 && bytes[length - 1] == 0) --length;
  if (length == 0) return Dictionary();
  Json::Value root;
  if (!Parse(bytes, length, root, nullptr) || !root.isObject()) return checked_value<Dictionary>();
  Dictionary out;
  if (!ToDictionary(root, out)) return checked_value<Dictionary>();
  return out;
}

}  // namespace Util

#pragma GCC diagnostic pop
