#pragma once

#include <vector>

#include "TsBase/Util/Path.h"

typedef struct LilvWorldImpl LilvWorld;

namespace Vodove {

// Loads into `world` the description of every LV2 bundle (a folder holding
// "manifest.ttl") directly inside the given folders, or inside
// PluginScanner::DefaultLV2Folders when the list is empty. Reads Turtle only.
void LoadLV2Bundles(LilvWorld* world, const std::vector<Util::FolderPath>& folders);

}  // namespace Vodove
