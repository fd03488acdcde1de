#pragma once

#include <functional>
#include <memory>

#include "TsBase/Util/String.h"
#include "dsp/element/ChannelConfig.h"

namespace DSP {

class ElementDispatcher;
class ElementHost;

// Makes one inner element of a wrapper: (host, name, sample rate, layout).
typedef std::function<std::shared_ptr<ElementDispatcher>(ElementHost*, const String&, float, ChannelConfig)>
    ElementFactory;
// Makes the crossover of a multiband module: (host, layout, band count, rate).
typedef std::function<std::shared_ptr<ElementDispatcher>(ElementHost*, ChannelConfig, unsigned, float)>
    CrossoverFactory;
// The crossover's output channels of one band after its last block.
typedef std::function<float**(ElementDispatcher*, unsigned)> BandBufferAccessor;

}  // namespace DSP
