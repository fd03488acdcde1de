#pragma once

#include <cstdint>

// Element-wise loops that move samples between arrays in one pass. The arrays
// of one call must not overlap; nothing is allocated or checked.
namespace Util {

// output[i] = old buffer[i]; buffer[i] = source[i].
template <typename T>
inline void ExchangeArrayT(unsigned count, const T* source, T* buffer, T* output) {
  for (unsigned i = 0; i < count; ++i) {
    output[i] = buffer[i];
    buffer[i] = source[i];
  }
}
inline void ExchangeArray(unsigned count, const float* source, float* buffer, float* output) {
  ExchangeArrayT(count, source, buffer, output);
}
inline void ExchangeArray(unsigned count, const double* source, double* buffer, double* output) {
  ExchangeArrayT(count, source, buffer, output);
}

// destinationA[i] = sourceA[i]; destinationB[i] = sourceB[i].
template <typename T>
inline void CopyArrayPairT(unsigned count, const T* sourceA, T* destinationA, const T* sourceB, T* destinationB) {
  for (unsigned i = 0; i < count; ++i) {
    destinationA[i] = sourceA[i];
    destinationB[i] = sourceB[i];
  }
}
inline void CopyArrayPair(unsigned count, const float* sourceA, float* destinationA, const float* sourceB,
                          float* destinationB) {
  CopyArrayPairT(count, sourceA, destinationA, sourceB, destinationB);
}
inline void CopyArrayPair(unsigned count, const double* sourceA, double* destinationA, const double* sourceB,
                          double* destinationB) {
  CopyArrayPairT(count, sourceA, destinationA, sourceB, destinationB);
}

// Exchanges every element of [first, last) with the one at the same offset
// from other.
template <typename T>
inline T* SwapRangesT(T* first, T* last, T* other) {
  for (; first != last; ++first, ++other) {
    const T kept = *first;
    *first = *other;
    *other = kept;
  }
  return other;
}
inline uint64_t* SwapRanges(uint64_t* first, uint64_t* last, uint64_t* other) {
  return SwapRangesT(first, last, other);
}
inline int64_t* SwapRanges(int64_t* first, int64_t* last, int64_t* other) { return SwapRangesT(first, last, other); }
inline double* SwapRanges(double* first, double* last, double* other) { return SwapRangesT(first, last, other); }

}  // namespace Util
