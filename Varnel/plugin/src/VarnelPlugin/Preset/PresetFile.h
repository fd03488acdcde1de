#pragma once

#include <functional>
#include <memory>

#include "PluginCore/Preset/PresetFileBase.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/PresetMetadata.h"

class Plugin;

namespace Preset {
inline namespace VarnelPlugin {

// A preset file of the metering plug-in: root "Ormelin", "PresetVer" 1,
// "PluginVer" and "PluginBuild" from the plug-in's definition, categories
// "Global" and "Meters". A file found on disk whose root names another
// product is overwritten only after the user says yes. Writes go through a
// temporary file in the same folder, so a failed write leaves the old file
// whole. UI thread only.
class PresetFile : public PresetFileBase {
 public:
  // The question asked before another product's preset is overwritten:
  // title and text in, true for yes.
  using Question = std::function<bool(const String& title, const String& text)>;

  static const char* const kApplicationId;

  explicit PresetFile(Plugin* plugin);
  ~PresetFile() override;

  PresetDSPInterfaceBase* getDSPInterface() override;
  PresetMetadataBase* getMetadata() override;
  // The same, shared: for use across a call, during which the set may be
  // rebuilt. Null without a set.
  std::shared_ptr<PresetDSPInterfaceBase> shareDSPInterface();
  std::shared_ptr<PresetMetadataBase> shareMetadata();
  // A file that opens but is no XML document raises Util::Exception::FileIO
  // (unexpected error); the other faults are the base's.
  void readFile(const FilePath& path) override;
  // Both write only after the question when the file now at the target has
  // another root; a declined question writes nothing. A failed write leaves
  // this object as it was.
  void save(bool updateModified) override;
  void saveAs(const FilePath& path, const PresetData& newData, bool updateModified) override;
  String getPresetType() override { return String(kApplicationId); }
  int getPluginVersion() override;
  int getPluginBuild() override;
  int getPresetVersion() override { return 1; }
  bool isCategoryRequired(const String& name) override { return isCategory(name); }
  // Tests the versions and the root's name in that order, raising the first
  // failure.
  bool isCurrentFormat(const TiXmlElement& root) override;
  // Without "VerbosePreset" the parameters of a disabled category stay out.
  void writeXml(TiXmlDocument& document, const PresetData& presetData) override;
  bool isValidPresetVersion(checked_value<int> version) override;
  bool isValidPluginVersion(checked_value<int> version) override;
  bool isValidPresetType(const String& name) override { return name == kApplicationId; }
  Util::ConfigFile* getPreferences() override;

  // The root read last is this plug-in's.
  bool isOwnFile() const { return presetType == kApplicationId; }
  void setComments(const String& text) { setAttribute(String("Comments"), text); }

  static String getCategoryName(int index);
  static bool isCategory(const String& name);
  // The preference "PresetFolder" when it names an existing folder (with a
  // trailing '/'), else the default folder under the user's documents (with
  // none). Creates the application-support folder, never the preset folder.
  static String getPresetFolder(Plugin* plugin);
  static void setPresetFolder(Plugin* plugin, const String& text);

  // Unset: the in-canvas question, which answers no without a window server.
  Question askOverwrite;

 private:
  // Whether writing over what is at path may go ahead.
  bool mayOverwrite(const FilePath& path);
  void writeTo(const FilePath& path, const PresetData& newData, bool updateModified);

  Plugin* plugin_;
};

}  // namespace VarnelPlugin
}  // namespace Preset
