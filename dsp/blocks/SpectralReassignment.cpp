/*
 * Turns each hop of input into one frame of bin powers, shifted towards where the energy sits in
 * time and frequency. Init stores the sizes first, because windows, transforms and buffers derive
 * from them; both Process overloads lead to ProcessChannels. There a hop joins a circular history,
 * the newest N samples are transformed under two or three windows, and ratios of those spectra
 * give each bin's shift. The power is added into a ring of L_ rows, from which a row leaves once
 * no later hop can reach it.
 */
#include "dsp/blocks/SpectralReassignment.h"

#include <algorithm>
#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;

// Rounds the logarithm, not the size: 1000 gives 10 (9.97 + 0.5, cut) and a transform of 1024,
// while 1400 also gives 10 and so a transform shorter than M.
unsigned RoundedLog2(unsigned m) {
  const float l = std::log2(static_cast<float>(m));
  return static_cast<unsigned>(l + 0.5f);
}

}  // namespace

Reassignment::Reassignment() : lock_(std::make_shared<Atomic::CriticalSection>(String("Reass FFT CritSec"))) {}

Reassignment::Reassignment(const Reassignment& other) { *this = other; }

Reassignment& Reassignment::operator=(const Reassignment& other) {
  if (this == &other) return *this;
  doublePrecision = other.doublePrecision;
  gaussian_ = other.gaussian_;
  channels_ = other.channels_;
  N_ = other.N_;
  M_ = other.M_;
  fftLength_ = other.fftLength_;
  bins_ = other.bins_;
  hop_ = other.hop_;
  c_ = other.c_;
  L_ = other.L_;
  widthFactor_ = other.widthFactor_;
  sigma_ = other.sigma_;
  h_ = other.h_;
  dh_ = other.dh_;
  th_ = other.th_;
  hF_ = other.hF_;
  dhF_ = other.dhF_;
  thF_ = other.thF_;
  floatBuffers_ = other.floatBuffers_;
  doubleBuffers_ = other.doubleBuffers_;
  ring_ = other.ring_;
  converted_ = other.converted_;
  // Buffer copies hold no frames: the copy starts as after Reset.
  floatBuffers_.history.Reset(0.0f);
  if (doubleBuffers_.history.numChannels > 0) doubleBuffers_.history.Reset(0.0);
  ring_.Reset(0.0f);
  floatBuffers_.writePos = doubleBuffers_.writePos = 0;
  ringIndex_ = 0;
  fft_ = other.fft_;
  fftDouble_ = other.fftDouble_;
  lock_ = other.lock_;
  return *this;
}

Reassignment::~Reassignment() = default;

void Reassignment::Init(unsigned channels, unsigned N, unsigned M, unsigned hop, unsigned c) {
  channels_ = channels;
  N_ = N;
  M_ = M;
  bins_ = M / 2 + 1;
  hop_ = hop;
  c_ = c;
  L_ = 2 * c + 1;
  // Both branches read N_, M_ and hop_, so the sizes are stored above. A user window survives only
  // when its length equals N.
  if (gaussian_ || h_.size() != N) {
    SetGaussianWindow(widthFactor_);
  } else {
    UpdateWindows();
  }
  const unsigned order = RoundedLog2(std::max(M, 1u));
  fftLength_ = 1u << order;
  // A transform of the right order is kept. A new one replaces only this object's pointer, so
  // copies sharing the old FFT are unaffected.
  if (!fft_ || static_cast<unsigned>(fft_->order) != order) fft_ = std::make_shared<FloatFFT>(fftLength_);
  if (doublePrecision && (!fftDouble_ || static_cast<unsigned>(fftDouble_->order) != order))
    fftDouble_ = std::make_shared<DoubleFFT>(fftLength_);
  SizeBuffers();
  ringIndex_ = 0;
}

void Reassignment::SizeBuffers() {
  const int ch = static_cast<int>(channels_);
  // The frame and spectra also fit a transform longer than M and a window
  // longer than the transform, so that no size mismatch reads past them.
  const int frame = static_cast<int>(std::max({M_, N_, fftLength_}));
  const int spectrum = static_cast<int>(std::max(M_, fftLength_)) + 2;
  auto size = [&](auto& b) {
    b.history.Init(ch, 0, static_cast<int>(4 * N_), 0, true);
    b.frame.Init(ch, 0, frame, 0, true);
    b.spectrumH.Init(ch, 0, spectrum, 0, true);
    b.spectrumD.Init(ch, 0, spectrum, 0, true);
    b.spectrumT.Init(ch, 0, spectrum, 0, true);
    b.writePos = 0;
  };
  size(floatBuffers_);
  if (doublePrecision) {
    size(doubleBuffers_);
  } else {
    // Emptying these makes the double Process take the converted path even when fftDouble_ remains
    // from an earlier Init.
    doubleBuffers_ = Buffers<double>();
  }
  converted_.Init(ch, 0, static_cast<int>(std::max(hop_, 1u)), 0, true);
  ring_.Init(ch, 0, static_cast<int>(bins_ * L_), 0, true);
}

void Reassignment::SetGaussianWindow(float widthFactor) {
  widthFactor_ = widthFactor;
  gaussian_ = true;
  h_.resize(N_);
  const float width = static_cast<float>(N_) * widthFactor;
  const double denominator = width * width;  // formed in single precision
  const double centre = N_ / 2.0;
  for (unsigned i = 0; i < N_; ++i) {
    const double t = i + 0.5 - centre;
    h_[i] = std::exp(-t * t / denominator);
  }
  UpdateWindows();
}

void Reassignment::SetWindow(const double* window, unsigned n) {
  gaussian_ = false;
  h_.assign(window, window + n);
  if (n == N_) UpdateWindows();
}

void Reassignment::UpdateWindows() {
  const unsigned N = N_;
  double energy = 0;
  for (double v : h_) energy += v * v;
  // Scales the sum of squares to N, so four samples of 2 become four of 1; an all-zero window is
  // left alone.
  if (energy > 0) {
    const double scale = std::sqrt(N / energy);
    for (double& v : h_) v *= scale;
  }
  // sigma_ is the root mean square distance from the centre, weighted by the upper half alone,
  // which takes the window to be symmetric.
  const unsigned half = N / 2;
  double moment = 0, mass = 0;
  for (unsigned j = 0; j < half; ++j) {
    moment += (j + 0.5) * (j + 0.5) * h_[half + j];
    mass += h_[half + j];
  }
  sigma_ = (mass > 0 && moment > 0) ? std::sqrt(moment / mass) : 0.0;

  const double centre = N / 2.0;
  dh_.assign(N, 0.0);
  // The derivative of a Gaussian is proportional to time times the window, so dh_ also serves as
  // the time-ramped window and th_ stays empty. The factor f expresses the frequency shift in
  // bins.
  if (gaussian_) {
    th_.clear();
    const double f = sigma_ > 0 ? M_ / (2 * kPi * sigma_ * sigma_) : 0.0;
    for (unsigned j = 0; j < N; ++j) dh_[j] = f * h_[j] * (j - centre + 0.5);
  } else {
    const double e = -static_cast<double>(M_) / (4 * kPi);
    if (N == 1) {
      dh_[0] = 0;
    } else if (N > 1) {
      dh_[0] = e * h_[0];
      for (unsigned j = 1; j + 1 < N; ++j) dh_[j] = e * (h_[j + 1] - h_[j - 1]);
      dh_[N - 1] = -e * h_[N - 1];
    }
    th_.resize(N);
    for (unsigned j = 0; j < N; ++j) th_[j] = (j - centre + 0.5) * h_[j] / (hop_ > 0 ? hop_ : 1);
  }
  hF_.assign(h_.begin(), h_.end());
  dhF_.assign(dh_.begin(), dh_.end());
  thF_.assign(th_.begin(), th_.end());
}

void Reassignment::Reset() {
  floatBuffers_.history.Reset(0.0f);
  floatBuffers_.writePos = 0;
  if (doubleBuffers_.history.numChannels > 0) doubleBuffers_.history.Reset(0.0);
  doubleBuffers_.writePos = 0;
  ring_.Reset(0.0f);
  ringIndex_ = 0;
}

template <typename T, typename FFT>
void Reassignment::ProcessChannels(T* const* in, float** out, int inOffset, unsigned outOffset, Buffers<T>& b,
                                   FFT& fft, const std::vector<T>& h, const std::vector<T>& dh,
                                   const std::vector<T>& th, bool precise) {
  const unsigned N = N_, cap = 4 * N_, bins = bins_, L = L_, c = c_;
  if (cap == 0 || bins == 0 || hop_ == 0) return;
  // Circular append of hop samples; a hop longer than the history keeps its end.
  const unsigned n = std::min(hop_, cap);
  const int skip = static_cast<int>(hop_ - n);
  const unsigned wp = b.writePos;
  // With N = 4, cap = 16, a hop of 4 and writePos 14, fit is 2, two samples wrap, newPos is 2 and
  // start is 14, so the frame reads 14, 15, 0, 1. writePos changes only after the channel loop
  // because every channel needs the same positions.
  const unsigned fit = std::min(n, cap - wp);
  const unsigned newPos = fit < n ? n - fit : wp + fit;
  const unsigned end = newPos;  // the history ends just before this position
  const unsigned start = (end + cap - N) % cap;

  // For the Gaussian, tauF cancels the factor f in dh_ and divides by the hop, so w is in frames
  // for either kind of window.
  const float tauF =
      gaussian_ ? static_cast<float>(2 * kPi * sigma_ * sigma_ / (static_cast<double>(M_) * hop_)) : 1.0f;
  const float timeLimit = static_cast<float>(N * 0.5 / hop_);
  const float freqLimit = static_cast<float>(M_ * 1.1 / sigma_);
  const float limit = 1.1f;

  for (unsigned ch = 0; ch < channels_; ++ch) {
    T* hist = b.history.channelPointers[ch];
    const T* src = in[ch] + inOffset + skip;
    std::copy(src, src + fit, hist + wp);
    if (fit < n) std::copy(src + fit, src + n, hist);

    T* frame = b.frame.channelPointers[ch];
    T* XH = b.spectrumH.channelPointers[ch];
    T* XD = b.spectrumD.channelPointers[ch];
    T* XT = b.spectrumT.channelPointers[ch];
    auto transform = [&](const std::vector<T>& window, T* dst) {
      for (unsigned i = 0; i < N; ++i) frame[i] = hist[(start + i) % cap] * window[i];
      // Only the transform is locked: the FFT object may be shared with copies, while the buffers
      // belong to this object.
      Atomic::ScopedLock hold(lock_.get());
      fft.Forward(frame, dst);
    };
    transform(h, XH);
    transform(dh, XD);
    if (!gaussian_) transform(th, XT);
    const T* time = gaussian_ ? XD : XT;

    float* ring = ring_.channelPointers[ch];
    // Row ringIndex_ + c is the one emitted on the previous call. With c = 2 and L = 5, index 0
    // emits row 3, and index 1 clears row 3 before shifted power can land in it.
    std::fill(ring + ((ringIndex_ + c) % L) * bins, ring + ((ringIndex_ + c) % L + 1) * bins, 0.0f);
    float* current = ring + ringIndex_ * bins;

    for (unsigned j = 0; j < bins; ++j) {
      const double xr = XH[2 * j], xi = XH[2 * j + 1];
      const double u = xr * xr + xi * xi;
      if (!precise) {
        if (u < 1e-30) continue;
        if (u < 1e-16) {
          current[j] += static_cast<float>(u);
          continue;
        }
      }
      const double inv = 1.0 / (u + 1e-15);
      const double tr = time[2 * j], ti = time[2 * j + 1];
      const double dr = XD[2 * j], di = XD[2 * j + 1];
      const float w = static_cast<float>((tr * xr + ti * xi) * inv) * tauF;  // Re(T conj X) / u
      const double a = (xr * di - xi * dr) * inv;                           // Im(D conj X) / u
      const float wn = w / timeLimit, an = static_cast<float>(a) / freqLimit;
      // Up to C = 1 the whole power may move. From there to 1.1 the moved part fades out, so C =
      // 1.05 gives k = 0.5: half the power moves and half stays.
      const float C = wn * wn * wn * wn + an * an * an * an;
      float k;
      if (C <= 1.0f) {
        k = 0.0f;
      } else if (C >= limit) {
        k = 1.0f;
      } else {
        k = (C - 1.0f) / (limit - 1.0f);
      }
      double E = j + a;
      // A shift past either end is mirrored back: with 513 bins, 513.5 becomes 510.5.
      if (E <= 0) {
        E = (precise ? 1e-6 : 1e-12) - E;
      } else if (E > bins - 1.0) {
        E = 2.0 * (bins - 1) - E;
      }
      // One mirror may not suffice for very short windows: keep the
      // contribution inside the row.
      if (!(E >= 0)) E = 0;
      if (E > bins - 1.0) E = bins - 1.0;

      // The negated comparison also catches NaN. The reach test keeps rows F and F + 1 within c
      // frames of the current one; beyond that the index would wrap onto an unrelated frame.
      if (!(C <= limit) || static_cast<float>(c) <= std::fabs(w) + 0.5f) {
        current[j] += static_cast<float>(u);
        continue;
      }
      long F = std::lround(static_cast<double>(w) - 0.5);
      if (precise && F > w) --F;
      // E = 3.25 gives i = 3 with shares 0.75 and 0.25; likewise w = 1.3 gives F = 1 with 0.7
      // early and 0.3 late. E = 0 rounds to -1, hence the clamp below.
      long i = std::lround(E - 0.5);
      if (i < 0) i = 0;
      const long r0 = ((static_cast<long>(ringIndex_) + F) % static_cast<long>(L) + L) % static_cast<long>(L);
      const long r1 = (r0 + 1) % static_cast<long>(L);
      const double r = (1.0 - k) * u;
      const double early = F + 1 - w, late = w - F;
      const double lowShare = (i + 1 - E) * r, highShare = (E - i) * r;
      float* row0 = ring + r0 * bins;
      float* row1 = ring + r1 * bins;
      row0[i] += static_cast<float>(lowShare * early);
      row1[i] += static_cast<float>(lowShare * late);
      if (static_cast<unsigned long>(i) + 1 < bins) {
        row0[i + 1] += static_cast<float>(highShare * early);
        row1[i + 1] += static_cast<float>(highShare * late);
      }
      // The part held back, k * u, stays in its own bin, so all shares together add up to u.
      current[j] += static_cast<float>(u - r);
    }

    float* done = ring + ((ringIndex_ + L - c % L) % L) * bins;
    if (!precise)
      for (unsigned j = 0; j < bins; ++j)
        if (done[j] < 1e-25f) done[j] = 0.0f;
    std::copy(done, done + bins, out[ch] + outOffset);
  }
  b.writePos = newPos;
  ringIndex_ = (ringIndex_ + 1) % L;
}

void Reassignment::Process(float** in, float** out, int inOffset, unsigned outOffset) {
  if (!fft_) return;
  ProcessChannels(in, out, inOffset, outOffset, floatBuffers_, *fft_, hF_, dhF_, thF_, false);
}

void Reassignment::Process(double** in, float** out, int inOffset, unsigned outOffset) {
  if (fftDouble_ && doubleBuffers_.history.numChannels == static_cast<int>(channels_)) {
    ProcessChannels(in, out, inOffset, outOffset, doubleBuffers_, *fftDouble_, h_, dh_, th_, true);
    return;
  }
  if (!fft_) return;
  for (unsigned ch = 0; ch < channels_; ++ch) {
    float* dst = converted_.channelPointers[ch];
    for (unsigned i = 0; i < hop_; ++i) dst[i] = static_cast<float>(in[ch][inOffset + i]);
  }
  ProcessChannels(converted_.channelPointers.data(), out, 0, outOffset, floatBuffers_, *fft_, hF_, dhF_, thF_, false);
}
