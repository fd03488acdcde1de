// The settings of the program's allocator, jemalloc, which the target
// TsProgramAllocator links into a program's executable alone: every library
// and plug-in the program loads then allocates from it, as from the system's
// heap in any other host (its malloc, free and every form of operator new
// and delete are one allocator's, so a block freed by the other family is
// still its own). Never linked into a library or a plug-in, whose host owns
// the allocator, nor beside a sanitizer, which brings its own.

#include <cstddef>

#include "TsBase/Util/ThreadStart.h"

// Read once, as the allocator starts. Freed pages go back to the system
// within a second, returned by the allocator's own thread rather than on the
// thread that frees, and none are kept mapped unused after that: a session
// of hours at many rates frees a whole set of buffers at each change.
// MALLOC_CONF in the environment is read after these and overrides them.
extern "C" {
__attribute__((visibility("default"), used)) const char* malloc_conf =
    "background_thread:true,dirty_decay_ms:1000,muzzy_decay_ms:0";
int mallctl(const char* name, void* old, size_t* oldSize, void* value, size_t size);
}

namespace {

// The program's own threads share the main thread's arena. With an arena
// for each (the allocator makes up to four a core, one for each new
// thread), every thread that ever ran (each export's, each of the task
// pool's) left its arena holding partly used pages: a session of exports
// held 17 MB more. Threads that are not the program's (a plug-in's own, the
// audio device's) keep arenas of their own, so they never wait for the
// program's lock.
unsigned gMainArena = 0;

void ShareTheMainArena() {
  unsigned arena = gMainArena;
  mallctl("thread.arena", nullptr, nullptr, &arena, sizeof arena);
}

// At the program's start, on its main thread.
[[maybe_unused]] const bool gShared = [] {
  size_t size = sizeof gMainArena;
  if (mallctl("thread.arena", &gMainArena, &size, nullptr, 0) != 0) return false;
  Util::SetThreadStartHook(&ShareTheMainArena);
  return true;
}();

}  // namespace
