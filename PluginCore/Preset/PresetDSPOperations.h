#pragma once

#include <boost/optional.hpp>
#include <map>
#include <memory>
#include <vector>

#include "PluginCore/Preset/PresetData.h"
#include "TsBase/Util/Signal.h"
#include "dsp/chain/PresetDSPInterface.h"
#include "dsp/element/ElementTypes.h"

namespace Preset {

// The source a preset's values are set with: the UI side's own, so that a
// parameter bound to inner elements' parameters sets their UI-side values
// too (a source of the other side reaches them only on the audio side).
inline DSP::ParamValueSource presetValueSource() {
  return DSP::ParamValueSource(DSP::kSourceOrdinary, DSP::kUIThread);
}

// What buildPresetData makes records for.
struct PresetCaptureOptions {
  boost::optional<String> category;  // only this category enabled
  boost::optional<String> element;   // only this element
  bool allElements = false;          // every element of the set, not only the preset elements
};

// Preset data over a DSP interface's elements, as its category table
// decides: capture, defaults, apply, merge, completeness and equality.
// Preset elements are the interface's element table; all elements its
// snapshot table. Everything runs on the UI thread.

// Adds a record for every covered parameter and element state not yet in data.
void buildPresetData(PresetDSPInterfaceBase& dsp, PresetData& data, const PresetCaptureOptions& options);
// The current UI-side values and states of the preset elements.
PresetData capturePresetData(PresetDSPInterfaceBase& dsp, const boost::optional<String>& category = boost::none,
                             const boost::optional<String>& element = boost::none);
// Every covered parameter at its default, default states, every category enabled.
PresetData getDefaultPresetData(PresetDSPInterfaceBase& dsp);
// Hands the module order to the interface, then sets every categorised
// parameter and the states of the enabled categories.
void applyPresetData(PresetDSPInterfaceBase& dsp, const PresetData& data);
// Only the records whose category the map enables (an empty map enables all).
void applyPresetData(PresetDSPInterfaceBase& dsp, const PresetData& data, const std::map<String, bool>& categories);
// Points each record at the parameter of its name in the element of its
// name that the interface's table holds now: records read before a rebuild
// of the set reach the new elements. A record whose parameter is gone is
// dropped.
void bindPresetData(PresetDSPInterfaceBase& dsp, PresetData& data);
// Mode 0 copies values; mode 1 filters by source's categories and copies its
// states; mode 2 filters by destination's categories and refreshes its states.
void mergePresetData(const PresetData& source, PresetData& destination, int mode);
// Whether data covers every covered parameter and holds well-sized states.
bool isPresetDataComplete(PresetDSPInterfaceBase& dsp, const PresetData& data, int mode);
// Whether b holds a's values (only a's enabled categories when enabledOnly).
bool arePresetDataEqual(PresetDSPInterfaceBase& dsp, const PresetData& a, const PresetData& b, bool enabledOnly);
// Emits signal on every change of a covered parameter of the preset elements.
std::vector<SignalConnection> connectParamSignals(PresetDSPInterfaceBase& dsp, Signal<void>& signal);
// element when given, else the preset element of that name, else null.
std::shared_ptr<DSP::Element> findElement(PresetDSPInterfaceBase& dsp, const String& name,
                                          const std::shared_ptr<DSP::Element>& element = nullptr);

}  // namespace Preset
