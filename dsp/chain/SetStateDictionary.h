#pragma once

#include <exception>
#include <memory>
#include <vector>

#include "TsBase/Util/Dictionary.h"
#include "dsp/element/ElementStateDictionary.h"

namespace DSP {

class DSPSetImpl;
class Element;

// The composites of an automatic set that host external plug-ins, each once,
// from the element map and then the chain map; empty for any other set.
std::vector<std::shared_ptr<Element>> HostedPluginElements(DSPSetImpl* set);

// Writes the "DSP Elements" dictionary of the set: every element's state
// under its map key, and for each hosted plug-in its name, parameter version
// and state bytes. Without a set the dictionary is empty.
void WriteSetStateDictionary(DSPSetImpl* set, Util::DictionaryWriter& writer);

// Applies the records to the set: a record of an element's name with a valid
// version through LoadParamData, any other one's state bytes to the hosted
// plug-ins of its name. A record that an element refuses does not keep the
// others from loading; the first refusal is returned, null when there is none.
std::exception_ptr LoadSetParamData(DSPSetImpl& set, std::vector<ElementParamData>& records);

}  // namespace DSP
