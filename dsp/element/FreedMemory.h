#pragma once

#include <cstdint>

namespace DSP {

// Hands the allocator's free pages back to the system. A rate change or a
// closed editor frees a whole set's buffers at once; the allocator would
// keep those pages resident, and the next set, laid out in other sizes,
// would fragment them further, so that an instance went on holding what
// every rate it visited needed. It walks and locks the allocator's arenas:
// never on the audio thread.
void ReturnFreedMemory();

// How often this process handed its free pages back.
uint64_t FreedMemoryReturns();

}  // namespace DSP
