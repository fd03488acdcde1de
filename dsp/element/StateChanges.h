#pragma once

#include <cstdint>

namespace DSP {

// Any: one more event that may change what an element's next block does,
// besides the blocks themselves: a command queued or run, a parameter value
// written, a meter's reader coming or going. An element repeats its last idle
// block without looking at its state again only while none came and none is
// under way.
//
// A change that a block may overlap (one made on another thread than the
// processing thread, without its mutex) is bracketed by a StateChangeScope:
// noted as it begins and as it ends, under way in between. NoteStateChange
// alone serves a change no block overlaps (made in a block, or under the
// processing mutex) and, after the fact, one whose writer cannot bracket it.
void NoteStateChange() noexcept;
uint64_t GetStateChangeCount() noexcept;
// Any: a bracketed change has begun and not yet ended.
bool IsStateChangeUnderWay() noexcept;

class StateChangeScope {
 public:
  StateChangeScope() noexcept;
  ~StateChangeScope();
  StateChangeScope(const StateChangeScope&) = delete;
  StateChangeScope& operator=(const StateChangeScope&) = delete;
};

}  // namespace DSP
