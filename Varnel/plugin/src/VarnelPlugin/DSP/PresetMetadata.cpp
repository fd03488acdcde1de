/*
 * Files the metering set's saved parameters and element states under two preset categories, and
 * gives preset code the live elements by name. The metadata constructor walks the name tables
 * once, asks the set for each element and keeps only names and categories. The interface instead
 * keeps the set's pointer and builds a new table on each call, pairing each element with the
 * shared owner that keeps it alive.
 */
#include "Varnel/plugin/src/VarnelPlugin/DSP/PresetMetadata.h"

#include "Varnel/plugin/src/VarnelPlugin/DSP/DSPSet.h"
#include "dsp/element/Element.h"

namespace Preset {
inline namespace VarnelPlugin {

const char* const kCategoryNames[2] = {"Global", "Meters"};

namespace {

using DSPSet = DSP::VarnelPlugin::DSPSet;

// The second column repeats an entry of kCategoryNames as text, so a renamed category must be
// changed in each table.
const char* const kFiledElements[][2] = {
    {DSPSet::kGlobal, "Global"},
    {DSPSet::kPresetState, "Global"},
    {DSPSet::kPhase, "Meters"},
    {DSPSet::kSpectrum, "Meters"},
    {DSPSet::kStreamingSpectrogram, "Meters"},
    {DSPSet::kSpectrumState, "Meters"},
    {DSPSet::kState, "Meters"},
    {DSPSet::kAudioStreamer, "Meters"},
    {DSPSet::kLevel, "Meters"},
};

// Elements whose own state block goes into presets ("Preset State" and
// "State" keep theirs out).
const char* const kStateElements[][2] = {
    {DSPSet::kGlobal, "Global"},         {DSPSet::kPhase, "Meters"},         {DSPSet::kSpectrum, "Meters"},
    {DSPSet::kStreamingSpectrogram, "Meters"}, {DSPSet::kSpectrumState, "Meters"}, {DSPSet::kAudioStreamer, "Meters"},
    {DSPSet::kLevel, "Meters"},
};

const char* const kPlaneParams[] = {"Plane %1 Source Type", "Plane %1 Is Visible", "Plane %1 Is Focus"};

}  // namespace

// With a null set no parameter gets a category, but the categories, exclusions and element states
// are still entered. Parameters not marked kSaveWithState are passed over.
PresetMetadata::PresetMetadata(DSP::DSPSet* set) {
  for (const char* c : kCategoryNames) addCategory(String(c));
  for (const auto& row : kFiledElements) {
    const String elementName(row[0]);
    const DSP::Element* element = set ? set->GetElement(elementName) : nullptr;
    if (!element) continue;
    for (const auto& p : element->GetParamMapConst())
      if (DSP::GetHandleAttributes(p.second).GetSerializeMode() == DSP::ParamAttributes::kSaveWithState)
        setParamCategory(elementName, p.first, OptionalCategory(String(row[1])));
  }
  excludeParam(String(DSPSet::kGlobal), String("Global Dirty Flag"));
  // Eight planes times three patterns give 24 exclusions, from plane 0 to plane 7.
  for (unsigned plane = 0; plane < 8; ++plane)
    for (const char* pattern : kPlaneParams) excludeParam(String(DSPSet::kState), String(pattern).Arg(plane));
  for (const auto& row : kStateElements) setElementCategoryName(String(row[0]), String(row[1]));
}

PresetDSPSetInterface::PresetDSPSetInterface(DSP::DSPSet* set, PresetMetadataBase* metadata)
    : PresetDSPInterfaceBase(metadata, false), set_(set) {}

namespace {

// Compares addresses through E, before the conversion to Element, which may shift the pointer. An
// element without a matching owner gets no entry rather than an unowned one.
template <class E>
void AddEntry(PresetElementTable& table, const char* name, E* element,
              const std::vector<std::shared_ptr<const void>>& owners) {
  if (!element) return;
  for (const std::shared_ptr<const void>& owner : owners)
    if (owner.get() == static_cast<const void*>(element)) {
      // The aliasing constructor shares the owner's reference count while pointing at the Element
      // part.
      table[String(name)] = std::shared_ptr<DSP::Element>(owner, static_cast<DSP::Element*>(element));
      return;
    }
}

}  // namespace

PresetElementTable PresetDSPSetInterface::GetElementTable() {
  PresetElementTable table;
  if (!set_) return table;
  // Each entry shares ownership of its element with the set, so a rebuild
  // while the table is held never leaves it dangling.
  const std::vector<std::shared_ptr<const void>> owners = set_->ShareElements();
  AddEntry(table, DSPSet::kGlobal, set_->GetGlobal(), owners);
  AddEntry(table, DSPSet::kPresetState, set_->GetPresetState(), owners);
  AddEntry(table, DSPSet::kPhase, set_->GetPhase(), owners);
  AddEntry(table, DSPSet::kSpectrum, set_->GetSpectrum(), owners);
  AddEntry(table, DSPSet::kStreamingSpectrogram, set_->GetSpectrogram(), owners);
  AddEntry(table, DSPSet::kSpectrumState, set_->GetSpectrumState(), owners);
  AddEntry(table, DSPSet::kState, set_->GetState(), owners);
  AddEntry(table, DSPSet::kAudioStreamer, set_->GetAudioStreamer(), owners);
  AddEntry(table, DSPSet::kLevel, set_->GetLevel(), owners);
  return table;
}

}  // namespace VarnelPlugin
}  // namespace Preset
