#include "Vodove/Hosting/PluginID.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace Vodove {

namespace {

bool isWhite(unsigned char c) { return (c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0xA0; }

int digitValue(char c, unsigned base) {
  int v = -1;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'z')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'Z')
    v = c - 'A' + 10;
  return v >= 0 && unsigned(v) < base ? v : -1;
}

// Leading white space, one optional '+', digits of the base, trailing white
// space; at most 32 bits.
bool readUnsigned(const std::string& s, unsigned base, uint32_t& out) {
  size_t i = 0;
  while (i < s.size() && isWhite(static_cast<unsigned char>(s[i]))) ++i;
  if (i < s.size() && s[i] == '+') ++i;
  const size_t first = i;
  uint64_t value = 0;
  for (; i < s.size(); ++i) {
    const int d = digitValue(s[i], base);
    if (d < 0) break;
    value = value * base + unsigned(d);
    if (value > 0xFFFFFFFFull) return false;
  }
  if (i == first) return false;
  while (i < s.size() && isWhite(static_cast<unsigned char>(s[i]))) ++i;
  if (i != s.size()) return false;
  out = static_cast<uint32_t>(value);
  return true;
}

void skipWhite(const std::string& s, size_t& i) {
  while (i < s.size() && isWhite(static_cast<unsigned char>(s[i]))) ++i;
}

// Reads the code that starts at `i` and moves past it. Its quoted form is
// always six bytes, whatever they are: a ',' or '\'' there is one of the code's
// bytes, not a separator.
bool takeFourCC(const std::string& s, size_t& i, uint32_t& out) {
  const size_t n = i < s.size() && s[i] == '\'' ? 6 : 10;
  if (s.size() - i < n || !PluginID::ParseFourCC(out, String(s.substr(i, n)))) return false;
  i += n;
  return true;
}

bool equalsIgnoringCase(const String& a, const char* b) { return a.ToLower() == String(b).ToLower(); }

// The path's normal form with '\' kept as it is, without a trailing '/'.
String pathKeyText(const Util::FilePath& path) {
  if (path.IsEmpty()) return String();
  std::string raw = path.GetRawString().StdString();
  for (char& c : raw)
    if (c == '\\') c = '\x01';
  std::string s = Util::PathText::Normalize(String(raw)).StdString();
  if (s.size() > 1 && s.back() == '/') s.pop_back();
  for (char& c : s)
    if (c == '\x01') c = '\\';
  return String(s);
}

String pathText(const Util::FilePath& path) { return path.IsEmpty() ? String("") : path.GetPathString(); }

int compareBytes(const String& a, const String& b) { return std::strcmp(a.CStr(), b.CStr()); }

std::string hexByte(uint8_t b) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string{digits[b >> 4], digits[b & 15]};
}

}  // namespace

PluginID PluginID::makeAU(uint32_t type, uint32_t subType, uint32_t manufacturer) {
  PluginID id;
  id.kind = AU;
  id.auComponent.componentType = type;
  id.auComponent.componentSubType = subType;
  id.auComponent.componentManufacturer = manufacturer;
  return id;
}

PluginID PluginID::makeVST(const String& path, uint32_t uniqueID) {
  PluginID id;
  id.kind = VST;
  id.vstPath = Util::FilePath(path);
  id.vstPathText = pathKeyText(id.vstPath);
  id.vstUniqueID = uniqueID;
  return id;
}

PluginID PluginID::makeDX(const std::array<uint8_t, 16>& classID) {
  PluginID id;
  id.kind = DX;
  id.dxClassID = classID;
  return id;
}

PluginID PluginID::makeTDSP(const String& path, uint32_t index, bool indexSet) {
  PluginID id;
  id.kind = TDSP;
  id.tdsp.path = Util::FilePath(path);
  if (indexSet) id.tdsp.index = index;
  return id;
}

PluginID PluginID::makeLV2(const String& uri) {
  PluginID id;
  id.kind = LV2;
  id.lv2URI = uri;
  return id;
}

String PluginID::kindName(uint32_t kind) {
  static const char* const names[] = {"None", "AU", "VST", "DX", "TDSP", "LV2"};
  return kind <= kLastKind ? String(names[kind]) : String();
}

String PluginID::FourCCToString(uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) {
    const uint8_t b = static_cast<uint8_t>(value >> (8 * i));
    if (b <= 0x1F || (b >= 0x7F && b <= 0x9F)) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08X", unsigned(value));
      return String(hex);
    }
    bytes += static_cast<char>(b);
  }
  return String("'" + bytes + "'");
}

bool PluginID::ParseFourCC(uint32_t& out, const String& text) {
  const std::string s = text.StdString();
  if (s.size() == 6 && s.front() == '\'' && s.back() == '\'') {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<uint8_t>(s[1 + i])) << (8 * i);
    out = v;
    return true;
  }
  if (s.size() != 10 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return false;
  uint32_t v;
  if (!readUnsigned(s.substr(2), 16, v)) return false;
  out = v;
  return true;
}

String PluginID::ToString() const {
  if (kind == None) return String("None");
  if (kind > kLastKind) return String();
  std::string key;
  switch (kind) {
    case AU:
      key = FourCCToString(auComponent.componentType).StdString() + "," +
            FourCCToString(auComponent.componentSubType).StdString() + "," +
            FourCCToString(auComponent.componentManufacturer).StdString();
      break;
    case VST:
      key = FourCCToString(vstUniqueID).StdString() + "," + pathText(vstPath).StdString();
      break;
    case DX:
      for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) key += '-';
        key += hexByte(dxClassID[i]);
      }
      break;
    case TDSP:
      key = std::to_string(tdsp.index.get()) + "," + pathText(tdsp.path).StdString();
      break;
    case LV2:
      key = lv2URI.StdString();
      break;
    default:
      break;
  }
  // Appended rather than substituted: a path may hold "%1".
  return String("%1: ").Arg(kindName(kind)) + String(key);
}

bool PluginID::FromString(PluginID& out, const String& text) {
  out = PluginID();
  const String t = text.Trimmed();
  if (equalsIgnoringCase(t, "None")) return true;
  const checked_value<unsigned> colon = t.Find(':');
  if (!colon) return false;
  const String word = t.Left(colon.get());
  const String rest = t.Mid(colon.get() + 1).Trimmed();
  // A path is the last field and may end in blanks: it keeps the end of the
  // text as it was. Blanks before the first ':' hold no ':'.
  const std::string raw = text.StdString();
  size_t keyStart = raw.find(':') + 1;
  skipWhite(raw, keyStart);
  const std::string keyed = raw.substr(keyStart);
  PluginID id;
  if (equalsIgnoringCase(word, "VST")) {
    // The code, then everything after its comma is the path, commas and all.
    const std::string& s = keyed;
    size_t i = 0;
    if (!takeFourCC(s, i, id.vstUniqueID) || i >= s.size() || s[i] != ',') return false;
    id.kind = VST;
    id.vstPath = Util::FilePath(String(s.substr(i + 1)));
    // A path with no text of a file ("/") is written as none: it reads as none.
    if (id.vstPath.GetPathString().IsEmpty()) id.vstPath = Util::FilePath();
    id.vstPathText = pathKeyText(id.vstPath);
  } else if (equalsIgnoringCase(word, "DX")) {
    id.kind = DX;
    const std::string s = rest.StdString();
    std::array<uint8_t, 16> bytes{};
    bool ok = s.size() == 36;
    unsigned n = 0;
    int high = -1;
    for (size_t i = 0; ok && i < s.size(); ++i) {
      if (i == 8 || i == 13 || i == 18 || i == 23) continue;
      const int d = digitValue(s[i], 16);
      if (d < 0) {
        ok = false;
      } else if (high < 0) {
        high = d;
      } else {
        bytes[n++] = static_cast<uint8_t>(high * 16 + d);
        high = -1;
      }
    }
    if (ok) id.dxClassID = bytes;
  } else if (equalsIgnoringCase(word, "AU")) {
    const std::string s = rest.StdString();
    uint32_t* const codes[] = {&id.auComponent.componentType, &id.auComponent.componentSubType,
                               &id.auComponent.componentManufacturer};
    size_t i = 0;
    for (int k = 0; k < 3; ++k) {
      if (k > 0) {
        if (i >= s.size() || s[i] != ',') return false;
        ++i;
      }
      skipWhite(s, i);
      if (!takeFourCC(s, i, *codes[k])) return false;
      skipWhite(s, i);
    }
    if (i != s.size()) return false;
    id.kind = AU;
  } else if (equalsIgnoringCase(word, "TDSP")) {
    // The index has no comma: the path is everything after the first one.
    const std::string& s = keyed;
    const size_t comma = s.find(',');
    if (comma == std::string::npos) return false;
    uint32_t index;
    if (!readUnsigned(s.substr(0, comma), 10, index)) return false;
    const Util::FilePath path(String(s.substr(comma + 1)));
    // A path with no text of a file ("/") would be written as none.
    if (path.IsEmpty() || path.GetPathString().IsEmpty()) return false;
    id.kind = TDSP;
    id.tdsp.path = path;
    id.tdsp.index = index;
  } else if (equalsIgnoringCase(word, "LV2")) {
    if (rest.IsEmpty()) return false;
    id.kind = LV2;
    id.lv2URI = rest;
  } else {
    return false;
  }
  out = id;
  return true;
}

bool PluginID::IsValid() const {
  switch (kind) {
    case AU:
      return auComponent.componentType != 0 && auComponent.componentSubType != 0 &&
             auComponent.componentManufacturer != 0;
    case VST:
      return !vstPath.IsEmpty();
    case DX:
      for (uint8_t b : dxClassID)
        if (b) return true;
      return false;
    case TDSP:
      return !tdsp.path.IsEmpty() && tdsp.index.valid();
    case LV2:
      return !lv2URI.IsEmpty();
    default:
      return false;
  }
}

bool PluginID::operator==(const PluginID& o) const {
  if (kind != o.kind) return false;
  switch (kind) {
    case None:
      return true;
    case AU:
      return auComponent.componentType == o.auComponent.componentType &&
             auComponent.componentSubType == o.auComponent.componentSubType &&
             auComponent.componentManufacturer == o.auComponent.componentManufacturer;
    case VST:
      if (vstPathText != o.vstPathText) return false;
      // Without a known unique id the same bundle matches any id.
      if (vstPath.IsEmpty()) return vstUniqueID == o.vstUniqueID;
      return vstUniqueID == 0 || o.vstUniqueID == 0 || vstUniqueID == o.vstUniqueID;
    case DX:
      return dxClassID == o.dxClassID;
    case TDSP:
      return tdsp.path == o.tdsp.path && tdsp.index == o.tdsp.index;
    case LV2:
      return lv2URI == o.lv2URI;
    default:
      return false;
  }
}

bool PluginID::operator<(const PluginID& o) const {
  if (kind != o.kind) return kind < o.kind;
  switch (kind) {
    case AU:
      return std::make_tuple(auComponent.componentType, auComponent.componentSubType,
                             auComponent.componentManufacturer) <
             std::make_tuple(o.auComponent.componentType, o.auComponent.componentSubType,
                             o.auComponent.componentManufacturer);
    case VST: {
      const int c = compareBytes(vstPathText, o.vstPathText);
      if (c != 0) return c < 0;
      // Equality lets an unknown id (0) match any id of the bundle, but an
      // ordering that did the same would not be transitive, so sets and maps
      // keyed by identities keep 0 as a key of its own, first.
      return vstUniqueID < o.vstUniqueID;
    }
    case DX:
      return std::memcmp(dxClassID.data(), o.dxClassID.data(), 16) < 0;
    case TDSP:
      if (tdsp.path == o.tdsp.path) return tdsp.index.get() < o.tdsp.index.get();
      return tdsp.path < o.tdsp.path;
    case LV2:
      return compareBytes(lv2URI, o.lv2URI) < 0;
    default:
      return false;
  }
}

std::ostream& operator<<(std::ostream& out, const PluginID& id) { return out << id.ToString().CStr(); }

bool IsPluginKindAvailable(uint32_t kind) { return kind != PluginID::DX; }

}  // namespace Vodove
