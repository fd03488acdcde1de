/*
 * Finds DSP elements by name, with each look-up resting on namedChild, so that a null at any step
 * comes out as null.
 */
#include "ui/panels/modules/ElementChildren.h"

#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/meters/SpectrumMeter.h"

namespace UI {
namespace Panel {

DSP::Element* namedChild(DSP::Element* element, const char* name) {
  auto* composite = dynamic_cast<DSP::CompositeElement*>(element);
  if (!composite) return nullptr;
  auto it = composite->GetChildren().find(String(name));
  // The pointer is borrowed from the children map, which keeps ownership.
  return it == composite->GetChildren().end() ? nullptr : it->second.element.get();
}

DSP::Element* ownedChild(DSP::AutoDSPSet* set, const char* owner, const char* name) {
  if (!set) return nullptr;
  if (DSP::Element* child = namedChild(set->GetElementPointer(String(owner)), name)) return child;
  // For owner A and name B this asks for B inside element B, after B inside A has failed.
  return namedChild(set->GetElementPointer(String(name)), name);
}

DSP::Meter::SpectrumMeter::Spectrum* spectrumMeterOf(DSP::AutoDSPSet* set) {
  if (!set) return nullptr;
  return dynamic_cast<DSP::Meter::SpectrumMeter::Spectrum*>(namedChild(set->GetElementPointer(String("Spectrum")), "Spectrum"));
}

}  // namespace Panel
}  // namespace UI
