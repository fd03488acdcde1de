#pragma once

#include <cstdint>

#include "TsBase/Util/ArrayRef.h"
#include "math/IPPTypes.h"

// Buffers, copies, fills, interleaving and sample-format conversions.
// Counts come first, then sources, then the destination; a count of 0 does
// nothing.
namespace IPP {

// Plain arrays from the system allocator (16-byte aligned on this platform).
// A count of 0 gives a valid zero-length array. Throws std::bad_alloc when
// the heap refuses.
uint8_t* Malloc_8u(uint32_t n);
int16_t* Malloc_16s(uint32_t n);
float* Malloc_32f(uint32_t n);
double* Malloc_64f(uint32_t n);
// Releases an array from the functions above; null is accepted.
void Free(void* p);

// Copies of non-overlapping arrays.
void Copy_8u(uint32_t n, const uint8_t* src, uint8_t* dst);
void Copy_8u(uint32_t n, const void* src, void* dst);
void Copy_16s(uint32_t n, const int16_t* src, int16_t* dst);
void Copy_32s(uint32_t n, const int32_t* src, int32_t* dst);
void Copy_32s(uint32_t n, const void* src, void* dst);
void Copy_32f(uint32_t n, const float* src, float* dst);
void Copy_64f(uint32_t n, const double* src, double* dst);

// Copies of arrays that may overlap.
void Move_8u(uint32_t n, const void* src, void* dst);
void Move_16s(uint32_t n, const int16_t* src, int16_t* dst);
void Move_32s(uint32_t n, const int32_t* src, int32_t* dst);
void Move_32f(uint32_t n, const float* src, float* dst);
void Move_64f(uint32_t n, const double* src, double* dst);

// Fills. A zero value clears the bytes, so -0.0 is stored as +0.0.
void Set_8u(uint32_t n, void* dst, int value);
void Set_16s(uint32_t n, int16_t* dst, int16_t value);
void Set_32u(uint32_t n, uint32_t* dst, uint32_t value);
void Set_32s(uint32_t n, int32_t* dst, int32_t value);
void Set_32f(uint32_t n, float* dst, float value);
void Set_64f(uint32_t n, double* dst, double value);

// Clears.
void Zero_8u(uint32_t n, void* dst);
void Zero_16s(uint32_t n, int16_t* dst);
void Zero_32s(uint32_t n, int32_t* dst);
void Zero_32s(uint32_t n, void* dst);
void Zero_32f(uint32_t n, float* dst);
void Zero_64f(uint32_t n, double* dst);
// Clears the viewed elements; nothing for an empty view.
void Zero_8u(array_ref<uint8_t> v);
void Zero_16s(array_ref<int16_t> v);
void Zero_32s(array_ref<int32_t> v);
void Zero_32f(array_ref<float> v);
void Zero_64f(array_ref<double> v);

// True when the first n bytes are equal (true for n = 0).
bool Compare_8u(uint32_t n, const void* a, const void* b);

// Planar <-> interleaved. Interleaved frame i holds sample i of every channel.
void Interleave(uint32_t channels, uint32_t frames, const float* const* src, float* dst);
void Interleave(uint32_t channels, uint32_t frames, const int16_t* const* src, int16_t* dst);
void Interleave(uint32_t channels, uint32_t frames, const double* const* src, double* dst);
void Interleave(uint32_t frames, const int16_t* left, const int16_t* right, int16_t* dst);
void Deinterleave(uint32_t channels, uint32_t frames, const float* src, float* const* dst);
void Deinterleave(uint32_t channels, uint32_t frames, const double* src, double* const* dst);
void Deinterleave(uint32_t frames, const int16_t* src, int16_t* left, int16_t* right);

// Conversions. _Sfs forms scale by 2^-s.
void Convert_32f64f(uint32_t n, const float* src, double* dst);
void Convert_64f32f(uint32_t n, const double* src, float* dst);
void Convert_8u32f(uint32_t n, const uint8_t* src, float* dst);
void Convert_16s32f_Sfs(uint32_t n, const int16_t* src, float* dst, int s);
void Convert_16s64f_Sfs(uint32_t n, const int16_t* src, double* dst, int s);
void Convert_32s32f_Sfs(uint32_t n, const int32_t* src, float* dst, int s);
void Convert_32s64f_Sfs(uint32_t n, const int32_t* src, double* dst, int s);
// Saturating float-to-integer conversions; NaN gives the smallest integer.
// With rounding, halves go away from zero, except Convert_32f32s_Sfs with
// s = 0, which rounds halves to even; without rounding, values truncate.
void Convert_32f16s_Sfs(uint32_t n, const float* src, int16_t* dst, int s, bool round);
void Convert_32f32s_Sfs(uint32_t n, const float* src, int32_t* dst, int s, bool round);

// Rows of 0xAARRGGBB pixels: first pixel, row stride in pixels, width, rows.
// AddC: each of R, G, B becomes min(255, channel + colour channel).
// MulC: each of R, G, B becomes channel * (factor & 0xFF) / 255.
// Both set alpha to 255.
void PixelAddC(uint32_t colour, uint32_t* pixels, uint32_t stride, uint32_t width, uint32_t rows);
void PixelMulC(uint32_t factor, uint32_t* pixels, uint32_t stride, uint32_t width, uint32_t rows);

}  // namespace IPP
