#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/blocks/Enveloper.h"
#include "dsp/blocks/IIRFilter.h"
#include "dsp/kernels/RunningSmoothers.h"
#include "dsp/modules/Excitation.h"
#include "dsp/modules/GainCurves.h"
#include "dsp/modules/LevelDetectors.h"
#include "dsp/modules/SidechainFilter.h"

namespace DSP {
namespace Dynamics {

class DynamicsMeteringDelegate;
class AppliedGainDelegate;
class DetectedLevelsDelegate;

// One meter reader's slot: the processing side writes the value and raises
// the changed bit, the UI side reads and clears them.
struct MeterReaderSlot {
  std::atomic<float> value{0.0f};
  std::atomic<bool> changed{true};
};

// The gain tables of one band record; built on the user-interface side and
// swapped in on the processing side.
struct DynamicsTables {
  DynamicsTables()
      : comp(GainCurves::kTableSize, 1.0f),
        comp2(GainCurves::kTableSize, 1.0f),
        lim(GainCurves::kTableSize, 1.0f),
        gate(GainCurves::kTableSize, 1.0f) {}
  std::vector<float> comp, comp2, lim, gate;
};

// Settings of one band record that the tables and coefficients derive from.
struct DynamicsBandSettings {
  float gainDb = 0.0f, mix = 100.0f;
  float compThreshold = -10.0f, compRatio = 1.0f, compAttack = 10.0f, compRelease = 100.0f, compKnee = 0.0f;
  float limThreshold = 0.0f, limRatio = 10.0f, limAttack = 5.0f, limRelease = 100.0f, limKnee = 0.0f;
  float gateThreshold = -80.0f, gateRatio = 1.0f, gateAttack = 10.0f, gateRelease = 100.0f, gateKnee = 0.0f,
        gateFloor = -96.0f;
  unsigned compSource = 0, gateSource = 0, limSource = 0;
};

// One band record: detectors, gain computers, smoothers and delay.
struct DynamicsBand {
  struct Detector {
    std::vector<std::vector<float>> sidechain;  // channels x maximum block
    std::vector<float*> sidechainPtrs;
    bool filled = false;
    // Shapes what the detector listens to; absent for a missing detector.
    std::shared_ptr<SidechainFilter> filter;
    // Peaking pre-emphasis of the pre-emphasised vintage modes.
    std::shared_ptr<IIRFilter> preEmphasis;
    RunningHann<double> hann;
    float peak = 0.0f;
    float attack = 1.0f, release = 1.0f;
    std::atomic<float> levelMeter{0.0f};
    // Level reader slots; the capacity is fixed so adding a reader on the UI
    // side never moves what the processing side writes.
    MeterReaderSlot readers[16];
  };
  static constexpr unsigned kMaxReaders = 16;

  void Build(unsigned channels, unsigned maxBlock, float fs, bool hasComp, bool hasLim, bool hasGate,
             const std::shared_ptr<IIRDesignSet>& designs = nullptr,
             std::shared_ptr<ExcitationLookupTable> excitationTable = nullptr);
  void Reset();
  // Rebuilds the tables from the settings (vintage slopes as given).
  void BuildTables(DynamicsTables& t, bool vintageSlopes) const;
  // Attack, release and window coefficients for the mode's release factor.
  void ComputeTimeConstants(float releaseFactor, float lookaheadMs);
  void SetLookahead(float ms);

  unsigned channels = 0, maxBlock = 0;
  float fs = 44100.0f;
  bool hasComp = true, hasLim = true, hasGate = false;
  DynamicsBandSettings s;
  DynamicsTables tables;
  Detector comp, lim, gate;
  std::vector<Enveloper> envelopers;
  DualWindowMean windows;
  std::shared_ptr<Excitation> excitation;

  // Derived values.
  float s1 = 1.0f, s2 = 1.0f, s3 = 1.0f;
  float attack2 = 1.0f, attack3 = 1.0f, release2 = 1.0f, release3 = 1.0f, release10 = 1.0f;
  float peakDecay = 0.0f;

  // Smoother states.
  float sComp = 1.0f, sComp2 = 1.0f, sComp3 = 1.0f, sGate = 1.0f, sLim = 1.0f;
  RunningExp<float> pdrMean;
  RunningExp2<float> pdrPeak;

  // Band gain smoothing.
  float gainTarget = 1.0f, gainValue = 1.0f, gainCoefficient = 1.0f;
  bool gainSnap = true;

  // Look-ahead ring, interleaved.
  std::vector<float> ring;
  unsigned L = 1, writePos = 0;

  float autoIn = 0.0f, autoOut = 0.0f, autoCoefficient = 0.0f;
  int8_t counter = 0;

  // Meters.
  float held = 1.0f;
  std::atomic<float> heldShown{1.0f};
  unsigned holdCounter = 0;
  // Per-sample gain-reduction trace of the maximum block, read by the UI side.
  std::unique_ptr<std::atomic<float>[]> trace;
  unsigned traceSize = 0;
  std::atomic<bool> traceWritten{true};
  float blockExtreme = 1.0f;
  MeterReaderSlot gainReaders[16];
  std::atomic<bool> heldChanged[16];

  // Metering links: the band's own delegate and what the element calls.
  std::shared_ptr<DynamicsMeteringDelegate> meteringDelegate;
  std::shared_ptr<DynamicsMeteringDelegate> blockDelegate;
  std::shared_ptr<AppliedGainDelegate> appliedGainDelegate;
  std::shared_ptr<DetectedLevelsDelegate> detectedLevelsDelegate;
};

}  // namespace Dynamics
}  // namespace DSP
