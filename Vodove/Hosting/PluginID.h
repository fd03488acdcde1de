#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <utility>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace Vodove {

// An Audio Unit's component codes.
struct AUComponentID {
  uint32_t componentType = 0;
  uint32_t componentSubType = 0;
  uint32_t componentManufacturer = 0;
};

// One testable DSP object of a bundle.
struct TestableDSPPluginID {
  Util::FilePath path;
  checked_value<uint32_t> index;
};

// The identity of a hostable plug-in, loaded or not. Every kind's key is held;
// only the fields of `kind` mean anything, the others stay empty. The text form
// is the persistent key of a hosted plug-in in projects, presets and
// preferences.
class PluginID {
 public:
  enum Kind : uint32_t { None = 0, AU = 1, VST = 2, DX = 3, TDSP = 4, LV2 = 5 };
  static constexpr uint32_t kLastKind = LV2;

  PluginID() = default;
  // Shorthands that fill one kind's key.
  static PluginID makeAU(uint32_t type, uint32_t subType, uint32_t manufacturer);
  static PluginID makeVST(const String& path, uint32_t uniqueID);
  static PluginID makeDX(const std::array<uint8_t, 16>& classID);
  static PluginID makeTDSP(const String& path, uint32_t index, bool indexSet = true);
  static PluginID makeLV2(const String& uri);

  Kind getKind() const { return kind; }
  // "None", "AU", "VST", "DX", "TDSP" or "LV2"; a null String beyond them.
  static String kindName(uint32_t kind);

  // "None", or the kind name, ": " and the kind's key; a null String for an
  // unknown kind.
  String ToString() const;
  // Resets `out` to the empty identity, then parses; the key is set only on
  // success.
  static bool FromString(PluginID& out, const String& text);
  bool IsValid() const;

  // "'abcd'" with the least significant byte first, or "0x%08X" when a byte
  // is a Latin-1 control character.
  static String FourCCToString(uint32_t value);
  static bool ParseFourCC(uint32_t& out, const String& text);

  bool operator==(const PluginID& o) const;
  bool operator!=(const PluginID& o) const { return !(*this == o); }
  bool operator<(const PluginID& o) const;

  Kind kind = None;
  Util::FilePath vstPath;
  // The normalised text of vstPath, letter case kept: the exact-comparison key.
  String vstPathText;
  // 0: not known.
  uint32_t vstUniqueID = 0;
  std::array<uint8_t, 16> dxClassID{};
  AUComponentID auComponent;
  TestableDSPPluginID tdsp;
  // LV2: the plug-in's URI.
  String lv2URI;
};

std::ostream& operator<<(std::ostream& out, const PluginID& id);

namespace detail {
inline const PluginID& pluginIDKey(const PluginID& key) { return key; }
template <typename Value>
const PluginID& pluginIDKey(const std::pair<const PluginID, Value>& entry) {
  return entry.first;
}
}  // namespace detail

// The entry of a set or map keyed by identities whose key equals `id` by
// operator==: the exact key, else for a VST bundle with a known unique id its
// entry without one, or for one without a unique id the bundle's first entry.
// The ordering keeps those apart; equality lets them match.
template <typename Container>
auto FindEqualPluginID(Container& container, const PluginID& id) -> decltype(container.find(id)) {
  auto it = container.find(id);
  if (it != container.end() || id.kind != PluginID::VST || id.vstPath.IsEmpty()) return it;
  if (id.vstUniqueID != 0) {
    PluginID unknown = id;
    unknown.vstUniqueID = 0;
    return container.find(unknown);
  }
  // An unknown id orders first among the bundle's entries.
  it = container.lower_bound(id);
  if (it != container.end() && detail::pluginIDKey(*it) == id) return it;
  return container.end();
}

// False for kinds that never load on this platform (DX).
bool IsPluginKindAvailable(uint32_t kind);

// A known plug-in as the manager hands it out.
struct PluginInfo {
  // The numbers are stored and exchanged with the scanner, so they stay fixed.
  enum State : uint32_t {
    NotScanned = 0,
    ScanNotStarted = 1,
    Usable = 2,
    NotAnEffect = 3,
    Failed = 4,
    NoEditor = 5,
    ShellPlugin = 6,
    IncompatibleArchitecture = 7,
    Scanning = 8,
    Filtered = 9,
    OwnPluginRefused = 10,
    Refused = 11
  };

  PluginInfo() = default;
  PluginInfo(uint32_t state, const PluginID& id, const String& text)
      : state(static_cast<State>(state)), id(id), text(text) {}

  bool isUsable() const { return state == Usable; }
  bool isPending() const { return state == NotScanned; }
  bool operator==(const PluginInfo& o) const { return state == o.state && id == o.id && text == o.text; }
  bool operator!=(const PluginInfo& o) const { return !(*this == o); }

  State state = NotScanned;
  PluginID id;
  // The display text; an Audio Unit's reads "manufacturer: plug-in".
  String text;
  // The group the plug-in list shows it in, when its description gives one
  // (an LV2 plug-in's class, else its author or project); empty otherwise.
  // Taken from every scan, not stored.
  String group;
};

}  // namespace Vodove
