#pragma once

#include <cstddef>

namespace TestSupport {

// Counts calls into the heap made on the calling thread while counting is on:
// malloc, calloc, realloc, reallocarray, free, posix_memalign, aligned_alloc,
// memalign, valloc, pvalloc and every form of operator new and delete, from
// our code, from C libraries and from plug-ins loaded with dlopen. Calls on
// other threads are not counted; freeing a null pointer is no heap call.
//
// A test program gets the counter by linking the object library
// TsTestHeapCounter. In sanitizer builds the sanitizer owns malloc and the
// counter listens through its allocator hooks; in plain builds the program
// defines the malloc family itself and forwards to the C library (operator new
// and delete reach it through malloc and free). Either way a realloc that
// moves counts its allocation and its free.
//
// With the environment variable TAVRO_HEAP_TRACE set, every counted call
// prints the stack that made it.
struct HeapCounter {
  static void Begin();
  static unsigned End();  // heap calls on this thread since Begin
  // The largest single request (bytes) among them.
  static size_t Largest();

  // True when the counter sees the heap at all (the hooks are installed or
  // the interposed functions are in use); tests of real-time behaviour
  // assert it so that a broken link cannot pass them.
  static bool Active();
};

}  // namespace TestSupport
