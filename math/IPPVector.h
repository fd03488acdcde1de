#pragma once

#include <cstdint>

#include "TsBase/Util/CheckedValue.h"
#include "math/IPPTypes.h"

// Element-wise arithmetic, functions, complex conversions and reductions.
// Order of arguments: count, sources (an in-place array last among them),
// constants, destination. A count of 0 changes nothing and returns 0.
namespace IPP {

// Arithmetic with a constant.
void AddC(uint32_t n, float* srcDst, float c);
void AddC(uint32_t n, double* srcDst, double c);
void AddC(uint32_t n, int32_t* srcDst, int32_t c);
void AddC(uint32_t n, const float* src, float c, float* dst);
void AddC(uint32_t n, const int32_t* src, int32_t c, int32_t* dst);
void SubC(uint32_t n, float* srcDst, float c);
void SubC(uint32_t n, double* srcDst, double c);
void SubCRev(uint32_t n, float* srcDst, float c);
void SubCRev(uint32_t n, double* srcDst, double c);
void MulC(uint32_t n, float* srcDst, float c);
void MulC(uint32_t n, double* srcDst, double c);
void MulC(uint32_t n, const float* src, float c, float* dst);
void MulC(uint32_t n, const double* src, double c, double* dst);
void DivC(uint32_t n, float* srcDst, float c);
void DivC(uint32_t n, double* srcDst, double c);
// dst[i] = (src[i] - sub) * (1 / div).
void Normalize(uint32_t n, const float* src, float sub, float div, float* dst);
void Normalize(uint32_t n, const double* src, double sub, double div, double* dst);
void AddProductC(uint32_t n, const float* src, float* srcDst, float c);

// Arithmetic between vectors.
void Add(uint32_t n, const float* src, float* srcDst);
void Add(uint32_t n, const double* src, double* srcDst);
void Add(uint32_t n, const float* src1, const float* src2, float* dst);
void Add(uint32_t n, const double* src1, const double* src2, double* dst);
void Sub(uint32_t n, const float* src, float* srcDst);
void Sub(uint32_t n, const double* src, double* srcDst);
void Mul(uint32_t n, const float* src, float* srcDst);
void Mul(uint32_t n, const double* src, double* srcDst);
void Mul(uint32_t n, const float* src1, const float* src2, float* dst);
void Mul(uint32_t n, const double* src1, const double* src2, double* dst);
void Mul(uint32_t n, const Complex_Float* src, Complex_Float* srcDst);
void Mul(uint32_t n, const Complex_Double* src, Complex_Double* srcDst);
void Mul(uint32_t n, const Complex_Float* src1, const Complex_Float* src2, Complex_Float* dst);
void Mul(uint32_t n, const Complex_Double* src1, const Complex_Double* src2, Complex_Double* dst);
// Divisions write nothing when any divisor element equals 0.
void Div(uint32_t n, const float* src1, const float* src2, float* dst);
void Div(uint32_t n, const float* src, float* srcDst);
void Div(uint32_t n, const double* src, double* srcDst);
void AddProduct(uint32_t n, const float* src1, const float* src2, float* srcDst);
void AddProduct(uint32_t n, const Complex_Float* src1, const Complex_Float* src2, Complex_Float* srcDst);
// Split spectra: `bins` complex values as their real parts in [0, stride)
// and imaginary parts in [stride, 2 stride), stride a multiple of 8 with
// zeros past the bins. Interleaved into split and back.
void SplitSpectrum(uint32_t bins, uint32_t stride, const Complex_Float* src, float* split);
// out (interleaved) = a0 b0 + s at even bins, a0 b0 - s at odd ones, with
// s = ((a1 b1 + a2 b2) + ...) + a(count-1) b(count-1) over split spectra (s
// = 0 and no sum for count 1): each product and sum rounded as Mul and
// AddProduct round them, so the bits of those calls in that order.
void AlternatingProductSum(uint32_t bins, uint32_t stride, const float* const* a, const float* const* b,
                           uint32_t count, Complex_Float* out);
void MaxEvery(uint32_t n, const float* src, float* srcDst);
void MinEvery(uint32_t n, const float* src, float* srcDst);

// Element-wise functions.
void Abs(uint32_t n, const float* src, float* dst);
void Abs(uint32_t n, const double* src, double* dst);
void Abs(uint32_t n, float* srcDst);
void Abs(uint32_t n, double* srcDst);
void Sqrt(uint32_t n, const float* src, float* dst);
void Sqrt(uint32_t n, const double* src, double* dst);
void Sqrt(uint32_t n, float* srcDst);
void Sqrt(uint32_t n, double* srcDst);
void Exp(uint32_t n, const float* src, float* dst);
void Exp(uint32_t n, const double* src, double* dst);
void Exp(uint32_t n, float* srcDst);
void Exp(uint32_t n, double* srcDst);
void Ln(uint32_t n, const float* src, float* dst);
void Ln(uint32_t n, const double* src, double* dst);
void Ln(uint32_t n, float* srcDst);
void Cos(uint32_t n, const float* src, float* dst);
void Cos(uint32_t n, const double* src, double* dst);
void Clip(uint32_t n, float* srcDst, value_range<float> range);
// Values below the level become the level; NaN stays.
void Threshold_LT(uint32_t n, float* srcDst, float level);
void Threshold_LT(uint32_t n, double* srcDst, double level);
// Values above the level become the level; NaN stays.
void Threshold_GT(uint32_t n, float* srcDst, float level);
void Threshold_GT(uint32_t n, double* srcDst, double level);
// 1/x with the magnitude limited to 1/level (0 gives 1/level).
void Threshold_LTInv(uint32_t n, float* srcDst, float level);
void Threshold_LTInv(uint32_t n, double* srcDst, double level);
// 1/z, or (1/level, 0) where |z| < level; nothing for a null array or level <= 0.
void Threshold_LTInv(uint32_t n, Complex_Float* srcDst, float level);
void Threshold_LTInv(uint32_t n, Complex_Double* srcDst, double level);
// Reverses the order of the elements.
void Flip(uint32_t n, float* srcDst);
void Flip(uint32_t n, int32_t* srcDst);
void Flip(uint32_t n, double* srcDst);
void Flip(uint32_t n, int64_t* srcDst);
void Flip(uint32_t n, const float* src, float* dst);
void Flip(uint32_t n, const int32_t* src, int32_t* dst);
void Flip(uint32_t n, const double* src, double* dst);
void Flip(uint32_t n, const int64_t* src, int64_t* dst);

// Complex conversions; float* complex arrays hold interleaved (re, im) pairs.
void Magnitude(uint32_t n, const float* src, float* dst);
void Magnitude(uint32_t n, const Complex_Float* src, float* dst);
void Magnitude(uint32_t n, const double* re, const double* im, double* dst);
void PowerSpectrum(uint32_t n, const float* src, float* dst);
void PowerSpectrum(uint32_t n, const Complex_Float* src, float* dst);
void CartToPolar(uint32_t n, const float* src, float* mag, float* phase);
void PolarToCart(uint32_t n, const float* mag, const float* phase, float* dst);
void Real(uint32_t n, const float* src, float* dst);
void Real(uint32_t n, const Complex_Float* src, float* dst);
void Imag(uint32_t n, const float* src, float* dst);
void Imag(uint32_t n, const Complex_Float* src, float* dst);
// A null re or im array counts as zeros; both null writes nothing.
void RealToCplx(uint32_t n, const float* re, const float* im, float* dst);
void RealToCplx(uint32_t n, const float* re, const float* im, Complex_Float* dst);
void CplxToReal(uint32_t n, const float* src, float* re, float* im);
void CplxToReal(uint32_t n, const Complex_Float* src, float* re, float* im);

// Reductions.
float Sum(uint32_t n, const float* src);
double Sum(uint32_t n, const double* src);
float Max(uint32_t n, const float* src);
double Max(uint32_t n, const double* src);
float Min(uint32_t n, const float* src);
double Min(uint32_t n, const double* src);
// Index of the first largest (smallest) value; the value goes through out
// when given. n = 0 returns 0 and writes nothing.
uint32_t MaxIndex(uint32_t n, const float* src, float* outMax);
uint32_t MinIndex(uint32_t n, const float* src, float* outMin);
void MinMax(uint32_t n, const float* src, float* outMin, float* outMax);
// Single-precision mean in index order; NaN for n = 0.
float Mean(uint32_t n, const float* src);
// Population standard deviation; NaN for n = 0.
float StdDev(uint32_t n, const float* src);
// Squares in single precision, summed in double precision.
float Norm_L2(uint32_t n, const float* src);
// Norm_L2 of a and of b (the same bits each), their sums side by side.
void Norm_L2Pair(uint32_t n, const float* a, const float* b, float* normA, float* normB);
float DotProd(uint32_t n, const float* src1, const float* src2);
double DotProd(uint32_t n, const double* src1, const double* src2);

}  // namespace IPP
