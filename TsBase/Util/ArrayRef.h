#pragma once

#include <cstddef>

// A non-owning view of count elements starting at data.
template <typename T>
struct array_ref {
  T* data = nullptr;
  size_t count = 0;

  array_ref() = default;
  array_ref(T* p, size_t n) : data(p), count(n) {}
  template <size_t N>
  array_ref(T (&a)[N]) : data(a), count(N) {}

  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  T& operator[](size_t i) const { return data[i]; }
  T* begin() const { return data; }
  T* end() const { return data + count; }
};
