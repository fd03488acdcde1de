#pragma once

#include <utility>
#include <vector>

#include "TsBase/Util/String.h"
#include "Vodove/Hosting/PluginID.h"

namespace Vodove {

// A group name (may be empty) and its members.
using PluginGroup = std::pair<String, std::vector<PluginInfo>>;

// Named groups of plug-ins sharing a manufacturer or leading words, sorted by
// name (ASCII case-insensitive); the group with the empty name comes last. A
// plug-in whose record names its group (PluginInfo::group) is put there,
// alone or not.
std::vector<PluginGroup> groupPluginsByManufacturer(const std::vector<PluginInfo>& plugins);

}  // namespace Vodove
