/*
 * Measures how a signal resembles shifted copies of itself or of another signal, and fits linear
 * predictors to it. The frame-based part zero-pads a frame, takes its spectrum and turns the bin
 * powers back into lags, then evens out the window's taper with a table that Init builds by
 * running the same path on a constant frame; Init therefore has to come first. The Levinson
 * recursion starts from such lags, while the other two fits work on the samples themselves. A
 * separate per-sample part keeps running sums of lagged products without a transform.
 */
#include "dsp/blocks/Autocorrelation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace DSP {

namespace {
const double kPi = 3.14159265358979323846;
const float kTiny = 1.17549435e-38f;  // 2^-126
}  // namespace

// Autocorr

Autocorr::Autocorr(const Autocorr& other) { *this = other; }

// Rebuilds the tables from the two lengths instead of copying them, which gives this object FFTs
// of its own. An uninitialised source leaves the target as it was.
Autocorr& Autocorr::operator=(const Autocorr& other) {
  if (this != &other && other.initialised_) Init(other.length_, other.maxLag_, true);
  return *this;
}

void Autocorr::Init(unsigned length, unsigned maxLag, bool withCross) {
  if (maxLag == kDefault) maxLag = length;
  length_ = length;
  maxLag_ = maxLag;
  initialised_ = true;
  // The FFT must hold the frame plus the largest lag, or the circular result would wrap into the
  // lags wanted. Its size is the next power of two, at least 8: 300 samples with 100 lags need 400
  // and get 512. The 64-bit sum cannot overflow.
  const uint64_t need = static_cast<uint64_t>(length) + maxLag;
  uint32_t n = 8;
  if (need >= 9) {
    n = 16;
    while (n < need) n *= 2;
  }
  fftSize_ = n;
  bins_ = n / 2 + 1;
  if (!fft_ || fft_->Length() != n) {
    fft_.reset(new FFTImpl<double>(n));
    halfFft_.reset(new FFTImpl<double>(n / 2));
  }

  window_.resize(length);
  // A raised cosine sampled at half steps, so it is symmetric and averages 1. Length 4 gives about
  // 0.29, 1.71, 1.71, 0.29.
  for (unsigned i = 0; i < length; ++i)
    window_[i] = static_cast<float>(1.0 - std::cos((i + 0.5) * 2.0 * kPi / length));
  buffer_.assign(n, 0.0);
  spectrum_.assign(n + 2, 0.0);
  // Always sized, so that CrossCorrelate never writes past a missing buffer.
  (void)withCross;
  crossSpectrum_.assign(n + 2, 0.0);
  const unsigned half = n / 2;
  sinTable_.resize(half);
  cosTable_.resize(half);
  for (unsigned i = 0; i < half; ++i) {
    sinTable_[i] = std::sin(kPi * i / half);
    cosTable_[i] = std::cos(kPi * i / half);
  }
  // Entry length + k belongs to lag k, negative lags included. The table must hold ones while the
  // Compute call below runs, since that call multiplies by it.
  norm_.assign(2 * static_cast<size_t>(length), 1.0f);
  if (length == 0) return;

  // The correlation of a windowed constant is the bias that taper and shrinking overlap put on
  // each lag. Multiplying by its reciprocal cancels that bias, so a windowed frame of ones comes
  // out as 1. The cap of 1e12 covers lags where the correlation is almost 0.
  std::vector<float> ones(length, 1.0f), rw(length, 0.0f);
  Compute(ones.data(), rw.data(), kDefault, -1, true);
  auto reciprocal = [](float r) { return r > 1e-12f ? 1.0f / r : 1e12f; };
  for (unsigned k = 0; k < length; ++k) {
    const float v = reciprocal(rw[k]);
    norm_[length + k] = v;
    norm_[length - k] = v;  // k = 0 writes norm[L] again
  }
  norm_[0] = reciprocal(rw[length - 1]);
}

void Autocorr::LoadFrame(const float* frame, unsigned length, bool applyWindow) {
  const unsigned n = fftSize_;
  // The window fits the full length alone, so a shorter frame is copied without it.
  if (applyWindow && length == length_) {
    for (unsigned i = 0; i < length; ++i) buffer_[i] = frame[i] * window_[i];
  } else {
    std::copy(frame, frame + length, buffer_.begin());
  }
  std::fill(buffer_.begin() + length, buffer_.begin() + n, 0.0);
}

void Autocorr::Correlate(const float* frame, float* out, unsigned n, unsigned length, bool applyWindow, Power kind,
                         float exponent, bool normalise) {
  const unsigned N = fftSize_;
  const unsigned half = N / 2;
  LoadFrame(frame, length, applyWindow);
  fft_->Forward(buffer_.data(), spectrum_.data());

  // Powers of bins 0..N/2 into the frame buffer.
  double* P = buffer_.data();
  for (unsigned m = 0; m <= half; ++m) {
    const double re = spectrum_[2 * m], im = spectrum_[2 * m + 1];
    double p = re * re + im * im;
    if (kind == Power::Magnitude) {
      p = std::sqrt(p);
    } else if (kind == Power::Generalized) {
      // The exponent acts on the squared magnitude, so 0.5 equals the Magnitude case. Empty bins
      // stay 0, where pow would give 1 for exponent 0 and infinity for a negative one.
      p = p > 0.0 ? std::pow(p, static_cast<double>(exponent)) : 0.0;
    }
    P[m] = p;
  }

  // Cosine transform of the N/2 + 1 powers through a real FFT of N/2 points.
  carry_ = 0.5 * (P[0] - P[half]);
  P[0] = 0.5 * (P[0] + P[half]);
  for (unsigned m = 1; m < half / 2; ++m) {
    const unsigned mm = half - m;
    const double g = P[m], h = P[mm];
    const double l = 0.5 * (g + h);
    const double d = g - h;
    P[m] = l - sinTable_[m] * d;
    P[mm] = l + sinTable_[m] * d;
    carry_ += cosTable_[m] * d;
  }
  double* Q = spectrum_.data();
  halfFft_->Forward(P, Q);

  const unsigned direct = std::min(n, half);
  for (unsigned k = 0; k <= direct; ++k) {
    if ((k & 1u) == 0) {
      out[k] = static_cast<float>(Q[k]);  // Re Q[k/2]
    } else {
      // Each odd lag is the previous odd one minus an imaginary part, so the loop must visit the
      // lags in order from 0.
      carry_ -= Q[k];  // Im Q[(k-1)/2]
      const float c = static_cast<float>(carry_);
      out[k] = std::fabs(c) <= kTiny ? 0.0f : c;
    }
  }
  // The circular result is symmetric about N/2: R(k) = R(N - k).
  for (unsigned k = half + 1; k <= n; ++k) out[k] = out[N - k];

  if (normalise)
    for (unsigned k = 0; k <= n; ++k) out[k] *= norm_[length_ + k];
}

// Writes lags 0 to n, so out needs n + 1 floats: with 256 samples, maxLag 40 gives 41 values and
// maxLag 300 is cut to 255. A negative or too large length means the full frame, and length 0
// leaves out untouched.
void Autocorr::Compute(const float* frame, float* out, unsigned maxLag, int length, bool applyWindow) {
  const unsigned len = (length < 0 || static_cast<unsigned>(length) > length_) ? length_ : static_cast<unsigned>(length);
  if (len == 0) return;
  const unsigned n = (maxLag != kDefault && maxLag < len) ? maxLag : len - 1;
  Correlate(frame, out, n, len, applyWindow, Power::Squared, 1.0f, true);
}

void Autocorr::ComputeGeneralized(const float* frame, float* out, unsigned maxLag, int length, bool applyWindow,
                                  float exponent) {
  const unsigned len = (length < 0 || static_cast<unsigned>(length) > length_) ? length_ : static_cast<unsigned>(length);
  if (len == 0) return;
  const unsigned n = (maxLag != kDefault && maxLag < len) ? maxLag : len - 1;
  Correlate(frame, out, n, len, applyWindow, Power::Generalized, exponent, true);
}

void Autocorr::ComputeFromMagnitude(const float* frame, float* out, unsigned maxLag, int length, bool applyWindow,
                                    bool normalise) {
  const unsigned len = (length < 0 || static_cast<unsigned>(length) > length_) ? length_ : static_cast<unsigned>(length);
  if (len == 0) return;
  const unsigned n = (maxLag != kDefault && maxLag < len) ? maxLag : len - 1;
  Correlate(frame, out, n, len, applyWindow, Power::Magnitude, 1.0f, normalise);
}

// Fills 2 * lags + 1 values with lag 0 at out[lags]; a negative maxLag means len / 2 - 1, so 256
// samples give 127 lags each way. A positive lag means x comes later: a pulse at 13 in x and at 10
// in y peaks at out[lags + 3].
void Autocorr::CrossCorrelate(const float* x, const float* y, float* out, int maxLag, int length, bool applyWindow,
                              bool phaseWeighting) {
  const unsigned len = (length < 0 || static_cast<unsigned>(length) > length_) ? length_ : static_cast<unsigned>(length);
  if (len == 0) return;
  if (maxLag < 0) maxLag = static_cast<int>(len / 2) - 1;
  if (maxLag < 0) maxLag = 0;
  const unsigned lags = std::min(static_cast<unsigned>(maxLag), length_ - 1);
  const unsigned N = fftSize_;

  LoadFrame(x, len, applyWindow);
  fft_->Forward(buffer_.data(), spectrum_.data());
  if (applyWindow && len == length_) {
    for (unsigned i = 0; i < len; ++i) buffer_[i] = y[i] * window_[i];
  } else {
    std::copy(y, y + len, buffer_.begin());
  }
  // Reversing a real signal in time conjugates its spectrum, which makes the product below a
  // correlation and not a convolution.
  std::reverse(buffer_.begin() + 1, buffer_.begin() + N);  // circular time reversal
  fft_->Forward(buffer_.data(), crossSpectrum_.data());

  for (unsigned m = 0; m < bins_; ++m) {
    const double ar = spectrum_[2 * m], ai = spectrum_[2 * m + 1];
    const double br = crossSpectrum_[2 * m], bi = crossSpectrum_[2 * m + 1];
    double zr = ar * br - ai * bi;
    double zi = ar * bi + ai * br;
    if (phaseWeighting) {
      // Dividing by the square root of the magnitude turns a product of size 16 into 4 and keeps
      // its phase, so strong bins dominate less. The small constant avoids 0 / 0 in empty bins.
      const double d = std::sqrt(std::sqrt(zr * zr + zi * zi)) + 1e-20;
      zr /= d;
      zi /= d;
    }
    spectrum_[2 * m] = zr;
    spectrum_[2 * m + 1] = zi;
  }
  fft_->Inverse(spectrum_.data(), buffer_.data());
  const double* c = buffer_.data();
  for (unsigned i = 0; i < lags; ++i) out[i] = static_cast<float>(c[N - lags + i] * norm_[length_ - lags + i]);
  for (unsigned i = 0; i <= lags; ++i) out[lags + i] = static_cast<float>(c[i] * norm_[length_ + i]);
}

// LpcCoeffs

void LpcCoeffs::Reserve(unsigned order) {
  a_.reserve(order + 1);
  b_.reserve(order + 1);
}

// Reads r[0] to r[order] and returns predictor weights behind a leading 1: r = {1, 0.5} gives {1,
// 0.5}. A positive lambda enlarges the divisor and shrinks the reflection; with lambda 1 the
// weight is 0.5 / 1.5, about 0.33.
void LpcCoeffs::Levinson(unsigned order, const float* r, float* out, double lambda) {
  if (r[0] == 0.0f) {
    out[0] = 1.0f;
    for (unsigned m = 1; m <= order; ++m) out[m] = 0.0f;
    return;
  }
  if (a_.size() < order + 1) {
    a_.resize(order + 1);
    b_.resize(order + 1);
  }
  double* a = a_.data();
  double* b = b_.data();
  std::fill(a, a + order + 1, 0.0);
  std::fill(b, b + order + 1, 0.0);
  a[0] = b[0] = 1.0;
  double E = r[0];
  for (unsigned i = 0; i < order; ++i) {
    double g = r[i + 1];
    for (unsigned m = 1; m <= i; ++m) g -= static_cast<double>(r[i + 1 - m]) * b[m];
    const double s = E < 0 ? -1.0 : 1.0;
    const double den = E + s * lambda * std::fabs(g);
    // A vanished prediction error (a perfectly predictable input with
    // lambda 0) leaves nothing to refine: the reflection stays 0.
    const double k = den != 0.0 ? g / den : 0.0;
    a[i + 1] = k;
    for (unsigned m = 1; m <= i; ++m) a[m] = b[m] - b[i + 1 - m] * k;
    E *= 1.0 - k * k;
    // After the swap b holds the newest coefficients, which is why the result is read from b.
    std::swap(a, b);
  }
  for (unsigned m = 0; m <= order; ++m) out[m] = static_cast<float>(b[m]);
}

// Each step picks the reflection that minimises the forward and backward errors together. The
// result is the error filter, with signs opposite to Levinson's. With nothing to measure c stays
// 1, so a silent frame at order 1 gives {1, -1}.
void LpcCoeffs::Burg(const float* x, unsigned n, float* out, unsigned order) {
  std::vector<double> f(x, x + n), bw(x, x + n), fOld(n), bOld(n);
  std::vector<double> a(order + 1, 0.0), aOld(order + 1, 0.0);
  a[0] = 1.0;
  for (unsigned k = 1; k <= order; ++k) {
    double c = 1.0;
    if (k < n) {
      double num = 0, den = 0;
      for (unsigned m = k; m < n; ++m) {
        num += f[m] * bw[m - 1];
        den += f[m] * f[m] + bw[m - 1] * bw[m - 1];
      }
      if (den != 0.0) c = 2.0 * num / den;
    }
    fOld = f;
    bOld = bw;
    for (unsigned m = k + 1; m < n; ++m) f[m] = fOld[m] - c * bOld[m - 1];
    for (unsigned m = k; m < n; ++m) bw[m] = bOld[m - 1] - c * fOld[m];
    aOld = a;
    a[k] = -c;
    for (unsigned m = 1; m < k; ++m) a[m] = aOld[m] - c * aOld[k - m];
  }
  for (unsigned i = 0; i <= order; ++i) out[i] = static_cast<float>(a[i]);
}

// Row l predicts x[l + order] from the samples before it, oldest first, so out[1] belongs to the
// oldest one. Signs are those of the error filter. When n does not exceed order, the result is a 1
// followed by zeros.
void LpcCoeffs::LeastSquares(const float* x, unsigned n, float* out, unsigned order) {
  out[0] = 1.0f;
  if (order == 0) return;
  for (unsigned m = 1; m <= order; ++m) out[m] = 0.0f;
  if (n <= order) return;
  const unsigned rows = n - order;
  std::vector<double> A(static_cast<size_t>(rows) * order), y(rows), c(order, 0.0);
  for (unsigned l = 0; l < rows; ++l) {
    for (unsigned m = 0; m < order; ++m) A[static_cast<size_t>(l) * order + m] = x[l + m];
    y[l] = x[l + order];
  }
  LeastSquaresQR(A.data(), rows, order, y.data(), c.data());
  for (unsigned m = 0; m < order; ++m) out[1 + m] = static_cast<float>(-c[m]);
}

// Householder QR with column pivoting; A and y are overwritten. Unknowns beyond the rank found are
// set to 0, so a zero matrix gives a zero solution.
void LeastSquaresQR(double* A, unsigned rows, unsigned cols, double* y, double* solution) {
  auto at = [&](unsigned r, unsigned c) -> double& { return A[static_cast<size_t>(r) * cols + c]; };
  std::vector<unsigned> perm(cols);
  for (unsigned j = 0; j < cols; ++j) perm[j] = j;
  std::vector<double> diag(cols, 0.0);
  const unsigned steps = std::min(rows, cols);

  // Column 2-norm of rows from..rows-1, scaled by its largest element.
  auto columnNorm = [&](unsigned col, unsigned from) {
    double big = 0;
    for (unsigned r = from; r < rows; ++r) big = std::max(big, std::fabs(at(r, col)));
    if (big == 0) return 0.0;
    double s = 0;
    for (unsigned r = from; r < rows; ++r) {
      const double v = at(r, col) / big;
      s += v * v;
    }
    return big * std::sqrt(s);
  };

  unsigned rank = steps;
  double tolerance = 0;
  for (unsigned k = 0; k < steps; ++k) {
    unsigned best = k;
    double bestNorm = -1;
    for (unsigned j = k; j < cols; ++j) {
      const double nj = columnNorm(j, k);
      if (nj > bestNorm) {
        bestNorm = nj;
        best = j;
      }
    }
    if (best != k) {
      for (unsigned r = 0; r < rows; ++r) std::swap(at(r, k), at(r, best));
      std::swap(perm[k], perm[best]);
    }
    if (k == 0) tolerance = 1e-12 * bestNorm;
    if (bestNorm <= tolerance) {
      rank = k;  // the remaining columns are (numerically) zero
      break;
    }
    // Householder reflection taking column k to (alpha, 0, ...).
    const double alpha = at(k, k) > 0 ? -bestNorm : bestNorm;
    const double v0 = at(k, k) - alpha;
    at(k, k) = v0;
    double vnorm2 = v0 * v0;
    for (unsigned r = k + 1; r < rows; ++r) vnorm2 += at(r, k) * at(r, k);
    if (vnorm2 > 0) {
      for (unsigned j = k + 1; j < cols; ++j) {
        double s = 0;
        for (unsigned r = k; r < rows; ++r) s += at(r, k) * at(r, j);
        s = 2 * s / vnorm2;
        for (unsigned r = k; r < rows; ++r) at(r, j) -= s * at(r, k);
      }
      double s = 0;
      for (unsigned r = k; r < rows; ++r) s += at(r, k) * y[r];
      s = 2 * s / vnorm2;
      for (unsigned r = k; r < rows; ++r) y[r] -= s * at(r, k);
    }
    diag[k] = alpha;
  }

  // Back-substitution on the leading rank x rank triangle; the rest is 0.
  std::vector<double> z(cols, 0.0);
  for (int i = static_cast<int>(rank) - 1; i >= 0; --i) {
    double s = y[i];
    for (unsigned j = i + 1; j < rank; ++j) s -= at(i, j) * z[j];
    z[i] = s / diag[i];
  }
  for (unsigned j = 0; j < cols; ++j) solution[perm[j]] = z[j];
}

// LaggedProductSums

void LaggedProductSums::Init(unsigned window, unsigned minLag, unsigned maxLag) {
  window_ = window;
  minLag_ = minLag;
  maxLag_ = std::max(maxLag, minLag);
  position_ = 0;
  ring_.assign(std::max<uint32_t>(maxLag_, 1), 0.0f);
  const unsigned lags = maxLag_ - minLag_ + 1;
  sums_.assign(lags, RunningSumInt());
  weights_.assign(lags, 0.0f);
  for (unsigned i = 0; i < lags; ++i) {
    const unsigned lag = minLag_ + i;
    sums_[i].Init(window, 1.0f, 0.0f);
    // With window 100 and lag 16 of 64 this is 0.5 * 100 = 50, and the weight is 100 / 50 = 2. The
    // minimum of 1 below covers lag 0.
    const double w = maxLag_ > 0 ? std::sqrt(static_cast<double>(lag) / maxLag_) * window : 0.0;
    const double rounded = std::floor(w + 0.5);
    weights_[i] = static_cast<float>(window / std::max(rounded, 1.0));
  }
}

void LaggedProductSums::Process(float* out, float x) {
  const uint32_t size = static_cast<uint32_t>(ring_.size());
  for (unsigned i = 0; i < sums_.size(); ++i) {
    const uint32_t lag = minLag_ + i;
    // Lag 0 is the current sample, which the ring does not hold yet.
    const float past = lag == 0 ? x : ring_[(position_ + size - lag % size) % size];
    // The clamp bounds what one sample can add to a sum, however large the input.
    const float d = std::min(1.0f, std::max(-1.0f, past * x));
    out[i] = sums_[i].Process(d);
  }
  // Stored after the loop, because a lag equal to the ring size reads this very slot and needs the
  // old sample: with size 4 and position 1, lag 4 reads slot 1 and lag 3 slot 2.
  ring_[position_] = x;
  if (++position_ >= size) position_ = 0;
}

}  // namespace DSP
