#pragma once

#include <cstdint>

namespace Util {

// Gives the pages of freed heap memory back to the system, from every
// allocator arena (a thread's arena keeps what its thread freed otherwise).
// For the end of work that freed much at once: a rate change's old set, an
// export's set, a removed track, a closed editor; the next set, laid out in
// other sizes, would otherwise fragment those pages further. It walks and
// locks the allocator's arenas: never on the audio thread.
void ReturnFreedHeapMemory();

// How often this process handed its free pages back.
uint64_t FreedHeapMemoryReturns();

// For a program that runs for hours: a freed block of kLargeHeapBlock or
// more goes back to the system at once, and no arena keeps more than
// kKeptArenaTop free at its end. Left to itself the allocator raises its
// bound for such blocks to the largest it has freed (up to 32 MB) and lets
// each arena keep twice that: every thread that once read a file or drew a
// waveform in blocks of some MB keeps them resident, one arena a thread.
// First thing in main, before any other thread runs; a program that hosts
// others' code leaves the policy to its host. False where the allocator
// takes no such setting (a sanitizer's). A thread's arena gives its end
// back only as its thread frees (ReturnFreedHeapMemory passes that end by),
// so what each of some twenty arenas keeps there stays resident: the bound
// is the allocator's own default.
bool ReturnLargeFreedBlocksAtOnce();
constexpr unsigned kLargeHeapBlock = 256u << 10;
constexpr unsigned kKeptArenaTop = 128u << 10;

}  // namespace Util
