#pragma once

#include <cstdint>
#include <type_traits>

// Atomic operations on naturally aligned 32-bit words and pointers in the
// caller's own structures. Loads acquire and stores release, so a word stored
// after writing data publishes that data to a thread that loads the word;
// increments and decrements are plain counters (relaxed); compare-and-swap
// orders like a lock (acquire and release).
namespace Atomic {

namespace detail {
template <typename T>
using Word32 = std::enable_if_t<std::is_integral<T>::value && sizeof(T) == 4, T>;
}  // namespace detail

template <typename T>
inline detail::Word32<T> Load32(const volatile T* address) {
  return __atomic_load_n(address, __ATOMIC_ACQUIRE);
}

template <typename T>
inline void Store32(volatile T* address, detail::Word32<T> value) {
  __atomic_store_n(address, value, __ATOMIC_RELEASE);
}

template <typename T>
inline T* LoadPointer(T* const volatile* address) {
  return __atomic_load_n(address, __ATOMIC_ACQUIRE);
}

template <typename T>
inline void StorePointer(T* volatile* address, T* value) {
  __atomic_store_n(address, value, __ATOMIC_RELEASE);
}

// Stores newValue only when the word holds expected; true when it did.
// Note the order: the new value comes first, the expected value second.
template <typename T>
inline bool CompareAndSwap32(volatile T* address, detail::Word32<T> newValue, detail::Word32<T> expected) {
  return __atomic_compare_exchange_n(address, &expected, newValue, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

// Both return the new value.
template <typename T>
inline detail::Word32<T> Increment32(volatile T* address) {
  return __atomic_add_fetch(address, T(1), __ATOMIC_RELAXED);
}

template <typename T>
inline detail::Word32<T> Decrement32(volatile T* address) {
  return __atomic_sub_fetch(address, T(1), __ATOMIC_RELAXED);
}

}  // namespace Atomic
