#pragma once

#include <cstddef>
#include <cstdint>

namespace Util {

// FNV-1a, 64 bits: a quick digest of bytes for hash tables and for telling
// whether bytes changed; no defence against chosen inputs.
constexpr uint64_t kFnv1a64OffsetBasis = 14695981039346656037ull;
constexpr uint64_t kFnv1a64Prime = 1099511628211ull;

// The digest of size bytes at data, going on from digest: the offset basis
// for the first bytes, the digest of the bytes before them for more.
inline uint64_t Fnv1a64(const void* data, size_t size, uint64_t digest = kFnv1a64OffsetBasis) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) digest = (digest ^ bytes[i]) * kFnv1a64Prime;
  return digest;
}

}  // namespace Util
