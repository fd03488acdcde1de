#pragma once

namespace Util {

// What the program asks of each thread of its own as it starts (its
// allocator binds the thread to the main thread's arena): the threads of
// Util::Thread and of the task pool run it first. Nothing unless the program
// set it; a plug-in never does.
using ThreadStartHook = void (*)();
void SetThreadStartHook(ThreadStartHook hook);
void RunThreadStartHook();

}  // namespace Util
