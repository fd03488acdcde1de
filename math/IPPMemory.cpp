/*
 * Supplies the basic array operations: allocation, copying, filling, channel interleaving, number
 * format conversion and arithmetic on packed pixels. The typed functions mostly forward to small
 * templates, and their counts are elements rather than bytes. Array operations with a count of
 * zero return without touching memory. Nothing is remembered between calls; the one setting
 * changed on the way, the floating-point rounding mode, is put back by a scope object.
 */
#include "math/IPPMemory.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace IPP {

namespace {

// Failure throws, so callers never see null. The 64-bit size is tested before it is narrowed to
// size_t. The memory is uninitialised and goes back through Free, not delete.
void* AllocBytes(uint64_t bytes) {
  // malloc(0) may give null; a zero-length array still needs a valid address.
  if (bytes > SIZE_MAX) throw std::bad_alloc();
  void* p = std::malloc(bytes ? static_cast<size_t>(bytes) : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

// The guard lets a zero count come with null pointers, which memcpy does not allow even for no
// bytes. The ranges must not overlap; the Move functions cover that case.
template <typename T>
void CopyN(uint32_t n, const T* src, T* dst) {
  if (n) std::memcpy(dst, src, size_t(n) * sizeof(T));
}

template <typename T>
void MoveN(uint32_t n, const T* src, T* dst) {
  if (n) std::memmove(dst, src, size_t(n) * sizeof(T));
}

template <typename T>
void FillN(uint32_t n, T* dst, T value) {
  if (!n) return;
  // Negative zero compares equal to zero, so it too is stored as all-zero bytes, that is, as
  // positive zero.
  if (value == T(0)) {
    std::memset(dst, 0, size_t(n) * sizeof(T));
    return;
  }
  for (uint32_t i = 0; i < n; ++i) dst[i] = value;
}

template <typename T>
void InterleaveN(uint32_t channels, uint32_t frames, const T* const* src, T* dst) {
  if (!channels || !frames) return;
  if (channels == 1) {
    CopyN(frames, src[0], dst);
    return;
  }
  if (channels == 2) {
    const T* l = src[0];
    const T* r = src[1];
    for (uint32_t i = 0; i < frames; ++i) {
      dst[2 * i] = l[i];
      dst[2 * i + 1] = r[i];
    }
    return;
  }
  // Writes one channel at a time with a stride of channels: with three channels, frame 2 of
  // channel 1 goes to dst[7].
  for (uint32_t c = 0; c < channels; ++c) {
    const T* s = src[c];
    T* d = dst + c;
    for (uint32_t i = 0; i < frames; ++i) d[size_t(i) * channels] = s[i];
  }
}

template <typename T>
void DeinterleaveN(uint32_t channels, uint32_t frames, const T* src, T* const* dst) {
  if (!channels || !frames) return;
  if (channels == 1) {
    CopyN(frames, src, dst[0]);
    return;
  }
  if (channels == 2) {
    T* l = dst[0];
    T* r = dst[1];
    for (uint32_t i = 0; i < frames; ++i) {
      l[i] = src[2 * i];
      r[i] = src[2 * i + 1];
    }
    return;
  }
  // The reverse walk: with three channels, d[2] of channel 1 comes from src[7].
  for (uint32_t c = 0; c < channels; ++c) {
    T* d = dst[c];
    const T* s = src + c;
    for (uint32_t i = 0; i < frames; ++i) d[i] = s[size_t(i) * channels];
  }
}

// Restores the floating-point rounding mode on every way out.
class RoundingModeScope {
 public:
  // saved_ is initialised before the body changes the mode, so it holds the caller's setting.
  explicit RoundingModeScope(int mode) : saved_(std::fegetround()) { std::fesetround(mode); }
  ~RoundingModeScope() { std::fesetround(saved_); }
  RoundingModeScope(const RoundingModeScope&) = delete;
  RoundingModeScope& operator=(const RoundingModeScope&) = delete;

 private:
  int saved_;
};

}  // namespace

uint8_t* Malloc_8u(uint32_t n) { return static_cast<uint8_t*>(AllocBytes(uint64_t(n))); }
int16_t* Malloc_16s(uint32_t n) { return static_cast<int16_t*>(AllocBytes(uint64_t(n) * 2)); }
float* Malloc_32f(uint32_t n) { return static_cast<float*>(AllocBytes(uint64_t(n) * 4)); }
// The count is widened before scaling: 0x20000000 doubles need 0x100000000 bytes, which would wrap
// to 0 in 32 bits.
double* Malloc_64f(uint32_t n) { return static_cast<double*>(AllocBytes(uint64_t(n) * 8)); }
void Free(void* p) { std::free(p); }

void Copy_8u(uint32_t n, const uint8_t* src, uint8_t* dst) { CopyN(n, src, dst); }
void Copy_8u(uint32_t n, const void* src, void* dst) {
  CopyN(n, static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst));
}
void Copy_16s(uint32_t n, const int16_t* src, int16_t* dst) { CopyN(n, src, dst); }
void Copy_32s(uint32_t n, const int32_t* src, int32_t* dst) { CopyN(n, src, dst); }
// n still counts 32-bit values here, not bytes, although the pointers are untyped.
void Copy_32s(uint32_t n, const void* src, void* dst) {
  CopyN(n, static_cast<const int32_t*>(src), static_cast<int32_t*>(dst));
}
void Copy_32f(uint32_t n, const float* src, float* dst) { CopyN(n, src, dst); }
void Copy_64f(uint32_t n, const double* src, double* dst) { CopyN(n, src, dst); }

void Move_8u(uint32_t n, const void* src, void* dst) {
  MoveN(n, static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst));
}
void Move_16s(uint32_t n, const int16_t* src, int16_t* dst) { MoveN(n, src, dst); }
void Move_32s(uint32_t n, const int32_t* src, int32_t* dst) { MoveN(n, src, dst); }
void Move_32f(uint32_t n, const float* src, float* dst) { MoveN(n, src, dst); }
void Move_64f(uint32_t n, const double* src, double* dst) { MoveN(n, src, dst); }

// Only the low byte of value is used, so 0x1FF fills with 0xFF.
void Set_8u(uint32_t n, void* dst, int value) {
  if (n) std::memset(dst, value & 0xFF, n);
}
void Set_16s(uint32_t n, int16_t* dst, int16_t value) { FillN(n, dst, value); }
void Set_32u(uint32_t n, uint32_t* dst, uint32_t value) { FillN(n, dst, value); }
void Set_32s(uint32_t n, int32_t* dst, int32_t value) { FillN(n, dst, value); }
void Set_32f(uint32_t n, float* dst, float value) { FillN(n, dst, value); }
void Set_64f(uint32_t n, double* dst, double value) { FillN(n, dst, value); }

void Zero_8u(uint32_t n, void* dst) {
  if (n) std::memset(dst, 0, n);
}
void Zero_16s(uint32_t n, int16_t* dst) {
  if (n) std::memset(dst, 0, size_t(n) * 2);
}
void Zero_32s(uint32_t n, int32_t* dst) {
  if (n) std::memset(dst, 0, size_t(n) * 4);
}
void Zero_32s(uint32_t n, void* dst) {
  if (n) std::memset(dst, 0, size_t(n) * 4);
}
void Zero_32f(uint32_t n, float* dst) {
  if (n) std::memset(dst, 0, size_t(n) * 4);
}
void Zero_64f(uint32_t n, double* dst) {
  if (n) std::memset(dst, 0, size_t(n) * 8);
}

namespace {
// Unlike the pointer forms, this also skips a null data pointer with a count above zero.
template <typename T>
void ZeroView(array_ref<T> v) {
  if (v.count && v.data) std::memset(v.data, 0, v.count * sizeof(T));
}
}  // namespace

void Zero_8u(array_ref<uint8_t> v) { ZeroView(v); }
void Zero_16s(array_ref<int16_t> v) { ZeroView(v); }
void Zero_32s(array_ref<int32_t> v) { ZeroView(v); }
void Zero_32f(array_ref<float> v) { ZeroView(v); }
void Zero_64f(array_ref<double> v) { ZeroView(v); }

// Compares bytes, so the floats 0.0 and -0.0 differ; two empty ranges are equal.
bool Compare_8u(uint32_t n, const void* a, const void* b) { return n == 0 || std::memcmp(a, b, n) == 0; }

void Interleave(uint32_t channels, uint32_t frames, const float* const* src, float* dst) {
  InterleaveN(channels, frames, src, dst);
}
void Interleave(uint32_t channels, uint32_t frames, const int16_t* const* src, int16_t* dst) {
  InterleaveN(channels, frames, src, dst);
}
void Interleave(uint32_t channels, uint32_t frames, const double* const* src, double* dst) {
  InterleaveN(channels, frames, src, dst);
}
void Interleave(uint32_t frames, const int16_t* left, const int16_t* right, int16_t* dst) {
  for (uint32_t i = 0; i < frames; ++i) {
    dst[2 * i] = left[i];
    dst[2 * i + 1] = right[i];
  }
}
void Deinterleave(uint32_t channels, uint32_t frames, const float* src, float* const* dst) {
  DeinterleaveN(channels, frames, src, dst);
}
void Deinterleave(uint32_t channels, uint32_t frames, const double* src, double* const* dst) {
  DeinterleaveN(channels, frames, src, dst);
}
void Deinterleave(uint32_t frames, const int16_t* src, int16_t* left, int16_t* right) {
  for (uint32_t i = 0; i < frames; ++i) {
    left[i] = src[2 * i];
    right[i] = src[2 * i + 1];
  }
}

void Convert_32f64f(uint32_t n, const float* src, double* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = src[i];
}
void Convert_64f32f(uint32_t n, const double* src, float* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = static_cast<float>(src[i]);
}
void Convert_8u32f(uint32_t n, const uint8_t* src, float* dst) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = src[i];
}
// s counts fractional bits: s = 15 scales by 1/32768 and maps -32768 to -1.
void Convert_16s32f_Sfs(uint32_t n, const int16_t* src, float* dst, int s) {
  const float f = std::ldexp(1.0f, -s);
  for (uint32_t i = 0; i < n; ++i) dst[i] = float(src[i]) * f;
}
void Convert_16s64f_Sfs(uint32_t n, const int16_t* src, double* dst, int s) {
  const double f = std::ldexp(1.0, -s);
  for (uint32_t i = 0; i < n; ++i) dst[i] = double(src[i]) * f;
}
// A float holds 24 significant bits, so larger inputs may be rounded: 16777217 becomes 16777216.
// The double form holds any int32_t exactly.
void Convert_32s32f_Sfs(uint32_t n, const int32_t* src, float* dst, int s) {
  if (s == 0) {
    for (uint32_t i = 0; i < n; ++i) dst[i] = float(src[i]);
    return;
  }
  const float f = static_cast<float>(std::ldexp(1.0, -s));
  for (uint32_t i = 0; i < n; ++i) dst[i] = float(src[i]) * f;
}
void Convert_32s64f_Sfs(uint32_t n, const int32_t* src, double* dst, int s) {
  if (s == 0) {
    for (uint32_t i = 0; i < n; ++i) dst[i] = double(src[i]);
    return;
  }
  const double f = std::ldexp(1.0, -s);
  for (uint32_t i = 0; i < n; ++i) dst[i] = double(src[i]) * f;
}

void Convert_32f16s_Sfs(uint32_t n, const float* src, int16_t* dst, int s, bool round) {
  // 2^-s as a float; for s <= 0 this equals float(1 << -s).
  const float f = std::ldexp(1.0f, -s);
  for (uint32_t i = 0; i < n; ++i) {
    const float x = src[i];
    float y = x * f;
    // Rounds half away from zero: 2.5 becomes 3 and -2.5 becomes -3 once truncated. Without round
    // the fraction is simply dropped.
    if (round) y += (x >= 0.0f) ? 0.5f : -0.5f;
    y = std::trunc(y);
    int16_t r;
    // The limits are tested before the cast, which is undefined for values out of range. With s =
    // -15, an input of 1.0 scales to 32768 and is held at 32767. NaN takes the lowest value.
    if (std::isnan(y) || y < -32768.0f)
      r = -32768;
    else if (y > 32767.0f)
      r = 32767;
    else
      r = static_cast<int16_t>(y);
    dst[i] = r;
  }
}

// Ties depend on the path: with s = 0 nearbyint takes 2.5 to the even 2, while the scaled path
// adds 0.5 to a product of 2.5 and gives 3.
void Convert_32f32s_Sfs(uint32_t n, const float* src, int32_t* dst, int s, bool round) {
  if (!n) return;
  if (s == 0) {
    // nearbyint follows the current mode, so this one setting chooses between rounding and
    // truncation for the whole loop.
    const RoundingModeScope mode(round ? FE_TONEAREST : FE_TOWARDZERO);
    for (uint32_t i = 0; i < n; ++i) {
      const float x = src[i];
      // The limits are powers of two because INT32_MAX has no exact float; the largest float below
      // 2^31 is 2147483520, which fits.
      if (std::isnan(x) || x <= -2147483648.0f)
        dst[i] = INT32_MIN;
      else if (x >= 2147483648.0f)
        dst[i] = INT32_MAX;
      else
        dst[i] = static_cast<int32_t>(std::nearbyint(x));
    }
    return;
  }
  const float f = std::ldexp(1.0f, -s);
  // The limits are moved into input units so that clipping is decided before scaling: s = -31
  // gives lo = -1 and hi = 1.
  const float lo = -2147483648.0f / f;
  const float hi = 2147483648.0f / f;
  for (uint32_t i = 0; i < n; ++i) {
    const float x = src[i];
    if (std::isnan(x) || x <= lo) {
      dst[i] = INT32_MIN;
      continue;
    }
    if (x >= hi) {
      dst[i] = INT32_MAX;
      continue;
    }
    float y = x * f;
    if (round) y += (y >= 0.0f) ? 0.5f : -0.5f;
    y = std::trunc(y);
    // Rounding can only reach the limits, never pass them.
    if (y >= 2147483648.0f)
      dst[i] = INT32_MAX;
    else if (y <= -2147483648.0f)
      dst[i] = INT32_MIN;
    else
      dst[i] = static_cast<int32_t>(y);
  }
}

// Adds colour channel by channel, saturating at 255 so that no carry spills into the next channel:
// 0xF0 + 0x20 gives 0xFF. The top byte of colour is ignored, the top byte of each result is 0xFF,
// and stride counts pixels, not bytes.
void PixelAddC(uint32_t colour, uint32_t* pixels, uint32_t stride, uint32_t width, uint32_t rows) {
  const uint32_t cr = (colour >> 16) & 0xFF, cg = (colour >> 8) & 0xFF, cb = colour & 0xFF;
  for (uint32_t y = 0; y < rows; ++y) {
    uint32_t* row = pixels + size_t(y) * stride;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      uint32_t r = ((p >> 16) & 0xFF) + cr, g = ((p >> 8) & 0xFF) + cg, b = (p & 0xFF) + cb;
      r = r > 255 ? 255 : r;
      g = g > 255 ? 255 : g;
      b = b > 255 ? 255 : b;
      row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
}

// Scales the three low channels by k / 255, rounding down: 200 with k = 128 gives 100, and k = 255
// leaves them unchanged. Only the low byte of factor counts, and the top byte of each pixel
// becomes 0xFF.
void PixelMulC(uint32_t factor, uint32_t* pixels, uint32_t stride, uint32_t width, uint32_t rows) {
  const uint32_t k = factor & 0xFF;
  for (uint32_t y = 0; y < rows; ++y) {
    uint32_t* row = pixels + size_t(y) * stride;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      const uint32_t r = ((p >> 16) & 0xFF) * k / 255, g = ((p >> 8) & 0xFF) * k / 255, b = (p & 0xFF) * k / 255;
      row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
}

}  // namespace IPP
