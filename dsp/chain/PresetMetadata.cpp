/*
 * Maps element parameters and element state blocks to the preset category that stores them. An
 * ordered map owns the parameter entries and a hash index points into it, so storing and erasing
 * change both together, and a copied table builds an index of its own. The PresetMetadata
 * constructor fills the tables for a DSP set: categories first, then elements with their
 * parameters, then the exclusions, which erase what the earlier step stored. That order matters,
 * because storing a category does not consult the exclusion sets.
 */
#include "dsp/chain/PresetMetadata.h"

#include "TsBase/Util/Fnv1a.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/element/Element.h"

namespace Preset {
namespace {

// The zero byte keeps pairs apart that would join to the same text: "ab" with "c" and "a" with
// "bc".
std::string PairKey(const String& element, const String& param) {
  return element.StdString() + '\0' + param.StdString();
}

uint64_t hashBytes(uint64_t h, const String& s) {
  // A null text and an empty one are different keys.
  const unsigned char end = s.IsNull() ? 0x5bu : 0xa7u;
  // The inner call runs first, so the end byte follows the text and also marks where one text of a
  // pair stops and the next begins.
  return Util::Fnv1a64(&end, 1, Util::Fnv1a64(s.CStr(), s.Length(), h));
}

}  // namespace

size_t PresetMetadataBase::ParamKeyHash::operator()(const ParamKey& key) const {
  // The element's hash is the starting value for the parameter's, which makes the result depend on
  // both texts and their order.
  return static_cast<size_t>(hashBytes(hashBytes(Util::kFnv1a64OffsetBasis, key.first), key.second));
}

// Goes through the assignment because a memberwise copy would leave the index pointing into the
// other table's entries.
PresetMetadataBase::PresetMetadataBase(const PresetMetadataBase& other) { *this = other; }

// The index points into this table's own entries.
PresetMetadataBase& PresetMetadataBase::operator=(const PresetMetadataBase& other) {
  if (this == &other) return *this;
  categories_ = other.categories_;
  paramCategory_ = other.paramCategory_;
  elementCategory_ = other.elementCategory_;
  excludedParams_ = other.excludedParams_;
  excludedElements_ = other.excludedElements_;
  stateOnly_ = other.stateOnly_;
  // Assigning the map may free or reuse its old nodes, so the old pointers are dropped and the
  // index is rebuilt from the new entries.
  paramIndex_.clear();
  for (auto& entry : paramCategory_) paramIndex_[entry.first] = &entry.second;
  return *this;
}

// Entries of a std::map stay at their address while others come and go, which is what lets the
// index keep plain pointers to them.
void PresetMetadataBase::storeParamCategory(const ParamKey& key, const OptionalCategory& category) {
  auto it = paramCategory_.find(key);
  if (it == paramCategory_.end()) it = paramCategory_.emplace(key, category).first;
  else it->second = category;
  paramIndex_[key] = &it->second;
}

// Both erases belong together: an index entry left behind would point to a freed category. The key
// is read again after the first erase, so it must not be a reference to the erased entry's own
// key.
void PresetMetadataBase::eraseParamCategory(const ParamKey& key) {
  paramCategory_.erase(key);
  paramIndex_.erase(key);
}

// The result is empty both for a missing entry and for an entry stored without a category;
// hasParamCategory tells the two apart.
PresetMetadataBase::OptionalCategory PresetMetadataBase::getParamCategory(const String& element,
                                                                          const String& param) const {
  auto it = paramIndex_.find(ParamKey(element, param));
  return it == paramIndex_.end() ? OptionalCategory() : *it->second;
}

// A null text orders before every other: the element's first entry.
PresetMetadataBase::ParamCategoryWalk::ParamCategoryWalk(const PresetMetadataBase& table, const String& element)
    : at_(table.paramCategory_.lower_bound(ParamKey(element, String()))), end_(at_) {
  while (end_ != table.paramCategory_.end() && !(element < end_->first.first)) ++end_;
}

const PresetMetadataBase::OptionalCategory* PresetMetadataBase::ParamCategoryWalk::find(const String& param) {
  while (at_ != end_ && at_->first.second < param) ++at_;
  // The walk stops at the first entry not below the parameter and stays there. With entries "A"
  // and "C", asking for "B" stops at "C" and gives null, and asking for "C" next still finds it.
  return at_ != end_ && !(param < at_->first.second) ? &at_->second : nullptr;
}

bool PresetMetadataBase::hasParamCategory(const String& element, const String& param) const {
  return paramIndex_.count(ParamKey(element, param)) != 0;
}

// As with parameters, an empty result may also be an entry without a category; hasElementCategory
// answers whether there is one.
PresetMetadataBase::OptionalCategory PresetMetadataBase::getElementCategory(const String& element) const {
  auto it = elementCategory_.find(element);
  return it == elementCategory_.end() ? OptionalCategory() : it->second;
}

bool PresetMetadataBase::hasElementCategory(const String& element) const {
  return elementCategory_.count(element) != 0;
}

void PresetMetadataBase::setParamCategory(const String& element, const String& param,
                                          const OptionalCategory& category) {
  storeParamCategory(ParamKey(element, param), category);
}

void PresetMetadataBase::setElementCategory(const String& element, const OptionalCategory& category) {
  elementCategory_[element] = category;
}

void PresetMetadataBase::setElementCategoryName(const String& element, const String& category) {
  elementCategory_[element] = OptionalCategory(category);
}

// A null element stores nothing, not even the state block's category. An existing entry for a
// parameter is overwritten, including one that was stored without a category.
void PresetMetadataBase::assignElementCategory(const DSP::Element* element, const String& elementName,
                                               const String& category) {
  if (!element) return;
  for (const auto& p : element->GetParamMapConst()) {
    // Parameters with another serialize mode get no entry here, so lookups report them as having
    // no category.
    if (DSP::GetHandleAttributes(p.second).GetSerializeMode() != DSP::ParamAttributes::kSaveWithState) continue;
    storeParamCategory(ParamKey(elementName, p.first), OptionalCategory(category));
  }
  elementCategory_[elementName] = OptionalCategory(category);
}

// Mirrors assignElementCategory: the same serialize mode selects the parameters, and a null
// element leaves the tables untouched.
void PresetMetadataBase::excludeElement(const DSP::Element* element, const String& elementName) {
  if (!element) return;
  for (const auto& p : element->GetParamMapConst()) {
    if (DSP::GetHandleAttributes(p.second).GetSerializeMode() != DSP::ParamAttributes::kSaveWithState) continue;
    excludeParam(elementName, p.first);
  }
  excludeElementState(elementName);
}

// Needs names only, so it works for an element that the set does not have. A later
// setParamCategory or assignElementCategory would bring the entry back.
void PresetMetadataBase::excludeParam(const String& element, const String& param) {
  excludedParams_.insert(PairKey(element, param));
  eraseParamCategory(ParamKey(element, param));
}

void PresetMetadataBase::excludeElementState(const String& element) {
  excludedElements_.insert(element.StdString());
  elementCategory_.erase(element);
}

std::shared_ptr<DSP::Element> FindElementByName(DSP::DSPSetBase* set, const String& name) {
  if (!set) return nullptr;
  // The set's own lookup: an automatic set finds its chain modules too.
  if (std::shared_ptr<DSP::Element> found = set->GetElement(name)) return found;
  // The key an element is stored under can differ from its own name, so the second pass compares
  // names; the first match in the container's order wins.
  for (const auto& e : set->GetElements())
    if (e.second && e.second->GetName() == name) return e.second;
  return nullptr;
}

PresetMetadata::PresetMetadata(DSP::DSPSetBase* set) : set_(set) {
  static const char* const kCategories[] = {
      "Global",    "Meters",           "EQ",        "EQ2",    "Maximizer",      "Exciter",
      "Dynamics",  "Imager",           "DynamicEQ", "Plugin", "VintageLimiter", "VintageTape",
      "VintageEQ", "VintageCompressor"};
  for (const char* c : kCategories) addCategory(String(c));
  static const char* const kElements[][2] = {{"Global", "Global"},
                                             {"Dynamics", "Dynamics"},
                                             {"Equalizer", "EQ"},
                                             {"Exciter", "Exciter"},
                                             {"Maximizer", "Maximizer"},
                                             {"Vintage Limiter", "VintageLimiter"},
                                             {"Post Equalizer", "EQ2"},
                                             {"Stereo Imager", "Imager"},
                                             {"Dynamic EQ", "DynamicEQ"},
                                             {"Spectrum", "EQ"},
                                             {"Vintage Tape", "VintageTape"},
                                             {"Vintage EQ", "VintageEQ"},
                                             {"Vintage Compressor", "VintageCompressor"}};
  // An element that the set lacks comes back null, and its row then stores nothing. Categories can
  // be shared: "Equalizer" and "Spectrum" both go to "EQ".
  for (const auto& row : kElements) {
    auto element = FindElementByName(set, String(row[0]));
    assignElementCategory(element.get(), String(row[0]), String(row[1]));
  }
  static const char* const kExcluded[] = {"AudioStreamer", "ChannelOps",        "Dither",      "Preset State",
                                          "Gain Input",    "Level Meter Input", "Gain Output", "Level Meter Output",
                                          "Fade In Out",   "Codec Preview"};
  for (const char* name : kExcluded) {
    auto element = FindElementByName(set, String(name));
    excludeElement(element.get(), String(name));
  }
  static const char* const kGlobal[] = {"Global Bypass", "Global Dirty Flag", "Currently Visible Panel",
                                        "Previous Visible Panel"};
  // Must follow the assignments above, which gave "Global" parameters saved with state a category;
  // excluding them first would have no lasting effect on the lookups.
  for (const char* p : kGlobal) excludeParam(String("Global"), String(p));
  static const char* const kAutoGain[] = {"Equalizer",       "Post Equalizer",     "Exciter",   "Maximizer",
                                          "Vintage Limiter", "Vintage Compressor", "Dynamics",  "Stereo Imager",
                                          "Dynamic EQ",      "Vintage Tape",       "Vintage EQ"};
  for (const char* e : kAutoGain) excludeParam(String(e), String("Auto Gain Enable"));
  for (const char* e : {"Vintage Compressor", "Vintage Tape", "Vintage EQ"})
    excludeParam(String(e), String("Preset Changing Bypass"));
  excludeParam(String("Vintage Compressor"), String("Currently Visible Meter"));
  static const char* const kSpectrum[] = {"Spectrum Average Window Size",
                                          "Spectrum Type",
                                          "Spectrum Peak Hold Time",
                                          "Spectrum Window Size",
                                          "Spectrum Overlap",
                                          "Spectrum Window Type",
                                          "Spectrum Fill",
                                          "Spectrum Show Peak Hold",
                                          "Spectrum Display Mode",
                                          "Musical Units",
                                          "Readout",
                                          "Enable EQ Spectrum",
                                          "Enable Mini Spectrum",
                                          "Snapshot Target",
                                          "Snapshot Source",
                                          "Snapshot 0 Visible",
                                          "Snapshot 1 Visible",
                                          "Snapshot Guide 0 Visible",
                                          "Snapshot Guide 1 Visible"};
  for (const char* p : kSpectrum) excludeParam(String("Spectrum"), String(p));
  excludeParam(String("Maximizer"), String("DCOffset Enable"));
  excludeParam(String("Maximizer"), String("%1 %2").Arg("DCOffset").Arg("Meter Enable"));
  excludeParam(String("Vintage Limiter"), String("DCOffset Enable"));
  // These two get their category by name instead of through assignElementCategory: their
  // parameters receive no entries, and the category is set whether or not the set has the element.
  addStateOnlyElement(String("ElementChain"));
  addStateOnlyElement(String("Element Plugin"));
  setElementCategoryName(String("ElementChain"), String("Global"));
  setElementCategoryName(String("Element Plugin"), String("Plugin"));
  // Takes back only the state block's "EQ" category from the element table; "Spectrum" parameters
  // that were assigned there and are not in the list above keep theirs.
  excludeElementState(String("Spectrum"));
}

}  // namespace Preset
