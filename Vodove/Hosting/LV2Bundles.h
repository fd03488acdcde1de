#pragma once

#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

typedef struct LilvWorldImpl LilvWorld;
typedef struct LilvPluginImpl LilvPlugin;

namespace Vodove {

// Loads into `world` the description of every LV2 bundle (a folder holding
// "manifest.ttl") directly inside the given folders, or inside
// PluginScanner::DefaultLV2Folders when the list is empty. Reads Turtle only.
void LoadLV2Bundles(LilvWorld* world, const std::vector<Util::FolderPath>& folders);

// The file of the plug-in's library as its description names it; empty when
// it names none or no local file.
String LV2LibraryPath(const LilvPlugin* plugin);

}  // namespace Vodove
