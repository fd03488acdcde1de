#pragma once

// The spectrum element ("Tavro Spectrum Meter", built as "Spectrum"): four
// FFT analysers (the channel average, half the difference of the first two
// channels, the first and the second channel; only the average in
// single-analyser mode) window and transform overlapping frames into bin
// magnitudes or band values (third-octave, critical or octave bands), held,
// averaged over a time or over all frames. The view always gets only the
// newest spectrum. Analyser users and averaging resets requested on the UI
// thread are applied on the processing side.

#include <cstdint>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/MeterBase.h"

namespace Ormelin {
namespace DSP {
namespace Meter {
namespace SpectrumMeter {

constexpr unsigned kAnalysers = 4;
constexpr unsigned kMaxFFTSize = 8192;
constexpr unsigned kMaxOutputs = kMaxFFTSize / 2 + 1;

struct TavroSpectrumMeterResult {
  std::vector<float> spectra[kAnalysers];
  int32_t count = 0;    // valid entries: analyser 0's output count
  int32_t fftSize = 0;  // the size "Spectrum Window Size" selects
};

struct TavroSpectrumMess {
  typedef TavroSpectrumMeterResult Result;
};

class TavroSpectrum : public Meter<TavroSpectrumMess> {
 public:
  enum Params : unsigned {
    kFill = 0,
    kShowPeakHold = 1,
    kFlipChannelPhase = 2,
    kType = 3,
    kAverageWindowSize = 4,
    kWindowSize = 5,
    kOverlap = 6,
    kWindowType = 7,
    kPeakHoldTime = 8,
    kDisplayMode = 9,
  };
  enum Type : unsigned { kLinear = 0, kThirdOctave = 1, kCritical = 2, kOctave = 3 };
  enum Averaging : unsigned { kRealTime = 0, kInfinite = 5 };
  enum Window : unsigned { kHamming = 0, kBlackman = 1, kBartlett = 2, kKaiser = 3, kHann = 4 };

  static const unsigned kFFTSizes[5];
  static const float kOverlaps[4];

  // UI. analyserMode 0: four analysers (one or two channels only), 1: one.
  TavroSpectrum(::DSP::ElementHost* host, ::DSP::ChannelConfig config, int analyserMode, float sampleRate);
  ~TavroSpectrum() override;

  bool ProducesOutput() const override { return false; }

  unsigned GetResultCount() override { return 2; }
  void PrepareResults(TavroSpectrumMeterResult* results, unsigned count) override;
  int GetSamplesPerResult(::DSP::ElementThreadID thread) override;
  void DeliverResults(MeterCommand<TavroSpectrumMess>* command,
                      std::vector<TavroSpectrumMeterResult*>& batch) override;

  // UI: applied on the processing side (a command, run at once by an idle host).
  void AddAnalyserUser(unsigned row);
  void RemoveAnalyserUser(unsigned row);
  void ResetAveraging();

  bool IsSingleAnalyser() const { return singleAnalyser_ == 1; }
  // Processing side, or while no block runs.
  int GetAnalyserUsers(unsigned row) const { return row < kAnalysers ? analysers_[row].users : 0; }
  bool IsAnalyserEnabled(unsigned row) const { return row < kAnalysers && analysers_[row].enabled; }
  unsigned GetEffectiveFFTSize() const { return kFFTSizes[effectiveIndex_]; }
  unsigned GetOutputCount(unsigned row) const { return analysers_[row].outputCount; }
  unsigned GetOverlapCount(unsigned row) const { return analysers_[row].overlapCount; }
  unsigned GetHistoryRows(unsigned row) const { return unsigned(analysers_[row].historyRows.size()); }
  const std::vector<float>& GetOutput(unsigned row) const { return analysers_[row].output; }

  Signal<TavroSpectrum*, const std::vector<TavroSpectrumMeterResult*>&> resultSignal;

  // The analysis of one full frame of an analyser; public for the benchmark.
  void AnalyseFrame(unsigned row) noexcept;
  // Fills analyser row's frame with samples (the benchmark's entry).
  void LoadFrame(unsigned row, const float* samples) noexcept;

 protected:
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  struct Analyser {
    bool enabled = false;
    int users = 0;
    std::vector<float> input, fft, overlap, output, history, accumulator, window;
    std::vector<float*> historyRows;
    int cachedWindow = 5;
    unsigned writeIndex = 0, rowsFilled = 0;
    unsigned outputCount = 0, overlapCount = 0, fill = 0, framesAccumulated = 0;
    bool newData = false, published = false;
    float infiniteTotal = 0;
    float decayRate = 120.0f;
    std::vector<float> bandValues;
    std::vector<unsigned> bandCounts;
  };
  class UserCommand;
  friend class UserCommand;

  unsigned InUse() const { return singleAnalyser_ == 1 ? 1u : kAnalysers; }
  void ApplyUsers(unsigned row, int delta) noexcept;
  void ApplyResetAveraging() noexcept;
  void Reconfigure() noexcept;
  void UpdateEffectiveIndex() noexcept;
  void OnTypeChanged(unsigned v);
  void OnAveragingChanged(unsigned v);
  void OnWindowSizeChanged(unsigned v);
  void OnOverlapChanged(unsigned v);
  void OnWindowTypeChanged(unsigned v);
  void Average(Analyser& a, unsigned k, float v) noexcept;
  void EndFrame(Analyser& a) noexcept;
  void BinAnalysis(Analyser& a, unsigned n) noexcept;
  void BandAnalysis(Analyser& a, unsigned n, const float* edges, unsigned count) noexcept;
  unsigned FramesPerEntry() const noexcept;
  bool Timed() const noexcept { return averaging_ != kRealTime && averaging_ != kInfinite; }

  int singleAnalyser_ = 1;
  bool fill_ = false, showPeakHold_ = false, flipPhase_ = false;
  unsigned type_ = 0, averaging_ = 0, windowSize_ = 3, overlapIndex_ = 1, windowType_ = 4, peakHoldTime_ = 2,
           displayMode_ = 0;
  unsigned effectiveIndex_ = 3;
  uint8_t inputNoisePhase_ = 0, spectrumNoisePhase_ = 0;
  Analyser analysers_[kAnalysers];
  float channelScale_ = 1.0f;
};

}  // namespace SpectrumMeter
}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin
