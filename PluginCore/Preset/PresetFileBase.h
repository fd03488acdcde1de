#pragma once

#include <boost/optional.hpp>
#include <map>
#include <memory>
#include <vector>

#include "PluginCore/Preset/LegacyPresetFileHandlerBase.h"
#include "PluginCore/Preset/PresetData.h"
#include "PluginCore/Preset/PresetException.h"
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "dsp/chain/PresetDSPInterface.h"

class TiXmlDocument;
class TiXmlElement;

namespace Util {
class ConfigFile;
}

namespace Preset {

class PresetMetadataBase;
using Util::FilePath;
using Util::FolderPath;

// One preset: where it lives, its attributes and its content, read from and
// written to the XML document whose root carries "PresetVer", "PluginVer" and
// "PluginBuild". A product subclass supplies the DSP interface, the category
// table, the versions and the acceptance rules.
class PresetFileBase {
 public:
  typedef std::map<String, String> AttributeMap;

  PresetFileBase() = default;
  virtual ~PresetFileBase() = default;
  PresetFileBase(const PresetFileBase&) = delete;
  PresetFileBase& operator=(const PresetFileBase&) = delete;

  virtual PresetDSPInterfaceBase* getDSPInterface() = 0;
  virtual PresetMetadataBase* getMetadata() = 0;
  // Raises Util::Exception::FileIO (no file), Exception::Parse or Exception::Value.
  virtual void readFile(const FilePath& path);
  virtual void reload() { readFile(path); }
  // Does nothing on a file read from an older form.
  virtual void save(bool updateModified);
  // Writes through a temporary file and a rename; raises Util::Exception::FileIO.
  virtual void saveAs(const FilePath& path, const PresetData& newData, bool updateModified);
  virtual void resetToDefaults();
  virtual void setPresetType(const String&) {}
  virtual String getPresetType() = 0;
  virtual int getPluginVersion() = 0;
  virtual int getPluginBuild() = 0;
  virtual int getPresetVersion() = 0;
  virtual bool isCategoryRequired(const String&) { return true; }
  virtual bool isCurrentFormat(const TiXmlElement& root);
  virtual void writeXml(TiXmlDocument& document, const PresetData& presetData);
  virtual void writeExtraRootAttributes(TiXmlElement&) {}
  virtual void readCurrentFormat(const TiXmlElement& root);
  // Hands a document of an older form to the legacy handler; raises the
  // params-version or plugin-version fault when the handler can't read it.
  virtual void readOtherFormat(checked_value<int> presetVersion, checked_value<int> pluginVersion,
                               const TiXmlElement& root);
  virtual void setParamValueText(const String& element, const String& param, const String& text);
  virtual void setFloatParam(const String& element, const String& param, float value);
  virtual void setBoolParam(const String& element, const String& param, bool value);
  virtual void setUIntParam(const String& element, const String& param, uint32_t value);
  virtual bool isVerboseParam(const String&, const String&) { return false; }
  virtual void readParams(const TiXmlElement& category);
  // Null when the element's state is not kept in presets.
  virtual ExtraBytesRecord* getExtraBytesRecord(const String& category, const String& element);
  virtual void setExtraBytes(const String& element, const std::vector<uint8_t>& bytes);
  virtual bool isValidPresetVersion(checked_value<int> version) = 0;
  virtual bool isValidPluginVersion(checked_value<int> version) = 0;
  virtual bool isValidPresetType(const String& name) { return name == presetType; }
  // The legacy handler's type or one it recognises.
  virtual bool isReadableType(const String& name);
  virtual bool isLegacyCategoryRequired(const String& name);
  // Replaces the legacy handler; the base one claims nothing.
  virtual void createLegacyHandler();
  virtual String formatVersionMessage(const String& text) { return text; }
  virtual Util::ConfigFile* getPreferences() = 0;
  // Every preset parameter of the DSP interface's elements at its default,
  // every categorised element's default state, every category enabled.
  virtual PresetData getDefaultPresetData();

  void initialise();
  void saveToFolder(const FolderPath& folder, bool updateModified);
  void rename(const String& newName);
  void remove();

  void getFloatParam(const String& element, const String& param, float& out) const;
  void getBoolParam(const String& element, const String& param, bool& out) const;
  void getUIntParam(const String& element, const String& param, uint32_t& out) const;
  bool isCategoryEnabled(const String& name) const;
  void setCategoryEnabled(const String& name, bool enabled);
  void touchLastUsed();
  void touchLastModified();
  int64_t getLastUsed() const;
  int64_t getLastModified() const;
  String getLastUsedText() const;
  String getLastModifiedText() const;
  bool isReadOnly() const;

  // Root element name of a document; none when it can't be loaded.
  static boost::optional<String> readPresetType(const FilePath& path);

  const String& getName() const { return name; }
  void setName(const String& n) { name = n; }
  const FilePath& getPath() const { return path; }
  const PresetData& getData() const { return data; }
  PresetData& getData() { return data; }
  void setData(const PresetData& d) { data = d; }
  const String& getType() const { return presetType; }
  String getAttribute(const String& key) const;
  void setAttribute(const String& key, const String& value) { attributes[key] = value; }
  checked_value<int> getStoredPresetVersion() const { return storedPresetVersion; }
  void setStoredPresetVersion(checked_value<int> v) { storedPresetVersion = v; }
  String getExtension() const { return hasOwnExtension ? extension : String(".xml"); }
  LegacyPresetFileHandlerBase* getLegacyHandler() const { return legacyHandler.get(); }

  bool verbose = false;
  bool removed = false;
  bool storedOnDisk = false;
  bool convertedFromOlderForm = false;
  bool coversAllCategories = true;
  bool initialised = false;
  bool hasOwnExtension = false;
  String extension;

 protected:
  void writeParam(TiXmlElement& categoryElement, const String& element, const String& param, const ParamRecord& record,
                  bool verboseForm);
  void readSlidersAndCheckBoxes(const TiXmlElement& root);
  void readAttributes(const TiXmlElement& root);
  // The record of a parameter by its name, or by the name an alias of the
  // element stands for (older documents name some parameters by an alias).
  ParamRecord* findParamRecord(const String& element, const String& param);

  String presetType;
  FilePath path;
  String name;
  PresetData data;
  AttributeMap attributes;
  checked_value<int> storedPresetVersion;
  std::unique_ptr<LegacyPresetFileHandlerBase> legacyHandler;
};

// Makes empty preset file objects of the product's kind.
class PresetFileFactoryBase : public Object {
 public:
  PresetFileFactoryBase() : Object(String("PresetFileFactoryBase")) {}
  ~PresetFileFactoryBase() override = default;
  virtual std::shared_ptr<PresetFileBase> createPresetFile() = 0;
};

}  // namespace Preset
