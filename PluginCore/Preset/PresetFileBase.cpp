/*
 * Keeps one preset in memory and moves it between XML documents and the data member. The data
 * starts as the defaults of every categorised parameter, and those records decide what a document
 * can set: reading looks a record up and overwrites its value, and names without a record are
 * ignored. Writing leaves out values that equal their default, which works because the next read
 * starts from defaults again. Subclasses supply versions, type names and the DSP interface through
 * virtual methods, and initialise must have run before a file is read. Older documents take a
 * separate path through the legacy handler.
 */
#include "PluginCore/Preset/PresetFileBase.h"

#include <tinyxml.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "PluginCore/UI/Model/SafeFileWrite.h"
#include "TsBase/Util/Base64.h"
#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/XMLText.h"
#include "dsp/chain/PresetMetadata.h"
#include "dsp/element/Element.h"
#include "dsp/element/ElementDispatcher.h"

namespace Preset {
namespace {

const char* const kDocumentAttributes[] = {"ReadOnly", "Comments", "LastUsed", "LastModified"};

String Attr(const TiXmlElement& e, const char* name) {
  const char* v = e.Attribute(name);
  return v ? String(v) : String("");
}

// Missing or empty reads as 0, anything else as atoi does.
int AttrInt(const TiXmlElement& e, const char* name) {
  const char* v = e.Attribute(name);
  return (v && *v) ? std::atoi(v) : 0;
}

// Missing and unreadable text both come back as invalid, so a caller can tell them from a real 0,
// which AttrInt cannot do.
checked_value<float> AttrFloat(const TiXmlElement& e, const char* name) {
  const char* v = e.Attribute(name);
  if (!v) return checked_value<float>();
  checked_value<double> d = String(v).ToDouble();
  if (!d.valid()) return checked_value<float>();
  return checked_value<float>(static_cast<float>(d.get()));
}

// Numbers that are read back always use '.'.
String Fixed(double value, int decimals) { return String::NumberC(value, decimals, checked_value<char>('f')); }

String FileIOMessage(const char* what, const FilePath& p) { return String("%1%2").Arg(what).Arg(p.GetPathString()); }

}  // namespace

// Needs the subclass's members to be set already, as it works through its virtual getters. Without
// a DSP interface it leaves at once, with no legacy handler, no default records and initialised
// not set.
void PresetFileBase::initialise() {
  if (!getDSPInterface()) return;
  createLegacyHandler();
  Util::ConfigFile* prefs = getPreferences();
  verbose = prefs ? prefs->GetBool(String("VerbosePreset"), false) : false;
  resetToDefaults();
  initialised = true;
}

namespace {

// The element table and each element's parameters come in key order: the
// entry goes in at the end of the map without a search.
template <typename Record>
void setParam(std::map<ParamKey, ParamRecord>& params, const ParamKey& key, const Record& record) {
  // emplace_hint inserts nothing when the key exists, which shows as an unchanged size. The
  // existing record is then overwritten, so the last record for a key wins.
  const size_t before = params.size();
  auto it = params.emplace_hint(params.end(), key, record);
  if (params.size() == before) it->second = record;
}

}  // namespace

// Without metadata the result is empty; without a DSP interface it holds just the categories, all
// enabled. Otherwise each categorised parameter gets a record with its default value and a handle.
PresetData PresetFileBase::getDefaultPresetData() {
  PresetData out;
  PresetMetadataBase* metadata = getMetadata();
  PresetDSPInterfaceBase* dsp = getDSPInterface();
  if (!metadata) return out;
  for (const String& c : metadata->getCategories()) out.categories[c] = true;
  if (!dsp) return out;
  for (const auto& entry : dsp->GetElementTable()) {
    const String& elementName = entry.first;
    const std::shared_ptr<DSP::Element>& element = entry.second;
    if (!element) continue;
    PresetMetadataBase::ParamCategoryWalk categories(*metadata, elementName);
    for (const auto& p : element->GetParamMapConst()) {
      const PresetMetadataBase::OptionalCategory* category = categories.find(p.first);
      // A parameter without a category gets no record, and so can be neither read from a document
      // nor written to one.
      if (!category || !*category || (*category)->IsEmpty()) continue;
      const ParamKey key(elementName, p.first);
      // The cases follow the order of the types in the element's parameter variant. boost::get
      // throws if a case asks for another type than the one held, so a change to that order must
      // be made here too.
      switch (p.second.which()) {
        case 0: {
          FloatParamRecord r;
          r.handle = boost::get<DSP::ElementParam<float>>(p.second);
          r.value = r.handle.GetDefault();
          r.changed = true;
          r.category = **category;
          setParam(out.params, key, r);
          break;
        }
        case 1: {
          BoolParamRecord r;
          r.handle = boost::get<DSP::ElementParam<bool>>(p.second);
          r.value = r.handle.GetDefault();
          r.changed = true;
          r.category = **category;
          setParam(out.params, key, r);
          break;
        }
        default: {
          UIntParamRecord r;
          r.handle = boost::get<DSP::ElementParamEnum>(p.second);
          r.value = r.handle.GetDefault();
          r.changed = true;
          r.category = **category;
          setParam(out.params, key, r);
          break;
        }
      }
    }
    auto stateCategory = metadata->getElementCategory(elementName);
    // The record is made even when the element has no default bytes, so that setExtraBytes finds
    // it later; writeXml leaves out states that are still empty.
    if (stateCategory && !stateCategory->IsEmpty()) {
      ExtraBytesRecord rec;
      rec.category = *stateCategory;
      const unsigned size = element->GetDefaultExtraBytesSize();
      rec.bytes.assign(size, 0);
      if (size) element->GetDefaultExtraBytes(rec.bytes.data());
      out.extraBytes[elementName] = rec;
    }
  }
  return out;
}

// Replaces everything in data, so sliders and check boxes go as well, and categories that were
// switched off are enabled again.
void PresetFileBase::resetToDefaults() { data = getDefaultPresetData(); }

// Returns the root element's name without checking that it is a known type. Failures to open or
// parse the file give none instead of an exception, so this suits probing files before a full
// read.
boost::optional<String> PresetFileBase::readPresetType(const FilePath& p) {
  std::string text;
  if (Util::XMLText::ReadFile(p.GetPathString(), text) != Util::XMLText::Result::Ok) return boost::none;
  TiXmlDocument doc;
  doc.Parse(text.c_str());
  if (doc.Error()) return boost::none;
  const TiXmlElement* root = doc.RootElement();
  if (!root) return boost::none;
  return String(root->Value());
}

// All three checks must pass. A version that is missing or not a number is handed on as an invalid
// value, which the validators have to refuse themselves.
bool PresetFileBase::isCurrentFormat(const TiXmlElement& root) {
  const checked_value<int> presetVer = Attr(root, "PresetVer").ToInt(10);
  const checked_value<int> pluginVer = Attr(root, "PluginVer").ToInt(10);
  return isValidPresetVersion(presetVer) && isValidPluginVersion(pluginVer) && isValidPresetType(String(root.Value()));
}

void PresetFileBase::readFile(const FilePath& p) {
  // Path and name are taken over before anything is checked, so they keep the new file's values
  // even when the read throws.
  path = p;
  name = p.GetFileNameWithoutExtension();
  // TinyXML never reads the file itself: the bytes are read here, bounded,
  // checked by libxml2 and parsed from a NUL-padded copy.
  std::string text;
  String error;
  const Util::XMLText::Result read = Util::XMLText::ReadFile(p.GetPathString(), text, &error);
  // A file that can't be opened is a file fault; one that opens but does not
  // parse is a malformed preset, reported with the parser's own text.
  if (read == Util::XMLText::Result::CannotOpen)
    throw Util::Exception::FileIO(error, p, Util::Exception::FileIO::FileNotFound, errno).At(String(__FILE__), __LINE__);
  if (read != Util::XMLText::Result::Ok) TS_THROW(Exception::Parse, error);
  TiXmlDocument doc;
  doc.Parse(text.c_str());
  if (doc.Error())
    TS_THROW(Exception::Parse,
             String("%1 (line %2, column %3)").Arg(doc.ErrorDesc()).Arg(doc.ErrorRow()).Arg(doc.ErrorCol()));
  const TiXmlElement* root = doc.RootElement();
  if (!root) TS_THROW(Exception::Parse, String("Missing root element."));
  presetType = String(root->Value());

  String xmlVersion("");
  // The XML declaration is a sibling of the root element, hence the walk over the document's own
  // children. If there are several, the last one counts.
  for (const TiXmlNode* n = doc.FirstChild(); n; n = n->NextSibling())
    if (const TiXmlDeclaration* decl = n->ToDeclaration()) xmlVersion = String(decl->Version());
  const checked_value<int> presetVer = Attr(*root, "PresetVer").ToInt(10);
  const checked_value<int> pluginVer = Attr(*root, "PluginVer").ToInt(10);
  // Recorded before the format checks, so it is set even for a document that is then refused.
  storedPresetVersion = presetVer;
  if (xmlVersion != "1.0")
    TS_THROW(Exception::Parse, String("Invalid xml version, %1. Expected %2.").Arg(xmlVersion).Arg("1.0"));

  // The current format is tried first, then the older types. The remaining branches only choose
  // the message, and they test the type before the versions, so a foreign document is reported by
  // its type and not by a version number that means nothing for it.
  if (isCurrentFormat(*root)) {
    readCurrentFormat(*root);
  } else if (isReadableType(presetType)) {
    readOtherFormat(presetVer, pluginVer, *root);
    // Makes save() do nothing, so the older document on disk is not replaced by the converted one.
    // saveAs and saveToFolder still write.
    convertedFromOlderForm = true;
  } else if (!isValidPresetType(presetType)) {
    TS_THROW(Exception::Parse, String("Invalid preset file type, %1").Arg(presetType));
  } else if (!isValidPluginVersion(pluginVer)) {
    TS_THROW(Exception::Parse, String("Invalid plugin version, %1").Arg(pluginVer.value_or(0)));
  } else if (!isValidPresetVersion(presetVer)) {
    TS_THROW(Exception::Parse, String("Invalid params version, %1").Arg(presetVer.value_or(0)));
  } else {
    TS_THROW(Exception::Parse, String("Invalid preset file."));
  }
  // Reached only when no step above has thrown.
  storedOnDisk = true;
}

void PresetFileBase::createLegacyHandler() { legacyHandler.reset(new LegacyPresetFileHandlerBase(this)); }

// Accepts the handler's own legacy type or a further type that it recognises. An empty own type is
// passed over, so it never matches by itself. Without a handler no older type is readable.
bool PresetFileBase::isReadableType(const String& name) {
  if (!legacyHandler) return false;
  const String own = legacyHandler->getLegacyPresetType();
  return (!own.IsEmpty() && name == own) || legacyHandler->isLegacyPresetType(name);
}

// Without a handler each category counts as required.
bool PresetFileBase::isLegacyCategoryRequired(const String& name) {
  return !legacyHandler || legacyHandler->isLegacyCategoryRequired(name);
}

void PresetFileBase::readOtherFormat(checked_value<int> presetVersion, checked_value<int> pluginVersion,
                                     const TiXmlElement& root) {
  if (!legacyHandler || !legacyHandler->isLegacyPresetVersion(presetVersion))
    TS_THROW(Exception::Parse,
             formatVersionMessage(String("Invalid params version, %1").Arg(presetVersion.value_or(0))));
  const unsigned plugin = static_cast<unsigned>(pluginVersion.value_or(0));
  // Only the thousands have to agree: 6512 and 6000 both give 6 and match. A missing version
  // counts as 0, and a negative one turns into a huge unsigned number, so -1 gives 4294967 and
  // does not match.
  if (plugin / 1000 != static_cast<unsigned>(legacyHandler->getLegacyPluginVersion()) / 1000)
    TS_THROW(Exception::Parse, String("Invalid plugin version, %1").Arg(pluginVersion.value_or(0)));
  // Attributes, sliders and check boxes are read by the same code as in the current format; only
  // the categories are left to the handler. Its three calls must stay in the order begin,
  // categories, end.
  readAttributes(root);
  readSlidersAndCheckBoxes(root);
  const int version = pluginVersion.value_or(0);
  legacyHandler->beginRead(root, version);
  legacyHandler->readCategories(root, version);
  legacyHandler->endRead(version);
}

void PresetFileBase::readAttributes(const TiXmlElement& root) {
  // Each known attribute is set, as empty text if the root lacks it, so no value from before the
  // read survives. writeXml leaves the empty ones out again.
  for (const char* key : kDocumentAttributes) attributes[String(key)] = Attr(root, key);
}

// Both lists are optional, but an entry that is present must be well formed. Faults of structure,
// ID or scale throw Parse, and unreadable values throw Value. Entries are appended to the lists in
// data, which the defaults leave empty.
void PresetFileBase::readSlidersAndCheckBoxes(const TiXmlElement& root) {
  if (const TiXmlNode* node = root.FirstChild("Sliders")) {
    const TiXmlElement* sliders = node->ToElement();
    if (!sliders) TS_THROW(Exception::Parse, String("Sliders was not a valid XML element."));
    for (const TiXmlNode* c = sliders->FirstChild("Slider"); c; c = c->NextSibling("Slider")) {
      const TiXmlElement* e = c->ToElement();
      if (!e) TS_THROW(Exception::Parse, String("Slider was not a valid XML element."));
      PresetSlider s;
      s.name = Attr(*e, "Name");
      s.id = AttrInt(*e, "SliderID");
      // A missing ID reads as 0 and is accepted; only negative ones are refused.
      if (s.id < 0) TS_THROW(Exception::Parse, String("Invalid slider ID."));
      s.scale = AttrInt(*e, "Scale");
      if (s.scale < 0 || s.scale > 3) TS_THROW(Exception::Parse, String("Invalid scale type."));
      // Min, Max, Default and Value have no fallback: if one is missing or not a number, the whole
      // read fails.
      const checked_value<float> mn = AttrFloat(*e, "Min");
      if (!mn.valid()) TS_THROW(Exception::Value, String("Invalid min."));
      const checked_value<float> mx = AttrFloat(*e, "Max");
      if (!mx.valid()) TS_THROW(Exception::Value, String("Invalid max."));
      const checked_value<float> df = AttrFloat(*e, "Default");
      if (!df.valid()) TS_THROW(Exception::Value, String("Invalid default."));
      const checked_value<float> v = AttrFloat(*e, "Value");
      if (!v.valid()) TS_THROW(Exception::Value, String("Invalid value."));
      s.min = mn.get();
      s.max = mx.get();
      s.defaultValue = df.get();
      // Both copies start equal; writeXml later writes storedValue, not value.
      s.value = s.storedValue = v.get();
      s.biDirectional = AttrInt(*e, "BiDirectional") != 0;
      data.sliders.push_back(s);
    }
  }
  if (const TiXmlNode* node = root.FirstChild("CheckBoxes")) {
    const TiXmlElement* boxes = node->ToElement();
    if (!boxes) TS_THROW(Exception::Parse, String("CheckBoxes was not a valid XML element."));
    for (const TiXmlNode* c = boxes->FirstChild("CheckBox"); c; c = c->NextSibling("CheckBox")) {
      const TiXmlElement* e = c->ToElement();
      if (!e) TS_THROW(Exception::Parse, String("Checkbox was not a valid XML element."));
      PresetCheckBox b;
      b.name = Attr(*e, "Name");
      b.id = AttrInt(*e, "CheckboxID");
      if (b.id < 0) TS_THROW(Exception::Parse, String("Invalid checkbox ID."));
      const String v = Attr(*e, "Value");
      if (v != "0" && v != "1") TS_THROW(Exception::Value, String("Invalid boolean value."));
      b.value = b.storedValue = v == "1";
      data.checkBoxes.push_back(b);
    }
  }
}

void PresetFileBase::readCurrentFormat(const TiXmlElement& root) {
  readAttributes(root);
  readSlidersAndCheckBoxes(root);
  for (auto& category : data.categories) {
    // A category switched off beforehand is skipped completely, even if it is a required one. This
    // is how a preset limited to one module ignores the rest of a document.
    if (!category.second) continue;
    const TiXmlNode* node = root.FirstChild(category.first.CStr());
    if (!node) {
      // A missing optional category stays enabled and keeps its default values.
      if (isCategoryRequired(category.first)) TS_THROW(Exception::Parse, String("Missing category: ") + category.first);
      continue;
    }
    const TiXmlElement* element = node->ToElement();
    if (!element) TS_THROW(Exception::Parse, String("Category was not a valid XML element."));
    // The document's flag replaces the one tested above. The category's parameters are read even
    // when the flag turns it off, so its values are there if it is enabled later. Changing the
    // flag during the loop is fine, since no map entry is added or removed.
    category.second = Attr(*element, "Enabled") == "1";
    readParams(*element);
    for (const TiXmlNode* c = element->FirstChild("ExtraBytes"); c; c = c->NextSibling("ExtraBytes")) {
      const TiXmlElement* e = c->ToElement();
      if (!e) TS_THROW(Exception::Parse, String("Extra bytes was not a valid XML element."));
      ExtraBytesRecord* record = getExtraBytesRecord(category.first, Attr(*e, "ElementID"));
      // A subclass returns null to have an element's state ignored.
      if (!record) continue;
      std::vector<uint8_t> bytes;
      Util::Base64Decode(Attr(*e, "Data"), bytes);
      // Swapping replaces the default bytes without a copy, and only once decoding has returned.
      record->bytes.swap(bytes);
    }
  }
}

void PresetFileBase::readParams(const TiXmlElement& category) {
  for (const TiXmlNode* c = category.FirstChild("Param"); c; c = c->NextSibling("Param")) {
    const TiXmlElement* e = c->ToElement();
    if (!e) TS_THROW(Exception::Parse, String("Parameter was not a valid XML element."));
    // The category is not passed on: a parameter is found by element and name alone, and its
    // record keeps the category that the metadata gave it.
    setParamValueText(Attr(*e, "ElementID"), Attr(*e, "ParamID"), Attr(*e, "Value"));
  }
}

// Adds an empty record for an element that has none. An existing record keeps its own category,
// whatever category is passed in. The pointer stays valid while other entries are added, but not
// after data is replaced.
ExtraBytesRecord* PresetFileBase::getExtraBytesRecord(const String& category, const String& element) {
  auto it = data.extraBytes.find(element);
  if (it == data.extraBytes.end()) {
    ExtraBytesRecord rec;
    rec.category = category;
    it = data.extraBytes.emplace(element, rec).first;
  }
  return &it->second;
}

void PresetFileBase::setExtraBytes(const String& element, const std::vector<uint8_t>& bytes) {
  auto it = data.extraBytes.find(element);
  // Bytes for an element without a record are dropped, since there would be no category to write
  // them under.
  if (it != data.extraBytes.end()) it->second.bytes = bytes;
}

// Tries the exact name first. If that fails and the element is a dispatcher, the name is
// translated by the dispatcher and looked up once more. Null means that this preset has no such
// parameter.
ParamRecord* PresetFileBase::findParamRecord(const String& element, const String& param) {
  auto it = data.params.find(ParamKey(element, param));
  if (it != data.params.end()) return &it->second;
  PresetDSPInterfaceBase* dsp = getDSPInterface();
  if (!dsp) return nullptr;
  // The table is held in a local because the dispatcher below is a bare pointer into it and has to
  // stay alive until the name is resolved.
  const PresetElementTable elements = dsp->GetElementTable();
  auto e = elements.find(element);
  auto* dispatcher = e == elements.end() ? nullptr : dynamic_cast<DSP::ElementDispatcher*>(e->second.get());
  if (!dispatcher) return nullptr;
  const String resolved = dispatcher->ResolveParamName(param);
  // An unchanged name has already been looked up above without success.
  if (resolved == param) return nullptr;
  it = data.params.find(ParamKey(element, resolved));
  return it == data.params.end() ? nullptr : &it->second;
}

// Unknown parameters are ignored. Unreadable text for a float or a bool leaves the record as it
// was, bindings included, whereas for an integer it throws. Values are not checked against the
// range here; writeParam limits them when they are written.
void PresetFileBase::setParamValueText(const String& element, const String& param, const String& text) {
  ParamRecord* found = findParamRecord(element, param);
  if (!found) return;
  ParamRecord& record = *found;
  if (FloatParamRecord* f = boost::get<FloatParamRecord>(&record)) {
    const checked_value<double> v = text.ToDouble();
    if (!v.valid()) return;
    f->value = static_cast<float>(v.get());
    f->changed = true;
  } else if (BoolParamRecord* b = boost::get<BoolParamRecord>(&record)) {
    if (text != "0" && text != "1") return;
    b->value = text == "1";
    b->changed = true;
  } else if (UIntParamRecord* u = boost::get<UIntParamRecord>(&record)) {
    const checked_value<int> v = text.ToInt(10);
    if (!v.valid()) TS_THROW(Exception::Value, String("Invalid uint value."));
    u->value = static_cast<uint32_t>(v.get());
    u->changed = true;
  }
  // The value is now a fixed one. A binding left in place would force the parameter to be written
  // and would carry the old slider range with it.
  ClearBindings(record);
}

// Accepts the same translated names as a document does. A record of another type is left
// untouched, with no conversion, and its bindings are cleared only when the value is taken.
void PresetFileBase::setFloatParam(const String& element, const String& param, float value) {
  ParamRecord* record = findParamRecord(element, param);
  if (!record) return;
  if (FloatParamRecord* r = boost::get<FloatParamRecord>(record)) {
    r->value = value;
    r->changed = true;
    ClearBindings(*record);
  }
}

void PresetFileBase::setBoolParam(const String& element, const String& param, bool value) {
  ParamRecord* record = findParamRecord(element, param);
  if (!record) return;
  if (BoolParamRecord* r = boost::get<BoolParamRecord>(record)) {
    r->value = value;
    r->changed = true;
    ClearBindings(*record);
  }
}

void PresetFileBase::setUIntParam(const String& element, const String& param, uint32_t value) {
  ParamRecord* record = findParamRecord(element, param);
  if (!record) return;
  if (UIntParamRecord* r = boost::get<UIntParamRecord>(record)) {
    // Stored without a range check, as with floats; the limit is applied on writing.
    r->value = value;
    r->changed = true;
    ClearBindings(*record);
  }
}

// Adds one Param element, or nothing if the record has no category or merely repeats its default.
// The verbose form writes defaults too and adds the range, plus units for floats. A bound
// parameter is written in either form, because its binding matters even when the value does not.
void PresetFileBase::writeParam(TiXmlElement& parent, const String& element, const String& param,
                                const ParamRecord& record, bool verboseForm) {
  if (GetRecordCategory(record).IsEmpty()) return;
  TiXmlElement e("Param");
  e.SetAttribute("ElementID", element.CStr());
  e.SetAttribute("ParamID", param.CStr());
  if (const FloatParamRecord* f = boost::get<FloatParamRecord>(&record)) {
    const bool bound = f->sliderID || f->secondBinding;
    // Floats are compared with a tolerance: with a default of 1.0, a value of 1.000005 is left out
    // and 1.0001 is written.
    if (!verboseForm && !bound && std::fabs(double(f->value) - double(f->handle.GetDefault())) < 0.00001) return;
    const value_range<float> range = f->handle.GetRange();
    if (verboseForm) {
      e.SetAttribute("Units", f->handle.GetAttributes().GetUnits().CStr());
      e.SetAttribute("Min", Fixed(range.min, 6).CStr());
      e.SetAttribute("Max", Fixed(range.max, 6).CStr());
    }
    // Only the written number is limited, not the record: with a range of 0 to 1, a stored 1.5 is
    // written as 1.00000000. The default test above has used the unlimited value.
    float v = f->value;
    if (v < range.min) v = range.min;
    if (v > range.max) v = range.max;
    if (f->sliderID) {
      e.SetAttribute("SliderID", *f->sliderID);
      e.SetAttribute("Start", Fixed(f->start, 8).CStr());
      e.SetAttribute("End", Fixed(f->end, 8).CStr());
      e.SetAttribute("Scale", f->scale);
    }
    e.SetAttribute("Value", Fixed(v, 8).CStr());
  } else if (const BoolParamRecord* b = boost::get<BoolParamRecord>(&record)) {
    const bool bound = b->firstBinding || b->checkboxID;
    if (!verboseForm && !bound && b->value == b->handle.GetDefault()) return;
    if (b->checkboxID) {
      e.SetAttribute("CheckboxID", *b->checkboxID);
      e.SetAttribute("Invert", b->invert ? "1" : "0");
    }
    e.SetAttribute("Value", b->value ? "1" : "0");
  } else if (const UIntParamRecord* u = boost::get<UIntParamRecord>(&record)) {
    const bool bound = u->firstBinding || u->secondBinding;
    if (!verboseForm && !bound && u->value == u->handle.GetDefault()) return;
    const value_range<unsigned> range = u->handle.GetRange();
    if (verboseForm) {
      e.SetAttribute("Min", static_cast<int>(range.min));
      e.SetAttribute("Max", static_cast<int>(range.max));
    }
    uint32_t v = u->value;
    if (v < range.min) v = range.min;
    if (v > range.max) v = range.max;
    // Attributes take a signed int, so a value above 2147483647 is written as negative: 3000000000
    // becomes -1294967296. The cast in setParamValueText turns that back into the same unsigned
    // number.
    e.SetAttribute("Value", static_cast<int>(v));
  }
  // InsertEndChild stores a copy, which is why the element can live on the stack here.
  // LinkEndChild, used in writeXml, takes ownership of a heap element instead.
  parent.InsertEndChild(e);
}

// Values, sliders and categories come from d, but the root attributes come from this object. The
// category elements must be made before parameters and states, which are attached to them by name.
void PresetFileBase::writeXml(TiXmlDocument& document, const PresetData& d) {
  // readFile refuses any XML version but this one.
  document.LinkEndChild(new TiXmlDeclaration("1.0", "", "yes"));
  TiXmlElement* root = new TiXmlElement(getPresetType().CStr());
  document.LinkEndChild(root);
  root->SetAttribute("PresetVer", getPresetVersion());
  root->SetAttribute("PluginVer", getPluginVersion());
  root->SetAttribute("PluginBuild", getPluginBuild());
  writeExtraRootAttributes(*root);
  for (const char* key : kDocumentAttributes) {
    auto it = attributes.find(String(key));
    if (it != attributes.end() && !it->second.IsEmpty()) root->SetAttribute(key, it->second.CStr());
  }
  if (!d.sliders.empty()) {
    TiXmlElement* sliders = new TiXmlElement("Sliders");
    root->LinkEndChild(sliders);
    for (const PresetSlider& s : d.sliders) {
      TiXmlElement* e = new TiXmlElement("Slider");
      e->SetAttribute("Name", s.name.CStr());
      e->SetAttribute("SliderID", s.id);
      e->SetAttribute("Min", Fixed(s.min, 6).CStr());
      e->SetAttribute("Max", Fixed(s.max, 6).CStr());
      e->SetAttribute("Default", Fixed(s.defaultValue, 6).CStr());
      e->SetAttribute("Value", Fixed(s.storedValue, 6).CStr());
      e->SetAttribute("Scale", s.scale);
      e->SetAttribute("BiDirectional", s.biDirectional ? 1 : 0);
      sliders->LinkEndChild(e);
    }
  }
  if (!d.checkBoxes.empty()) {
    TiXmlElement* boxes = new TiXmlElement("CheckBoxes");
    root->LinkEndChild(boxes);
    for (const PresetCheckBox& b : d.checkBoxes) {
      TiXmlElement* e = new TiXmlElement("CheckBox");
      e->SetAttribute("Name", b.name.CStr());
      e->SetAttribute("CheckboxID", b.id);
      e->SetAttribute("Value", b.storedValue ? "1" : "0");
      boxes->LinkEndChild(e);
    }
  }
  std::map<String, TiXmlElement*> categoryElements;
  // Each category gets an element, even if it is disabled or ends up empty, so a later read finds
  // the required ones and their flags.
  for (const auto& c : d.categories) {
    TiXmlElement* e = new TiXmlElement(c.first.CStr());
    e->SetAttribute("Enabled", c.second ? "1" : "0");
    root->LinkEndChild(e);
    categoryElements[c.first] = e;
  }
  for (const auto& p : d.params) {
    auto it = categoryElements.find(GetRecordCategory(p.second));
    // A record whose category is not in the map has no element to go under and is left out.
    if (it == categoryElements.end()) continue;
    // The verbose form can be chosen for the whole preset or for single parameters.
    const bool verboseForm = verbose || isVerboseParam(p.first.first, p.first.second);
    writeParam(*it->second, p.first.first, p.first.second, p.second, verboseForm);
  }
  for (const auto& x : d.extraBytes) {
    // The loader keeps the default state for an element that has no entry, so empty states need
    // none.
    if (x.second.bytes.empty() || x.second.category.IsEmpty()) continue;
    auto it = categoryElements.find(x.second.category);
    if (it == categoryElements.end()) continue;
    TiXmlElement* e = new TiXmlElement("ExtraBytes");
    e->SetAttribute("ElementID", x.first.CStr());
    e->SetAttribute("Data",
                    Util::Base64Encode(static_cast<unsigned>(x.second.bytes.size()), x.second.bytes.data()).CStr());
    it->second->LinkEndChild(e);
  }
}

void PresetFileBase::save(bool updateModified) {
  if (convertedFromOlderForm) return;
  // saveAs assigns its argument to data; the copy keeps the two from being the same object.
  const PresetData copy = data;
  saveAs(path, copy, updateModified);
}

// Data, path and name are taken over before the write, so they stay changed if it fails. The
// preset belongs to the new path from then on, and a later save() goes there.
void PresetFileBase::saveAs(const FilePath& p, const PresetData& newData, bool updateModified) {
  data = newData;
  path = p;
  name = p.GetFileNameWithoutExtension();
  // Has to happen before writeXml, or the document would carry the previous time.
  if (updateModified) touchLastModified();
  TiXmlDocument doc;
  writeXml(doc, data);
  try {
    Util::Dir folder(p.GetFolder());
    if (!folder.Exists()) folder.Create(true);
  } catch (const Util::Exception::FileIO&) {
    // The write below reports the fault.
  }
  // The document is printed to memory first, so the writer receives the complete text in one
  // piece.
  TiXmlPrinter printer;
  doc.Accept(&printer);
  if (!Util::SafeFileWrite::WriteText(p, printer.Str()))
    throw Util::Exception::FileIO(FileIOMessage("Unable to save the file to ", p), p,
                                  Util::Exception::FileIO::FileNotFound, errno)
        .At(String(__FILE__), __LINE__);
  storedOnDisk = true;
}

// Keeps the name and changes the folder. Unlike save(), it also writes a preset that was converted
// from an older form.
void PresetFileBase::saveToFolder(const FolderPath& folder, bool updateModified) {
  const PresetData copy = data;
  saveAs(folder.GetFilePath(name + getExtension()), copy, updateModified);
}

// Renames the file without rewriting its content. A preset that is not on disk, or already has the
// name, is left alone without an error.
void PresetFileBase::rename(const String& newName) {
  if (!storedOnDisk || newName == name) return;
  const FilePath target = path.GetFolder().GetFilePath(newName + getExtension());
  Util::File::Rename(path, target);
  // Name and path change only after the file has been renamed, so an exception from that step
  // leaves both pointing to the old file.
  name = newName;
  path = target;
}

void PresetFileBase::remove() {
  // The qualifier is needed: a plain remove would name this method and not the C library function.
  const int rc = std::remove(path.GetPathString().CStr());
  if (rc != 0)
    throw Util::Exception::FileIO(
        String("Error removing preset %1: %2").Arg(path.GetPathString()).Arg(static_cast<unsigned>(rc)), path,
        Util::Exception::FileIO::FileNotFound, errno)
        .At(String(__FILE__), __LINE__);
  removed = true;
  // Cleared only after the file is gone; on failure the path is kept and the exception carries it.
  path = FilePath();
}

// Leaves out untouched if the parameter is missing or has another type, so the caller can put a
// fallback in it first. Unlike the setters, it looks up the exact name only and does not ask a
// dispatcher to translate it.
void PresetFileBase::getFloatParam(const String& element, const String& param, float& out) const {
  auto it = data.params.find(ParamKey(element, param));
  if (it == data.params.end()) return;
  if (const FloatParamRecord* r = boost::get<FloatParamRecord>(&it->second)) out = r->value;
}

void PresetFileBase::getBoolParam(const String& element, const String& param, bool& out) const {
  auto it = data.params.find(ParamKey(element, param));
  if (it == data.params.end()) return;
  if (const BoolParamRecord* r = boost::get<BoolParamRecord>(&it->second)) out = r->value;
}

void PresetFileBase::getUIntParam(const String& element, const String& param, uint32_t& out) const {
  auto it = data.params.find(ParamKey(element, param));
  if (it == data.params.end()) return;
  // An enum parameter is read here as its plain number; asking for it through the float or bool
  // getter changes nothing.
  if (const UIntParamRecord* r = boost::get<UIntParamRecord>(&it->second)) out = r->value;
}

// An unknown category counts as disabled.
bool PresetFileBase::isCategoryEnabled(const String& n) const {
  auto it = data.categories.find(n);
  return it != data.categories.end() && it->second;
}

void PresetFileBase::setCategoryEnabled(const String& n, bool enabled) {
  auto it = data.categories.find(n);
  // Unknown names are ignored, so the set of categories stays as the metadata defined it.
  if (it != data.categories.end()) it->second = enabled;
}

void PresetFileBase::touchLastUsed() {
  // Stored as whole seconds since 1970. No decimals may be written, because ParseTime refuses text
  // with anything after the digits. The change stays in memory until the preset is next saved.
  attributes[String("LastUsed")] =
      String::NumberC(static_cast<double>(static_cast<int32_t>(std::time(nullptr))), 0, checked_value<char>('f'));
}

void PresetFileBase::touchLastModified() {
  attributes[String("LastModified")] =
      String::NumberC(static_cast<double>(static_cast<int32_t>(std::time(nullptr))), 0, checked_value<char>('f'));
}

namespace {
// Returns 0 for anything but a complete number: empty text, trailing characters as in 123abc, or a
// value too large. errno is cleared first because strtoll sets it on overflow but does not reset
// it on success.
int64_t ParseTime(const String& text) {
  if (text.IsEmpty()) return 0;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.CStr(), &end, 10);
  if (errno != 0 || end == text.CStr() || *end != '\0') return 0;
  return v;
}

// Gives month/day/year in local time. tm_mon counts from 0 and tm_year from 1900, so 0, 5 and 124
// become 1/5/2024. The result is empty if the time cannot be converted.
String DateText(int64_t t) {
  const time_t tt = static_cast<time_t>(t);
  struct tm local;
  if (!localtime_r(&tt, &local)) return String();
  return String("%1/%2/%3").Arg(local.tm_mon + 1).Arg(local.tm_mday).Arg(local.tm_year + 1900);
}
}  // namespace

// A missing attribute and an empty one look the same to the caller, and ParseTime turns both into
// 0.
String PresetFileBase::getAttribute(const String& key) const {
  auto it = attributes.find(key);
  return it == attributes.end() ? String("") : it->second;
}

int64_t PresetFileBase::getLastUsed() const { return ParseTime(getAttribute(String("LastUsed"))); }
int64_t PresetFileBase::getLastModified() const { return ParseTime(getAttribute(String("LastModified"))); }
String PresetFileBase::getLastUsedText() const { return DateText(getLastUsed()); }
String PresetFileBase::getLastModifiedText() const { return DateText(getLastModified()); }
// Only the exact text 1 counts as read-only.
bool PresetFileBase::isReadOnly() const { return getAttribute(String("ReadOnly")) == "1"; }

}  // namespace Preset
