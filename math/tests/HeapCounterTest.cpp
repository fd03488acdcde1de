// The shared heap counter of the real-time tests, checked here where a C
// library that allocates on its own (FFTW) is at hand.

#include <fftw3.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdlib.h>

#include <atomic>
#include <functional>
#include <new>
#include <thread>

#include "tests/support/HeapCounter.h"

using TestSupport::HeapCounter;

namespace {

// Called through volatile pointers, so that the compiler cannot drop an
// allocation whose result goes unused.
void* (*volatile mallocFn)(size_t) = malloc;
void* (*volatile callocFn)(size_t, size_t) = calloc;
void* (*volatile reallocFn)(void*, size_t) = realloc;
void (*volatile freeFn)(void*) = free;
int (*volatile posixMemalignFn)(void**, size_t, size_t) = posix_memalign;
void* (*volatile alignedAllocFn)(size_t, size_t) = aligned_alloc;
void* (*volatile memalignFn)(size_t, size_t) = memalign;
void* (*volatile vallocFn)(size_t) = valloc;
void* (*volatile newFn)(size_t) = ::operator new;
void* (*volatile newArrayFn)(size_t) = ::operator new[];
void (*volatile deleteFn)(void*) noexcept = ::operator delete;
void (*volatile deleteArrayFn)(void*) noexcept = ::operator delete[];

unsigned Count(const std::function<void()>& calls) {
  HeapCounter::Begin();
  calls();
  return HeapCounter::End();
}

}  // namespace

TEST(HeapCounter, SeesEveryAllocatorOfTheFamily) {
  ASSERT_TRUE(HeapCounter::Active());
  void* p = nullptr;
  struct Case {
    const char* what;
    std::function<void()> allocate;
    std::function<void()> release;
  } cases[] = {
      {"malloc", [&] { p = mallocFn(24); }, [&] { freeFn(p); }},
      {"calloc", [&] { p = callocFn(3, 8); }, [&] { freeFn(p); }},
      {"realloc of null", [&] { p = reallocFn(nullptr, 40); }, [&] { freeFn(p); }},
      {"posix_memalign", [&] { ASSERT_EQ(posixMemalignFn(&p, 64, 1000), 0); }, [&] { freeFn(p); }},
      {"aligned_alloc", [&] { p = alignedAllocFn(64, 128); }, [&] { freeFn(p); }},
      {"memalign", [&] { p = memalignFn(32, 100); }, [&] { freeFn(p); }},
      {"valloc", [&] { p = vallocFn(100); }, [&] { freeFn(p); }},
      {"operator new", [&] { p = newFn(16); }, [&] { deleteFn(p); }},
      {"operator new[]", [&] { p = newArrayFn(16); }, [&] { deleteArrayFn(p); }},
      {"aligned operator new",
       [&] { p = ::operator new(100, std::align_val_t(128)); },
       [&] { ::operator delete(p, std::align_val_t(128)); }},
      {"nothrow operator new", [&] { p = ::operator new(8, std::nothrow); }, [&] { ::operator delete(p); }},
      {"fftwf_malloc", [&] { p = fftwf_malloc(4096); }, [&] { fftwf_free(p); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Count(c.allocate), 1u) << c.what;
    ASSERT_NE(p, nullptr) << c.what;
    EXPECT_EQ(Count(c.release), 1u) << "freeing what " << c.what << " gave";
  }
  p = mallocFn(8);
  EXPECT_GE(Count([&] { p = reallocFn(p, 1 << 20); }), 1u) << "a moving realloc";
  EXPECT_EQ(Count([&] { freeFn(p); }), 1u);
  EXPECT_EQ(Count([&] { freeFn(nullptr); }), 0u) << "freeing null is no heap call";
  EXPECT_EQ(Count([] {}), 0u);
}

// FFTW's in-place inverse real transform of 1024 points buffers on every
// execute: the counter sees the library's own calls.
TEST(HeapCounter, SeesTheCallsOfACLibrary) {
  float* data = static_cast<float*>(fftwf_malloc(sizeof(float) * 1026));
  for (int i = 0; i < 1026; ++i) data[i] = float(i % 7);
  fftwf_plan plan = fftwf_plan_dft_c2r_1d(1024, reinterpret_cast<fftwf_complex*>(data), data, FFTW_ESTIMATE);
  ASSERT_NE(plan, nullptr);
  EXPECT_GT(Count([&] { fftwf_execute(plan); }), 0u);
  fftwf_destroy_plan(plan);
  fftwf_free(data);
}

TEST(HeapCounter, CountsOnlyTheCallingThread) {
  std::atomic<int> step{0};
  void* other = nullptr;
  std::thread thread([&] {
    while (step.load() != 1) std::this_thread::yield();
    other = mallocFn(64);
    freeFn(mallocFn(128));
    step = 2;
  });
  HeapCounter::Begin();
  step = 1;
  while (step.load() != 2) std::this_thread::yield();
  EXPECT_EQ(HeapCounter::End(), 0u) << "the other thread's calls are not this thread's";
  thread.join();

  // And a thread that counts sees its own calls only.
  unsigned counted = 0;
  std::thread counting([&] {
    HeapCounter::Begin();
    freeFn(other);
    counted = HeapCounter::End();
  });
  counting.join();
  EXPECT_EQ(counted, 1u);
}
