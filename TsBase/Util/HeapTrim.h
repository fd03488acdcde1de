#pragma once

namespace Util {

// Gives the pages of freed heap memory back to the system, from every
// allocator arena (a thread's arena keeps what its thread freed otherwise).
// For the end of work that freed much at once: a rate change's old set, an
// export's set, a removed track. Never on the audio thread.
void ReturnFreedHeapMemory();

}  // namespace Util
