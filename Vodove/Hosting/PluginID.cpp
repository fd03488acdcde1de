#include "Vodove/Hosting/PluginID.h"

namespace Vodove {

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
    case AU: return "AU";
    case VST: return "VST";
    case DX: return "DX";
    case TDSP: return "TDSP";
    default: return "None";
  }
}

String PluginID::ToString() const { return kindName(kind); }

bool PluginID::FromString(const String&) { return false; }

bool PluginID::isValid() const { return false; }

bool PluginID::operator==(const PluginID& o) const { return kind == o.kind; }

bool PluginID::operator<(const PluginID& o) const { return kind < o.kind; }

}  // namespace Vodove
