#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/kernels/RealFFT.h"
#include "dsp/kernels/RunningSmoothers.h"

namespace DSP {

// Windowed, window-normalised autocorrelations and cross-correlations of a
// frame through FFTs. Everything is sized in Init; the computations do not
// allocate. The transforms run in double precision: the window's own
// autocorrelation at the longest lags lies far below single-precision
// resolution of its value at lag 0, and its reciprocal is the normalisation.
class Autocorr {
 public:
  static const unsigned kDefault = static_cast<unsigned>(-1);

  Autocorr() = default;
  // Copies are set up alike (with transforms of their own).
  Autocorr(const Autocorr& other);
  Autocorr& operator=(const Autocorr& other);
  virtual ~Autocorr() = default;

  // maxLag kDefault means the frame length.
  void Init(unsigned length, unsigned maxLag = kDefault, bool withCross = false);

  // out[0..n] with n = maxLag when given and below the length, otherwise
  // length - 1. length -1 means the frame length (longer lengths are treated
  // as the frame length). The window is applied only to full-length frames.
  void Compute(const float* frame, float* out, unsigned maxLag = kDefault, int length = -1, bool applyWindow = true);
  // As Compute with every power value P replaced by P^exponent (0 for P <= 0).
  void ComputeGeneralized(const float* frame, float* out, unsigned maxLag, int length, bool applyWindow,
                          float exponent);
  // As Compute on magnitudes instead of powers; maxLag must be below the
  // length or kDefault. Divided by the window's autocorrelation only with
  // normalise.
  void ComputeFromMagnitude(const float* frame, float* out, unsigned maxLag, int length, bool applyWindow,
                            bool normalise);
  // out[0 .. 2 maxLag] for lags -maxLag .. maxLag of c[k] = sum x[n + k] y[n]
  // (circular over the transform length); maxLag -1 means length/2 - 1.
  void CrossCorrelate(const float* x, const float* y, float* out, int maxLag = -1, int length = -1,
                      bool applyWindow = true, bool phaseWeighting = false);

  unsigned GetLength() const { return length_; }
  unsigned GetFFTSize() const { return fftSize_; }
  const std::vector<float>& GetWindow() const { return window_; }

 private:
  enum class Power { Squared, Magnitude, Generalized };
  void Correlate(const float* frame, float* out, unsigned n, unsigned length, bool applyWindow, Power kind,
                 float exponent, bool normalise);
  void LoadFrame(const float* frame, unsigned length, bool applyWindow);

  uint32_t length_ = 0;
  uint32_t maxLag_ = 0;
  bool initialised_ = false;
  uint32_t fftSize_ = 0;
  uint32_t bins_ = 0;
  std::unique_ptr<FFTImpl<double>> fft_;
  std::unique_ptr<FFTImpl<double>> halfFft_;
  std::vector<double> buffer_;
  std::vector<float> window_;
  std::vector<float> norm_;
  std::vector<double> spectrum_;
  std::vector<double> crossSpectrum_;
  std::vector<double> sinTable_;
  std::vector<double> cosTable_;
  double carry_ = 0;
};

// Linear-prediction coefficients from an autocorrelation or a frame.
class LpcCoeffs {
 public:
  LpcCoeffs() = default;
  virtual ~LpcCoeffs() = default;

  // Reserves the work arrays for an order, keeping their contents.
  void Reserve(unsigned order);
  // Stabilised Levinson-Durbin recursion: out[0] = 1 and out[1..order] the
  // predictor x^[n] = sum out[m] x[n - m]. The lambda term keeps every
  // reflection coefficient below 1/lambda in magnitude. Does not allocate
  // within the reserved order.
  void Levinson(unsigned order, const float* r, float* out, double lambda);
  // Burg's method: the prediction-error filter 1 + sum out[m] z^-m.
  void Burg(const float* x, unsigned n, float* out, unsigned order);
  // Covariance method by least squares: out[0] = 1 and out[1 + m] = -c[m],
  // where c[m] weighs the sample order - m steps back.
  void LeastSquares(const float* x, unsigned n, float* out, unsigned order);

 private:
  std::vector<double> a_;
  std::vector<double> b_;
};

// Solves min |A c - y| by Householder QR with column pivoting. A is rows x
// cols, row-major, and is overwritten, as is y; solution receives cols values.
// Columns whose remaining norm falls to 1e-12 of the largest column norm
// (rank deficiency) get the value 0.
void LeastSquaresQR(double* matrix, unsigned rows, unsigned cols, double* rhs, double* solution);

// Running sums over a window of the products x[n] x[n - lag] for every lag
// from minLag to maxLag.
class LaggedProductSums {
 public:
  void Init(unsigned window, unsigned minLag, unsigned maxLag);
  // One input sample; out receives maxLag - minLag + 1 sums.
  void Process(float* out, float x);
  // Per-lag weights window / round(sqrt(lag / maxLag) window), for callers.
  const std::vector<float>& GetWeights() const { return weights_; }
  unsigned GetNumLags() const { return static_cast<unsigned>(sums_.size()); }

 private:
  uint32_t window_ = 0;
  uint32_t minLag_ = 0;
  uint32_t maxLag_ = 0;
  uint32_t position_ = 0;
  std::vector<float> ring_;
  std::vector<float> weights_;
  std::vector<RunningSumInt> sums_;
};

}  // namespace DSP
