#pragma once

#include <cstdint>
#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "Vodove/Hosting/PluginID.h"

namespace Vodove {

// Lists the plug-ins that exist on the machine without loading any of them:
// LV2 plug-ins from the Turtle descriptions of their bundles, seam bundles and
// plain "*.so" libraries by walking folders.
class PluginScanner {
 public:
  struct FoundPlugin {
    // The bundle or library for seam plug-ins; the plug-in's library for LV2.
    Util::FilePath path;
    String name;
    // As far as it is known without loading (a seam plug-in's id is 0).
    PluginID id;
    // LV2: the label of its class ("Compressor"), or for a plug-in of no
    // class but the root one its author's name, else its project's name;
    // empty when the description gives none.
    String group = String();
  };

  virtual ~PluginScanner() = default;

  // Appends the bundles (folders holding "Contents/Info.plist" or
  // "Contents/Info.json") and plain "*.so" files found directly in each
  // existing folder or in its immediate subfolders, folders in list order.
  virtual void scanVST(std::vector<FoundPlugin>& out, const std::vector<Util::FolderPath>& folders);
  // Does nothing.
  virtual void scanDX(std::vector<FoundPlugin>& out);
  // There are no Audio Units here: appends nothing and writes 0 to the seed.
  virtual void scanAU(std::vector<FoundPlugin>& out, uint32_t& seed);
  // Appends every LV2 plug-in described by the bundles (folders holding
  // "manifest.ttl") directly inside the given folders, or inside the default
  // folders when the list is empty. Reads Turtle files only.
  virtual void scanLV2(std::vector<FoundPlugin>& out, const std::vector<Util::FolderPath>& folders);

  // $LV2_PATH when set, else ~/.lv2, /usr/local/lib/lv2 and /usr/lib/lv2.
  static std::vector<Util::FolderPath> DefaultLV2Folders();
};

}  // namespace Vodove
