/*
 * Thins per-frame gains and levels from a DynamicEQ into meter results and reduces batches of
 * results to one value for display. The processor asks readsGains and readsLevels for each band,
 * and delivers through onAppliedGain and onDetectedLevel only on a yes; both end in post, which
 * picks the samples to publish. gainsIdle_ links asking and delivering: a stretch without readers
 * marks the band, and the next delivery that feeds the peak hold resets its follower.
 * MeterUIDelegate hears one stream through its signal.
 */
#include "dsp/modules/DynEqMeterDelegates.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Controller {

DynamicEQMeterDelegate::DynamicEQMeterDelegate(DSP::Shared::DynamicEQ::DynamicEQ* processor, const String& name) {
  const unsigned n = processor->GetNumBands();
  followers_.resize(n);
  for (auto& f : followers_) f.Init(600u, 300u, false, false, processor->GetSampleRate(), 1.0f, 0.001f);
  gainsIdle_.assign(n, 0);
  for (unsigned b = 1; b <= n; ++b) {
    const String band = String("Band %1").Arg(b);
    gainStreams_.emplace_back(new SingleValueStream(processor, String("%1 Gain %2").Arg(name).Arg(band)));
    peakHoldStreams_.emplace_back(
        new SingleValueStream(processor, String("%1 Gain Peak Hold %2").Arg(name).Arg(band)));
    levelStreams_.emplace_back(new SingleValueStream(processor, String("%1 Level %2").Arg(name).Arg(band)));
    gainStreams_.back()->SetResultInterval(kDecimation);
    peakHoldStreams_.back()->SetResultInterval(kDecimation);
    levelStreams_.back()->SetResultInterval(kDecimation);
  }
}

DynamicEQMeterDelegate::~DynamicEQMeterDelegate() {
  followers_.clear();
  levelStreams_.clear();
  peakHoldStreams_.clear();
  gainStreams_.clear();
}

void DynamicEQMeterDelegate::post(SingleValueStream& stream, const float* values, unsigned count) {
  if (!stream.IsPublishing()) return;
  DSP::Meter::MeterResultManager<DSP::Meter::SingleValueResult>& manager = stream.GetManager();
  const unsigned decimation = stream.GetResultInterval();
  const auto publish = [&](unsigned i) {
    DSP::Meter::SingleValueResult* r = manager.TakeFreeResult();
    // Without a free result the sample is dropped, but the counter still moves, so later results
    // keep their places.
    if (!r) return;
    r->value = values[i];
    r->count = decimation;
    manager.Publish(r, checked_value<unsigned>(i));
  };
  // The samples whose count is a multiple of the decimation (at least 1);
  // one at a time where the count wraps within the block.
  const uint32_t counter = stream.sampleCounter;
  if (uint64_t(counter) + count > UINT32_MAX) {
    for (unsigned i = 0; i < count; ++i)
      if (++stream.sampleCounter % decimation == 0) publish(i);
    return;
  }
  // With a decimation of 50 and a counter at 120, the first index is 50 - 1 - 20 = 29, which
  // brings the count to 150; the next is 79.
  for (uint64_t i = decimation - 1 - counter % decimation; i < count; i += decimation) publish(unsigned(i));
  stream.sampleCounter = counter + count;
}

// The processor does not call onAppliedGain for an unread band, so the idle mark has to be set
// here.
bool DynamicEQMeterDelegate::readsGains(unsigned band) {
  if (band >= gainStreams_.size()) return false;
  const bool read = gainStreams_[band]->IsPublishing() || peakHoldStreams_[band]->IsPublishing();
  // The follower of a band read again starts from rest.
  if (!read) gainsIdle_[band] = 1;
  return read;
}

bool DynamicEQMeterDelegate::readsLevels(unsigned band) {
  return band < levelStreams_.size() && levelStreams_[band]->IsPublishing();
}

void DynamicEQMeterDelegate::onAppliedGain(unsigned band, const float* gains, unsigned n,
                                           DSP::ProcessingMemoryPool* scratch) {
  if (band >= gainStreams_.size()) return;
  post(*gainStreams_[band], gains, n);
  // The peak hold's follower runs while it is read, and starts from rest
  // when it is read again.
  if (!peakHoldStreams_[band]->IsPublishing()) {
    gainsIdle_[band] = 1;
    return;
  }
  if (gainsIdle_[band]) {
    gainsIdle_[band] = 0;
    followers_[band].Reset();
  }
  if (n == 0) {
    post(*peakHoldStreams_[band], gains, 0);
    return;
  }
  // The follower works in place while the caller still needs gains for its filters, so it gets a
  // copy. The size matches what requiredMemory promises.
  float* copy = static_cast<float*>(scratch->Allocate(n * 4));
  std::memcpy(copy, gains, n * sizeof(float));
  followers_[band].ProcessBlock(n, copy);
  post(*peakHoldStreams_[band], copy, n);
  scratch->Free(copy, n * 4);
}

void DynamicEQMeterDelegate::onDetectedLevel(unsigned band, const float* levels, unsigned n) {
  post(*levelStreams_[band], levels, n);
}

MeterUIDelegate::MeterUIDelegate(SingleValueStream* stream) {
  if (!stream) return;
  sentry_ = std::make_shared<DSP::Meter::MeterSubscriberSentry>(stream);
  connection_ = stream->GetResultsSignal().connect(
      [this](DSP::Meter::MeterDSPHolder*, const std::vector<DSP::Meter::SingleValueResult*>& results) {
        onResults(results);
      });
}

MeterUIDelegate::~MeterUIDelegate() = default;

void MeterUIDelegate::onResults(const std::vector<DSP::Meter::SingleValueResult*>& results) {
  if (results.empty()) return;
  double sum = 0, total = 0;
  // Equal counts of gain 1 and 0.1 give 0 and -20 dB, a mean of -10 dB and a result near 0.316.
  // The -400 dB floor keeps the logarithm of a zero gain finite.
  for (const DSP::Meter::SingleValueResult* r : results) {
    const double db = r->value < 1e-20f ? -400.0 : 8.685889638065035 * std::log(double(r->value));
    sum += r->count * db;
    total += r->count;
  }
  if (total <= 0) return;
  const double m = sum / total;
  valueChanged(m < -400 ? 0.0f : float(std::pow(10.0, m / 20.0)));
}

}  // namespace Controller
