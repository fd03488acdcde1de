#pragma once

#include <cstdint>

// Blocked FIR kernels over contiguous input lines. Every output is one sum
// over its taps in a fixed order, computed by the same operations whatever
// the number of outputs asked for, so a signal cut into blocks of any size
// gives the same values. Inputs are read up to kReadAhead values past the
// last one an output needs (the values read there do not reach the outputs).
namespace Simd {

constexpr int kReadAhead = 32;

// Interpolation by P phases: the output sequence (position k, phase p) in
// the order k * P + p, beginning at (0, firstPhase), `outputs` values:
//   out[k * P + p - firstPhase] = sum over i = 0 .. L - 1 of rows[p * L + i] * x[k + i],
// summed in increasing i. Requires 1 <= P <= kMaxPhases.
constexpr int kMaxPhases = 64;
void InterpolatePhases(const float* rows, int P, int L, const float* x, int firstPhase, int outputs, float* out);

// Decimation by D: out[m] = sum over i = 0 .. L - 1 of taps[i] * x[m D + i]
// for m = 0 .. outputs - 1, summed by residue r = i mod D (0 first), within
// a residue in increasing i. `lanes` is scratch of DecimateScratch(L, D,
// outputs) floats.
int DecimateScratch(int L, int D, int outputs);
void Decimate(const float* taps, int L, int D, const float* x, int outputs, float* out, float* lanes);

// Decimate(taps, L, 1, x, outputs, out, nullptr) to the same bits, for long
// filters: the inputs are first laid out by their position modulo eight, so
// that consecutive taps share seven of the eight input vectors they read.
// `lanes` is scratch of FirScratch(L, outputs) floats.
int FirScratch(int L, int outputs);
void Fir(const float* taps, int L, const float* x, int outputs, float* out, float* lanes);

// The same outputs for taps symmetric about their middle (taps[i] ==
// taps[L - 1 - i]), each input pair that shares a tap added first:
//   out[m] = sum over i < L / 2 of taps[i] * (x[m + i] + x[m + L - 1 - i])
//            (+ taps[L / 2] * x[m + L / 2] last when L is odd),
// summed in increasing i; within a few float roundings of the plain sum
// (half the multiplies, and in the lane form each input vector is loaded
// once per pass). `lanes` as for Fir.
void FirSymmetric(const float* taps, int L, const float* x, int outputs, float* out, float* lanes);
// FirSymmetric's outputs each after the input in the middle of its window:
// out[2 m] = x[m + L / 2 - 1], out[2 m + 1] = output m (a doubling of the
// rate); out is another array than x.
void FirSymmetricDoubling(const float* taps, int L, const float* x, int outputs, float* out, float* lanes);

// A doubling of a signal laid out by phase, P values to a column:
// z[P c + r] = in[r][c]. For q < columns and r < P, with j = P q + r,
//   out[2 r + 1][q] = sum over i < L / 2 of taps[i] * (z[first + j + i] + z[first + j + L - 1 - i]),
// summed as FirSymmetric sums it (the same bits), and
//   out[2 r][q] = z[first + j + L / 2 - 1],
// so that out holds the doubled signal by phase, 2 P values to a column.
// taps are symmetric, L even and P 1, 2, 4 or 8; reads each row up to
// column columns + (first + P + L) / P + 7.
void FirSymmetricDoublingPhases(const float* taps, int L, const float* const* in, int P, int first, int columns,
                                float* const* out);

// The causal part of a block's convolution, for outputs p in [from, to):
//   out[p] = sum over m = 0 .. p of x[m] * h[p - m], summed in increasing m,
// each output by the same operations whatever from and to (kCausalGroup
// outputs at a time from its multiples, the values past p times zero).
// `padded` is h after kCausalPadding zeros, readable up to the block's length
// rounded up to the group; x is read up to the multiple of the group at or
// after `to`, and must hold finite values (zeros where no sample has come
// yet) there.
constexpr int kCausalGroup = 64;
constexpr int kCausalPadding = kCausalGroup;
void CausalBlockSums(const float* padded, const float* x, int from, int to, float* out);

}  // namespace Simd

namespace Simd {

// Dot products of one tap row with the inputs of several channels in double
// precision: y[c] = sum over j < n of taps[j] * x[c][j]. Each channel sums in
// the same fixed order (eight interleaved partial sums, then groups of
// four, then single values, the partial sums added pairwise at the end).
void DotDouble(const double* taps, int n, const double* const* x, int channels, double* y);

// Many such products in one call, output k with its own row and input
// position: y[c][k] = sum over j < n of rows[k][j] * x[c][at[k] + j], each
// summed exactly as DotDouble sums it (the same bits). Outputs k, k + period,
// k + 2 period, ... run one after another, so that a row they share (every
// period-th output of a polyphase filter uses the same) is read from the
// cache the second time; period 1 is the plain order.
void DotDoubleOutputs(const double* const* rows, const uint64_t* at, int outputs, int period, int n,
                      const double* const* x, int channels, double* const* y);

}  // namespace Simd

namespace Simd {

// Products of rows with channels' inputs, most taps in single precision and
// the middle ones in double: y[c][k] = float(F + D) with
//   F = sum over j < n outside [wideFrom, wideTo) of rows[k][j] * x[c][at[k] + j]
//       in single precision (two interleaved 8-lane partial sums, then a
//       vector of 8, then single values, the lanes added pairwise),
//   D = sum over wideFrom <= j < wideTo of wideRows[k][j] * wideX[c][at[k] + j]
//       in double precision (two interleaved 4-lane partial sums),
// wideRows[k] and wideX[c] holding the same values as rows[k] and x[c] in
// double precision. Each output is summed in that fixed order whatever the
// outputs around it; outputs sharing a row run as DotDoubleOutputs runs
// them. wideFrom and wideTo are multiples of 8 with wideFrom <= wideTo <= n.
void DotSplitOutputs(const float* const* rows, const double* const* wideRows, int wideFrom, int wideTo,
                     const uint64_t* at, int outputs, int period, int n, const float* const* x,
                     const double* const* wideX, int channels, float* const* y);

// sum over j < n of a[j] * b[j] in single precision: two interleaved 8-lane
// partial sums, then a vector of 8, then single values, the lanes added in a
// fixed order at the end. The same operations for every call of a given n.
float DotFloat(const float* a, const float* b, int n);

}  // namespace Simd

namespace Simd {

// Up to eight consecutive outputs of a polyphase filter as the lanes of one
// vector, each input taken once for all of them. Lane i's taps cover rows
// start[i] .. end[i] - 1 of the group (start[0] = 0, start nondecreasing);
// row m of `taps` holds, in lane i, the tap lane i applies to the group's
// input m (zero outside its rows), except for the taps kept in double
// precision, which `wideTaps` holds in rows wideFrom .. wideFrom + wideLength
// - 1 (8 doubles a row, zero in `taps`). Rows skipFrom .. skipTo - 1 of
// `taps` are zero in every lane.
struct TapGroup {
  const float* taps = nullptr;
  const double* wideTaps = nullptr;
  const int* start = nullptr;
  const int* end = nullptr;
  int length = 0, lanes = 0;
  int wideFrom = 0, wideLength = 0;
  int skipFrom = 0, skipTo = 0;
};

// Lanes [from, to) of a group whose input row 0 lies at x[c] + at (and
// wideX[c] + at in double precision): y[c][i - from] = float(F + D) for
// lane i, F the sum of its single-precision products in four partial sums
// (row m into sum m mod 4, the sums added pairwise), D that of its double
// ones in two (m mod 2). Reads only the inputs of rows start[from] to the
// largest end[i] - 1 of the lanes run; a lane's value does not depend on the
// lanes run beside it (for finite inputs).
void GroupOutputs(const TapGroup& group, int from, int to, int64_t at, const float* const* x,
                  const double* const* wideX, int channels, float* const* y);

// GroupOutputs for a group whose taps are all in double precision
// (skipFrom 0 and skipTo its length): no single-precision input is read.
void GroupOutputsDouble(const TapGroup& group, int from, int to, int64_t at, const double* const* wideX,
                        int channels, float* const* y);

// GroupOutputs and the symmetric forms (FirSymmetric, FirSymmetricDoubling,
// FirSymmetricDoublingPhases) have forms for 512-bit vectors, the same sums
// in the same order in fewer instructions, which they run where the
// processor has them (and the build dispatches by processor). Whether they
// can, and, for tests of both forms, whether they may (they may unless told
// otherwise).
bool WideVectorsAvailable();
void AllowWideVectors(bool allowed);
// Available and allowed: whether the forms for 512-bit vectors run.
bool WideVectorsInUse();

}  // namespace Simd

namespace Simd {

// out[2 i] = a[i], out[2 i + 1] = b[i] for i < n; out is another array.
void Interleave2(const float* a, const float* b, int n, float* out);

// For each of `count` windows of eight values, window j at x + 8 j: its
// largest value and the position (0 .. 7) of the first value that large, as
// the loop that keeps the first strictly larger value finds them (a window
// holding a NaN is read by that loop itself).
void WindowPeaks8(const float* x, int count, float* peak, unsigned char* position);

}  // namespace Simd
