#pragma once

// Real-time spectrum analyser: overlapping windowed frames of up to four
// derived signals (Mid, Side, Left, Right), per FFT bin or per band, averaged
// over time, published through the meter result transport.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/Trackable.h"
#include "TsBase/Util/TripleBuffer.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/meters/MeterResultTransport.h"

namespace DSP {
namespace Meter {
namespace SpectrumMeter {

class SpectrumMeterResult : public ResultBase {
 public:
  unsigned GetMemorySize() const override {
    return unsigned(sizeof(SpectrumMeterResult) +
                    (mid.size() + side.size() + left.size() + right.size() + extra.size()) * sizeof(float));
  }
  std::vector<float> mid, side, left, right, extra;
  uint32_t bins = 0;
  uint32_t sequence = 0;
  uint32_t fftSize = 0;
};

enum WindowType : unsigned { kHamming = 0, kBlackman, kBartlett, kKaiser, kHann, kNoWindow };

// Window coefficients of length n scaled so that their squares sum to n.
void MakeSpectrumWindow(unsigned type, unsigned n, float* out);

class Spectrum : public ElementDispatcher, public MeterDelegateTables {
 public:
  // Any: the blocks the meter worked on; an unread meter (no analyser
  // subscribed, no meters shown by the host) works on none.
  uint64_t GetMeasuredBlocks() const { return measuredBlocks_.load(std::memory_order_relaxed); }
  MeterResultDelegateMap GetMeterResultDelegates() const override { return GetMeterDelegates(); }
  struct SpectrumOptions {
    uint32_t mode = 0;
    String streamName;
    bool useStreamName = false;
    uint32_t maxDelay = 0;
  };
  struct StreamName {
    String name;
    bool use = false;
  };
  enum Param : unsigned {
    kFill = 0,
    kShowPeakHold,
    kFlipChannelPhase,
    kType,
    kAverageWindowSize,
    kWindowSize,
    kOverlap,
    kWindowType,
    kPeakHoldTime,
    kPreDelayTime,
    kDisplayMode,
    kNumParams
  };
  enum SpectrumType : unsigned { kLinear = 0, kThirdOctave, kCritical, kFullOctave };

  Spectrum(ElementHost* host, ChannelConfig config, uint32_t mode, const StreamName& stream, float sampleRate);
  Spectrum(ElementHost* host, ChannelConfig config, const SpectrumOptions& options, float sampleRate);
  ~Spectrum() override;

  virtual unsigned GetAnalyzerKind() const { return 2; }
  virtual unsigned getHopSize(ElementThreadID thread) const;
  virtual void initResult(SpectrumMeterResult& result);

  void subscribe(unsigned analyzer);
  void unsubscribe(unsigned analyzer);
  // UI thread; read by the processing side.
  void enable() { enabled_.store(true, std::memory_order_release); }
  bool isEnabled() const { return enabled_.load(std::memory_order_acquire); }
  void resetAverages();
  // Numbers the published frames from an outside counter (wrapping as an
  // unsigned 32-bit value), which this meter advances when increment is set;
  // null goes back to the meter's own numbering.
  void setSequenceCounter(uint32_t* counter, bool increment);
  bool copySpectrum(float* destination, unsigned& bins, unsigned& type, unsigned analyzer, bool peek);

  Signal<>& GetDestructionSignal() { return destroyed_; }
  MeterResultDelegate<SpectrumMeterResult>* GetDelegate() const { return delegate_.get(); }
  // The bound of "Pre Spectrum Delay Time", in samples.
  unsigned GetMaxDelay() const { return maxDelay_; }
  int GetSubscriberCount(unsigned analyzer) const;

 protected:
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  bool ReadsBlockOnly() const override { return true; }
  // Unread, once the block that marked it so has run.
  bool ProcessesIdle(unsigned) override { return skippedUnread_ && !IsRead(); }
  // Its readers come and go as noted changes.
  bool IdleAnswersFollowNotedChanges() const override { return true; }

 private:
  // An analyser has a subscriber, or the host shows meters.
  bool IsRead() const;
  struct Analyzer {
    std::atomic<int32_t> subscribers{0};
    std::vector<float> frame, spectrum, overlap, display, history, accumulator, window;
    std::vector<float*> rows;
    unsigned windowType = kNoWindow;
    uint32_t ringWrite = 0, rowsFilled = 0, bins = 0, overlapCount = 0, writePosition = 0, subAverage = 0;
    bool newData = false, delivered = false;
    float frameCount = 0;
    float fallRate = 120.0f;
    uint32_t sequenceId = 0;
    bool useCounter = false;
    uint32_t* counter = nullptr;
    bool incrementCounter = false;
    std::vector<float> bandPower;
    std::vector<uint32_t> bandCount;
    // The display as the processing side last left it, for copySpectrum on
    // the UI side; neither side waits for the other.
    struct Shown {
      std::vector<float> values;
      uint32_t bins = 0;
    };
    Atomic::TripleBuffer<Shown> shown;
    bool shownUnread = false;              // UI side only
    std::atomic<bool> readByUI{false};     // a copy marked the display published
  };

  void init(const SpectrumOptions& options);
  void SetUp();
  void OnSetUpParam(unsigned);
  void OnPreDelay(float value);
  unsigned AnalyzersInUse() const { return mode_ == 1 ? 1u : 4u; }
  unsigned FFTSize() const;
  void Analyse(Analyzer& a);
  void Average(Analyzer& a, unsigned index, float v);
  void EndFrameAverage(Analyzer& a);
  void Bands(Analyzer& a, const float* edges, unsigned count);
  void PublishFrame(const bool* active);
  void ShowDisplay(Analyzer& a);

  uint32_t mode_ = 0;
  std::atomic<bool> enabled_{false};
  std::vector<std::vector<float>> delayLines_;
  std::vector<uint32_t> delayWrite_;
  bool skippedUnread_ = false;  // audio thread
  std::atomic<uint64_t> measuredBlocks_{0};
  uint32_t maxDelay_ = 0;
  std::vector<std::vector<float>> delayed_;
  std::vector<float*> delayedPtrs_;
  unsigned fftSizeIndex_ = 3;
  uint8_t frameGuard_ = 0, spectrumGuard_ = 0;
  std::vector<std::unique_ptr<Analyzer>> analyzers_;
  float invChannels_ = 1;
  float sampleRate_;
  unsigned numChannels_;
  unsigned maxBlock_;
  std::atomic<bool> resetAveragesRequested_{false};
  std::unique_ptr<MeterResultDelegate<SpectrumMeterResult>> delegate_;
  Signal<> destroyed_;

  bool fill_ = false, showPeakHold_ = false, flipPhase_ = false;
  unsigned type_ = 0, averageWindow_ = 0, windowSize_ = 3, overlapIndex_ = 1, windowType_ = kHann, peakHold_ = 2,
           displayMode_ = 0;
  float preDelay_ = 0;
};

// A view's claim on one analyzer; forgets the spectrum when it goes.
class SpectrumSubscriptionToken : public Trackable {
 public:
  SpectrumSubscriptionToken() = default;
  SpectrumSubscriptionToken(Spectrum* spectrum, unsigned analyzer);
  SpectrumSubscriptionToken(SpectrumSubscriptionToken&& other) noexcept;
  SpectrumSubscriptionToken& operator=(SpectrumSubscriptionToken&& other) noexcept;
  SpectrumSubscriptionToken(const SpectrumSubscriptionToken&) = delete;
  SpectrumSubscriptionToken& operator=(const SpectrumSubscriptionToken&) = delete;
  ~SpectrumSubscriptionToken();

  void swap(SpectrumSubscriptionToken& other) noexcept;
  void updateSpectrumDestructionConnection();
  Spectrum* GetSpectrum() const { return spectrum_; }
  unsigned GetAnalyzer() const { return analyzer_; }

 private:
  Spectrum* spectrum_ = nullptr;
  unsigned analyzer_ = 0;
  SignalConnection connection_;
};

}  // namespace SpectrumMeter
}  // namespace Meter
}  // namespace DSP
