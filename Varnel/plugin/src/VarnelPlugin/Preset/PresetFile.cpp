/*
 * Gives the metering plug-in's XML presets their own rules on top of PresetFileBase, which does
 * the general reading and writing. Both save paths first let mayOverwrite inspect the file now on
 * disk, then go through writeTo, which rolls the object back when the base throws. Reading parses
 * the text once up front, to tell a file that is no XML from a preset with wrong contents, and
 * then leaves the work to the base. Interfaces and metadata come from the plug-in's DSP set and
 * are null when there is none of the metering kind.
 */
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetFile.h"

#include <tinyxml.h>

#include <cerrno>

#include "PluginCore/Plugin.h"
#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/XMLText.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/DSPSet.h"
#include "ui/cocoa/MessageBox.h"

namespace Preset {
inline namespace VarnelPlugin {

// Root name of written presets, and the value that presetType, isValidPresetType and mayOverwrite
// compare exactly. With another value here, presets already on disk would count as another
// product's.
const char* const PresetFile::kApplicationId = "Ormelin";

namespace {

// No slash follows the placeholder because getPresetFolder replaces it with a path that ends in
// one.
const char* const kDefaultFolder = "%USERDOCS%Tessaly/Ormelin/Presets";

// The pointer form of dynamic_cast gives null for another kind of set instead of throwing, so
// callers need a single null test.
DSP::VarnelPlugin::DSPSet* MeteringSet(Plugin* plugin) {
  return plugin ? dynamic_cast<DSP::VarnelPlugin::DSPSet*>(&plugin->GetDSPSet()) : nullptr;
}

// The root element's name of the document at path; throws when it is no XML
// document or has no root.
String RootNameOnDisk(const FilePath& path) {
  std::string text;
  String error;
  const Util::XMLText::Result read = Util::XMLText::ReadFile(path.GetPathString(), text, &error);
  // A failed open is the one case that carries errno; unreadable text and parse errors are
  // reported with code 0.
  if (read == Util::XMLText::Result::CannotOpen)
    throw Util::Exception::FileIO(error, path, Util::Exception::FileIO::OpenError, errno).At(String(__FILE__), __LINE__);
  TiXmlDocument doc;
  // Parsed only after a good read. Otherwise doc stays untouched and reports no error of its own,
  // which is why the test below looks at read first.
  if (read == Util::XMLText::Result::Ok) doc.Parse(text.c_str());
  if (read != Util::XMLText::Result::Ok || doc.Error())
    throw Util::Exception::FileIO(read != Util::XMLText::Result::Ok ? error : String(doc.ErrorDesc()), path,
                                  Util::Exception::FileIO::UnexpectedError, 0)
        .At(String(__FILE__), __LINE__);
  const TiXmlElement* root = doc.RootElement();
  // A document with just a declaration or a comment parses without error yet has no root, so this
  // is a Parse fault and not a FileIO one.
  if (!root) TS_THROW(Exception::Parse, String("Missing root element."));
  return String(root->Value());
}

}  // namespace

// plugin_ is set before the body runs, so overrides reached from initialise can already use it.
PresetFile::PresetFile(Plugin* plugin) : plugin_(plugin) { initialise(); }

PresetFile::~PresetFile() = default;

// The set's own, looked up at each call: a rebuild of the set replaces them.
PresetDSPInterfaceBase* PresetFile::getDSPInterface() {
  DSP::VarnelPlugin::DSPSet* set = MeteringSet(plugin_);
  return set ? set->GetPresetInterface() : nullptr;
}
PresetMetadataBase* PresetFile::getMetadata() {
  DSP::VarnelPlugin::DSPSet* set = MeteringSet(plugin_);
  return set ? set->GetPresetMetadata() : nullptr;
}
std::shared_ptr<PresetDSPInterfaceBase> PresetFile::shareDSPInterface() {
  DSP::VarnelPlugin::DSPSet* set = MeteringSet(plugin_);
  return set ? set->SharePresetInterface() : nullptr;
}
std::shared_ptr<PresetMetadataBase> PresetFile::shareMetadata() {
  DSP::VarnelPlugin::DSPSet* set = MeteringSet(plugin_);
  return set ? set->SharePresetMetadata() : nullptr;
}

// Without a plug-in this is 0, and isValidPluginVersion then accepts nothing but 0.
int PresetFile::getPluginVersion() {
  return plugin_ ? static_cast<int>(plugin_->GetPluginDefinition().GetVersionNumber()) : 0;
}

int PresetFile::getPluginBuild() {
  return plugin_ ? static_cast<int>(plugin_->GetPluginDefinition().GetBuildNumber()) : 0;
}

Util::ConfigFile* PresetFile::getPreferences() { return plugin_ ? &plugin_->GetPreferences() : nullptr; }

bool PresetFile::isValidPresetVersion(checked_value<int> version) {
  return version.valid() && version.get() == getPresetVersion();
}

// Accepts versions from the start of the plug-in's own thousand up to its own. With 1040, 1040 %
// 1000 is 40, so 1000 to 1040 pass while 999 and 1041 are refused.
bool PresetFile::isValidPluginVersion(checked_value<int> version) {
  const int own = getPluginVersion();
  return version.valid() && version.get() >= own - own % 1000 && version.get() <= own;
}

// Returns true or throws; there is no false result for a caller to handle.
bool PresetFile::isCurrentFormat(const TiXmlElement& root) {
  // TinyXML returns null for a missing attribute, so empty text takes its place before a String is
  // made.
  const char* presetText = root.Attribute("PresetVer");
  const char* pluginText = root.Attribute("PluginVer");
  const checked_value<int> presetVer = String(presetText ? presetText : "").ToInt(10);
  const checked_value<int> pluginVer = String(pluginText ? pluginText : "").ToInt(10);
  // A version that is no valid number has no value to show and appears as 0 in the message.
  if (!isValidPresetVersion(presetVer))
    TS_THROW(Exception::Parse, String("Invalid params version, %1").Arg(presetVer.value_or(0)));
  if (!isValidPluginVersion(pluginVer))
    TS_THROW(Exception::Parse, String("Invalid plugin version, %1").Arg(pluginVer.value_or(0)));
  if (!isValidPresetType(String(root.Value())))
    TS_THROW(Exception::Parse, String("Invalid preset file type, %1").Arg(String(root.Value())));
  return true;
}

void PresetFile::writeXml(TiXmlDocument& document, const PresetData& presetData) {
  if (verbose) {
    PresetFileBase::writeXml(document, presetData);
    return;
  }
  // Works on a copy, so the caller's data keeps the parameters of a disabled category. The
  // category entry itself stays in the copy, which is how its element is still written, with
  // Enabled "0" and no parameters.
  PresetData written = presetData;
  for (auto it = written.params.begin(); it != written.params.end();) {
    auto category = written.categories.find(GetRecordCategory(it->second));
    // A parameter whose category is not in the map is kept; just an entry that is present and
    // false removes it. erase returns the next position, so the iterator must not be advanced as
    // well.
    if (category != written.categories.end() && !category->second)
      it = written.params.erase(it);
    else
      ++it;
  }
  PresetFileBase::writeXml(document, written);
}

void PresetFile::readFile(const FilePath& path) {
  // A missing file, like one that cannot be opened, is left to the base to report.
  if (Util::File(path).Exists()) {
    std::string text;
    String error;
    const Util::XMLText::Result read = Util::XMLText::ReadFile(path.GetPathString(), text, &error);
    TiXmlDocument doc;
    if (read == Util::XMLText::Result::Ok) doc.Parse(text.c_str());
    if (read != Util::XMLText::Result::CannotOpen && (read != Util::XMLText::Result::Ok || doc.Error())) {
      // The path and name are taken over before the throw, so the object tells which file it
      // failed on.
      this->path = path;
      name = path.GetFileNameWithoutExtension();
      throw Util::Exception::FileIO(read != Util::XMLText::Result::Ok ? error : String(doc.ErrorDesc()), path,
                                    Util::Exception::FileIO::UnexpectedError, 0)
          .At(String(__FILE__), __LINE__);
    }
  }
  // The base reads the file itself; the document parsed above served as a check and is dropped.
  PresetFileBase::readFile(path);
}

bool PresetFile::mayOverwrite(const FilePath& target) {
  if (!Util::File(target).Exists()) return true;
  // Throws when the target is no XML document, so save and saveAs then fail before a question is
  // asked or a byte is written.
  const String root = RootNameOnDisk(target);
  if (root == kApplicationId) return true;
  const String title("Overwrite File?");
  const String text =
      String("Are you sure you want to overwrite the %1 preset %2").Arg(root).Arg(target.GetFileNameWithoutExtension());
  if (askOverwrite) return askOverwrite(title, text);
  return UI::Native::askYesNo(nullptr, title, text);
}

// Takes a snapshot of the four members, lets the base write, and puts them back if it throws. The
// bare rethrow keeps the exception's own type for the caller.
void PresetFile::writeTo(const FilePath& target, const PresetData& newData, bool updateModified) {
  const FilePath oldPath = path;
  const String oldName = name;
  const PresetData oldData = data;
  const AttributeMap oldAttributes = attributes;
  try {
    PresetFileBase::saveAs(target, newData, updateModified);
  } catch (...) {
    path = oldPath;
    name = oldName;
    data = oldData;
    attributes = oldAttributes;
    throw;
  }
}

void PresetFile::save(bool updateModified) {
  if (!mayOverwrite(path)) return;
  // newData is passed by reference. Without the copy it would be the same object as data, which
  // writeTo restores on failure.
  const PresetData copy = data;
  writeTo(path, copy, updateModified);
  // Reached after a successful write only, so a declined question or a fault leaves presetType
  // alone. After an accepted overwrite of another product's file, isOwnFile becomes true.
  presetType = kApplicationId;
}

void PresetFile::saveAs(const FilePath& target, const PresetData& newData, bool updateModified) {
  if (!mayOverwrite(target)) return;
  writeTo(target, newData, updateModified);
  presetType = kApplicationId;
}

String PresetFile::getCategoryName(int index) {
  if (index == 0 || index == 1) return String(kCategoryNames[index]);
  return String("Unknown");
}

bool PresetFile::isCategory(const String& name) { return name == kCategoryNames[0] || name == kCategoryNames[1]; }

String PresetFile::getPresetFolder(Plugin* plugin) {
  if (plugin) plugin->GetSupportFolder();
  String fallback(kDefaultFolder);
  const String docsWord("%USERDOCS%");
  if (fallback.StartsWith(docsWord)) {
    String docs = Util::GetDocumentsFolder().GetPathString();
    if (!docs.EndsWith(String("/"))) docs += String("/");
    fallback = fallback.Replace(docsWord, docs);
  }
  if (!plugin) return fallback;
  String text = plugin->GetPreferences().GetString(String("PresetFolder"), fallback);
  // FolderPath turns the added separator into a slash: a stored "/x/Mine" becomes "/x/Mine\" here
  // and is returned as "/x/Mine/".
  if (!text.EndsWith(String("\\"))) text += String("\\");
  const Util::FolderPath folder(text);
  // The default goes through this test too when it is what GetString returned. It therefore comes
  // back with a trailing slash if it exists and without one if it does not.
  if (!Util::Dir(folder).Exists()) return fallback;
  String result = folder.GetPathString();
  if (!result.EndsWith(String("/"))) result += String("/");
  return result;
}

// Stores the text as given. Whether the folder exists is tested at each getPresetFolder call, so a
// folder may be created or removed later.
void PresetFile::setPresetFolder(Plugin* plugin, const String& text) {
  if (plugin) plugin->GetPreferences().SetString(String("PresetFolder"), text);
}

}  // namespace VarnelPlugin
}  // namespace Preset
