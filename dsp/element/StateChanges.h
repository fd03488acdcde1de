#pragma once

#include <cstdint>

namespace DSP {

// Any: one more event that may change what an element's next block does,
// besides the blocks themselves: a command queued or run, a parameter value
// written, a meter's reader coming or going. An element repeats its last idle
// block without looking at its state again only while none came.
void NoteStateChange() noexcept;
uint64_t GetStateChangeCount() noexcept;

}  // namespace DSP
