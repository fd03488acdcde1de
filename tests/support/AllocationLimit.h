#pragma once

#include <cstddef>

namespace TestSupport {

// Memory that runs out, for tests: while a limit is armed, every request of
// operator new (any form, any thread) of `bytes` or more is refused, as an
// address space left too small for a block that large refuses it: the
// throwing forms throw std::bad_alloc, the others answer null. Smaller
// requests go on. Each refusal is counted.
//
// A test program gets it by linking the object library TsTestAllocationLimit,
// which defines the program's operator new and delete over malloc and free
// (the sanitizers' allocator serves those, and sees every block as before).
class AllocationLimit {
 public:
  explicit AllocationLimit(size_t bytes);
  ~AllocationLimit();
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;

  // Requests refused since this limit was armed.
  unsigned refused() const;
  // Whether the program's operator new is this one (a broken link is not).
  static bool active();
  // The calling thread is never refused, from now on: a test's own helper
  // (a server the code under test talks to) that is no part of the test.
  static void exemptCallingThread();
};

}  // namespace TestSupport
