#pragma once

namespace TestSupport {

// Counts heap allocations made on the calling thread while counting is on.
// A test program that links HeapCounter.cpp has its operator new replaced.
struct HeapCounter {
  static void Begin();
  static unsigned End();  // allocations on this thread since Begin
};

}  // namespace TestSupport
