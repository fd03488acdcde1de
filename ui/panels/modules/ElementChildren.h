#pragma once

// The module pages' lookups of DSP elements by name. A miss answers null;
// nothing throws.
namespace DSP {
class AutoDSPSet;
class Element;
namespace Meter {
namespace SpectrumMeter {
class Spectrum;
}
}  // namespace Meter
}  // namespace DSP

namespace UI {
namespace Panel {

// The composite element's child of that name; null for a null element or
// one that is not a composite.
DSP::Element* namedChild(DSP::Element* element, const char* name);

// The child `name` of the set's element `owner`; the shipped set keeps some
// of them in an element of their own name instead, which is asked next.
DSP::Element* ownedChild(DSP::AutoDSPSet* set, const char* owner, const char* name);

// The set's spectrum meter: the child "Spectrum" of its element "Spectrum".
DSP::Meter::SpectrumMeter::Spectrum* spectrumMeterOf(DSP::AutoDSPSet* set);

}  // namespace Panel
}  // namespace UI
