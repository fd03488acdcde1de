// A library with thread-local storage of its own, as a plug-in's UI library
// and the graphics libraries it brings have: loaded with dlopen, each thread
// that touches it gets a block of it from the heap.
extern "C" {

__attribute__((visibility("default"))) thread_local char threadBlock[32];

__attribute__((visibility("default"))) char* touchThreadBlock() {
  threadBlock[0] = 1;
  return threadBlock;
}
}
