#pragma once

#include "TsBase/Util/CommandRing.h"
#include "dsp/element/DSPCommand.h"

namespace DSP {

// Ring of command pointers between the UI side and the processing side. The
// UI side owns it (it pushes the process FIFO and pops the UI FIFO), grows it
// and frees what the processing side has left; the processing side never
// locks, allocates or frees (see Atomic::CommandRing).
using DSPCommandFIFO = Atomic::CommandRing<DSPCommand>;

}  // namespace DSP
