#pragma once

#include <array>
#include <cstdint>

#include "TsBase/Util/String.h"

namespace Vodove {

// The identity of an external plug-in: its kind and that kind's key.
// A default identity is of kind None.
class PluginID {
 public:
  enum Kind : int32_t { None = 0, AU = 1, VST = 2, DX = 3, TDSP = 4 };

  PluginID() = default;
  static PluginID au(uint32_t type, uint32_t subtype, uint32_t manufacturer);
  static PluginID vst(const String& path, int32_t uniqueID);
  static PluginID dx(const std::array<uint8_t, 16>& classID);
  static PluginID tdsp(const String& path, int32_t number, bool flag);

  Kind getKind() const { return kind; }
  // "None", "AU", "VST", "DX" or "TDSP"; "None" for a number out of range.
  static String kindName(int32_t kind);

  // "None", or the kind's name, ": " and its key ("AU: 1,2,3", "VST: /p/x.so,42",
  // "DX: <32 hex digits>", "TDSP: /p/x,7,1").
  String ToString() const;
  // Reads a text form back; false (the identity unchanged) when it does not parse.
  bool FromString(const String& text);
  bool isValid() const;

  bool operator==(const PluginID& o) const;
  bool operator!=(const PluginID& o) const { return !(*this == o); }
  // By kind, then by the kind's key.
  bool operator<(const PluginID& o) const;

  Kind kind = None;
  // AU
  uint32_t auType = 0;
  uint32_t auSubtype = 0;
  uint32_t auManufacturer = 0;
  // VST and TDSP
  String path;
  // VST: the plug-in's numeric id; TDSP: its number.
  int32_t number = 0;
  // TDSP
  bool flag = false;
  // DX
  std::array<uint8_t, 16> classID{};
};

// The record of a known plug-in.
struct PluginInfo {
  // 0 not yet scanned, 2 scanned and usable; every other value cannot be used.
  // The numbers are stored, so they stay fixed.
  enum State : int32_t {
    NotScanned = 0,
    ScanNotStarted = 1,
    Usable = 2,
    NotAnEffect = 3,
    Failed = 4,
    NoEditor = 5,
    ShellPlugin = 6,
    IncompatibleArchitecture = 7,
    // A scan of it began and never ended.
    Scanning = 8,
    Filtered = 9,
    OwnPluginRefused = 10,
    Refused = 11
  };

  PluginInfo() = default;
  PluginInfo(int32_t state, const PluginID& id, const String& name)
      : state(static_cast<State>(state)), id(id), name(name) {}

  bool isUsable() const { return state == Usable; }
  bool isPending() const { return state == NotScanned; }
  bool operator==(const PluginInfo& o) const { return state == o.state && id == o.id && name == o.name; }
  bool operator!=(const PluginInfo& o) const { return !(*this == o); }

  State state = NotScanned;
  PluginID id;
  // The plug-in's name as the scan found it; an Audio Unit's reads
  // "manufacturer: plug-in".
  String name;
};

}  // namespace Vodove
