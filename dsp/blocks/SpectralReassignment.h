#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/CriticalSection.h"
#include "dsp/kernels/DataTail.h"
#include "math/IPPFFT.h"

// Reassigned power spectrogram of a multichannel signal: every hop one
// windowed frame per channel is transformed with the analysis window and its
// frequency-derivative window (and, for a user window, a time-ramped window);
// the power of every bin moves to the time and frequency where it is centred
// and is spread onto the neighbouring output bins and frames. Completed
// frames leave c hops later. Init allocates; Process does not.
//
// Copies share the FFT objects and the critical section "Reass FFT CritSec",
// which is held around every transform. Not for the audio thread.
class Reassignment {
 public:
  typedef IPP::FFTImpl<IPP::FFTState_Float, float> FloatFFT;
  typedef IPP::FFTImpl<IPP::FFTState_Double, double> DoubleFFT;

  Reassignment();
  Reassignment(const Reassignment& other);
  Reassignment& operator=(const Reassignment& other);
  virtual ~Reassignment();

  // Window length N, FFT length M (a power of two, M >= N), hop and reach c
  // in frames.
  void Init(unsigned channels, unsigned N, unsigned M, unsigned hop, unsigned c);
  void SetGaussianWindow(float widthFactor);
  // Any window; used when n equals the window length (otherwise the next
  // Init falls back to the Gaussian with the stored width factor).
  void SetWindow(const double* window, unsigned n);
  void Reset();

  // Consume hop samples of every channel from in[ch] + inOffset and write
  // one frame of bins powers to out[ch] + outOffset.
  void Process(float** in, float** out, int inOffset, unsigned outOffset);
  // Double-precision path; without doublePrecision at Init it runs the
  // single-precision path on the converted input.
  void Process(double** in, float** out, int inOffset, unsigned outOffset);

  unsigned GetNumBins() const { return bins_; }
  unsigned GetReach() const { return c_; }
  double GetSigma() const { return sigma_; }
  bool IsGaussian() const { return gaussian_; }
  float GetWidthFactor() const { return widthFactor_; }
  const std::vector<double>& GetWindow() const { return h_; }
  const std::shared_ptr<Atomic::CriticalSection>& GetCriticalSection() const { return lock_; }
  const std::shared_ptr<FloatFFT>& GetFloatFFT() const { return fft_; }

  // Set before Init to create the double-precision buffers and FFT.
  bool doublePrecision = false;

 private:
  template <typename T>
  struct Buffers {
    DSP::DataTailT<T> history, frame, spectrumH, spectrumD, spectrumT;
    unsigned writePos = 0;  // of every channel's circular history
  };

  void UpdateWindows();
  void SizeBuffers();
  template <typename T, typename FFT>
  void ProcessChannels(T* const* in, float** out, int inOffset, unsigned outOffset, Buffers<T>& buffers, FFT& fft,
                       const std::vector<T>& h, const std::vector<T>& dh, const std::vector<T>& th, bool precise);

  bool gaussian_ = true;
  unsigned channels_ = 0;
  unsigned N_ = 0;
  unsigned M_ = 0;
  unsigned fftLength_ = 0;
  unsigned bins_ = 0;
  unsigned hop_ = 0;
  unsigned c_ = 0;
  unsigned L_ = 1;
  unsigned ringIndex_ = 0;
  float widthFactor_ = 0.16f;
  double sigma_ = 0;

  std::vector<double> h_, dh_, th_;
  std::vector<float> hF_, dhF_, thF_;

  Buffers<float> floatBuffers_;
  Buffers<double> doubleBuffers_;
  DSP::DataTailT<float> ring_;
  DSP::DataTailT<float> converted_;

  std::shared_ptr<FloatFFT> fft_;
  std::shared_ptr<DoubleFFT> fftDouble_;
  std::shared_ptr<Atomic::CriticalSection> lock_;
};
