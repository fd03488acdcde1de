#pragma once

// Level meter: per channel sample peak, true peak, RMS and clip counts; per
// stream loudness (momentary, short-term, integrated with gating, loudness
// range). The audio passes unchanged.

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Signal.h"
#include "dsp/blocks/IIRFilter.h"
#include "dsp/kernels/ResampleInt.h"
#include "dsp/kernels/RunningSmoothers.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/element/StateChanges.h"
#include "dsp/meters/MeterResultTransport.h"
#include "dsp/meters/PhaseInterpolator.h"
#include "dsp/meters/WeightingCascade.h"

namespace DSP {
namespace Meter {
namespace Level {

struct Settings {
  uint32_t streamCount = 1;
  uint32_t consumerCount = 1;
  bool persistInPreferences = false;
  bool loudnessDisabled = false;
  bool longTermStatistics = false;
  bool statisticsWithoutRMS = false;
  bool countClips = false;
  bool fastTruePeak = false;
  bool measureWithoutUI = false;
  float loudnessTargetDefault = -23.0f;
  bool hasLoudnessTargetDefault = false;
  checked_value<bool> detectIntersamplePeaksDefault;
  checked_value<bool> enableRMSDefault;
  checked_value<bool> enablePeakDefault;
  checked_value<bool> enableLUFSDefault;
  checked_value<bool> cubicInterpolationDefault;
};

struct ChannelLevels {
  float peak = 0, heldPeak = 0, maxPeak = 0;
  float peakK = 0, heldPeakK = 0, maxPeakK = 0;
  float rms = 0, heldRMS = 0, maxRMS = 0;
  float rmsK = 0, heldRMSK = 0;
  float loudnessRangeLow = -400, loudnessRangeHigh = -400;
  float momentary = 0, shortTerm = 0, integrated = 0;
  float heldMomentary = 0, maxMomentary = 0, maxShortTerm = 0, maxIntegrated = 0;
  float leq300 = 0, leq2000 = 0, leqTotal = 0;
  float relativeTargetGain = 1;
  // The 400 ms and 3 s windows have been filled since the reset; before
  // that, momentary and short-term read the part measured, padded with
  // silence.
  bool momentaryFull = false;
  bool shortTermFull = false;
  bool clipLatched = false;
  bool over = false;
  uint32_t clipCount = 0;
  checked_value<uint64_t> maxSamplePeakPosition;
  checked_value<uint64_t> maxTruePeakPosition;
  checked_value<uint64_t> maxMomentaryPosition;
  checked_value<uint64_t> maxShortTermPosition;
  checked_value<uint64_t> lastOverTargetPosition;
  checked_value<uint64_t> maxSmoothedRMSPosition;
  checked_value<uint64_t> minSmoothedRMSPosition;
  float maxSamplePeak = 0;
  float maxTruePeak = 0;
  float meanPower = 0;
  float maxSmoothedRMS = 0;
  float minSmoothedRMS = 0;
  float dcOffset = 0;
};

class LevelResult : public ResultBase {
 public:
  LevelResult() : channels(24) {}
  unsigned GetMemorySize() const override {
    return unsigned(sizeof(LevelResult) + channels.size() * sizeof(ChannelLevels));
  }
  uint32_t blockLength = 0;
  uint32_t channelCount = 0;
  std::vector<ChannelLevels> channels;
};

class SurroundResult : public ResultBase {
 public:
  SurroundResult() : levels(24, 0.0f) {}
  unsigned GetMemorySize() const override { return unsigned(sizeof(SurroundResult) + levels.size() * sizeof(float)); }
  uint32_t blockLength = 0;
  std::vector<float> levels;
  bool reset = false;
};

class LoudnessHistoryResult : public ResultBase {
 public:
  LoudnessHistoryResult() : values(4, 0.0f) {}
  unsigned GetMemorySize() const override {
    return unsigned(sizeof(LoudnessHistoryResult) + values.size() * sizeof(float));
  }
  uint32_t blockLength = 0;
  uint64_t samplesSinceReset = 0;
  std::vector<float> values;  // momentary, short-term, integrated power; mean channel mean square
  bool reset = false;
  uint32_t stream = 0;
  bool filled = false;
  bool momentaryFull = false;  // see ChannelLevels
  bool shortTermFull = false;
};

// Exact sum of the last `window` values of a sequence, read at every 128th
// value: the values are summed in blocks of 128 on a grid shifted so that a
// window ending on a multiple of 128 is whole blocks plus the open block.
class SlidingPower {
 public:
  static constexpr unsigned kStep = 128;
  void Init(unsigned window);
  void Reset();
  void Push(double value);
  // n values in order, as n calls of Push would take them.
  void PushRun(const double* values, unsigned n);
  // The same values into two windows, as PushRun into each would push them
  // (their sums run side by side).
  static void PushRunPair(SlidingPower& a, SlidingPower& b, const double* values, unsigned n);
  // Valid when a multiple of kStep values has been pushed.
  double Sum() const { return ringSum_ + open_; }
  bool Full() const { return pushed_ >= window_; }
  unsigned Window() const { return window_; }

 private:
  unsigned window_ = 0, rest_ = 0;
  std::vector<double> ring_;
  size_t head_ = 0;
  double ringSum_ = 0, open_ = 0;
  uint64_t pushed_ = 0;

  void CloseBlock();
};

// Loudness after ITU-R BS.1770. Momentary (400 ms) and short-term (3 s)
// loudness are exact sliding windows read every 128 samples. The gating
// blocks of 400 ms overlap by 75 per cent (100 ms steps), and the short-term
// values of the loudness range are taken on the same steps. Histograms of
// 0.025 dB bins keep the gated values at a fixed cost, with the exact power
// of each bin's blocks.
class LoudnessMeasure {
 public:
  static constexpr unsigned kBins = 4096;
  static constexpr unsigned kBinsPerDB = 40;
  static constexpr double kFloorDB = -70.0;
  static constexpr double kPowerOffset = 0.8529037;  // -0.691 dB

  // The gating histograms have `bins` bins of 1/binsPerDB dB above the floor.
  LoudnessMeasure(unsigned channels, double sampleRate, const std::vector<float>& weights, unsigned bins = kBins,
                  unsigned binsPerDB = kBinsPerDB);
  void Reset();
  // The windows over recent audio (momentary, short-term, the gating steps
  // and the open step) start again, empty; the histograms, the energy and
  // the integrated and range values they give are kept.
  void RestartWindows();
  // Weighted (K-filtered) samples of one channel, added sample by sample;
  // call Advance after each set of equal-length channel runs of at most
  // SlidingPower::kStep samples.
  void Accumulate(unsigned channel, const float* x, unsigned n);
  // Channels `channel` and `channel + 1` together, as Accumulate of the
  // first then of the second would add them.
  void AccumulatePair(unsigned channel, const float* x, const float* y, unsigned n);
  // Advances by n samples (the length the channels were fed); returns true
  // when a 100 ms step ended inside. The channel runs must not cross a step
  // end: use SamplesToStepEnd.
  bool Advance(unsigned n);
  unsigned SamplesToStepEnd() const { return stepLength_ - stepFill_; }
  void UpdateGated(bool gate);

  double Momentary() const { return momentary_; }
  double ShortTerm() const { return shortTerm_; }
  double Integrated() const { return integrated_; }
  double RangeLow() const { return rangeLow_; }
  double RangeHigh() const { return rangeHigh_; }
  bool HasMomentaryBlock() const { return windowSteps_ >= 4; }
  bool HasShortTermBlock() const { return windowSteps_ >= 30; }
  // The sliding windows have been filled since the reset.
  bool MomentaryFull() const { return momentaryWindow_.Full(); }
  bool ShortTermFull() const { return shortTermWindow_.Full(); }
  unsigned MomentaryWindow() const { return momentaryWindow_.Window(); }
  unsigned ShortTermWindow() const { return shortTermWindow_.Window(); }
  unsigned StepLength() const { return stepLength_; }
  uint64_t Steps() const { return steps_; }
  double UngatedPower() const;

  // The integrated power of several measures taken as one programme: with
  // the gate, their momentary blocks pooled under one relative gate; without
  // it, their energies over their samples. Unset when nothing was measured.
  static checked_value<double> CombinedIntegratedPower(const std::vector<const LoudnessMeasure*>& measures,
                                                       bool gate);

 private:
  struct Histogram {
    Histogram(unsigned bins, unsigned binsPerDB) : counts(bins, 0), powers(bins, 0.0L), binsPerDB(binsPerDB) {}
    std::vector<uint64_t> counts;
    std::vector<long double> powers;
    double binsPerDB;
    long double powerSum = 0;
    uint64_t blocks = 0;
    // The bins that hold blocks lie in [first, end): the sums over the bins
    // pass over the empty ones outside, which would add nothing.
    unsigned first = ~0u, end = 0;
    unsigned Bins() const { return unsigned(counts.size()); }
    void Clear();
    void Add(double power);
    unsigned GateStart(double relativeDB) const;
    // The first bin whose centre lies above a gate (dB).
    unsigned StartBin(double gateDB) const;
    static double GateDB(long double powerSum, uint64_t blocks, double relativeDB);
  };

  unsigned channels_;
  unsigned stepLength_;
  std::vector<float> weights_;
  std::vector<double> stepSums_;
  std::vector<double> combined_;  // weighted power of the current run, per sample
  SlidingPower momentaryWindow_, shortTermWindow_;
  unsigned stepFill_ = 0;
  std::vector<double> ring_;  // last 30 step powers
  uint64_t steps_ = 0;
  // Steps since the windows last started, and the sample count there (the
  // windows are read every kStep samples from it).
  uint64_t windowSteps_ = 0, windowStart_ = 0;
  long double energy_ = 0;
  uint64_t samples_ = 0;
  double momentary_ = 0, shortTerm_ = 0, integrated_ = 0;
  double rangeLow_ = -400, rangeHigh_ = -400;
  Histogram momentaryHist_, shortTermHist_;
};

// Equivalent level of a weighted signal: the mean square summed over the
// channels, over 0.3 s and 2 s (on 100 ms steps) and since the reset.
class LeqMeasure {
 public:
  LeqMeasure(double sampleRate);
  void Reset();
  // The 0.3 s and 2 s windows start again; the level since the reset is kept.
  void RestartWindows();
  void Accumulate(const float* x, unsigned n);
  void Advance(unsigned n);
  unsigned SamplesToStepEnd() const { return stepLength_ - stepFill_; }
  double Leq300() const { return leq300_; }
  double Leq2000() const { return leq2000_; }
  double LeqTotal() const { return samples_ ? double(energy_ / samples_) : 0.0; }

 private:
  unsigned stepLength_;
  double stepSum_ = 0;
  unsigned stepFill_ = 0;
  std::vector<double> ring_;
  uint64_t steps_ = 0, samples_ = 0;
  long double energy_ = 0;
  double leq300_ = 0, leq2000_ = 0;
};

// Coefficients (b0..b12, a0..a12) of the 12th-order A and ITU-R 468
// (shifted by -5.6 dB) weighting filters at a sample rate.
std::vector<double> DesignLeqWeighting(bool itu468, double sampleRate);

class Level : public ElementDispatcher, public MeterDelegateTables {
 public:
  MeterResultDelegateMap GetMeterResultDelegates() const override { return GetMeterDelegates(); }
  enum Param : unsigned {
    kEnable = 0,
    kShowPeakHold,
    kDetectIntersamplePeaks,
    kCubicInterpolation,
    kEnableRMS,
    kEnablePeak,
    kEnableLUFS,
    kEnableLeq,
    kEnableLUFSGate,
    kLoudnessOverflow,
    kAllowDisablingTruePeakInLUFS,
    kPeakRMSScaleType,
    kKSystemScaleType,
    kLUFSScaleType,
    kMeterSource,
    kRMSTime,
    kRMSStandard,
    kPeakHoldTime,
    kReadoutType,
    kDisplayType,
    kLeqWeightingFilter,
    kLUFSTargetType,
    kIntegratedLoudnessValue,
    kPeakTarget,
    kLoudnessTarget,
    kLoudnessTolerance,
    kNumParams
  };

  Level(ElementHost* host, ChannelConfig config, const String& name, const Settings& settings, float sampleRate);
  ~Level() override;

  void SetActiveStream(unsigned stream);
  unsigned GetActiveStream() const { return activeStream_; }
  unsigned GetStreamCount() const { return unsigned(streams_.size()); }
  bool FillLevelResult(unsigned stream, std::vector<ChannelLevels>& records, unsigned consumer, bool force);
  void ResetStreams(bool full);
  bool IsTruePeakActive() const;
  void UpdateGatedLoudness();
  // End of a measurement: brings the upsampler's pending output into the
  // true-peak maximum of the active stream (after updating the gated
  // loudness).
  void FlushTruePeak();

  // UI side.
  void ResetClipIndicator(unsigned stream, unsigned channel);
  void ResetChannel(unsigned stream, unsigned channel, bool restart);
  void ResetAll(bool restart);
  using ElementDispatcher::ResetAll;
  void ResetAllClipIndicators();

  // Integrated loudness of several meters (each on its active stream) taken
  // as one programme, as an amplitude (square root of the power); the gate
  // setting of the first meter decides. False when nothing was measured.
  static std::pair<bool, float> CombinedIntegratedLoudness(const std::vector<Level*>& meters);

  MeterResultDelegate<LevelResult>* GetStreamDelegate(unsigned stream) const {
    return stream < streamDelegates_.size() ? streamDelegates_[stream].get() : nullptr;
  }
  MeterResultDelegate<LoudnessHistoryResult>* GetLoudnessDelegate() const { return loudnessDelegate_.get(); }
  MeterResultDelegate<SurroundResult>* GetSurroundDelegate() const { return surroundDelegate_.get(); }

  // Samples of up-sampled delay of the true-peak path.
  unsigned GetTruePeakFactor() const { return truePeakFactor_; }

  // Any. Whether the measurements are read: the settings ask for measuring
  // without a user interface, the host shows one (its metering query), a
  // view is subscribed to a result stream or a polling command is out. An
  // unread meter measures nothing and keeps what it held; the first block
  // read again goes on from there: holds, maxima, clips, integrated
  // loudness, loudness range and the statistics carry on, only the windows
  // over recent audio (RMS, momentary, short-term, Leq, the filters and the
  // true-peak upsampler) start again, empty.
  bool IsRead() const;
  // Any: the blocks measured so far.
  uint64_t GetMeasuredBlocks() const { return measuredBlocks_.load(std::memory_order_relaxed); }
  // UI: a polling reader outside the result streams comes and goes.
  void AddPoller() {
    StateChangeScope change;
    pollers_.fetch_add(1, std::memory_order_acq_rel);
  }
  void RemovePoller() {
    StateChangeScope change;
    pollers_.fetch_sub(1, std::memory_order_acq_rel);
  }

 protected:
  unsigned ComputeLatency(ElementThreadID) override { return 0; }
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  bool ReadsBlockOnly() const override { return true; }
  // Unread, once the block that marked it so has run.
  bool ProcessesIdle(unsigned frames) override;
  // Its readers come and go as noted changes.
  bool IdleAnswersFollowNotedChanges() const override { return true; }
  virtual bool IsProcessingActive() const;

 private:
  struct Channel {
    float peak = 0, heldPeak = 0, maxPeak = 0;
    uint32_t peakHoldCounter = 0;
    float meanSquare = 0, heldMeanSquare = 0, maxMeanSquare = 0;
    uint32_t rmsHoldCounter = 0;
    float rmsState = 0;
    uint32_t overHoldCounter = 0;
    uint32_t clipCount = 0;
    float subPeak = 0;  // peak of the open sub-block
    float maxSamplePeak = 0, maxTruePeak = 0;
    checked_value<uint64_t> maxSamplePeakPosition, maxTruePeakPosition, lastOverTargetPosition;
    // Oversampled magnitudes of the previous block's end, for the maximum
    // search and its refinement across block boundaries.
    float magnitudeTail[4] = {0, 0, 0, 0};
    // Whole-measurement statistics.
    long double energySum = 0, sampleSum = 0;
    RunningHann<float> smoother;
    double minSmoothedPower = 1e12, maxSmoothedPower = 0;
    checked_value<uint64_t> minSmoothedPosition, maxSmoothedPosition;
  };
  struct Stream {
    std::vector<Channel> channels;
    std::atomic<uint32_t> newData{0};
    std::atomic<uint32_t> clipLatched{0};
    std::atomic<uint32_t> over{0};
    std::atomic<bool> resetPending{false};
    std::unique_ptr<LoudnessMeasure> loudness;
    WeightingCascade kWeighting;  // the two stages of the K weighting
    std::unique_ptr<IIRFilter> leqA, leqM;
    std::unique_ptr<LeqMeasure> leq;
    PhaseInterpolator upsampler;
    double heldMomentary = 0;
    uint32_t momentaryHoldCounter = 0;
    double maxMomentary = 0, maxShortTerm = 0, maxIntegrated = 0;
    checked_value<uint64_t> maxMomentaryPosition, maxShortTermPosition;
    uint64_t samples = 0;
    uint64_t subBlocks = 0;
    // Samples of the open 128-sample sub-block; sub-blocks run on across
    // host blocks.
    unsigned subFill = 0;
    // Samples since the last full reset, for the statistics.
    uint64_t statisticsSamples = 0;
    // Samples since the statistics smoothers last started (their warm-up).
    uint64_t smootherSamples = 0;
  };

  void RegisterParams(const Settings& settings);
  void OnRMSTime(unsigned value);
  void OnPeakHoldTime(unsigned value);
  void OnTargetChanged();
  void OnMeasureSwitch(bool);
  void OnGateChanged(bool);
  void ResetStream(Stream& s, bool full);
  // After an unread stretch: see IsRead.
  void RestartWindows(Stream& s);
  void Measure(Stream& s, unsigned frames, float** channels);
  void MeasureStatistics(Stream& s, unsigned frames, float** channels);
  // The runs of a block's measurement and, per channel, the largest
  // magnitudes each run found: of the input, then of each true-peak row
  // over the values below the row's count (-1 where it has none).
  static constexpr unsigned kMaxKeptRuns = 64, kMaxTruePeakRows = 4;
  struct RunMaxima {
    bool kept = false;
    unsigned runs = 0;
    unsigned rowCount[kMaxTruePeakRows] = {};
    unsigned starts[kMaxKeptRuns], ends[kMaxKeptRuns];
  };
  // The block starts at blockStart; with maxima, the rows' largest values
  // are taken from its runs rather than searched for again.
  void MeasureTruePeak(Stream& s, Channel& ch, unsigned c, unsigned frames, float clipThreshold, uint64_t blockStart,
                       const RunMaxima* maxima);
  void Publish(unsigned frames);
  uint32_t AllConsumerBits() const;

  Settings settings_;
  unsigned numChannels_;
  unsigned maxBlock_;
  float sampleRate_;
  std::vector<std::unique_ptr<Stream>> streams_;
  unsigned activeStream_ = 0;
  std::vector<float> loudnessWeights_;

  std::vector<std::vector<float>> midSide_, weighted_, upsampled_, leqWeighted_, meanSquares_;
  std::vector<float> squares_;
  std::vector<std::vector<float>> zeros_;
  std::vector<float*> zeroPtrs_;
  std::vector<float> runMaxima_;  // [channel][run][1 + row], see RunMaxima
  std::vector<float*> midSidePtrs_, weightedPtrs_, upsampledPtrs_, leqWeightedPtrs_, meanSquarePtrs_;
  // Values of phase p of channel c at upsampledPtrs_[c] + p * rowStride_.
  unsigned rowStride_ = 0;

  std::vector<std::shared_ptr<MeterResultDelegate<LevelResult>>> streamDelegates_;
  std::unique_ptr<MeterResultDelegate<LoudnessHistoryResult>> loudnessDelegate_;
  std::unique_ptr<MeterResultDelegate<SurroundResult>> surroundDelegate_;

  // Parameters (processing side).
  bool enable_ = true, showPeakHold_ = true, detectTruePeak_ = false, cubic_ = true, enableRMS_ = true,
       enablePeak_ = true, enableLUFS_ = false, enableLeq_ = false, gate_ = true, overflow_ = false,
       allowNoTruePeakInLUFS_ = false, lufsDummy_ = false;
  unsigned peakRMSScale_ = 1, kSystem_ = 1, lufsScale_ = 1, meterSource_ = 0, rmsTime_ = 2, rmsStandard_ = 0,
           peakHoldTime_ = 3, readoutType_ = 0, displayType_ = 2, leqWeighting_ = 0, lufsTargetType_ = 0;
  float integratedValue_ = 0, peakTarget_ = 0, loudnessTarget_ = -23, loudnessTolerance_ = 0;

  // Derived.
  float kGain_ = 1, rmsCoefficient_ = 1, rmsDecayPerSubBlock_ = 0, peakDecayPerSubBlock_ = 0;
  uint32_t holdSubBlocks_ = 0, overHoldSubBlocks_ = 0;
  float relativeTargetGain_ = 1;
  unsigned truePeakFactor_ = 4, truePeakTaps_ = 32;

  bool resetFlag_ = false;
  uint32_t sampleCounter_ = 0;
  std::atomic<bool> fullResetRequested_{false};
  // Processing side: a block went unmeasured because nothing read it.
  bool skippedUnread_ = false;
  std::atomic<uint64_t> measuredBlocks_{0};
  std::atomic<int> pollers_{0};
};

// Polls one consumer's level records: filled on the processing side when the
// stream has new data for the consumer, announced on the UI side. It keeps
// circulating until cancelled.
class LevelMeterCommand : public Object, public DSPCommand {
 public:
  // The command reads the meter from construction to destruction.
  LevelMeterCommand(Level* meter, unsigned stream, unsigned consumer);
  ~LevelMeterCommand() override;

  bool ExecuteDSP() override;
  bool ExecuteUI() override;

  // Emitted on the UI side after a pass that brought new records.
  Signal<>& GetChangedSignal() { return changed_; }
  const std::vector<ChannelLevels>& GetRecords() const { return records_; }
  bool HasData() const { return hasData_; }

 private:
  Signal<> changed_;
  Level* meter_;
  uint32_t stream_;
  bool hasData_ = true;
  uint32_t consumer_;
  std::vector<ChannelLevels> records_;
};

}  // namespace Level
}  // namespace Meter
}  // namespace DSP
