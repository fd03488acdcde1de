#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/blocks/CrossfadeBypass.h"
#include "dsp/kernels/Fir.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/DynEqBandFilters.h"
#include "dsp/modules/DynEqFIRMode.h"
#include "dsp/modules/DynEqLevelDetector.h"

namespace DSP {
namespace Shared {
namespace DynamicEQ {

// Receives each band's applied gain (linear, per sample) once per block on
// the processing thread; may take up to requiredMemory bytes from scratch.
class AppliedGainDelegate {
 public:
  virtual ~AppliedGainDelegate() = default;
  virtual void onAppliedGain(unsigned band, const float* gains, unsigned count, ProcessingMemoryPool* scratch) = 0;
  virtual unsigned requiredMemory(unsigned maxBlockSize) = 0;
  // Audio: whether the band's gains are read now; an unread band's gains are
  // not handed over.
  virtual bool readsGains(unsigned /*band*/) { return true; }
};

// Receives each band's detected level (linear amplitude, per sample).
class DetectedLevelDelegate {
 public:
  virtual ~DetectedLevelDelegate() = default;
  virtual void onDetectedLevel(unsigned band, const float* levels, unsigned count) = 0;
  // Audio: whether the band's levels are read now; an unread band's levels
  // are not handed over.
  virtual bool readsLevels(unsigned /*band*/) { return true; }
};

// Processing state of one band.
struct BandState {
  BandState(unsigned channels, bool resonant, double sampleRate, unsigned delayLength);

  unsigned shape = kPeaking;
  unsigned levelMode = 0;
  unsigned detectionMode = 0;
  float frequency = 1000.0f, gain = 0.0f, staticGain = 0.0f, q = 2.0f, attack = 10.0f, release = 100.0f,
        threshold = 0.0f, linkFactor = 2.0f, softKnee = 0.0f, autoAttackScale = 1.0f, autoReleaseScale = 1.0f;
  bool linkThreshold = true, autoAttackRelease = true, enable = true, expansionMode = false;

  BandLevelDetector detector;
  BandGainComputer gainComputer;
  BandFilterStates filters;
  unsigned requestedShape = 0, activeShape = 0;
  std::vector<float> gainDelay;
  unsigned gainDelayPosition = 0;
  float qTarget = 2.0f, qCurrent = 2.0f;
  float qGlide;
  bool qJump = true;
  // A disabled band whose level nothing reads leaves its detector alone;
  // measured again, the detector starts from cleared state.
  bool detectorIdle = false;
  uint64_t detectorBlocks = 0;  // blocks the detector measured
  uint64_t sharedBlocks = 0;    // of those, blocks it took from an earlier band's alike
};

// A bank of equalizer bands whose gains follow the level in each band's own
// region; IIR mode filters per sample, FIR mode convolves one linear-phase
// kernel per hop designed from all bands.
class DynamicEQ : public ElementDispatcher, public MultibandParamMapper {
 public:
  struct Options {
    bool resonantSidechain = false;
  };

  enum Template : unsigned {
    kFrequency = 1,
    kGain,
    kStaticGain,
    kQ,
    kAttack,
    kRelease,
    kThreshold,
    kLinkThreshold,
    kLinkFactor,
    kAutoAttackRelease,
    kLevelMode,
    kDetectionMode,
    kExpansionMode,
    kShape,
    kSoftKnee,
    kEnable,
    kAutoAttackScale,
    kAutoReleaseScale,
    kTemplateCount = 18
  };
  enum : unsigned { kFilterModeParam = 0, kModeIIR = 0, kModeFIR = 1 };

  DynamicEQ(ElementHost* host, float sampleRate, ChannelConfig config, unsigned bandCount, Options options);
  DynamicEQ(ElementHost* host, float sampleRate, ChannelConfig config, unsigned bandCount);
  ~DynamicEQ() override;

  void setAppliedGainDelegate(AppliedGainDelegate* delegate);
  void setDetectedLevelDelegate(DetectedLevelDelegate* delegate);

  // Kernel length and hop of FIR mode for this sample rate.
  unsigned GetKernelLength() const { return L_; }
  unsigned GetHopSize() const { return H_; }
  unsigned GetActiveFilterMode() const { return activeMode_; }
  const BandState& GetBand(unsigned band) const { return *bands_[band]; }

  void ProcessBus(unsigned bus, unsigned frames, float** channels) override;

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  unsigned GetExtraPoolMemorySize() override;

 private:
  void registerBandParams(unsigned b);
  void updateBandAttack(unsigned b);
  void updateBandRelease(unsigned b);
  void applyPendingChanges();
  // flat[b]: band b has one amplitude for the whole block.
  void filterIIR(unsigned frames, float** channels, float* const* amps, const bool* flat);
  // Adds the lanes that move the leading neutral candidates' states ahead
  // (into spare, a row of the block; none without it), except for the bands
  // whose detectors move the same states.
  void aheadLanes(unsigned frames, float* const* channels, float* spare, Simd::SvfLane* lanes, unsigned& count);
  void filterFIR(unsigned frames, float** channels, float* const* amps);
  unsigned poolBytesNeeded() const;

  Options options_;
  unsigned L_, H_;
  // The states of the leading peaking bands whose Q is settled, moved a block
  // ahead beside the detectors' filters as a neutral band moves them; taken
  // by a band found neutral when it filters (slot kNotAhead: not moved
  // ahead; kFromDetector: its detector's band-pass moved them).
  static constexpr unsigned kAheadLanes = 16;
  static constexpr int kNotAhead = -1, kFromDetector = -2;
  double aheadStates_[kAheadLanes][2] = {};
  int aheadSlot_[64] = {};
  std::vector<std::unique_ptr<BandState>> bands_;
  unsigned filterMode_ = kModeIIR;  // processing-side storage of "Filter Mode"
  unsigned activeMode_ = kModeIIR;
  unsigned requestedMode_ = kModeIIR;
  bool modeChangePending_ = false;
  bool switchReady_ = false;
  CrossfadeSwitch switch_;
  KernelConvolver convolver_;
  Fir designer_;
  std::vector<float> unitCircle_;
  AppliedGainDelegate* appliedGainDelegate_ = nullptr;
  DetectedLevelDelegate* detectedLevelDelegate_ = nullptr;
};

}  // namespace DynamicEQ
}  // namespace Shared
}  // namespace DSP
