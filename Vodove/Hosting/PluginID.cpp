#include "Vodove/Hosting/PluginID.h"

#include <cstring>
#include <string>
#include <tuple>

namespace Vodove {

namespace {

// Strict decimal: digits only, a leading '-' when allowed, within [lo, hi].
bool parseDecimal(const std::string& text, bool allowMinus, long long lo, long long hi, long long& out) {
  size_t i = 0;
  bool negative = false;
  if (allowMinus && !text.empty() && text[0] == '-') {
    negative = true;
    i = 1;
  }
  if (i >= text.size() || text.size() - i > 10) return false;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  if (value < lo || value > hi) return false;
  out = value;
  return true;
}

bool parseUInt32(const std::string& text, uint32_t& out) {
  long long v;
  if (!parseDecimal(text, false, 0, 0xFFFFFFFFll, v)) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

bool parseInt32(const std::string& text, int32_t& out) {
  long long v;
  if (!parseDecimal(text, true, -2147483648ll, 2147483647ll, v)) return false;
  out = static_cast<int32_t>(v);
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A path's text, compared byte-wise without a copy; no text reads as empty.
struct PathText {
  const char* text;
  bool operator==(const PathText& o) const { return std::strcmp(text, o.text) == 0; }
  bool operator<(const PathText& o) const { return std::strcmp(text, o.text) < 0; }
};

// The key of each kind, for equality and order.
auto auKey(const PluginID& id) { return std::make_tuple(id.auType, id.auSubtype, id.auManufacturer); }
auto vstKey(const PluginID& id) { return std::make_tuple(PathText{id.path.CStr()}, id.number); }
auto tdspKey(const PluginID& id) { return std::make_tuple(PathText{id.path.CStr()}, id.number, id.flag); }

}  // namespace

PluginID PluginID::au(uint32_t type, uint32_t subtype, uint32_t manufacturer) {
  PluginID id;
  id.kind = AU;
  id.auType = type;
  id.auSubtype = subtype;
  id.auManufacturer = manufacturer;
  return id;
}

PluginID PluginID::vst(const String& path, int32_t uniqueID) {
  PluginID id;
  id.kind = VST;
  id.path = path;
  id.number = uniqueID;
  return id;
}

PluginID PluginID::dx(const std::array<uint8_t, 16>& classID) {
  PluginID id;
  id.kind = DX;
  id.classID = classID;
  return id;
}

PluginID PluginID::tdsp(const String& path, int32_t number, bool flag) {
  PluginID id;
  id.kind = TDSP;
  id.path = path;
  id.number = number;
  id.flag = flag;
  return id;
}

String PluginID::kindName(int32_t kind) {
  switch (kind) {
    case AU:
      return "AU";
    case VST:
      return "VST";
    case DX:
      return "DX";
    case TDSP:
      return "TDSP";
    default:
      return "None";
  }
}

String PluginID::ToString() const {
  std::string key;
  switch (kind) {
    case AU:
      key = std::to_string(auType) + "," + std::to_string(auSubtype) + "," + std::to_string(auManufacturer);
      break;
    case VST:
      key = path.StdString() + "," + std::to_string(number);
      break;
    case DX: {
      static const char digits[] = "0123456789abcdef";
      for (uint8_t b : classID) {
        key += digits[b >> 4];
        key += digits[b & 15];
      }
      break;
    }
    case TDSP:
      key = path.StdString() + "," + std::to_string(number) + "," + (flag ? "1" : "0");
      break;
    default:
      return "None";
  }
  // The key is appended, not substituted: a path may hold "%1".
  return String("%1: ").Arg(kindName(kind)) + String(key);
}

bool PluginID::FromString(const String& text) {
  const std::string s = text.StdString();
  if (s == "None") {
    *this = PluginID();
    return true;
  }
  const size_t colon = s.find(": ");
  if (colon == std::string::npos) return false;
  const std::string name = s.substr(0, colon);
  const std::string key = s.substr(colon + 2);
  PluginID id;
  if (name == "AU") {
    const size_t a = key.find(','), b = a == std::string::npos ? a : key.find(',', a + 1);
    if (b == std::string::npos) return false;
    if (!parseUInt32(key.substr(0, a), id.auType) || !parseUInt32(key.substr(a + 1, b - a - 1), id.auSubtype) ||
        !parseUInt32(key.substr(b + 1), id.auManufacturer))
      return false;
    id.kind = AU;
  } else if (name == "VST") {
    // The path may hold commas: the number follows the last one.
    const size_t a = key.rfind(',');
    if (a == std::string::npos || !parseInt32(key.substr(a + 1), id.number)) return false;
    id.path = String(key.substr(0, a));
    id.kind = VST;
  } else if (name == "DX") {
    if (key.size() != 32) return false;
    for (size_t i = 0; i < 16; ++i) {
      const int hi = hexDigit(key[2 * i]), lo = hexDigit(key[2 * i + 1]);
      if (hi < 0 || lo < 0) return false;
      id.classID[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    id.kind = DX;
  } else if (name == "TDSP") {
    const size_t b = key.rfind(',');
    if (b == std::string::npos || b == 0) return false;
    const size_t a = key.rfind(',', b - 1);
    if (a == std::string::npos) return false;
    const std::string f = key.substr(b + 1);
    if (f != "0" && f != "1") return false;
    if (!parseInt32(key.substr(a + 1, b - a - 1), id.number)) return false;
    id.path = String(key.substr(0, a));
    id.flag = f == "1";
    id.kind = TDSP;
  } else {
    return false;
  }
  *this = id;
  return true;
}

bool PluginID::isValid() const {
  switch (kind) {
    case AU:
      return auType != 0 && auSubtype != 0 && auManufacturer != 0;
    case VST:
      return !path.IsEmpty();
    case DX:
      for (uint8_t b : classID)
        if (b) return true;
      return false;
    case TDSP:
      return !path.IsEmpty() && flag;
    default:
      return false;
  }
}

bool PluginID::operator==(const PluginID& o) const {
  if (kind != o.kind) return false;
  switch (kind) {
    case AU:
      return auKey(*this) == auKey(o);
    // The numbers first: they tell most identities apart without a text comparison.
    case VST:
      return number == o.number && vstKey(*this) == vstKey(o);
    case DX:
      return classID == o.classID;
    case TDSP:
      return number == o.number && flag == o.flag && tdspKey(*this) == tdspKey(o);
    default:
      return true;
  }
}

bool PluginID::operator<(const PluginID& o) const {
  if (kind != o.kind) return kind < o.kind;
  switch (kind) {
    case AU:
      return auKey(*this) < auKey(o);
    case VST:
      return vstKey(*this) < vstKey(o);
    case DX:
      return classID < o.classID;
    case TDSP:
      return tdspKey(*this) < tdspKey(o);
    default:
      return false;
  }
}

}  // namespace Vodove
