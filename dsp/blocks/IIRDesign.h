#pragma once

#include <map>
#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "dsp/kernels/BiquadCoeffs.h"
#include "dsp/kernels/RealFFT.h"

namespace DSP {

// Designs digital biquads for one sample rate by fitting analog magnitude
// shapes: the prototype is sampled on a grid of an auxiliary fit rate, given
// its minimum phase by the real cepstrum, fitted by least squares, mapped to
// the design rate and made stable and minimum-phase. The result follows the
// analog magnitude up to Nyquist. Not thread-safe: one design at a time.
class IIRDesign : noncopyable {
 public:
  static const unsigned kPoints = 129;
  static const unsigned kFFTLength = 256;

  explicit IIRDesign(float sampleRate);
  ~IIRDesign();

  void DesignLowPass(BiquadCoeffs& out, double f, double Q);
  void DesignHighPass(BiquadCoeffs& out, double f, double Q);
  void DesignLowShelf(BiquadCoeffs& out, double f, double g, double slope);
  void DesignShelf(BiquadCoeffs& out, double f, double g, double slope);  // high shelf
  void DesignPeak(BiquadCoeffs& out, double f, double g, double Q);
  void DesignLowShelfQ(BiquadCoeffs& out, double f, double g, double Q);
  void DesignHighShelfQ(BiquadCoeffs& out, double f, double g, double Q);
  // out may alias proto (as an array of six doubles).
  void FitAnalog(BiquadCoeffs& out, const AnalogBiquadCoeffs& proto, checked_value<double>& rate);
  void FitSection(BiquadCoeffs& out, const AnalogBiquadCoeffs& proto, double x);
  void FitLowPassSection(BiquadCoeffs& out, const AnalogBiquadCoeffs& proto, double x);
  void FitHighPassSection(BiquadCoeffs& out, const AnalogBiquadCoeffs& proto, double x);

  // Inner steps.
  void FitMagnitude(BiquadCoeffs& out, float r);
  static void ReflectPoles(BiquadCoeffs& c);
  static void ReflectZeros(BiquadCoeffs& c);
  static void BlendDesigns(BiquadCoeffs& out, const AnalogBiquadCoeffs& proto, const BiquadCoeffs& bilinear,
                           const BiquadCoeffs& fitted, float bias, double sampleRate);

  float SampleRate() const { return sampleRate_; }

 private:
  struct Workspace;
  template <typename Magnitude>
  void SampleTarget(double r, Magnitude magnitude);
  void FitProto(BiquadCoeffs& out, const AnalogBiquadCoeffs& proto, double r);

  float sampleRate_;
  double sampleRateD_;
  float* target_;
  float* logTarget_;
  float* cepstrum_;
  float* phase_;
  RealFFT fft_;
  Workspace* work_;
};

// Shares designers per sample rate among the elements of one graph, in two
// independent caches.
class IIRDesignSet {
 public:
  using Cache = std::map<float, std::shared_ptr<IIRDesign>>;
  IIRDesignSet() = default;
  ~IIRDesignSet();
  std::shared_ptr<IIRDesign>& GetDesign(float sampleRate) { return FindOrCreate(first_, sampleRate); }
  std::shared_ptr<IIRDesign>& GetSecondaryDesign(float sampleRate) { return FindOrCreate(second_, sampleRate); }
  static std::shared_ptr<IIRDesign>& FindOrCreate(Cache& cache, float sampleRate);

 private:
  Cache first_;
  Cache second_;
};

}  // namespace DSP
