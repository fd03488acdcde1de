#pragma once

// The metering plug-in's level element, "Input/Output Level": per channel
// sample or true peak (9-fold interpolation) with hold, maximum, clips and
// over indicator, RMS with hold and K-system copies; per stream loudness
// after ITU-R BS.1770-4 and EBU R128 (momentary, short-term, integrated,
// maxima, momentary hold, loudness range) and Leq with A or ITU-R 468
// weighting. The audio is only read. Decisions (holds, decays, histograms,
// smoothing) are taken per 128-frame chunk on a grid counted from the last
// reset, whatever the host's blocks. Results leave through the readout
// command (one per reader slot) and two record streams.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Signal.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/MeterResultTransport.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/RunningHann.h"
#include "dsp/blocks/IIRFilter.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/kernels/ResampleInt.h"
#include "dsp/kernels/RunningSmoothers.h"

namespace DSP {
namespace Meter {
namespace Level {
class LoudnessMeasure;
}
}  // namespace Meter
}  // namespace DSP

namespace Ormelin {

// The element's channel configuration for a layout code of the host entry:
// 0 mono, 1 stereo, 2 LRC, 3 quad, 4 5.0, 5 5.1, 6 eight channels, 7 to 28
// discrete layouts of (code - 4) channels; kChannelConfigInvalid otherwise.
::DSP::ChannelConfig ChannelConfigForLayoutCode(unsigned code);

namespace DSP {
namespace Meter {
namespace Level {

// One loudness record per measured block: momentary, short-term and
// integrated power (10 log10 is LUFS).
class LevelResult : public ResultBase {
 public:
  unsigned getWeight() const override { return 25; }
  int32_t frames = 0;
  uint64_t samplePosition = 0;  // frames measured before this block
  std::vector<float> values = std::vector<float>(3, 0.0f);
  bool reset = false;
};

// One surround record per measured block: sqrt(2) x RMS per channel.
class SurroundResult : public ResultBase {
 public:
  unsigned getWeight() const override { return 101; }
  int32_t frames = 0;
  std::vector<float> values = std::vector<float>(24, 0.0f);
  bool reset = false;
};

struct LevelMeterMess {
  typedef LevelResult Result;
};
struct SurroundMeterMess {
  typedef SurroundResult Result;
};

// Per-channel values as a reader sees them; levels linear, loudness values
// square roots of powers.
struct ChannelReadout {
  float peak = 0, peakHold = 0, maxPeak = 0;
  float peakK = 0, peakHoldK = 0, maxPeakK = 0;
  float rms = 0, rmsHold = 0, rmsK = 0, rmsHoldK = 0;
  float rangeLow = -400, rangeHigh = -400;
  float momentary = 0, shortTerm = 0, integrated = 0;
  float momentaryHold = 0, momentaryMax = -400, shortTermMax = -400, integratedMax = -400;
  float leqFast = 0, leqSlow = 0, leqLong = 0;
  float targetFactor = 0;
  bool clip = false, over = false;
  int32_t clipCount = 0;
};

class Level : public ::DSP::ElementDispatcher {
 public:
  enum Param : unsigned {
    kEnable = 0,
    kShowPeakHold,
    kDetectIntersamplePeaks,
    kEnableRMS,
    kEnablePeak,
    kEnableLUFS,
    kEnableLeq,
    kEnableLUFSGate,
    kLoudnessOverflow,
    kEnableLoudnessAutomationOutput,
    kPeakRMSScaleType,
    kKSystemScaleType,
    kLUFSScaleType,
    kMeterSource,
    kRMSTime,
    kPeakHoldTime,
    kReadoutType,
    kLeqWeightingFilter,
    kLUFSTargetType,
    kIntegratedLoudnessValue,
    kPeakTarget,
    kLoudnessTarget,
    kNumParams
  };

  static constexpr unsigned kChunk = 128;
  static constexpr unsigned kMaxMeasuredChannels = 6;
  static constexpr unsigned kOversampling = 9;

  // UI. The DSP set passes its host, configuration and rate, "Input/Output
  // Level", 2 streams, false, -24, 6 reader slots, false and four valid trues.
  Level(::DSP::ElementHost* host, ::DSP::ChannelConfig config, const String& name, unsigned streamCount,
        bool settingsInPreferences, float sampleRate, float loudnessTargetDefault, unsigned readerSlots,
        bool lightMode, checked_value<bool> detectIntersamplePeaks, checked_value<bool> enableRMS,
        checked_value<bool> enablePeak, checked_value<bool> enableLUFS);
  ~Level() override;

  // Any: "Enable" is on and the host meters now (its editor is open).
  bool IsMeasuring();
  // Audio: the stream the next blocks are measured into.
  void SelectStream(unsigned index);
  unsigned GetStreamCount() const { return unsigned(streams_.size()); }
  unsigned GetReaderSlots() const { return readerSlots_; }

  // Any: single flags the processing side reads at its next block.
  void SetPaused(bool paused) { paused_.store(paused, std::memory_order_relaxed); }
  void SetManualResetOnly(bool on) { manualResetOnly_.store(on, std::memory_order_relaxed); }
  bool IsPaused() const { return paused_.load(std::memory_order_relaxed); }
  bool IsManualResetOnly() const { return manualResetOnly_.load(std::memory_order_relaxed); }
  // Any: the stream's next measured block starts with the full reset.
  void MarkResetPending(unsigned stream);
  bool IsResetPending(unsigned stream) const {
    return stream < streams_.size() && streams_[stream]->resetPending.load(std::memory_order_relaxed);
  }

  // UI: the meter's resets, run on the processing side (a command; at once
  // while the host is idle).
  void ResetClipIndicator(unsigned stream, unsigned channel);
  void ResetChannel(unsigned stream, unsigned channel, bool markPending);
  using ::DSP::ElementDispatcher::ResetAll;
  void ResetAll(bool markPending);

  // Audio: copies the stream's values for a reader when they are newer than
  // its last copy; false when nothing was copied.
  bool FillReadouts(unsigned stream, std::vector<ChannelReadout>& readouts, unsigned readerSlot);

  MeterResultDelegate<LevelMeterMess>& GetLoudnessDelegate() { return *loudnessDelegate_; }
  MeterResultDelegate<SurroundMeterMess>& GetSurroundDelegate() { return *surroundDelegate_; }

  // Audio side resets (commands and parameter callbacks call them).
  void ResetStreams(bool full);
  void ApplyResetChannel(unsigned stream, unsigned channel, bool markPending);
  void ApplyResetAll(bool markPending);
  void ApplyResetClipIndicator(unsigned stream, unsigned channel);

  // Any, for tests and views: chunks and frames of a stream since its reset.
  uint64_t GetChunkCount(unsigned stream) const;
  uint64_t GetTotalSamples(unsigned stream) const;
  // Any: input samples that were NaN, infinite or beyond the sane range and
  // were measured as silence, since construction.
  uint64_t GetNonFiniteSamples() const { return nonFinite_.load(std::memory_order_relaxed); }

 protected:
  unsigned ComputeLatency(::DSP::ElementThreadID) override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  bool ProducesOutput() const override { return false; }

 private:
  struct Channel {
    int32_t peakHoldCounter = 0, rmsHoldCounter = 0, overHoldCounter = 0;
    float peak = 0, peakHold = 0, maxPeak = 0;
    float rms = 0, rmsHold = 0;
    float chunkPeak = 0;  // of the open chunk
    bool clip = false, over = false;
    int32_t clipCount = 0;
  };
  struct Stream {
    std::atomic<bool> resetPending{false};
    uint32_t readerBits = 0;
    std::vector<Channel> channels;
    RunningExps<float> rms;
    float rangeLow = -400, rangeHigh = -400;
    float momentary = 0, shortTerm = 0, integrated = 0, momentaryHold = 0;
    float momentaryMax = 0, shortTermMax = 0, integratedMax = 0;
    int32_t momentaryHoldCounter = 0;
    // Written on the processing side only; read from any thread.
    std::atomic<uint64_t> chunks{0}, totalSamples{0};
    unsigned chunkFill = 0;
    std::unique_ptr<::DSP::IIRFilter> kStage1, kStage2, leqA, leqM;
    std::unique_ptr<::DSP::Meter::Level::LoudnessMeasure> loudness;
    // Leq: its own sums, smoothers and accumulator.
    RunningSums<double> leqFastSums, leqSlowSums;
    RunningHanns<double> leqFastSmoother, leqSlowSmoother;
    long double leqEnergy = 0;
    float leqFast = 0, leqSlow = 0, leqLong = 0;
    // The interpolator keeps its history across resets, so that the first
    // frames after one are interpolated from the audio that led to them;
    // its outputs still due for frames before the reset are not measured.
    ::DSP::ResampleInt oversampler;
    unsigned unmeasuredOutputs = 0;
    // After blocks it did not see (paused, not measuring, another stream
    // selected, oversampling off), the interpolator's history ends before a
    // jump in the audio: outputs whose taps reach back over it are not
    // measured either.
    uint64_t lastBlock = 0;
    bool fed = false;
  };

  void RegisterParams(bool inPreferences, float loudnessTargetDefault, checked_value<bool> isp,
                      checked_value<bool> rms, checked_value<bool> peak, checked_value<bool> lufs);
  void OnFullResetSwitch();
  void OnKSystem(unsigned value);
  void OnRMSTime(unsigned value);
  void OnPeakHoldTime(unsigned value);
  void OnTarget();
  void ResetStream(Stream& s, bool full);
  float* FiniteSlice(unsigned channel, float* samples, unsigned n) noexcept;
  void MeasureSlice(Stream& s, unsigned n, float** in);
  void EndChunk(Stream& s);
  void Publish(Stream& s, unsigned frames);
  uint32_t AllReaderBits() const;

  unsigned numChannels_;
  unsigned slice_;  // frames measured at once (scratch length)
  float sampleRate_;
  std::vector<std::unique_ptr<Stream>> streams_;
  unsigned current_ = 0;
  uint64_t blocks_ = 0;  // processing thread: blocks of one or more frames so far
  unsigned readerSlots_;
  std::vector<float> weights_;
  std::vector<double> leqCoefficientsA_, leqCoefficientsM_;
  unsigned leqFastLength_ = 1, leqSlowLength_ = 1;

  std::vector<std::vector<float>> midSide_, weighted_, leqWeighted_, oversampled_, finite_;
  std::vector<float*> midSidePtrs_, weightedPtrs_, leqWeightedPtrs_, oversampledPtrs_, slicePtrs_, finitePtrs_;
  std::atomic<uint64_t> nonFinite_{0};

  std::unique_ptr<MeterResultDelegate<LevelMeterMess>> loudnessDelegate_;
  std::unique_ptr<MeterResultDelegate<SurroundMeterMess>> surroundDelegate_;

  std::atomic<bool> paused_{false};
  std::atomic<bool> manualResetOnly_{false};
  bool resetHappened_ = false;
  uint32_t samplePosition_ = 0;

  // Parameters (processing side).
  bool enable_ = true, showPeakHold_ = true, detectISP_ = true, enableRMS_ = true, enablePeak_ = true,
       enableLUFS_ = true, enableLeq_ = false, gate_ = true, overflow_ = false, automationOutput_ = false;
  unsigned peakRMSScale_ = 1, kSystem_ = 1, lufsScale_ = 1, meterSource_ = 0, rmsTime_ = 2, peakHoldTime_ = 3,
           readoutType_ = 0, leqWeighting_ = 0, targetType_ = 0;
  float integratedValue_ = 0, peakTarget_ = 0, loudnessTarget_ = -24;

  // Derived.
  uint32_t holdChunks_ = 0, overHoldChunks_ = 0;
  float rmsDecay_ = 0, peakDecay_ = 0, kFactor_ = 1, targetFactor_ = 1;
};

// One reader's poll of a stream: circulates between the element's command
// FIFOs, copies the stream's values on the processing side when they are
// newer than its last copy, and emits dataReady on the UI side after such a
// copy. Cleared readouts are applied on the processing side too.
class LevelMeterCommand : public Object, public ::DSP::DSPCommand {
 public:
  LevelMeterCommand(Level* element, unsigned stream, unsigned readerSlot);

  bool ExecuteDSP() override;
  bool ExecuteUI() override;

  // UI: the channel's record (every record without a valid channel) returns
  // to its initial values at the command's next processing-side step.
  void ClearReadouts(checked_value<unsigned> channel);

  Signal<> dataReady;
  // UI, inside or after dataReady.
  const std::vector<ChannelReadout>& GetReadouts() const { return readouts_; }

 private:
  Level* element_;
  uint32_t stream_;
  bool copied_ = true;
  uint32_t readerSlot_;
  std::vector<ChannelReadout> readouts_;
  // Bit c: clear channel c; bit 31: every channel.
  std::atomic<uint32_t> clearRequests_{0};
};

}  // namespace Level
}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin
