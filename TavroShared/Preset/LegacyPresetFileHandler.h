#pragma once

#include <set>
#include <vector>

#include "PluginCore/Preset/LegacyPresetFileHandlerBase.h"

class TiXmlElement;

namespace Preset {

// Reader of the previous product generation ("PluginVer" 6000 to 6999,
// "PresetVer" 1 to 3): maps its parameters to the current ones, moves the
// Dynamic EQ's bands 3 and 4 to bands 5 and 6, turns an old maximizer in
// tube mode into a Vintage Limiter and converts the module chain block.
class LegacyPresetFileHandler : public LegacyPresetFileHandlerBase {
 public:
  LegacyPresetFileHandler(PresetFileBase* file, const std::set<String>& legacyTypeNames);

  String getLegacyPresetType() override { return String("Tavro"); }
  bool isLegacyPresetVersion(checked_value<int> version) override;
  int getLegacyPluginVersion() override { return 6000; }
  bool isLegacyPresetType(const String& name) override { return legacyTypeNames.count(name) != 0; }
  bool isLegacyCategoryRequired(const String&) override { return false; }
  void beginRead(const TiXmlElement& root, int pluginVersion) override;
  // Raises Exception::Value when a maximizer-only file meets the tube mode.
  void endRead(int pluginVersion) override;
  void beginCategory(const String& name) override;
  void setSpecialParam(unsigned current, bool asBool, int asInt, float asFloat) override;
  bool findLegacyParam(const String& mapped, const String& elementID, const String& paramID,
                       unsigned& number) override;
  String getParamElementName(unsigned current) override;
  String getParamName(unsigned current) override;
  bool mapParamIndex(unsigned legacy, unsigned& current) override;
  bool mapStateElement(const String& elementID, String& name) override;
  bool takeStateBlock(const String& element, const std::vector<uint8_t>& bytes) override;
  bool isSpecialParam(unsigned legacy) override;

  // Size of the current-layout block made from an old one.
  virtual size_t getChainSize(size_t oldSize, const std::vector<String>& names);
  virtual bool isPluginChainEntry(const String&) { return false; }
  // Writes a plug-in entry's identity at pos; the position after it.
  virtual size_t writePluginIdentity(const String&, std::vector<uint8_t>&, size_t pos) { return pos; }

  // The (element, parameter) pairs of the previous generation and of the
  // current reader, sorted; a parameter's number is its position.
  static const std::vector<ParamKey>& LegacyParams();
  static const std::vector<ParamKey>& CurrentParams();
  // Entry names of an old-layout chain block; none when an entry runs past the end.
  static bool ReadOldChainNames(const std::vector<uint8_t>& block, std::vector<String>& names);

  std::vector<String> pluginEntryNames;
  std::set<String> legacyTypeNames;
  String errorText;
  bool maximizerOnly = false;
  bool tubeModeFound = false;

 private:
  bool tubeModeTest() const;
  void renameChainEntry(const String& from, const String& to);
};

// The application's reader: hosted plug-ins of an old module chain become
// plug-in entries with the identity of the known plug-in of that name.
class AppLegacyPresetFileHandler : public LegacyPresetFileHandler {
 public:
  AppLegacyPresetFileHandler(PresetFileBase* file, PluginIdentityLookup plugins,
                             const std::set<String>& legacyTypeNames);

  size_t getChainSize(size_t oldSize, const std::vector<String>& names) override;
  bool isPluginChainEntry(const String& name) override;
  size_t writePluginIdentity(const String& name, std::vector<uint8_t>& block, size_t pos) override;

  // The identity text of the known plug-in named name; "None" when none is.
  String identityFor(const String& name) const;

 private:
  PluginIdentityLookup plugins_;
};

}  // namespace Preset
