#pragma once

#include <cstdint>

namespace Util {

// Gives the pages of freed heap memory back to the system, from every
// allocator arena (a thread's arena keeps what its thread freed otherwise):
// glibc's heap through malloc_trim, jemalloc's (the program's) by purging
// its arenas, which its own thread would otherwise do within a second.
// For the end of work that freed much at once: a rate change's old set, an
// export's set, a removed track, a closed editor; the next set, laid out in
// other sizes, would otherwise fragment those pages further. It walks and
// locks the allocator's arenas: never on the audio thread.
void ReturnFreedHeapMemory();

// How often this process handed its free pages back.
uint64_t FreedHeapMemoryReturns();

}  // namespace Util
