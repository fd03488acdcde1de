#pragma once

#include <memory>
#include <vector>

#include "dsp/kernels/RealFFT.h"

namespace DSP {

// Band-limited interpolation of each channel at F points per sample. With F
// 2, 4, 8 or 16 it doubles the rate F's log2 times: the first doubling by a
// Kaiser-windowed sinc over T input samples, which sets how close to the
// Nyquist frequency the result follows the signal, the later ones, whose
// signal fills only half of their band, by a short one (16 taps). Other
// factors use one Kaiser-windowed sinc over T samples for all F points.
// For input sample m of a call it writes the values at m - Delay() + p/F,
// p = 0 .. F-1; the value at p = 0 is the input sample itself. Every value
// is the same sum in the same order whatever the block boundaries, so the
// result does not depend on how the signal is cut into blocks.
class TruePeakInterpolator {
 public:
  // Allocates; maxBlock is the longest call. T is even.
  void Init(unsigned channels, unsigned factor, unsigned taps, float beta, unsigned maxBlock);
  void Reset();
  // n input samples of channel c; out receives n * F values.
  void Process(unsigned c, const float* in, unsigned n, float* out);
  // The same values laid out by phase: the value at p / F of input m into
  // rows[p * stride + m] (with F 8 by doublings, without the interleaved
  // values).
  void ProcessRows(unsigned c, const float* in, unsigned n, float* rows, unsigned stride);
  // ProcessRows where only values over `limit` matter. Window m of the rows
  // is the values of column m - 1 at phases 2 .. 7 and of column m at
  // phases 0 .. 5 (column -1 the last one of the call before); bounds[g]
  // bounds the magnitudes of the values of windows 8 g .. 8 g + 7 (the last
  // group up to n) and their Catmull-Rom refinement between two of them,
  // from the first doubling's values and their second differences. Where bounds[g] < limit the group's columns may be left
  // unwritten (the later doublings do not run for them); every other group
  // and the last column are written as ProcessRows writes them. A channel
  // runs through this or ProcessRows, either at any call. With F 8 by
  // doublings only; other forms write every value and bounds of +inf.
  void ProcessRowsOver(unsigned c, const float* in, unsigned n, float limit, float* rows, unsigned stride,
                       float* bounds);

  unsigned Factor() const { return F_; }
  unsigned Taps() const { return T_; }
  // Direct form: weight of input m - T + 1 + i in phase p of input m.
  float Tap(unsigned i, unsigned p) const { return rows_[std::size_t(p) * T_ + i]; }
  // Doublings (none for the direct form): the weights of stage s, input i of
  // its window lying Taps(s) / 2 - 1/2 - i before the half-way point.
  unsigned Stages() const { return unsigned(doublings_.size()); }
  const std::vector<float>& StageTaps(unsigned s) const { return doublings_[s].h; }
  // Delay of the interpolated stream in input samples.
  unsigned Delay() const { return delay_; }
  static unsigned DelayFor(unsigned factor, unsigned taps);
  // ProcessRowsOver's bounds: how far the later doublings and the refinement
  // may rise over the first doubling's values, per unit of the largest
  // second difference of those values nearby.
  static constexpr float kCurvature = 0.36f;

 private:
  // One doubling: the value half-way between the middle two of its last
  // `taps` inputs, weighted by h.
  struct Doubling {
    unsigned taps = 0;
    std::vector<float> h;
    bool symmetric = false;  // h[i] == h[taps - 1 - i] for every i
  };
  // A long symmetric first doubling in two parts: its taps on the newest
  // `block` inputs directly, the others by a fast convolution in partitions
  // of `block` taps, run once per frame of `block` inputs counted from the
  // reset. Every half-way value is the same two sums added in the same
  // order however the signal is cut into calls, and no later than the
  // direct form gives it.
  struct SplitDoubling {
    unsigned block = 0, parts = 0;
    unsigned floats = 0;              // a spectrum's 2 block + 2 values, padded to the vector width
    std::vector<float> head;          // weights of inputs n - block + 1 .. n
    std::vector<float> re, im;        // parts x floats: the partitions' spectra, (re, re) and (-im, im)
    std::unique_ptr<RealFFT> fft;     // 2 block points
    std::vector<float> time, spectrum;
    std::vector<const float*> rows;  // each partition's frame pair spectrum, for one frame
  };
  // Per channel: the spectra of the last `parts` frame pairs (a ring of
  // rows), the far taps' sums for the current frame (the second half of
  // `time`), the position in the frame.
  struct SplitState {
    std::vector<float> spectra, time;
    unsigned phase = 0, slot = 0;
  };
  static bool Doubles(unsigned factor);
  // The first doubling's half-way values of channel c's window line x (the
  // last taps - 1 inputs, then k new ones) into out[0 .. k).
  void FirstHalfway(unsigned c, const float* x, unsigned k, float* out);
  // A frame of channel c is complete; frame holds its last 2 block inputs.
  void NextTail(SplitState& s, const float* frame);
  void ProcessDirect(std::vector<float>& hist, const float* in, unsigned n, float* out);
  void ProcessDoublings(unsigned c, std::vector<std::vector<float>>& hist, const float* in, unsigned n, float* out);
  // limit 0 or less: every value.
  void ProcessPhases(unsigned c, const float* in, unsigned n, float* rows, unsigned stride, float limit = 0.0f,
                     float* bounds = nullptr);
  // The bounds of ProcessRowsOver for the k new columns of channel c's
  // first doubling rows a (inputs) and b (half-way values), read from
  // column -8.
  void WindowBounds(unsigned c, const float* a, const float* b, unsigned k, float* bounds);
  // The larger second difference about each of columns from .. k - 1; then
  // the last kBoundHistory of them moved to the front for the next call.
  void Curvature(unsigned c, const float* a, const float* b, unsigned from, unsigned k);
  void KeepCurvature(unsigned c, unsigned k);

  unsigned F_ = 1, T_ = 2, maxBlock_ = 0;
  unsigned delay_ = 1;  // DelayFor(F_, T_)
  std::vector<float> rows_;  // direct: F x T, rows_[p * T + i] weighs input m - T + 1 + i for phase p
  std::vector<Doubling> doublings_;
  // Per channel, per stage (one stage when direct): the last taps - 1
  // inputs of the stage, then room for one block of them and the vector
  // kernels' read-ahead.
  std::vector<std::vector<std::vector<float>>> history_;
  std::vector<float> halfway_;  // one stage's half-way points
  std::vector<float> firLanes_;  // the first doubling's inputs in lane form
  std::vector<float> interleaved_;  // one block of values for ProcessRows' other forms
  // ProcessRows' state for eight points, per channel: the second doubling's
  // input in 2 rows, the third's in 4. A channel runs through Process or
  // through ProcessRows, not both.
  std::vector<std::vector<std::vector<float>>> phaseRows_;
  // Per channel by phase: where the first stage's window line begins.
  std::vector<unsigned> phaseStart_;
  // Per channel by phase: the larger second difference of the first
  // doubling's values around each column (kBoundHistory of the calls before,
  // then one block).
  static constexpr unsigned kBoundHistory = 12;
  std::vector<std::vector<float>> curvature_;
  SplitDoubling split_;
  std::vector<SplitState> splitState_;
};

}  // namespace DSP
