#pragma once

namespace TestSupport {

// Counts heap allocations made on the calling thread while counting is on;
// with alsoFrees a free counts too, since either is a call into the heap's
// locks. A test program that links HeapCounter.cpp has its operator new and
// delete replaced.
struct HeapCounter {
  static void Begin(bool alsoFrees = false);
  static unsigned End();  // heap calls on this thread since Begin
};

}  // namespace TestSupport
