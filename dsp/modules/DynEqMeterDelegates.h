#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/Trackable.h"
#include "dsp/blocks/HoldRelease.h"
#include "dsp/modules/DynamicEQ.h"
#include "dsp/meters/MeterResultTransport.h"

namespace Controller {

typedef DSP::Meter::MeterResultDelegate<DSP::Meter::SingleValueResult> SingleValueStream;

// Receives one processor's applied gains and detected levels on the audio
// thread and posts them, decimated by 50, into three streams per band:
// applied gain, its hold-and-release follower, and detected level.
class DynamicEQMeterDelegate : public DSP::Shared::DynamicEQ::AppliedGainDelegate,
                               public DSP::Shared::DynamicEQ::DetectedLevelDelegate,
                               public Trackable {
 public:
  static constexpr unsigned kDecimation = 50;

  DynamicEQMeterDelegate(DSP::Shared::DynamicEQ::DynamicEQ* processor, const String& name);
  ~DynamicEQMeterDelegate() override;

  void onAppliedGain(unsigned band, const float* gains, unsigned count, DSP::ProcessingMemoryPool* scratch) override;
  unsigned requiredMemory(unsigned samples) override { return samples * 4; }
  void onDetectedLevel(unsigned band, const float* levels, unsigned count) override;
  // A band's gains are read while its gain or peak-hold stream publishes, its
  // levels while its level stream does.
  bool readsGains(unsigned band) override;
  bool readsLevels(unsigned band) override;

  SingleValueStream* gainStream(unsigned band) const { return gainStreams_[band].get(); }
  SingleValueStream* peakHoldStream(unsigned band) const { return peakHoldStreams_[band].get(); }
  SingleValueStream* levelStream(unsigned band) const { return levelStreams_[band].get(); }
  unsigned getNumBands() const { return unsigned(gainStreams_.size()); }

 private:
  static void post(SingleValueStream& stream, const float* values, unsigned count);

  std::vector<std::unique_ptr<SingleValueStream>> gainStreams_;
  std::vector<std::unique_ptr<SingleValueStream>> peakHoldStreams_;
  std::vector<std::unique_ptr<SingleValueStream>> levelStreams_;
  std::vector<DSP::HoldRelease> followers_;
  // Audio: the band's gains went unread; its follower restarts when read.
  std::vector<uint8_t> gainsIdle_;
};

// Reduces each batch of an applied-gain stream to one linear gain (the mean
// in dB, weighted by the samples each result stands for). Subscribed to the
// stream for its whole life.
class MeterUIDelegate : public Trackable {
 public:
  explicit MeterUIDelegate(SingleValueStream* stream);
  virtual ~MeterUIDelegate();
  virtual void onResults(const std::vector<DSP::Meter::SingleValueResult*>& results);

  Signal<float> valueChanged;

 private:
  std::shared_ptr<DSP::Meter::MeterSubscriberSentry> sentry_;
  ScopedConnection connection_;
};

}  // namespace Controller
