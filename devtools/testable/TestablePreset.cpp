#include "devtools/testable/TestablePreset.h"
#include "devtools/testable/TestableDSP.h"

namespace TestablePreset {

Preset::Preset(bool hasSeed, uint32_t seed, Parameters parameters, AuxInputStreams streams)
    : seed_(hasSeed ? seed : 0), hasSeed_(hasSeed), parameters_(std::move(parameters)), streams_(std::move(streams)) {}

Preset::~Preset() = default;

}  // namespace TestablePreset
