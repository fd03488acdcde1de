// The settings of the program's allocator, jemalloc, which the target
// TsProgramAllocator links into a program's executable alone: every library
// and plug-in the program loads then allocates from it, as from the system's
// heap in any other host (its malloc, free and every form of operator new
// and delete are one allocator's, so a block freed by the other family is
// still its own). Never linked into a library or a plug-in, whose host owns
// the allocator, nor beside a sanitizer, which brings its own.
//
// Read once, as the allocator starts. Freed pages go back to the system
// within a second, returned by the allocator's own thread rather than on the
// thread that frees, and none are kept mapped unused after that: a session
// of hours at many rates frees a whole set of buffers at each change.
// MALLOC_CONF in the environment is read after these and overrides them.
extern "C" {
__attribute__((visibility("default"), used)) const char* malloc_conf =
    "background_thread:true,dirty_decay_ms:1000,muzzy_decay_ms:0";
}
