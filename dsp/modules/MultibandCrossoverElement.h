/*
 * Keeps one crossover's parameter values, filter designs, running filters and output tables
 * together, with design kept apart from processing. The Design methods are const and return their
 * results through arguments, so a design can be made without touching the running filters.
 * CrossOverSetParamsCommand carries such a result in its own vectors and, as a friend, can reach
 * the element's private setters from ExecuteDSP. Processing has an IIR path, which is handed one
 * of two filter sets, and a FIR path. Where a method takes an ElementThreadID, it selects the side
 * whose parameter values are used.
 */
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {

class IIRFilter;
class PartConvNoLock;
class Crossover2band;

namespace CrossOver {

struct CrossOverSetup {
  void* firEngines = nullptr;  // engines are always made by the element
  unsigned defaultBandCount = 4;
  unsigned maxBandCount = 4;
  unsigned flags = 0;  // bit 0: no FIR engine, bit 1: no two-band splits
  unsigned defaultType = 0;
  bool persistBandMute = false;
};

// Needed ahead of the class because the command stores a pointer to it.
class CrossOver;

// A complete new design, made on the UI side and loaded on the audio side.
class CrossOverSetParamsCommand : public DSPCommand {
 public:
  CrossOverSetParamsCommand(CrossOver* element, unsigned bandCount, const float* frequencies, unsigned type,
                            bool keepState, float q);
  bool ExecuteDSP() override;
  // The UI side has nothing to execute; the command's work belongs to ExecuteDSP.
  bool ExecuteUI() override { return false; }

 private:
  friend class CrossOver;
  // Not owned: the element must still exist whenever ExecuteDSP uses this pointer.
  CrossOver* element_;
  unsigned type_, bandCount_, activeCount_;
  float q_;
  bool keepState_;
  // Four bands have three edges between them, so n bands need n - 1 cutoffs.
  float frequencies_[3];
  // The vectors own their data, so the design stays valid after the code that made it has
  // returned.
  std::vector<std::vector<float>> kernels_;
  std::vector<std::vector<double>> analog_;
  std::vector<std::vector<double>> hybrid_;
  std::vector<float> gainA_, gainB_;
  std::vector<unsigned> own_, alignment_, preDelay_;
};

// Splits its main channels into up to four bands written to its own
// auxiliary outputs: "Analog" (Linkwitz-Riley), "Digital" (linear-phase FIR)
// or "Hybrid" (cascaded splits summing to a pure delay).
class CrossOver : public ElementDispatcher {
 public:
  // Values ending in 1 start a run with one index per cutoff or band: cutoffs take 1 to 3,
  // bypasses 4 to 7 and mutes 8 to 11. The mute of the third band is therefore kMute1 + 2 = 10. A
  // longer run would collide with the next one.
  enum ParamIndex : unsigned {
    kQ = 0,
    kCutoff1 = 1,
    kBypass1 = 4,
    kMute1 = 8,
    kType = 12,
    kBandCount = 13,
    kBufferSize = 14,
  };
  enum Type : unsigned { kAnalog = 0, kDigital = 1, kHybrid = 2 };
  static constexpr unsigned kKernelLength = 1024;
  // A real signal of 1024 samples has 513 distinct spectrum bins, from DC up to and including
  // Nyquist.
  static constexpr unsigned kBins = kKernelLength / 2 + 1;
  static constexpr unsigned kCurveLength = 1024;

  CrossOver(ElementHost* host, ChannelConfig config, const CrossOverSetup& setup, const float* defaultCutoffs,
            float sampleRate);
  // Defined out of line because FilterSet and PartConvNoLock are incomplete here, and unique_ptr
  // needs the complete types to delete them.
  ~CrossOver() override;

  // Band outputs.
  float** GetBandChannels(unsigned band) { return bandTables_[band].data(); }
  // Neither index is checked, so band must have a table and channel an entry in it.
  float* GetBandChannel(unsigned band, unsigned channel) { return bandTables_[band][channel]; }

  // Display (UI thread).
  void SetDisplayFrequencies(ElementThreadID thread, const std::vector<float>& frequencies);
  // Copies GetNumDisplayFrequencies() values; nothing for a band from 4 up.
  void CopyBandResponse(unsigned band, float* destination) const;
  // Gives the number of floats that the destination of CopyBandResponse must hold.
  unsigned GetNumDisplayFrequencies() const { return static_cast<unsigned>(displayFrequencies_.size()); }
  void UpdateDisplayResponses();
  void ClearBandResponse(unsigned band);

  unsigned GetDefaultBandCount() const { return setup_.defaultBandCount; }
  unsigned GetDefaultType() const { return setup_.defaultType; }
  // Points to three values inside the element, so the pointer must not outlive it.
  const float* GetDefaultCutoffs() const { return defaultCutoffs_; }
  unsigned GetMaxBandCount() const { return maxBands_; }
  unsigned GetFlags() const { return setup_.flags; }
  // The two flag bits are independent: flags = 1 rules out only kDigital, 2 only kHybrid, and 3
  // leaves just kAnalog.
  bool IsDigitalUnavailable() const { return (setup_.flags & 1) != 0; }
  bool IsHybridUnavailable() const { return (setup_.flags & 2) != 0; }
  unsigned GetEffectiveType(ElementThreadID thread) const;
  bool AreCutoffsValid(ElementThreadID thread) const;
  unsigned GetActiveBandCount(ElementThreadID thread) const;
  // Returns the cached value, whereas ComputeLatency takes a thread and works the latency out.
  unsigned GetStoredLatency() const { return latency_; }
  unsigned GetCrossfadeLength() const { return fadeLength_; }

  boost::optional<String> GetNumBandsParamName() const override { return String("Number of Bands"); }
  // The index counts from zero and the name from one, so index 0 gives "Cutoff 1".
  boost::optional<String> GetCrossoverParamName(unsigned index) const override {
    return String("Cutoff %1").Arg(int(index + 1));
  }

  // Designs (thread 0 audio-side values, 1 UI-side values).
  void DesignAnalogBands(std::vector<std::vector<double>>& coefficients, std::vector<float>& gainA,
                         std::vector<float>& gainB, ElementThreadID thread) const;
  // The results match the arguments of SetHybridSplit: a coefficient vector with its own,
  // alignment and pre values.
  void DesignHybridSplits(unsigned active, std::vector<std::vector<double>>& coefficients,
                          std::vector<unsigned>& own, std::vector<unsigned>& alignment, std::vector<unsigned>& pre,
                          ElementThreadID thread) const;
  bool DesignFirBand(std::vector<float>& kernel, unsigned band, ElementThreadID thread) const;
  // The design comes in as an argument, so a curve can be computed for coefficients that the
  // filters have not loaded.
  void ComputeAnalogBandResponse(const std::vector<double>& coefficients, unsigned band, float gain,
                                 std::vector<float>& curve) const;
  void ComputeHybridBandResponses(unsigned active, const std::vector<std::vector<double>>& coefficients,
                                  const std::vector<unsigned>& own, std::vector<std::vector<float>>& curves) const;
  void ComputeFirBandResponse(const std::vector<float>& kernel, std::vector<float>& curve) const;

  // Static helpers of the band editors.
  static std::vector<unsigned> ResetCloseCutoffs(std::vector<float>& frequencies, unsigned index,
                                                 float minimumOctaves);
  // The distance is a ratio, not a difference in Hz: a minimum of 1 octave means a factor of 2, so
  // 500 Hz and 2000 Hz are the nearest allowed neighbours of 1000 Hz.
  static float ConstrainCutoff(const std::vector<float>& frequencies, unsigned index, float frequency,
                               float minimumOctaves);

  // Emitted on the UI thread: a design made on the audio thread is announced
  // by the next UpdateUI.
  Signal<>& GetDesignChangedSignal() { return designChanged_; }
  Signal<>& GetKernelsChangedSignal() { return kernelsChanged_; }
  Signal<>& GetAnyChangeSignal() { return anyChange_; }

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  // The pointer leads into flatTable_, so resizing that vector would invalidate what a caller
  // holds.
  float** GetAuxOutputChannels() override { return flatTable_.data(); }
  void OnParamsChanged(bool changed) override;
  void OnAfterUpdateUI() override;

 private:
  friend class CrossOverSetParamsCommand;
  struct FilterSet;

  void RegisterParams();
  void OnDesignParamDSP();
  void OnQDSP();
  void OnTypeDSP();
  void OnBufferSizeDSP();
  void PostDesign(unsigned index, float value, bool keep);
  void DesignFilters();
  void UpdateFirKernels(bool keep);
  void SetFirKernels(float* const* kernels, bool keep);
  void SetAnalogBand(const std::vector<double>& coefficients, unsigned band, bool reset, float gainA, float gainB);
  void SetHybridSplit(const std::vector<double>& coefficients, unsigned own, unsigned alignment, unsigned pre,
                      unsigned point);
  void SwitchSetForChange();
  void UpdateFixedBlockSize();
  void UpdateLatency();
  // The set is an argument, so the same routine can run either entry of sets_.
  void ProcessIIR(unsigned n, float* const* input, std::vector<float*>* bands, FilterSet& set);
  void ProcessFir(unsigned n, float* const* input, std::vector<float*>* bands);
  void BeginPendingChange();
  void EndPendingChange();
  // First step of a FIR design; KernelFromMagnitudes then turns the magnitudes into taps.
  void DesignFirMagnitudes(float* magnitudes, unsigned band, ElementThreadID thread) const;
  void KernelFromMagnitudes(const float* magnitudes, float* kernel) const;
  // Emits at once on the UI thread; on the audio thread only marks the
  // signal for the UI side, since an emission takes the signal's lock.
  void Announce(Signal<>& signal, std::atomic<bool>& pending, ElementThreadID thread);

  CrossOverSetup setup_;
  float defaultCutoffs_[3];
  unsigned maxBands_;
  unsigned channels_;
  unsigned maxBlock_;
  // Audio-side values.
  unsigned type_ = 0, bufferSizeIndex_ = 3, bandCount_ = 4;
  float q_ = 5;
  // Has no initializer, unlike the values around it, so the constructor must fill it before
  // anything reads it.
  float cutoffs_[3];
  bool bypass_[4] = {false, false, false, false};
  bool mute_[4] = {false, false, false, false};
  unsigned activeCount_ = 1;
  unsigned latency_ = 0;
  unsigned fadeLength_;
  std::vector<float> fadeIn_, fadeOut_;
  std::unique_ptr<FilterSet> sets_[2];
  // Index into sets_, so it may only be 0 or 1.
  unsigned activeSet_ = 0;
  unsigned fadeRemaining_ = 0;
  unsigned pendingHybrid_ = 0;
  bool firstBlock_ = true;
  std::vector<std::vector<double>> analog_;
  std::vector<float> gainA_, gainB_;
  std::vector<std::vector<double>> hybrid_;
  std::vector<unsigned> own_, alignment_, pre_;
  std::vector<std::vector<float>> kernels_;
  std::vector<std::unique_ptr<PartConvNoLock>> convolvers_;
  bool convolverUsed_ = false;
  std::vector<float> bandStorage_, fadeStorage_, scratchStorage_;
  // These tables hold raw pointers and own nothing; if the buffers behind them are reallocated,
  // the tables must be filled again.
  std::vector<std::vector<float*>> bandTables_, fadeTables_;
  std::vector<float*> flatTable_, scratchTable_;
  std::vector<float*> outTables_[4];
  std::vector<float> displayFrequencies_;
  std::vector<std::vector<float>> curves_;
  std::vector<double> cosTable_;
  std::vector<float> kaiser_;
  uint8_t guard1_ = 0, guard2_ = 0;
  Signal<> designChanged_, kernelsChanged_, anyChange_;
  // Atomic because one thread sets them and another reads them. A flag cannot count, so several
  // designs between two UI updates merge into one announcement.
  std::atomic<bool> designPending_{false}, kernelsPending_{false};
};

}  // namespace CrossOver
}  // namespace DSP
