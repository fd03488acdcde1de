#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "PluginCore/Preset/PresetData.h"
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

class TiXmlElement;

namespace Preset {

// The identity text of the known outside plug-in of a display name; empty when
// none is known.
typedef std::function<String(const String& name)> PluginIdentityLookup;

class PresetFileBase;

// Reads documents of an older form into the owning file's preset data. The
// skeleton walks categories, parameters and state blocks; subclasses decide
// which documents they claim and how old names map to current ones. By
// itself it claims nothing. Parameters are addressed by their number in the
// subclass's current parameter list.
class LegacyPresetFileHandlerBase {
 public:
  explicit LegacyPresetFileHandlerBase(PresetFileBase* file) : file(file) {}
  virtual ~LegacyPresetFileHandlerBase() = default;
  LegacyPresetFileHandlerBase(const LegacyPresetFileHandlerBase&) = delete;
  LegacyPresetFileHandlerBase& operator=(const LegacyPresetFileHandlerBase&) = delete;

  virtual String getLegacyPresetType() { return String(""); }
  virtual bool isLegacyPresetVersion(checked_value<int>) { return false; }
  virtual int getLegacyPluginVersion() { return 0; }
  virtual bool isLegacyPresetType(const String&) { return false; }
  virtual bool isLegacyCategoryRequired(const String&) { return true; }
  virtual void beginRead(const TiXmlElement&, int) {}
  virtual void endRead(int) {}
  // Raises Exception::Parse for a malformed category, parameter or state block.
  virtual void readCategories(const TiXmlElement& root, int pluginVersion);
  virtual void beginCategory(const String&) {}
  virtual String mapElementID(const String&) { return String(""); }
  virtual void setSpecialParam(unsigned, bool, int, float) {}
  virtual bool findLegacyParam(const String&, const String&, const String&, unsigned&) { return false; }
  virtual void dropParam(unsigned) {}
  virtual String getParamElementName(unsigned) { return String(""); }
  virtual String getParamName(unsigned) { return String(""); }
  virtual bool mapParamIndex(unsigned, unsigned&) { return false; }
  virtual bool mapStateElement(const String&, String&) { return false; }
  // True when the block was dealt with and must not be stored as read.
  virtual bool takeStateBlock(const String&, const std::vector<uint8_t>&) { return false; }
  virtual bool isSpecialParam(unsigned) { return false; }

 protected:
  void setParamFromText(unsigned current, const String& text);
  void setFloatParam(unsigned current, float value);
  void setBoolParam(unsigned current, bool value);
  void setUIntParam(unsigned current, uint32_t value);
  void setFloatParam(const String& element, const String& param, float value);
  void setBoolParam(const String& element, const String& param, bool value);
  void setUIntParam(const String& element, const String& param, uint32_t value);
  // Leave out unchanged when the parameter is not stored.
  void getFloatParam(const String& element, const String& param, float& out) const;
  void getBoolParam(const String& element, const String& param, bool& out) const;
  void getUIntParam(const String& element, const String& param, uint32_t& out) const;
  ExtraBytesRecord* findStateRecord(const String& element);
  // An existing record of that name stays as it is.
  ExtraBytesRecord* addStateRecord(const String& element, const String& category);
  // The bytes of element's record; a record is made, in the category being
  // read, when the data has none.
  void replaceStateBytes(const String& element, const std::vector<uint8_t>& bytes);
  // The current value whose label equals the old value's label; none when no label matches.
  checked_value<uint32_t> convertEnumValue(const String& element, const String& param, uint32_t oldValue,
                                           const std::vector<String>& oldLabels) const;

  PresetFileBase* file;
  String currentCategory;

 private:
  void readParams(const TiXmlElement& category);
  void readStateBlocks(const TiXmlElement& category);
};

}  // namespace Preset
