#pragma once

#include <memory>
#include <vector>

#include "dsp/kernels/DataTail.h"
#include "dsp/kernels/RealFFT.h"
#include "dsp/kernels/ResampleInt.h"

namespace DSP {

// Kaiser-Bessel-derived window of even length n in double precision.
void KaiserBesselDerivedWindow(double* w, int n, double alpha);
// Periodic Blackman window at half-sample offsets.
void BlackmanWindow(float* w, unsigned n);

// Short-time Fourier analysis with overlapping windowed frames and weighted
// overlap-add resynthesis. Each hop of H input samples gives one spectrum of
// N + 2 floats per channel; resynthesis of unmodified spectra returns the
// input delayed by W - H samples.
class OversampledFilterbank {
 public:
  OversampledFilterbank();
  virtual ~OversampledFilterbank();

  virtual void Init(int channels, int sampleRate, int maxBlockSize);
  // N = 8 doubled while below seconds * 0.7 * rate; hop N / oversampling.
  void Configure(unsigned oversampling, int windowLength, float seconds, float windowShape);
  // windowShape: -1 Hann, -2 Blackman, >= 0 Kaiser-Bessel-derived with that
  // alpha, other negative values a Hann-weighted sinc with a Kaiser synthesis
  // window. windowLength -1 means N.
  void ConfigureSizes(int fftLength, int hop, int windowLength, float windowShape);
  virtual void Reset();

  // frames / H spectra per channel into spectra[c] + spectraOffset at a
  // stride of N + 2 floats.
  void Process(float** in, unsigned frames, float** spectra, int inOffset, int spectraOffset);
  void Synthesize(float** out, unsigned frames, float** spectra, int outOffset, int spectraOffset);

  static int GetLatencyFor(unsigned oversampling, int windowLength, float sampleRate, float seconds);
  static int GetHopFor(unsigned oversampling, float sampleRate, float seconds);

  std::vector<float> binLow;
  std::vector<float> binHigh;
  int maxBlockSize = 0;
  int numChannels = 0;
  int sampleRate = 0;
  int latency = 0;
  int fftLength = 0;
  int windowLength = 0;
  int hop = 0;
  int overlap = 0;
  RealFFT fft;
  std::vector<float> frame;
  std::vector<float> analysisWindow;
  std::vector<float> synthesisWindow;
  DataTailCirc inputHistory;
  DataTailCirc outputOverlap;

 private:
  static int FFTLengthFor(float sampleRate, float seconds);
  void Allocate();
  void BuildWindows(float windowShape);
};

// A process run at an integer multiple of the sample rate between an
// interpolator and a decimator.
class OversampleInt {
 public:
  // The tap count is raised to the next value = 2 (mod factor).
  OversampleInt(int channels, int maxBlockSize, unsigned factor, unsigned taps, float sampleRate, float kaiserShape);
  virtual ~OversampleInt();

  // frames base-rate inputs -> frames * factor outputs per channel.
  void Upsample(unsigned frames, float** in, float** out);
  // frames high-rate inputs -> frames / factor outputs per channel.
  void Downsample(unsigned frames, float** in, float** out);
  void Reset();
  // Delay of up- then down-sampling in base-rate samples.
  unsigned GetLatency() const { return (taps - 2) / factor; }

  std::unique_ptr<ResampleInt> up;
  std::unique_ptr<ResampleInt> down;
  unsigned taps = 0;
  unsigned factor = 1;
};

}  // namespace DSP
