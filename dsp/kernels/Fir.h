#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "dsp/kernels/BiquadCoeffs.h"
#include "math/IPPFFT.h"

namespace DSP {
class ProcessingPools;
}

// FIR design from frequency responses: linear phase by frequency sampling and
// a Kaiser window, minimum phase by the real cepstrum, band curves with
// per-band phase, and response analysis. FFT states, windows and scratch are
// prepared ahead; with a host, real states come from its FFT pool and
// scratch from its processing memory pool (in stack order), so designs can
// run on the audio thread without heap use once prepared. A length that was
// not prepared makes the operation do nothing.
class Fir {
 public:
  enum BandType { Bell = 0, LowPass = 1, HighPass = 2, LowShelf = 3, HighShelf = 4 };

  struct Band {
    float frequency = 1000.0f;  // Hz
    float gain = 0.0f;          // dB
    float q = 1.0f;
    float amount = 1.0f;        // factor on the band's dB contribution
    float phaseBlend = 0.0f;    // -1 minimum .. 0 linear .. +1 maximum phase
    int type = Bell;
  };

  explicit Fir(DSP::ProcessingPools* host = nullptr);
  Fir(const std::vector<unsigned>& realLengths, const std::vector<unsigned>& complexLengths,
      DSP::ProcessingPools* host = nullptr);
  Fir(unsigned realLength, unsigned complexLength, DSP::ProcessingPools* host = nullptr);
  Fir(const Fir& other);
  // Takes over the other's prepared lengths (host, windows and maxima stay).
  Fir& operator=(const Fir& other);
  ~Fir();

  void PrepareReal(unsigned length);
  void PrepareComplex(unsigned length);
  void PrepareRealPair(unsigned length);
  void PrepareRealPairs(const std::vector<unsigned>& lengths);
  void PrepareComplexLengths(const std::vector<unsigned>& lengths);
  void ReserveMemory();
  // Caches the Kaiser window of length - 1 taps for that shape.
  void PrepareWindow(unsigned length, float shape);

  IPP::FFTState_Float* GetRealState(unsigned length);
  IPP::FFTState_Complex_Double_Deinterleaved* GetComplexState(unsigned length);
  uint8_t* GetWorkBuffer(IPP::FFTState_Float* state);
  void ApplyWindow(float* data, unsigned length, float shape);

  // magnitude (and phase) hold N/2 + 1 values; out receives N values when
  // outLength is 0, else outLength (at most N). magnitude may be out.
  void DesignFromMagnitude(const float* magnitude, unsigned N, float* out, const float* phase, unsigned outLength,
                           float shape);
  void MinimumPhase(float* response, unsigned length, unsigned complexLength);
  void MinimumPhase(double* response, unsigned length, unsigned complexLength);
  void DesignMinimumPhase(const float* magnitude, unsigned N, float* out, unsigned complexLength, float shape);

  // Band curves (real lengths N and 2N and complex length 4N prepared).
  static void BandCurve(const Band* bands, unsigned count, float* curve, unsigned N, bool keepDecibels,
                        float sampleRate, unsigned resolution);
  void DesignFromBands(const Band* bands, unsigned count, unsigned N, float* out, float sampleRate, float shape);
  void DesignMixedPhase(const float* minimumMagnitude, const float* linearMagnitude, const float* maximumMagnitude,
                        unsigned N, float* out, float shape);
  static void ApplyAnalogSections(const DSP::AnalogBiquadCoeffs* sections, unsigned count, float* curve, unsigned N,
                                  bool multiply, float sampleRate);
  static void ApplyDigitalSections(const double* sections, unsigned count, float* curve, unsigned N, bool multiply);
  static float SlopeFromQ(float q);
  static float QFromSlope(float slope);

  // Response analysis on the N/2 + 1 bins of a length-N transform.
  void AnalyseResponse(const float* response, int length, unsigned N, float* magnitude, float* phase,
                       bool unwrappedPhase, float* phaseDelay);
  void PhaseResponse(const float* response, unsigned length, unsigned N, float* phase, bool unwrap);
  void GroupDelay(const float* response, unsigned length, unsigned N, float* delay, float offset);

  DSP::ProcessingPools* GetHost() const { return host; }
  unsigned GetMaxReal() const { return maxReal; }
  unsigned GetMaxComplex() const { return maxComplex; }
  // Prepared local lengths (no host), in ascending order.
  std::vector<unsigned> GetRealLengths() const;
  std::vector<unsigned> GetComplexLengths() const;
  bool HasWindow(unsigned taps, float shape) const { return windows.count({taps, shape}) != 0; }

 private:
  // Scratch in stack order: from the host's pool, else the heap.
  void* Take(unsigned bytes);
  void Give(void* p, unsigned bytes);
  template <typename T>
  T* TakeArray(unsigned count) {
    return static_cast<T*>(Take(count * unsigned(sizeof(T))));
  }
  template <typename T>
  void GiveArray(T* p, unsigned count) {
    Give(p, count * unsigned(sizeof(T)));
  }
  void ReserveScratch();
  // Forward and inverse real transforms of length N (false: none prepared).
  bool RealForward(unsigned N, const float* src, float* dst);
  bool RealInverse(unsigned N, const float* src, float* dst);
  // Convolves the three designs and centres the result (DesignFromBands,
  // DesignMixedPhase).
  void CombineDesigns(float* linear, float* minimum, float* maximum, unsigned N, float* out, float shape,
                      float* spectrumA, float* spectrumB);
  void FFTPrologue(const float* response, unsigned length, unsigned N, float* t, float* S);

  struct RealDeleter {
    void operator()(IPP::FFTState_Float* s) const { IPP::FFTFree_R_32f(s); }
  };
  struct ComplexDeleter {
    void operator()(IPP::FFTState_Complex_Double_Deinterleaved* s) const { IPP::FFTFree_C_64f(s); }
  };

  DSP::ProcessingPools* host = nullptr;
  std::vector<uint8_t> realWork;
  std::vector<uint8_t> complexWork;
  std::map<unsigned, std::shared_ptr<IPP::FFTState_Float>> realStates;
  std::map<unsigned, std::shared_ptr<IPP::FFTState_Complex_Double_Deinterleaved>> complexStates;
  std::map<std::pair<unsigned, float>, std::vector<float>> windows;
  unsigned maxReal = 0;
  unsigned maxComplex = 0;
};
